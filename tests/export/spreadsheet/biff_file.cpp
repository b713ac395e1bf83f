/*
 * Splits a BIFF stream into records, each a two-byte id, a two-byte body length and the body,
 * which callers then filter by id or decode.
 */
#include "biff_file.h"

#include <gtest/gtest.h>

#include <bit>
#include <cstdint>

namespace repex::test {

double Record::Double(size_t offset) const {
    uint64_t bits = 0;
    // Stored low byte first, so this walks down from the last: 00 00 00 00 00 00 F0 3F gives 1.0.
    for (int k = 7; k >= 0; --k)
        bits = (bits << 8) | static_cast<unsigned char>(Body[offset + k]);
    return std::bit_cast<double>(bits);
}

std::vector<Record> ReadRecords(const std::string& bytes) {
    std::vector<Record> records;
    size_t i = 0;
    auto word = [&](size_t at) {
        return static_cast<unsigned char>(bytes[at]) |
               (static_cast<unsigned char>(bytes[at + 1]) << 8);
    };
    while (i + 4 <= bytes.size()) {
        Record r;
        r.Id = word(i);
        size_t length = word(i + 2);
        // A truncated record is not kept, and i stays at its start, so the check after the loop
        // fails too.
        if (i + 4 + length > bytes.size()) {
            ADD_FAILURE() << "record " << r.Id << " at " << i << " runs past the end";
            break;
        }
        r.Body = bytes.substr(i + 4, length);
        records.push_back(r);
        i += 4 + length;
    }
    // Also catches one to three leftover bytes, too few for a header.
    EXPECT_EQ(i, bytes.size()) << "trailing bytes";
    return records;
}

std::vector<Record> RecordsOf(const std::vector<Record>& records, int id) {
    std::vector<Record> out;
    for (const Record& r : records)
        if (r.Id == id) out.push_back(r);
    return out;
}

} // namespace repex::test
