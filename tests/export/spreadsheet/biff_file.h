// Reads a BIFF or Lotus record stream back into records, so that tests can
// look at the cells of a whole file.
#pragma once

#include <string>
#include <vector>

namespace repex::test {

struct Record {
    int Id = 0;
    std::string Body;
    int Word(size_t offset) const {
        return static_cast<unsigned char>(Body[offset]) |
               (static_cast<unsigned char>(Body[offset + 1]) << 8);
    }
    double Double(size_t offset) const;
};

// Every record of the stream; a record that runs past the end fails the
// calling test.
std::vector<Record> ReadRecords(const std::string& bytes);
// The records with the given identifier, in file order.
std::vector<Record> RecordsOf(const std::vector<Record>& records, int id);

} // namespace repex::test
