// The Lotus and Quattro writers on hand-made bands; what both share runs for
// each of them.
#include <gtest/gtest.h>

#include <memory>

#include "device_fixture.h"
#include "export/spreadsheet/record_bytes.h"
#include "export/spreadsheet/wk1_device.h"
#include "export/spreadsheet/wq1_device.h"

namespace repex {
namespace {

using test::BandBuilder;
using test::Record;
using test::RecordsOf;
using test::ToHex;

// Feeds hand-made bands to a Lotus or Quattro writer, reads the finished file back into records
// and checks the cells in them. Each test runs once per format; Run picks the writer from the test
// parameter, and LabelText hides the one difference in the label layout. Global options and
// settings have to be set before Run, which carries out the whole job. Warnings raised on the way
// collect in the base class.
constexpr int kNumber = 0x000E, kLabel = 0x000F;

enum class Format { WK1, WQ1 };

// The base class gives each test fresh global options and an empty warning list, so a changed
// ColSpacing does not reach the next test.
class LotusDeviceTest : public test::SpreadsheetTest, public ::testing::WithParamInterface<Format> {
protected:
    bool Quattro() const { return GetParam() == Format::WQ1; }
    // Runs the bands through the writer of the parameter; the file.
    std::string Run(const std::vector<BandBuilder*>& bands) {
        if (Quattro()) return RunWith<TWQ1Device>("cells.wq1", bands);
        return RunWith<TWK1Device>("cells.wk1", bands);
    }
    template <class D>
    std::string RunWith(const char* name, const std::vector<BandBuilder*>& bands) {
        // The run owns the temporary directory and ends with this call, so the file is handed back
        // as a string of its bytes.
        test::DeviceRun<D> run(name);
        run.Begin();
        for (BandBuilder* b : bands)
            run.Band(*b);
        return run.Finish();
    }
    // The text of a LABEL record, without prefix, length or terminator.
    std::string LabelText(const Record& r) const {
        // Both bodies open with a format byte, column and row words and the prefix character, 6
        // bytes. Quattro then has a length byte, so its text starts at 7; Lotus ends the text with
        // a zero byte, so 7 bytes in all are not text.
        return Quattro() ? r.Body.substr(7) : r.Body.substr(6, r.Body.size() - 7);
    }
    // Returns a reference into the global options, so a test can assign to the call.
    int& ColSpacing() {
        return Quattro() ? GlobalExportOptions().Quattro.ColSpacing
                         : GlobalExportOptions().Lotus.ColSpacing;
    }
};

TEST_P(LotusDeviceTest, EmptyReportIsBofEmptyRangeAndEof) {
    BandBuilder shapes;
    // A shape gives no cell, which leaves the band without a row.
    shapes.Other(0, riShape);
    EXPECT_EQ(ToHex(Run({&shapes})),
              std::string(Quattro() ? "00 00 02 00 20 51" : "00 00 02 00 06 04") +
                  " 06 00 08 00 00 00 00 00 00 00 00 00 01 00 00 00");
}

// Without the RANGE record SheetJS read only cell A1 of a worksheet.
TEST_P(LotusDeviceTest, RangeRecordAfterBofCoversEveryCell) {
    // Without a grid the cells of a row take columns 0, 1, 2 in turn, whatever their left edges.
    ColSpacing() = 0;
    BandBuilder r0, r1, r2;
    r0.Text(0, "a");
    r1.Text(0, "b");
    r1.Text(20000, "c");
    r1.Text(40000, "7", TppDataType::dtInteger);
    r2.Text(0, "d");
    auto records = test::ReadRecords(Run({&r0, &r1, &r2}));
    ASSERT_GE(records.size(), 2u);
    EXPECT_EQ(records[1].Id, 0x0006);
    // Columns 0 to 2, rows 0 to 2.
    EXPECT_EQ(ToHex(records[1].Body), "00 00 00 00 02 00 02 00");
    EXPECT_EQ(RecordsOf(records, 0x0006).size(), 1u);
}

TEST_P(LotusDeviceTest, DataTypeAloneDecidesNumberOrLabel) {
    // The first three bands only add one label each. They push the band under test to row 3, so
    // that column and row differ in the checks, and make its first label labels[3].
    BandBuilder r0, r1, r2, r3;
    r0.Text(0, "x");
    r1.Text(0, "x");
    r2.Text(0, "x");
    r3.Text(0, "1,234", TppDataType::dtInteger);
    r3.Text(20000, "123", TppDataType::dtString);
    r3.Text(40000, "", TppDataType::dtDouble);
    r3.Text(60000, "2.5", TppDataType::dtCurrency);
    r3.Text(80000, "EUR 9.50", TppDataType::dtCurrency); // not 0: a label
    auto records = test::ReadRecords(Run({&r0, &r1, &r2, &r3}));
    auto numbers = RecordsOf(records, kNumber);
    ASSERT_EQ(numbers.size(), 2u);
    // Format byte 80, column 0, row 3, then the double. The currency cell below has format byte 82
    // and column 3.
    EXPECT_EQ(ToHex(numbers[0].Body), "80 00 00 03 00 " + ToHex(DoubleBytes(1234.0)));
    EXPECT_EQ(ToHex(numbers[1].Body), "82 03 00 03 00 " + ToHex(DoubleBytes(2.5)));
    auto labels = RecordsOf(records, kLabel);
    ASSERT_EQ(labels.size(), 6u);
    EXPECT_EQ(LabelText(labels[3]), "123");
    EXPECT_EQ(labels[3].Word(1), 1); // column
    EXPECT_EQ(labels[3].Word(3), 3); // row
    // An empty numeric text was the number 0; it is an empty label.
    EXPECT_EQ(LabelText(labels[4]), "");
    EXPECT_EQ(labels[4].Word(1), 2);
    EXPECT_EQ(LabelText(labels[5]), "EUR 9.50");
}

TEST_P(LotusDeviceTest, CheckBoxesTakeNoCellAndNoColumn) {
    BandBuilder boxes, text;
    boxes.CheckBox(0);
    text.CheckBox(0);
    text.Text(0, "after");
    auto labels = RecordsOf(test::ReadRecords(Run({&boxes, &text})), kLabel);
    ASSERT_EQ(labels.size(), 1u);
    EXPECT_EQ(labels[0].Word(1), 0); // column 0, not bumped by the box
    EXPECT_EQ(labels[0].Word(3), 0); // row 0: the box-only band left no row
}

TEST_P(LotusDeviceTest, MemoKeepsLineFeeds) {
    BandBuilder b;
    b.Memo(0, {"A", "B"});
    auto labels = RecordsOf(test::ReadRecords(Run({&b})), kLabel);
    ASSERT_EQ(labels.size(), 1u);
    EXPECT_EQ(LabelText(labels[0]), "A \nB \n");
}

TEST_P(LotusDeviceTest, RichTextIsItsPlainTextCutTo255Characters) {
    BandBuilder b;
    TppDrawRichText& rich = b.RichText(20000);
    rich.RichTextStream = "{\\rtf1\\ansi " + std::string(300, 'z') + "\\par}";
    // The range may reach past the text: 400 is beyond its 300 characters.
    rich.EndCharPos = 400;
    TppDrawRichText& range = b.RichText(40000);
    // Positions count from 0 and the end is included: "one" and its paragraph end are 0 to 3,
    // "two" is 4 to 6 and its paragraph end 7.
    range.RichTextStream = "{\\rtf1\\ansi one\\par two\\par}";
    range.StartCharPos = 4; // "two" and its paragraph end (one character)
    range.EndCharPos = 7;
    auto labels = RecordsOf(test::ReadRecords(Run({&b})), kLabel);
    ASSERT_EQ(labels.size(), 2u);
    EXPECT_EQ(LabelText(labels[0]), std::string(255, 'z'));
    EXPECT_EQ(labels[0].Word(1), 1);
    EXPECT_EQ(LabelText(labels[1]), "two ");
}

TEST_P(LotusDeviceTest, LongLabelsAreCutSoTheLengthsAgree) {
    BandBuilder b;
    b.Text(0, std::string(300, 'y'));
    std::string file = Run({&b});
    auto labels = RecordsOf(test::ReadRecords(file), kLabel);
    ASSERT_EQ(labels.size(), 1u);
    // Both layouts add 7 bytes to the text, Lotus with its terminator and Quattro with its length
    // byte.
    EXPECT_EQ(labels[0].Body.size(), 255u + 7u);
    EXPECT_EQ(LabelText(labels[0]), std::string(255, 'y'));
    if (Quattro()) {
        // The cast is needed because char may be signed, and 255 would then compare as -1.
        EXPECT_EQ(static_cast<unsigned char>(labels[0].Body[6]), 255);
    }
}

TEST_P(LotusDeviceTest, ColumnsFollowColSpacing) {
    ColSpacing() = 0;
    BandBuilder b;
    b.Text(90000, "a");
    b.Text(95000, "b");
    // A rich text with nothing in it still takes a cell, so three labels are expected.
    b.RichText(99000);
    auto labels = RecordsOf(test::ReadRecords(Run({&b})), kLabel);
    ASSERT_EQ(labels.size(), 3u);
    for (int k = 0; k < 3; ++k)
        EXPECT_EQ(labels[k].Word(1), k);
}

TEST_P(LotusDeviceTest, LabelsAreEncodedInTheAnsiCodePage) {
    BandBuilder b;
    b.Text(0, "M\xC3\xBCller \xE2\x82\xAC");
    auto labels = RecordsOf(test::ReadRecords(Run({&b})), kLabel);
    ASSERT_EQ(labels.size(), 1u);
    // The two UTF-8 bytes of the u umlaut become FC and the three of the euro sign 80.
    EXPECT_EQ(LabelText(labels[0]), "M\xFCller \x80");
}

// What 1252 cannot hold was "?" without a word: one warning for the file,
// with the count and the texts, and the way out.
TEST_P(LotusDeviceTest, LabelsTheCodePageLacksAreReported) {
    Settings().AnsiCodePage = 1252;
    BandBuilder a, b;
    a.Text(0, "\xE4\xB8\xAD\xE6\x96\x87"); // 中文
    b.Text(0, "\xD0\x96");                 // Ж
    b.Text(20000, "plain");
    auto labels = RecordsOf(test::ReadRecords(Run({&a, &b})), kLabel);
    ASSERT_EQ(labels.size(), 3u);
    // One "?" stands for each character, not for each of its UTF-8 bytes.
    EXPECT_EQ(LabelText(labels[0]), "??");
    ASSERT_EQ(warnings.size(), 1u);
    const std::string& w = warnings[0];
    // The count is of texts, not characters: two labels with three characters between them.
    EXPECT_NE(w.find(Quattro() ? "cells.wq1: 2 texts" : "cells.wk1: 2 texts"), std::string::npos)
        << w;
    EXPECT_NE(w.find("\"\xE4\xB8\xAD\xE6\x96\x87\", \"\xD0\x96\""), std::string::npos) << w;
    EXPECT_NE(w.find("--codepage"), std::string::npos) << w;
}

TEST_P(LotusDeviceTest, RowsPastTheWorksheetsLimitAreLeftOutWithAWarning) {
    BandBuilder b;
    b.Text(0, "r");
    // The same builder is used 8194 times, since each pass builds its band anew. That is two rows
    // more than fit.
    std::vector<BandBuilder*> bands(8192 + 2, &b);
    auto labels = RecordsOf(test::ReadRecords(Run(bands)), kLabel);
    ASSERT_EQ(labels.size(), 8192u);
    EXPECT_EQ(labels.back().Word(3), 8191);
    ASSERT_EQ(warnings.size(), 1u);
    // The warning counts rows from 1, so row 8193 is the one with index 8192, just after the last
    // row written.
    EXPECT_NE(warnings[0].find("row 8193 and the rows after it are left out"), std::string::npos)
        << warnings[0];
}

TEST_P(LotusDeviceTest, ColumnsBeyondTheSixteenBitRangeAreLeftOutWithAWarning) {
    ColSpacing() = 100;
    BandBuilder b;
    b.Text(0, "first");
    // Column numbers are stored in two bytes, so 65535 is the last that fits. The next, 65536,
    // would wrap round to 0 and collide with the cell "first".
    b.Text(65535 * 100, "edge");
    b.Text(65536 * 100, "past");
    auto labels = RecordsOf(test::ReadRecords(Run({&b})), kLabel);
    ASSERT_EQ(labels.size(), 2u);
    EXPECT_EQ(LabelText(labels[0]), "first");
    EXPECT_EQ(labels[1].Word(1), 65535); // column
    EXPECT_EQ(LabelText(labels[1]), "edge");
    EXPECT_EQ(warnings.size(), 1u);
}

// Instantiates each TEST_P above for both formats. The lambda supplies the name suffix, which has
// to be unique and free of special characters.
INSTANTIATE_TEST_SUITE_P(Formats, LotusDeviceTest, ::testing::Values(Format::WK1, Format::WQ1),
                         [](const auto& info) {
                             return info.param == Format::WK1 ? "WK1" : "WQ1";
                         });

} // namespace
} // namespace repex
