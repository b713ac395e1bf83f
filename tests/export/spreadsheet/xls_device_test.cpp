// The Excel writer on hand-made bands: which records the cells become, the
// header tables they add to, and the mended limits.
#include <gtest/gtest.h>

#include <cmath>
#include <optional>

#include "device/device_registry.h"
#include "device_fixture.h"
#include "export/spreadsheet/biff_records.h"
#include "export/spreadsheet/xls_device.h"
#include "export/spreadsheet/xls_tables.h"

namespace repex {
namespace {

using test::BandBuilder;
using test::Record;
using test::RecordsOf;
using test::ToHex;

constexpr int kFormat = 0x041E, kPalette = 0x0092, kFont = 0x0031, kXF = 0x0443, kRow = 0x0208,
              kNumber = 0x0203, kLabel = 0x0204, kCodePage = 0x0042;

class XLSDeviceTest : public test::SpreadsheetTest {
protected:
    TXLSDeviceOptions& Options() { return GlobalExportOptions().Excel; }
    // Runs the bands; the file's records.
    std::vector<Record> Run(const std::vector<BandBuilder*>& bands) {
        test::DeviceRun<TXLSDevice> run("cells.xls");
        run.Begin();
        for (BandBuilder* b : bands)
            run.Band(*b);
        file = run.Finish();
        return test::ReadRecords(file);
    }
    // The 12-byte body of cell XF `index` (20 and up).
    static std::string CellXF(const std::vector<Record>& records, int index) {
        auto xfs = RecordsOf(records, kXF);
        return index < static_cast<int>(xfs.size()) ? xfs[index].Body : std::string();
    }
    static std::string LabelText(const Record& label) { return label.Body.substr(8); }
    std::string file;
};

TEST_F(XLSDeviceTest, EmptyJobIsTheFixedWorkbook) {
    BandBuilder lineOnly;
    lineOnly.Other(0, riLine);
    auto records = Run({&lineOnly});
    EXPECT_EQ(file.size(), 555u);
    // The CODEPAGE record is there for 1252 too: without it xlrd decodes
    // the labels as ASCII.
    EXPECT_EQ(file, BiffBofRecord() + BiffCodePageRecord(1252) + TXLSTables("").HeaderRecords() +
                        BiffEofRecord());
}

TEST_F(XLSDeviceTest, NumberByTextTestOrLabel) {
    BandBuilder b;
    b.Text(0, "12.50");
    auto records = Run({&b});
    auto numbers = RecordsOf(records, kNumber);
    ASSERT_EQ(numbers.size(), 1u);
    EXPECT_EQ(numbers[0].Word(0), 0);  // row
    EXPECT_EQ(numbers[0].Word(2), 0);  // column
    EXPECT_EQ(numbers[0].Word(4), 20); // the first cell XF
    EXPECT_EQ(numbers[0].Double(6), 12.5);
    // "0.00", the table's second entry: no leading zeros, no format of its own.
    auto formats = RecordsOf(records, kFormat);
    ASSERT_EQ(formats.size(), 2u);
    EXPECT_EQ(formats[1].Body, std::string("\0\0\x04", 3) + "0.00");
    EXPECT_EQ(ToHex(CellXF(records, 20)), "00 01 00 00 01 00 00 00 00 00 00 00");

    Options().AutoConvertToNumber = false;
    records = Run({&b});
    auto labels = RecordsOf(records, kLabel);
    ASSERT_EQ(labels.size(), 1u);
    EXPECT_EQ(LabelText(labels[0]), "12.50");
    EXPECT_TRUE(RecordsOf(records, kNumber).empty());
    EXPECT_EQ(ToHex(CellXF(records, 20)), "00 00 00 00 01 00 00 00 00 00 00 00");
}

TEST_F(XLSDeviceTest, NumericDataTypesAreNumbersWhenTheTextIsOne) {
    BandBuilder b;
    b.Text(0, "1-2", TppDataType::dtInteger); // no number: a label, not 0
    b.Text(20000, "(1,234.50)", TppDataType::dtCurrency);
    b.Memo(40000, {"7"}).DataType = TppDataType::dtDouble;
    b.Text(60000, "7", TppDataType::dtLargeInt); // not one of the numeric types, but numeric text
    auto records = Run({&b});
    auto numbers = RecordsOf(records, kNumber);
    ASSERT_EQ(numbers.size(), 3u);
    EXPECT_EQ(numbers[0].Double(6), -1234.5);
    EXPECT_EQ(numbers[1].Double(6), 7.0);
    EXPECT_EQ(numbers[2].Word(2), 3);
    auto labels = RecordsOf(records, kLabel);
    ASSERT_EQ(labels.size(), 1u);
    EXPECT_EQ(LabelText(labels[0]), "1-2");
}

// Texts that are not one whole number stay labels, so no number is wrong
// and no word is lost: "EUR 1,234.50" was the number 0, "3 invoices" the
// number 3; "12%" (with "%" a format character) was 12 shown as 1200%.
// Words that are the display format's literals become part of the cell's
// number format instead.
TEST_F(XLSDeviceTest, OnlyWholeNumbersBecomeNumbers) {
    Options().FormatChars = "$%";
    struct Case {
        const char* Text;
        TppDataType Type;
        const char* DisplayFormat;
        double Number;      // NAN: a label holding the text
        const char* Format; // of a number
    };
    const double kText = std::nan("");
    using enum TppDataType;
    const Case cases[] = {
        {"EUR 1,234.50", dtCurrency, "", kText, ""},
        {"3 invoices", dtInteger, "", kText, ""},
        {"3 invoices", dtInteger, "0' invoices'", 3, "0\" invoices\""},
        {"largest 94,425.02", dtDouble, "'largest '#,0.00", 94425.02, "\"largest \"#,##0.00"},
        {"(5.00) due", dtDouble, "#,0.00' due';(#,0.00)' due'", -5,
         "#,##0.00\" due\";\"(\"#,##0.00\")\"\" due\""},
        {"largest 94,425.02", dtDouble, "'top '#,0.00", kText, ""}, // other words
        {"3 and 4 invoices", dtInteger, "0' invoices'", kText, ""},
        {"-", dtString, "", kText, ""},
        {"1,23", dtDouble, "", kText, ""}, // no group of three
        {"12%", dtString, "", 0.12, "0%"},
        {"$1,234.50", dtString, "", 1234.5, "$#,##0.00"},
        {" -2.5E3 ", dtDouble, "", -2500, "0.00"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.Text) + " / " + c.DisplayFormat);
        BandBuilder b;
        b.Text(0, c.Text, c.Type).DisplayFormat = c.DisplayFormat;
        auto records = Run({&b});
        auto numbers = RecordsOf(records, kNumber);
        auto labels = RecordsOf(records, kLabel);
        if (std::isnan(c.Number)) {
            EXPECT_TRUE(numbers.empty());
            ASSERT_EQ(labels.size(), 1u);
            EXPECT_EQ(LabelText(labels[0]), c.Text);
        } else {
            ASSERT_EQ(numbers.size(), 1u);
            EXPECT_DOUBLE_EQ(numbers[0].Double(6), c.Number);
            auto formats = RecordsOf(records, kFormat);
            ASSERT_GE(formats.size(), 2u);
            EXPECT_EQ(formats.back().Body.substr(3), c.Format);
        }
    }
}

// Labels the code page cannot hold lost their characters to "?" without a
// word: one warning per job now, with the count and the first texts.
TEST_F(XLSDeviceTest, LabelsTheCodePageLacksAreReported) {
    Settings().AnsiCodePage = 1252;
    BandBuilder a, b;
    a.Text(0, "\xE4\xB8\xAD\xE6\x96\x87"); // 中文
    a.CheckBox(20000);                     // glyph codes are never lost
    b.Text(0, "\xCE\xB1");                 // α
    b.Text(20000, "plain");
    auto labels = RecordsOf(Run({&a, &b}), kLabel);
    EXPECT_EQ(LabelText(labels[0]), "??");
    ASSERT_EQ(warnings.size(), 1u);
    EXPECT_NE(warnings[0].find("cells.xls: 2 texts"), std::string::npos) << warnings[0];
    EXPECT_NE(warnings[0].find("\"\xE4\xB8\xAD\xE6\x96\x87\", \"\xCE\xB1\""), std::string::npos)
        << warnings[0];
}

// A word-wrapped text is one cell of its whole text: its lines joined by
// blanks made "1234567890123" the label "1234 5678 9012 3".
TEST_F(XLSDeviceTest, WordWrappedTextIsItsWholeText) {
    BandBuilder b;
    TppDrawText& t = b.Text(0, "1234567890123");
    t.WordWrap = true;
    t.WrappedText = {"1234", "5678", "9012", "3"};
    TppDrawText& name = b.Text(20000, "\xE5\x8F\xB0\xE5\x8C\x97\xE9\x9B\xBB");
    name.WordWrap = true;
    name.WrappedText = {"\xE5\x8F\xB0\xE5\x8C\x97", "\xE9\x9B\xBB"};
    Settings().AnsiCodePage = 950;
    auto records = Run({&b});
    auto numbers = RecordsOf(records, kNumber);
    ASSERT_EQ(numbers.size(), 1u);
    EXPECT_EQ(numbers[0].Double(6), 1234567890123.0);
    auto labels = RecordsOf(records, kLabel);
    ASSERT_EQ(labels.size(), 1u);
    EXPECT_EQ(LabelText(labels[0]), "\xA5\x78\xA5\x5F\xB9\x71"); // no blank inside
}

TEST_F(XLSDeviceTest, MemoTextIsNeverTestedAsANumber) {
    BandBuilder b;
    b.Memo(0, {"12", "34"});
    auto labels = RecordsOf(Run({&b}), kLabel);
    ASSERT_EQ(labels.size(), 1u);
    EXPECT_EQ(LabelText(labels[0]), "12 34 ");
    BandBuilder ab;
    ab.Memo(0, {"A", "B"});
    labels = RecordsOf(Run({&ab}), kLabel);
    ASSERT_EQ(labels.size(), 1u);
    EXPECT_EQ(ToHex(labels[0].Body.substr(6)), "04 00 41 20 42 20");
}

TEST_F(XLSDeviceTest, CellFormatsAreShared) {
    BandBuilder b;
    b.Text(0, "a");
    b.Text(20000, "b");
    b.Text(40000, "c").TextAlignment = TTextAlignment::taRightJustified;
    auto records = Run({&b});
    auto labels = RecordsOf(records, kLabel);
    ASSERT_EQ(labels.size(), 3u);
    EXPECT_EQ(labels[0].Word(4), 20);
    EXPECT_EQ(labels[1].Word(4), 20);
    EXPECT_EQ(labels[2].Word(4), 21);
    EXPECT_EQ(RecordsOf(records, kXF).size(), 22u);
    EXPECT_EQ(CellXF(records, 21)[4], '\x03');
}

TEST_F(XLSDeviceTest, CentredLabelInTheFirstColumnIsLeftAligned) {
    BandBuilder b;
    b.Text(0, "first").TextAlignment = TTextAlignment::taCentered;
    b.Text(20000, "second").TextAlignment = TTextAlignment::taCentered;
    b.Text(40000, "9").TextAlignment = TTextAlignment::taFullJustified;
    auto records = Run({&b});
    EXPECT_EQ(CellXF(records, 20)[4], '\x01');
    EXPECT_EQ(CellXF(records, 21)[4], '\x02');
    EXPECT_EQ(CellXF(records, 22)[4], '\x00');
}

TEST_F(XLSDeviceTest, NewFontsAndColoursExtendTheTables) {
    BandBuilder b;
    TppDrawText& t = b.Text(0, "x");
    t.Font.Name = "Courier New";
    t.Font.Size = 12;
    t.Font.Style = fsItalic;
    t.Font.Color = RGB(1, 2, 3);
    auto records = Run({&b});
    auto palette = RecordsOf(records, kPalette);
    ASSERT_EQ(palette.size(), 1u);
    EXPECT_EQ(palette[0].Word(0), 15);
    EXPECT_EQ(ToHex(palette[0].Body.substr(2 + 14 * 4)), "01 02 03 00");
    auto fonts = RecordsOf(records, kFont);
    ASSERT_EQ(fonts.size(), 6u);
    EXPECT_EQ(fonts[5].Word(0), 240);
    EXPECT_EQ(fonts[5].Word(2), 2);
    EXPECT_EQ(fonts[5].Word(4), 22);
    EXPECT_EQ(fonts[5].Body.substr(6), "\x0B"
                                       "Courier New");
    EXPECT_EQ(CellXF(records, 20)[0], '\x06');
}

TEST_F(XLSDeviceTest, RowSizingWritesTheTallestTextHeight) {
    Options().RowSizing = true;
    BandBuilder texts, rich, after;
    texts.Text(0, "a").Height = 4000;
    texts.Text(20000, "b").Height = 5000;
    rich.RichText(0).Height = 9000;
    after.Text(0, "c");
    auto records = Run({&texts, &rich, &after});
    auto rows = RecordsOf(records, kRow);
    ASSERT_EQ(rows.size(), 2u);
    EXPECT_EQ(rows[0].Word(0), 0);
    EXPECT_EQ(rows[0].Word(6), 283); // MicronsToTwips(5000)
    EXPECT_EQ(rows[1].Word(0), 2);   // the rich-text row has none
    // Each ROW record comes before the cells of its row.
    size_t firstRow = 0;
    while (records[firstRow].Id != kRow)
        ++firstRow;
    EXPECT_EQ(records[firstRow + 1].Id, kLabel);
}

TEST_F(XLSDeviceTest, RowsAdvanceOnlyForBandsWithCells) {
    BandBuilder blank, picture, text, rich;
    blank.Text(0, " \t", TppDataType::dtInteger); // no record, but its row is used
    blank.Text(20000, "x");
    picture.Other(0, riImage);
    text.Text(0, "9", TppDataType::dtString);
    rich.RichText(30000);
    auto records = Run({&blank, &picture, &text, &rich});
    auto labels = RecordsOf(records, kLabel);
    auto numbers = RecordsOf(records, kNumber);
    ASSERT_EQ(labels.size(), 2u);
    ASSERT_EQ(numbers.size(), 1u);
    EXPECT_EQ(labels[0].Word(2), 1); // the blank number kept column 0
    EXPECT_EQ(numbers[0].Word(0), 1);
    EXPECT_EQ(labels[1].Word(0), 2);
    EXPECT_EQ(labels[1].Word(2), 1);
    EXPECT_EQ(labels[1].Word(4), 15); // rich text uses XF 15
}

TEST_F(XLSDeviceTest, RichTextIsItsPlainTextOnOneLine) {
    BandBuilder b;
    TppDrawRichText& rich = b.RichText(0);
    rich.RichTextStream = "{\\rtf1\\ansi {\\b Hello}\\par W\\'f6rld $\\'b6end\\par}";
    rich.StartCharPos = 0;
    rich.EndCharPos = 100;
    auto labels = RecordsOf(Run({&b}), kLabel);
    ASSERT_EQ(labels.size(), 1u);
    // The paragraph ends become blanks, the marker pair goes.
    EXPECT_EQ(LabelText(labels[0]), "Hello W\xF6rld end ");
    EXPECT_EQ(labels[0].Word(4), 15);
}

TEST_F(XLSDeviceTest, CheckBoxIsALabelInItsFont) {
    // The mark's code is a glyph code of the symbol font: the same byte in
    // every code page that reads it as a character.
    for (int codePage : {1252, 1251}) {
        SCOPED_TRACE(codePage);
        Settings().AnsiCodePage = codePage;
        BandBuilder b;
        b.CheckBox(0);
        b.Text(20000, "\xEF\x83\xBE").Font.Charset = SYMBOL_CHARSET; // U+F0FE
        auto records = Run({&b});
        auto labels = RecordsOf(records, kLabel);
        ASSERT_EQ(labels.size(), 2u);
        EXPECT_EQ(LabelText(labels[0]), "\xA8");
        EXPECT_EQ(LabelText(labels[1]), "\xFE");
        auto fonts = RecordsOf(records, kFont);
        ASSERT_EQ(fonts.size(), 6u);
        EXPECT_EQ(fonts[5].Body.substr(6), "\x09"
                                           "WingDings");
    }
}

// Under 950 the WingDings byte 0xA8 was half a Big5 character, and xlrd
// refused the whole file. Where the page has no such character the box is
// "X" or blank in Arial.
TEST_F(XLSDeviceTest, CheckBoxUnderAPageWithoutItsByteIsXOrBlank) {
    for (int codePage : {950, 932, 874}) {
        SCOPED_TRACE(codePage);
        Settings().AnsiCodePage = codePage;
        BandBuilder b;
        b.CheckBox(0);
        b.CheckBox(20000).Text = "\xC3\xBE"; // ticked
        auto records = Run({&b});
        auto labels = RecordsOf(records, kLabel);
        ASSERT_EQ(labels.size(), 2u);
        EXPECT_EQ(LabelText(labels[0]), codePage == 874 ? "\xA8" : "");
        EXPECT_EQ(LabelText(labels[1]), "X");
        // 874 reads 0xA8 as a Thai letter: that box keeps its byte and font.
        int wingDings = 0;
        for (const Record& font : RecordsOf(records, kFont))
            wingDings += font.Body.find("WingDings") != std::string::npos;
        EXPECT_EQ(wingDings, codePage == 874 ? 1 : 0);
    }
}

TEST_F(XLSDeviceTest, LongLabelsAreCutTo255Bytes) {
    BandBuilder b;
    b.Text(0, std::string(300, 'x'));
    auto labels = RecordsOf(Run({&b}), kLabel);
    ASSERT_EQ(labels.size(), 1u);
    EXPECT_EQ(labels[0].Body.size(), 8u + 255u);
    EXPECT_EQ(labels[0].Word(6), 255);
}

TEST_F(XLSDeviceTest, DoubleByteCodePageIsNamedInTheFile) {
    Settings().AnsiCodePage = 950;
    BandBuilder b;
    b.Text(0, "\xE4\xB8\xAD\xE6\x96\x87"); // 中文
    auto records = Run({&b});
    ASSERT_GE(records.size(), 2u);
    EXPECT_EQ(records[1].Id, kCodePage);
    EXPECT_EQ(records[1].Word(0), 950);
    auto labels = RecordsOf(records, kLabel);
    ASSERT_EQ(labels.size(), 1u);
    EXPECT_EQ(LabelText(labels[0]), "\xA4\xA4\xA4\xE5");
}

// The warning names the XLSX writer as the way out only when the build has
// it registered.
TEST_F(XLSDeviceTest, RowsPastTheWorksheetsLimitAreLeftOutWithAWarning) {
    DeviceRegistry& registry = DeviceRegistry::Instance();
    std::optional<DeviceClass> xlsx;
    if (const DeviceClass* c = registry.Find("ExcelXFile")) xlsx = *c;
    for (bool withXlsx : {false, true}) {
        SCOPED_TRACE(withXlsx ? "ExcelXFile registered" : "no ExcelXFile");
        registry.Unregister("ExcelXFile");
        if (withXlsx)
            registry.Register(xlsx.value_or(DeviceClass{"ExcelXFile", "XLSX", "", "", {}}));
        warnings.clear();
        test::DeviceRun<TXLSDevice> run("long.xls");
        run.Begin();
        BandBuilder b;
        b.Text(0, "r");
        for (int row = 0; row < 16384 + 3; ++row)
            run.Band(b);
        auto records = test::ReadRecords(run.Finish());
        auto labels = RecordsOf(records, kLabel);
        ASSERT_EQ(labels.size(), 16384u);
        EXPECT_EQ(labels.back().Word(0), 16383);
        ASSERT_EQ(warnings.size(), 1u);
        EXPECT_NE(warnings[0].find("long.xls: row 16385 and the rows after it are left out: an "
                                   "Excel 4 (BIFF4) worksheet holds 16384 rows"),
                  std::string::npos)
            << warnings[0];
        EXPECT_EQ(warnings[0].find("XLSX") != std::string::npos, withXlsx) << warnings[0];
    }
    registry.Unregister("ExcelXFile");
    if (xlsx) registry.Register(*xlsx);
}

// The same for columns: a cell right of column 65535 is left out, never
// written into a column its 16-bit field would wrap to.
TEST_F(XLSDeviceTest, ColumnsBeyondTheSixteenBitRangeAreLeftOutWithAWarning) {
    Options().ColSpacing = 100;
    BandBuilder b;
    b.Text(0, "first");
    b.Text(65535 * 100, "edge");
    b.Text(65536 * 100, "past");
    b.Text(70000 * 100, "far");
    auto labels = RecordsOf(Run({&b}), kLabel);
    ASSERT_EQ(labels.size(), 2u);
    EXPECT_EQ(LabelText(labels[0]), "first");
    EXPECT_EQ(labels[1].Word(2), 65535);
    EXPECT_EQ(LabelText(labels[1]), "edge");
    EXPECT_EQ(warnings.size(), 1u);
}

TEST_F(XLSDeviceTest, ManyFontsStayWithinTheOneByteIndex) {
    test::DeviceRun<TXLSDevice> run("fonts.xls");
    run.Begin();
    for (int size = 0; size < 300; ++size) {
        BandBuilder b;
        b.Text(0, "f").Font.Size = 20 + size;
        run.Band(b);
    }
    auto records = test::ReadRecords(run.Finish());
    EXPECT_EQ(RecordsOf(records, kFont).size(), 255u);
    auto xfs = RecordsOf(records, kXF);
    // Every cell XF names a font that exists (index 4 is never one).
    for (size_t k = 20; k < xfs.size(); ++k) {
        int font = static_cast<unsigned char>(xfs[k].Body[0]);
        EXPECT_NE(font, 4);
        EXPECT_LE(font, 255);
    }
    ASSERT_EQ(warnings.size(), 1u);
    EXPECT_NE(warnings[0].find("fonts"), std::string::npos);
}

} // namespace
} // namespace repex
