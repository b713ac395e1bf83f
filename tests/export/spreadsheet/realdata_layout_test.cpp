// Our record encoders against worksheets written by Excel, Lotus 1-2-3 and
// Quattro Pro: every label and number cell of those files, re-encoded from
// its fields, must come out byte for byte as the program that made it wrote it.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>

#include "biff_file.h"
#include "export/spreadsheet/biff_records.h"
#include "export/spreadsheet/lotus_records.h"
#include "platform/whole_file.h"
#include "spreadsheet_test_util.h"

namespace repex {
namespace {

using test::ReadRecords;
using test::Record;
using test::ToHex;

// Beside the project, or where REPEX_REALDATA points.
std::string RealDataDir() {
    // A missing variable yields a null pointer, so the project's neighbour folder is used. Both
    // paths end in a slash because file names are appended to them directly.
    if (const char* dir = std::getenv("REPEX_REALDATA")) return std::string(dir) + "/";
    return std::string(REPEX_SOURCE_DIR) + "/../shared/realdata/";
}
// Set during static initialisation, before any test runs, so the variable has to be in the
// environment when the program starts.
const std::string kRealData = RealDataDir();

// An absent file gives an empty string instead of an error, which the tests below take as their
// cue to skip.
std::string RealFile(const std::string& name) {
    std::string path = kRealData + name;
    return std::filesystem::exists(path) ? ReadWholeFile(path) : std::string();
}

// Puts back the four bytes in front of a record's body, id then body length, each low byte first.
// Id 0x0204 with an 11-byte body starts 04 02 0B 00. The tests can then compare whole records with
// what the encoders return.
std::string WithHeader(const Record& r) {
    std::string s;
    s.push_back(static_cast<char>(r.Id & 0xFF));
    s.push_back(static_cast<char>(r.Id >> 8));
    s.push_back(static_cast<char>(r.Body.size() & 0xFF));
    s.push_back(static_cast<char>(r.Body.size() >> 8));
    return s + r.Body;
}

// A skip leaves the whole test, not just the current file: the first missing worksheet ends the
// loop, and the cell count at the bottom is not reached.
TEST(RealDataLayout, ExcelWorksheetCells) {
    int cells = 0;
    for (const char* name : {"xls/CRLFX5_4.XLS", "xls/CRLFR9_4.XLS", "xls/CRLFX5_3.XLS"}) {
        SCOPED_TRACE(name);
        std::string bytes = RealFile(name);
        if (bytes.empty()) GTEST_SKIP() << kRealData << " not available";
        auto records = ReadRecords(bytes);
        ASSERT_FALSE(records.empty());
        // A worksheet BOF: version 0, sheet type 0x0010, as ours.
        EXPECT_EQ(ToHex(records[0].Body.substr(0, 4)), "00 00 10 00");
        EXPECT_EQ(WithHeader(records.back()), BiffEofRecord());
        for (const Record& r : records) {
            if (r.Id == 0x0204) {
                // Row, column and format index are the words at 0, 2 and 4, the text length is the
                // word at 6, and the characters start at 8. A three-character label therefore has
                // an 11-byte body.
                std::string text = r.Body.substr(8, r.Word(6));
                EXPECT_EQ(BiffLabelRecord(r.Word(0), r.Word(2), r.Word(4), text), WithHeader(r));
                ++cells;
            } else if (r.Id == 0x0203) {
                // The same three words come first, but the value follows directly at offset 6, so
                // the body is 14 bytes.
                EXPECT_EQ(BiffNumberRecord(r.Word(0), r.Word(2), r.Word(4), r.Double(6)),
                          WithHeader(r));
                ++cells;
            } else if (r.Id == 0x0208) {
                EXPECT_EQ(r.Body.size(), 16u); // ROW
            } else if (r.Id == 0x0443) {
                EXPECT_EQ(r.Body.size(), 12u); // BIFF4 XF
            }
        }
    }
    // Without a minimum the test would pass when no record matched the label or number id and
    // nothing was compared.
    EXPECT_GE(cells, 6);
}

TEST(RealDataLayout, LotusAndQuattroCells) {
    const struct {
        const char* name;
        bool quattro;
        int version;
    } files[] = {
        {"lotus/CRLFR9.WK1", false, kWK1Version},
        {"lotus/crlfq9.wk1", false, kWK1Version},
        {"lotus/quattro_write_L2.wk1", false, kWK1Version},
        {"lotus/crlfq9.wq1", true, kWQ1Version},
        {"lotus/quattro_write_qpdos.wq1", true, kWQ1Version},
    };
    int cells = 0;
    for (const auto& f : files) {
        SCOPED_TRACE(f.name);
        std::string bytes = RealFile(f.name);
        if (bytes.empty()) GTEST_SKIP() << kRealData << " not available";
        auto records = ReadRecords(bytes);
        ASSERT_FALSE(records.empty());
        EXPECT_EQ(WithHeader(records[0]), LotusBofRecord(f.version));
        EXPECT_EQ(WithHeader(records.back()), LotusEofRecord());
        for (const Record& r : records) {
            std::string ours;
            if (r.Id == 0x000F) {
                // The format byte is the program's; ours is always 0xFF.
                size_t start = f.quattro ? 7 : 6;
                // Either format spends seven bytes on things other than the text, so a ten-byte
                // body holds three characters. Only the place where the text starts differs.
                size_t length = r.Body.size() - 7; // WQ1: length byte; WK1: the zero
                std::string text = r.Body.substr(start, length);
                if (f.quattro)
                    AppendWQ1Label(ours, r.Word(1), r.Word(3), text);
                else
                    AppendWK1Label(ours, r.Word(1), r.Word(3), text);
                // Index 4 is the first body byte, just after the four-byte header. Copying the
                // file's format byte there lets the remaining bytes be compared exactly.
                ours[4] = r.Body[0];
                ++cells;
            } else if (r.Id == 0x000E) {
                // The number encoder takes the format byte as an argument, so nothing has to be
                // patched afterwards.
                AppendLotusNumber(ours, static_cast<uint8_t>(r.Body[0]), r.Word(1), r.Word(3),
                                  r.Double(5));
                ++cells;
            } else {
                // Other records leave `ours` empty and must not reach the comparison below.
                continue;
            }
            EXPECT_EQ(ToHex(ours), ToHex(WithHeader(r)));
        }
    }
    EXPECT_GE(cells, 20);
}

} // namespace
} // namespace repex
