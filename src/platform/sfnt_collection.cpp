// Extraction of one face of a TrueType collection into a standalone font
// file. The collection's table records for the face point at tables
// anywhere in the file (some shared with other faces); the standalone file
// gets a fresh directory, tables at new offsets and fresh checksums.
#include "platform/sfnt_collection.h"

#include <algorithm>
#include <cstdint>
#include <vector>

#include "platform/byte_order.h"

namespace repex {

namespace {

// One table of the face; Offset counts from the start of the whole collection, not from the face's
// directory.
struct TableRecord {
    uint32_t Tag;
    uint32_t Offset;
    uint32_t Length;
};

constexpr uint32_t kHeadTag = 0x68656164; // 'head'
constexpr size_t kCheckSumAdjustment = 8; // offset inside 'head'

} // namespace

bool IsFontCollection(std::string_view data) {
    return data.size() >= 12 && data.substr(0, 4) == "ttcf";
}

uint32_t SfntChecksum(std::string_view block) {
    uint32_t sum = 0;
    size_t whole = block.size() / 4 * 4;
    for (size_t i = 0; i < whole; i += 4)
        sum += ReadBE32(block, i);
    // One to three bytes left over become the high bytes of a last word: five bytes ending in 0x01
    // add 0x01000000.
    if (whole < block.size()) {
        char last[4] = {0, 0, 0, 0};
        std::copy(block.begin() + whole, block.end(), last);
        sum += ReadBE32(std::string_view(last, 4), 0);
    }
    return sum;
}

std::string ExtractCollectionFace(std::string_view ttc, int index) {
    if (!IsFontCollection(ttc) || index < 0) return {};
    uint32_t numFonts = ReadBE32(ttc, 8);
    // The index is tested first and then the whole offset array, so the read below stays inside
    // the data even for the last face.
    if (uint32_t(index) >= numFonts || 12 + 4 * size_t(numFonts) > ttc.size()) return {};
    size_t dir = ReadBE32(ttc, 12 + 4 * size_t(index));
    if (dir + 12 > ttc.size()) return {};
    uint32_t sfntVersion = ReadBE32(ttc, dir);
    uint16_t numTables = ReadBE16(ttc, dir + 4);
    if (numTables == 0 || dir + 12 + 16 * size_t(numTables) > ttc.size()) return {};

    std::vector<TableRecord> tables;
    tables.reserve(numTables);
    for (size_t i = 0; i < numTables; ++i) {
        size_t rec = dir + 12 + 16 * i;
        TableRecord t{ReadBE32(ttc, rec), ReadBE32(ttc, rec + 8), ReadBE32(ttc, rec + 12)};
        // Widened to size_t, so on 64-bit builds a huge offset plus length cannot wrap round and
        // pass.
        if (size_t(t.Offset) + t.Length > ttc.size()) return {};
        tables.push_back(t);
    }
    std::sort(tables.begin(), tables.end(),
              [](const TableRecord& a, const TableRecord& b) { return a.Tag < b.Tag; });

    // Binary-search hints of the directory header.
    uint16_t entrySelector = 0;
    // Finds the largest power of two not above numTables: ten tables give entrySelector 3,
    // searchRange 128 and rangeShift 160 - 128 = 32.
    while ((2u << entrySelector) <= numTables)
        ++entrySelector;
    uint16_t searchRange = uint16_t(16u << entrySelector);
    uint16_t rangeShift = uint16_t(numTables * 16 - searchRange);

    std::string out;
    AppendBE32(out, sfntVersion);
    AppendBE16(out, numTables);
    AppendBE16(out, searchRange);
    AppendBE16(out, entrySelector);
    AppendBE16(out, rangeShift);
    size_t records = out.size();
    // Room for the directory comes first, because table offsets count from the file's start; the
    // records are filled in as the tables land.
    out.resize(records + 16 * size_t(numTables), '\0');

    size_t headOffset = 0;
    bool haveHead = false;
    for (size_t i = 0; i < tables.size(); ++i) {
        const TableRecord& t = tables[i];
        size_t at = out.size();
        std::string table(ttc.substr(t.Offset, t.Length));
        if (t.Tag == kHeadTag && table.size() >= kCheckSumAdjustment + 4) {
            StoreBE32(table, kCheckSumAdjustment, 0); // summed as zero, set below
            headOffset = at;
            haveHead = true;
        }
        out += table;
        // Header and directory are multiples of four, so padding each table keeps the next one
        // aligned; the record still holds the unpadded length.
        out.resize((out.size() + 3) / 4 * 4, '\0');
        size_t rec = records + 16 * i;
        StoreBE32(out, rec, t.Tag);
        StoreBE32(out, rec + 4, SfntChecksum(table));
        StoreBE32(out, rec + 8, uint32_t(at));
        StoreBE32(out, rec + 12, t.Length);
    }
    // Must come last, when every record is in place: the field is still zero, so storing the
    // difference makes the whole file sum to 0xB1B0AFBA.
    if (haveHead) StoreBE32(out, headOffset + kCheckSumAdjustment, 0xB1B0AFBAu - SfntChecksum(out));
    return out;
}

} // namespace repex
