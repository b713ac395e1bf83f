// Byte layout of the metafile records and of the canvas that records them.
#include "export/image/emf_records.h"

#include <gtest/gtest.h>

#include "export/image/emf_canvas.h"
#include "platform/byte_order.h"

namespace repex {
namespace {

std::string Hex(const std::string& b) {
    static const char* digits = "0123456789ABCDEF";
    std::string s;
    for (unsigned char c : b) {
        if (!s.empty()) s += ' ';
        s += digits[c >> 4];
        s += digits[c & 15];
    }
    return s;
}

TEST(EmfRecords, SmallRecordsByteForByte) {
    struct Case {
        const char* Name;
        std::string Record, Bytes;
    };
    const Case cases[] = {
        {"eof", emf::Eof(), "0E 00 00 00 14 00 00 00 00 00 00 00 10 00 00 00 14 00 00 00"},
        {"select stock", emf::SelectObject(emf::NULL_PEN), "25 00 00 00 0C 00 00 00 08 00 00 80"},
        {"pen", emf::CreatePen(1, emf::PS_SOLID, 2, RGB(1, 2, 3)),
         "26 00 00 00 1C 00 00 00 01 00 00 00 00 00 00 00 02 00 00 00 00 00 00 00 01 02 03 00"},
        {"line to", emf::LineTo(-1, 300), "36 00 00 00 10 00 00 00 FF FF FF FF 2C 01 00 00"},
        {"restore", emf::RestoreDC(), "22 00 00 00 0C 00 00 00 FF FF FF FF"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.Name);
        EXPECT_EQ(Hex(c.Record), c.Bytes);
    }
}

TEST(EmfRecords, TextRecordLayout) {
    std::string r = emf::ExtTextOutW({0, 0, 9, 9}, 5, 7, u"abc", {4, 5, 6});
    EXPECT_EQ(ReadLE32(r, 0), emf::EMR_EXTTEXTOUTW);
    EXPECT_EQ(ReadLE32(r, 4), r.size());
    EXPECT_EQ(r.size() % 4, 0u);
    EXPECT_EQ(ReadLE32(r, 36), 5u); // reference point
    EXPECT_EQ(ReadLE32(r, 40), 7u);
    EXPECT_EQ(ReadLE32(r, 44), 3u);  // characters
    EXPECT_EQ(ReadLE32(r, 48), 76u); // string offset
    EXPECT_EQ(r.substr(76, 6), std::string("a\0b\0c\0", 6));
    const uint32_t dx = ReadLE32(r, 72);
    EXPECT_EQ(dx, 84u); // six bytes of text padded to eight
    EXPECT_EQ(ReadLE32(r, dx + 8), 6u);
}

TEST(EmfRecords, FontRecordKeepsAtMost31Units) {
    emf::LogFont font;
    font.Height = -13;
    font.Weight = 700;
    font.FaceName = std::u16string(40, u'x');
    std::string r = emf::ExtCreateFontIndirectW(3, font);
    EXPECT_EQ(r.size(), 104u);
    EXPECT_EQ(ReadLE32(r, 12), uint32_t(-13));
    EXPECT_EQ(ReadLE32(r, 28), 700u);
    EXPECT_EQ(r.substr(40 + 62, 2), std::string("\0\0", 2)); // terminated
}

// The canvas creates a tool once, reuses it while it stays the same, and
// completes the file with a header whose counts match it.
TEST(EmfCanvas, ToolsAreCreatedWhenTheyChange) {
    TEmfCanvas canvas(100, 50, 96);
    canvas.Pen = {clRed, 1, TPenStyle::psSolid};
    canvas.Line(0, 0, 10, 10);
    canvas.Line(10, 10, 20, 0);
    canvas.Pen.Color = clBlue;
    canvas.Line(0, 0, 5, 5);
    std::string emf = canvas.Metafile();
    std::vector<uint32_t> types;
    for (size_t at = 0; at < emf.size(); at += ReadLE32(emf, at + 4))
        types.push_back(ReadLE32(emf, at));
    EXPECT_EQ(std::count(types.begin(), types.end(), emf::EMR_CREATEPEN), 2);
    EXPECT_EQ(std::count(types.begin(), types.end(), emf::EMR_DELETEOBJECT), 1);
    EXPECT_EQ(std::count(types.begin(), types.end(), emf::EMR_LINETO), 3);
    EXPECT_EQ(ReadLE32(emf, 48), emf.size());
    EXPECT_EQ(ReadLE32(emf, 52), types.size());
    EXPECT_EQ(types.back(), emf::EMR_EOF);
    // 100 by 50 pixels at 96 per inch: a frame of 2646 by 1323 hundredths
    // of a millimetre (inclusive bounds).
    EXPECT_EQ(ReadLE32(emf, 24 + 8), 2645u);
    EXPECT_EQ(ReadLE32(emf, 24 + 12), 1322u);
}

} // namespace
} // namespace repex
