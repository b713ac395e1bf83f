// BIFF records byte for byte, and the header tables that the workbook opens
// with: an empty workbook is 549 bytes (545 in the older layout and a word more in
// each of its two FORMAT records, which readers need).
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "export/framework/export_warning.h"
#include "export/spreadsheet/biff_records.h"
#include "export/spreadsheet/xls_tables.h"
#include "spreadsheet_test_util.h"

namespace repex {
namespace {

using test::Hex;
using test::ToHex;

// Compares the output of the record builders with bytes written out in hex, then checks the tables
// that hand out colour, font, format and XF indices. Each record opens with a two-byte identifier
// and a two-byte body length, low byte first, so code page 950 (0x03B6) is stored as B6 03. A
// table returns the index of an entry it already holds and appends one it lacks. When the font,
// colour or format table is full, the caller gets a fallback index, and WarningSink shows that
// only one warning comes out.
TEST(BiffRecords, FixedRecords) {
    EXPECT_EQ(ToHex(BiffBofRecord()), "09 04 06 00 00 00 10 00 00 00");
    EXPECT_EQ(ToHex(BiffEofRecord()), "0A 00 00 00");
    EXPECT_EQ(ToHex(BiffCodePageRecord(950)), "42 00 02 00 B6 03");
    EXPECT_EQ(ToHex(BiffFormatRecord("General")), "1E 04 0A 00 00 00 07 47 65 6E 65 72 61 6C");
    std::string styles = BiffStyleRecords();
    ASSERT_EQ(styles.size(), 48u);
    // A record here takes 8 bytes, 4 of header and 4 of body, so 48 bytes make six and offset 32
    // is the start of the fifth.
    EXPECT_EQ(ToHex(styles.substr(32, 8)), "93 02 04 00 00 80 00 FF");
}

TEST(BiffRecords, TwentyFixedXFs) {
    std::string xfs = BiffFixedXFRecords();
    // Each XF record is 16 bytes: 4 of header and the 12 of body that its length 0C 00 announces.
    // The count of twenty matters to the tables too, since the first cell XF gets index 20.
    ASSERT_EQ(xfs.size(), 20u * 16u);
    const struct {
        int index;
        const char* body;
    } cases[] = {
        {0, "01 00 F5 FF 20 F4 00 CE 00 00 00 00"},  {1, "01 00 F5 FF 20 F4 00 CE 00 00 00 00"},
        {2, "02 00 F5 FF 20 F4 00 CE 00 00 00 00"},  {3, "02 00 F5 FF 20 F4 00 CE 00 00 00 00"},
        {4, "00 00 F5 FF 20 F4 00 CE 00 00 00 00"},  {13, "00 00 F5 FF 20 F4 00 CE 00 00 00 00"},
        {14, "00 00 01 00 20 00 00 CE 00 00 00 00"}, {15, "05 21 F5 FF 20 F8 00 CE 00 00 00 00"},
        {16, "05 1F F5 FF 20 F8 00 CE 00 00 00 00"}, {19, "05 0D F5 FF 20 F8 00 CE 00 00 00 00"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.index);
        EXPECT_EQ(ToHex(xfs.substr(c.index * 16, 16)), std::string("43 04 0C 00 ") + c.body);
    }
}

TEST(BiffRecords, CellRecords) {
    // Row, column and XF index take two bytes each and the double eight: 2 + 2 + 2 + 8 = 14, the
    // 0E of the header.
    EXPECT_EQ(ToHex(BiffNumberRecord(3, 1, 20, 12.5)),
              "03 02 0E 00 03 00 01 00 14 00 00 00 00 00 00 00 29 40");
    EXPECT_EQ(ToHex(BiffLabelRecord(0, 2, 21, "AB")), "04 02 0A 00 00 00 02 00 15 00 02 00 41 42");
    // The row height 283 is 0x011B and appears as 1B 01.
    EXPECT_EQ(ToHex(BiffRowRecord(7, 283)),
              "08 02 10 00 07 00 00 00 01 00 1B 01 00 00 00 00 40 01 EF 00");
    EXPECT_EQ(ToHex(BiffCellXFBody(6, 2, TBiffAlignment::Right)),
              "06 02 00 00 03 00 00 00 00 00 00 00");
    // Font heights are in twentieths of a point, so 200 (C8 00) is 10 point. The name follows its
    // own length byte.
    EXPECT_EQ(ToHex(BiffFontRecord(BiffFontBody(200, 0x05, 8, "Arial"))),
              "31 00 0C 00 C8 00 05 00 08 00 05 41 72 69 61 6C");
}

TEST(XLSTables, InitialContentsMakeThe549ByteWorkbook) {
    TXLSTables tables("empty.xls");
    EXPECT_EQ(tables.Palette().Count(), 14);
    EXPECT_EQ(tables.Fonts().Count(), 5);
    EXPECT_EQ(tables.Formats().Entries(), (std::vector<std::string>{"General", "0.00"}));
    // The 549 bytes add up as BOF 10, the two formats 14 + 11, palette 62, five fonts 80, twenty
    // XFs 320, styles 48 and EOF 4. The offsets used below rest on this order.
    std::string file = BiffBofRecord() + tables.HeaderRecords() + BiffEofRecord();
    EXPECT_EQ(file.size(), 549u);
    // The palette, as the file holds it: count, then R G B 0 per entry.
    std::string palette = file.substr(10 + 14 + 11, 62);
    // The length 3A 00 is 58: two bytes of count and 14 entries of 4 bytes.
    EXPECT_EQ(ToHex(palette.substr(0, 14)), "92 00 3A 00 0E 00 00 00 00 00 FF FF FF 00");
    // Offset 58 is 6 + 13 * 4, the last of the 14 entries. Colour indices start at 8, hence 8 + 13
    // = 21.
    EXPECT_EQ(ToHex(palette.substr(58)), "00 80 80 00"); // teal, entry 21
    // Fonts: Arial 10 in black (colour 8), each with one more style bit.
    std::string fonts = file.substr(10 + 14 + 11 + 62, 80);
    const char* styles[] = {"00 00", "01 00", "03 00", "07 00", "0F 00"};
    for (int k = 0; k < 5; ++k) {
        SCOPED_TRACE(k);
        EXPECT_EQ(ToHex(fonts.substr(k * 16, 16)),
                  std::string("31 00 0C 00 C8 00 ") + styles[k] + " 08 00 05 41 72 69 61 6C");
    }
}

TEST(XLSTables, IndicesOfNewEntries) {
    TXLSTables tables("t.xls");
    EXPECT_EQ(tables.ColorIndex(clBlack), 8);
    EXPECT_EQ(tables.ColorIndex(RGB(0, 128, 128)), 21);
    // The 14 initial colours hold indices 8 to 21, so the first new one gets 22.
    EXPECT_EQ(tables.ColorIndex(RGB(1, 2, 3)), 22);
    TFont arial; // the initial fonts are found again
    arial.Style = fsBold;
    EXPECT_EQ(tables.FontIndex(arial), 1);
    arial.Style = fsBold | fsItalic | fsUnderline | fsStrikeOut;
    EXPECT_EQ(tables.FontIndex(arial), 5);
    TFont font;
    font.Name = "Times New Roman";
    font.Size = 12;
    font.Color = RGB(9, 9, 9);
    EXPECT_EQ(tables.FontIndex(font), 6); // the sixth entry skips index 4
    EXPECT_EQ(tables.ColorIndex(RGB(9, 9, 9)), 23);
    // Looking up the font also entered its colour, as the body holds index 23 (17 00). F0 00 is
    // 240, 12 point in twentieths, and 0F the 15 characters of the name.
    EXPECT_EQ(ToHex(tables.Fonts().Entries()[5]),
              "F0 00 00 00 17 00 0F 54 69 6D 65 73 20 4E 65 77 20 52 6F 6D 61 6E");
    EXPECT_EQ(tables.FormatIndex("0.00"), 1);
    EXPECT_EQ(tables.FormatIndex("00.00"), 2);
    std::string body = BiffCellXFBody(0, 0, TBiffAlignment::Left);
    // The twenty fixed XFs hold 0 to 19. Asking again with an equal body, as the last line does,
    // must not add a second entry.
    EXPECT_EQ(tables.CellXFIndex(body), 20);
    EXPECT_EQ(tables.CellXFIndex(BiffCellXFBody(0, 0, TBiffAlignment::Centre)), 21);
    EXPECT_EQ(tables.CellXFIndex(body), 20);
}

// Collects warnings for the length of a test.
class WarningSink {
public:
    // The handler captures this object, so it must not stay installed after the object is gone.
    // Each message is copied into a string of its own.
    WarningSink() {
        previous_ =
            SetExportWarningHandler([this](std::string_view m) { messages.emplace_back(m); });
    }
    // Runs before the members are destroyed, so the handler is gone before the list it writes to.
    ~WarningSink() { SetExportWarningHandler(previous_); }
    std::vector<std::string> messages;

private:
    ExportWarningHandler previous_;
};

TEST(XLSTables, FullFontTableFallsBackToTheDefaultWithOneWarning) {
    WarningSink sink;
    TXLSTables tables("many.xls");
    TFont font;
    std::vector<int> indices;
    // The five initial fonts leave room for 250 more. Sizes 101 to 350 fill the table and the last
    // 50 requests fall back.
    for (int size = 1; size <= 300; ++size) {
        font.Size = size + 100; // none of them is an initial font
        indices.push_back(tables.FontIndex(font));
    }
    EXPECT_EQ(tables.Fonts().Count(), 255);
    EXPECT_EQ(indices[249], 255); // position 254, the last that fits a byte
    EXPECT_EQ(indices[250], TXLSTables::kDefaultFont);
    EXPECT_EQ(indices[299], TXLSTables::kDefaultFont);
    font.Size = 101;
    EXPECT_EQ(tables.FontIndex(font), 6); // known fonts keep their index
    ASSERT_EQ(sink.messages.size(), 1u);
    EXPECT_NE(sink.messages[0].find("many.xls"), std::string::npos);
    EXPECT_NE(sink.messages[0].find("256 distinct fonts"), std::string::npos);
}

TEST(XLSTables, FullPaletteFallsBackToTheNearestColourWithOneWarning) {
    WarningSink sink;
    TXLSTables tables("colours.xls");
    // Colour k gets index 22 + k, so the last, k = 41, gets 63.
    for (int k = 0; k < 42; ++k)
        tables.ColorIndex(RGB(k, 100, 100)); // 14 + 42 = 56
    EXPECT_EQ(tables.Palette().Count(), 56);
    EXPECT_TRUE(sink.messages.empty());
    EXPECT_EQ(tables.ColorIndex(RGB(41, 100, 100)), 63);
    EXPECT_EQ(tables.ColorIndex(RGB(250, 0, 2)), 10); // nearest: red
    // This differs by one in green and in blue from the entry for k = 10; the entries for 9 and 11
    // are further off by one in red as well.
    EXPECT_EQ(tables.ColorIndex(RGB(10, 101, 99)), 8 + 14 + 10);
    EXPECT_EQ(tables.Palette().Count(), 56);
    ASSERT_EQ(sink.messages.size(), 1u);
    EXPECT_NE(sink.messages[0].find("colours.xls"), std::string::npos);
}

TEST(XLSTables, FullFormatTableFallsBackToGeneralWithOneWarning) {
    WarningSink sink;
    TXLSTables tables("many.xls");
    std::vector<int> indices;
    // Each pass asks for a longer, hence new, format. Two are there already, so pass k gets index
    // 2 + k until 255 at k = 253; the other 46 requests get the default.
    for (int k = 0; k < 300; ++k)
        indices.push_back(tables.FormatIndex(std::string(k + 1, '#')));
    EXPECT_EQ(tables.Formats().Count(), 256);
    EXPECT_EQ(indices[253], 255);
    EXPECT_EQ(indices[254], TXLSTables::kDefaultFormat);
    ASSERT_EQ(sink.messages.size(), 1u);
    EXPECT_NE(sink.messages[0].find("number formats"), std::string::npos);
}

} // namespace
} // namespace repex
