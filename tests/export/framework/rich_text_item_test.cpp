// Rich-text items: their plain text and RTF by the character range on the
// page, and the item drawn onto a bitmap.
#include "export/framework/rich_text_item.h"

#include <gtest/gtest.h>

#include <cmath>
#include <string>

#include "richtext/rich_text_document.h"
#include "richtext/rtf_parser.h"

namespace repex {
namespace {

// "one" 0-2, mark 3, "two" 4-6, mark 7, "three" 8-12.
const std::string kThreeParagraphs =
    "{\\rtf1\\ansi\\deff0{\\fonttbl{\\f0\\fswiss Arial;}}{\\colortbl;\\red255\\green0\\blue0;}"
    "\\pard\\f0\\fs20 one\\par two\\par {\\cf1 three}}";

// A rich-text item together with the draw command it points at. The pointer refers to this
// object's own member, so a copy would still point into the original; the tests build each one in
// place.
struct RichItem {
    explicit RichItem(const std::string& rtf, int start, int end) {
        command.RichTextStream = rtf;
        command.StartCharPos = start;
        command.EndCharPos = end;
        command.Width = 50000;
        command.Height = 20000;
        item.ItemType = riRichText;
        item.DrawCommand = &command;
        item.Width = command.Width;
        item.Height = command.Height;
    }
    TppDrawRichText command;
    TReportItem item;
};

// Both ends of the range count, and a paragraph mark takes one position but comes out as CR LF. So
// 4..5 gives "tw", 3..3 gives only the line end, 8..100 stops at the last character and 5..4 is
// empty.
TEST(RichTextItem, PlainTextKeepsStartToEndBothIncluded) {
    struct Case {
        int start, end;
        std::string text;
    } cases[] = {
        {0, 3, "one\r\n"}, // a whole paragraph ends with its CR LF, never CR CR LF
        {4, 7, "two\r\n"}, {0, 7, "one\r\ntwo\r\n"}, {0, 12, "one\r\ntwo\r\nthree"},
        {4, 5, "tw"},      {3, 3, "\r\n"},           {8, 100, "three"},
        {5, 4, ""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::to_string(c.start) + ".." + std::to_string(c.end));
        RichItem rich(kThreeParagraphs, c.start, c.end);
        EXPECT_EQ(RichTextPlainText(rich.item), c.text);
    }
    RichItem other(kThreeParagraphs, 0, 12);
    // The draw command is still a rich text; the item type alone decides that nothing comes back.
    other.item.ItemType = riText;
    EXPECT_EQ(RichTextPlainText(other.item), "");
}

TEST(RichTextItem, RtfOfTheRangeIsACompleteDocumentTheWritersCanRead) {
    RichItem rich(kThreeParagraphs, 4, 12);
    std::string rtf = RichTextRTF(rich.item);
    EXPECT_EQ(RichTextDocument::Load(rtf).PlainText(), "two\r\nthree");
    // The writers' reader finds the tables, the colour and the text.
    TRTFParser parser(rtf);
    std::string text;
    int depth = 0;
    bool red = false;
    // The parser already stands on a token after construction, so each one is looked at before
    // NextToken moves on.
    while (parser.TokenType != rtEnd) {
        if (parser.TokenType == rtText) text += parser.Token;
        // The parameter of \cf is an index that ColorOf resolves. Each \cf overwrites the flag, so
        // it ends up telling the last colour chosen, the one of "three".
        if (parser.TokenType == rtControlWord && parser.Token == "cf")
            red = parser.ColorOf(parser.Param) == clRed;
        parser.NextToken();
        depth = parser.Depth;
    }
    // Paragraph marks are not text tokens, so the two words join up here, while PlainText above
    // shows the line end between them.
    EXPECT_EQ(text, "twothree");
    EXPECT_TRUE(red);
    // Zero at the end means that each opening brace has been closed.
    EXPECT_EQ(depth, 0);
    // The source names only Arial, so the extract carries a font table of its own, with Arial as a
    // further entry.
    EXPECT_EQ(parser.Fonts.front(), "Times New Roman");
    EXPECT_NE(std::find(parser.Fonts.begin(), parser.Fonts.end(), "Arial"), parser.Fonts.end());
    rich.item.ItemType = riImage;
    EXPECT_EQ(RichTextRTF(rich.item), "");
}

// Bounds and number of the pixels of one colour. The start values lie outside any bitmap, so the
// first match replaces them; without a match they mean nothing, which is why Count is asserted
// before the bounds are used.
struct Ink {
    int Top = 1 << 30, Bottom = -1, Left = 1 << 30, Count = 0;
};

Ink InkOf(const Bitmap& bmp, TColor color) {
    Ink ink;
    for (int y = 0; y < bmp.Height(); ++y)
        for (int x = 0; x < bmp.Width(); ++x) {
            TColor c = bmp.Pixel(x, y);
            // Sums the differences of the three colour bytes, so that slightly blended edge pixels
            // still count. Two bytes off by 30 each give 60 and pass; 61 is left out.
            int d = std::abs(int(c & 0xFF) - int(color & 0xFF)) +
                    std::abs(int((c >> 8) & 0xFF) - int((color >> 8) & 0xFF)) +
                    std::abs(int((c >> 16) & 0xFF) - int((color >> 16) & 0xFF));
            if (d > 60) continue;
            ink.Top = std::min(ink.Top, y);
            ink.Bottom = std::max(ink.Bottom, y);
            ink.Left = std::min(ink.Left, x);
            ++ink.Count;
        }
    return ink;
}

const std::string kRedCapitals =
    "{\\rtf1\\ansi\\deff0{\\fonttbl{\\f0\\fswiss Arial;}}{\\colortbl;\\red255\\green0\\blue0;}"
    "\\pard\\f0\\fs24\\cf1 HHHH\\par}";

TEST(RichTextItem, DrawnOnItsBackgroundAtTheTargetSize) {
    RichItem rich(kRedCapitals, 0, 5);
    rich.command.Transparent = false;
    rich.command.Color = clAqua;
    Bitmap bmp(120, 40, TPixelFormat::pf24bit);
    // Right and bottom are exclusive: the last filled pixel is (109, 34).
    TRect rect{10, 5, 110, 35};
    {
        RasterCanvas canvas(bmp);
        DrawRichTextItem(bmp, canvas, 96, /*scale300=*/false, rect, rich.item);
    }
    EXPECT_EQ(bmp.Pixel(10, 5), clAqua);
    EXPECT_EQ(bmp.Pixel(109, 34), clAqua);
    EXPECT_EQ(bmp.Pixel(5, 2), clWhite); // outside the rectangle
    Ink red = InkOf(bmp, clRed);
    ASSERT_GT(red.Count, 40);
    EXPECT_NEAR(red.Left, 11, 2);
    // \fs24 is in half points, so the text is 12 points, or 12 * 96 / 72 = 16 pixels. Capitals
    // take up roughly 0.7 of that, about 11 rows.
    EXPECT_NEAR(red.Bottom - red.Top + 1, 11, 1); // Arial capitals, 12 points at 96 dpi
    EXPECT_EQ(rect, (TRect{10, 5, 110, 35}));
}

TEST(RichTextItem, Scale300GrowsTheBitmapAndTheText) {
    RichItem rich(kRedCapitals, 0, 5);
    Bitmap bmp(96, 48, TPixelFormat::pf24bit);
    // The rectangle is passed by reference and scaled along with the bitmap by 300 / 96 = 3.125,
    // so 96 x 48 becomes 300 x 150. Without scale300, as in the test above, it stays as it was.
    TRect rect{0, 0, 96, 48};
    {
        RasterCanvas canvas(bmp);
        DrawRichTextItem(bmp, canvas, 96, /*scale300=*/true, rect, rich.item);
    }
    EXPECT_EQ(bmp.Width(), 300);
    EXPECT_EQ(bmp.Height(), 150);
    EXPECT_EQ(rect, (TRect{0, 0, 300, 150}));
    Ink red = InkOf(bmp, clRed);
    ASSERT_GT(red.Count, 200);
    // Twelve points drawn as if at 300 dpi: capitals about 34 pixels high.
    EXPECT_NEAR(red.Bottom - red.Top + 1, 11 * 300.0 / 96, 3);
    EXPECT_EQ(bmp.Pixel(299, 149), clWhite); // transparent: nothing filled
}

} // namespace
} // namespace repex
