// WK1 and WQ1 records byte for byte.
#include <gtest/gtest.h>

#include "export/spreadsheet/lotus_records.h"
#include "export/spreadsheet/record_bytes.h"
#include "spreadsheet_test_util.h"

namespace repex {
namespace {

using test::ToHex;

// Builds single records and compares them with hex, covering labels, numbers and the records that
// open and close a file. Both label layouts are equally long: for "AB", WK1 ends with a zero byte
// where WQ1 puts the length 02 before the text.
TEST(LotusRecords, LabelLayouts) {
    std::string wk1, wq1;
    AppendWK1Label(wk1, 2, 0, "AB");
    AppendWQ1Label(wq1, 2, 0, "AB");
    EXPECT_EQ(ToHex(wk1), "0F 00 09 00 FF 02 00 00 00 27 41 42 00");
    EXPECT_EQ(ToHex(wq1), "0F 00 09 00 FF 02 00 00 00 27 02 41 42");
    std::string empty;
    AppendWQ1Label(empty, 0, 1, "");
    EXPECT_EQ(ToHex(empty), "0F 00 07 00 FF 00 00 01 00 27 00");
}

TEST(LotusRecords, NumberBofAndEof) {
    std::string number;
    AppendLotusNumber(number, kLotusFixed0, 0, 3, 1234.0);
    // The length 0D is 13: format byte, column, row and an eight-byte double.
    EXPECT_EQ(ToHex(number), "0E 00 0D 00 80 00 00 03 00 " + ToHex(DoubleBytes(1234.0)));
    EXPECT_EQ(ToHex(LotusBofRecord(kWK1Version)), "00 00 02 00 06 04");
    EXPECT_EQ(ToHex(LotusBofRecord(kWQ1Version)), "00 00 02 00 20 51");
    EXPECT_EQ(ToHex(LotusEofRecord()), "01 00 00 00");
}

} // namespace
} // namespace repex
