// Layout and drawing of rich text: heights and fitting for the stretching
// components, the canvas calls every canvas receives, and the pixels a
// raster canvas ends up with.
#include "richtext/rich_text_layout.h"

#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "platform/canvas.h"
#include "platform/font_service.h"
#include "richtext/rich_text_document.h"

namespace repex {
namespace {

const std::string kHeader =
    "{\\rtf1\\ansi\\deff0{\\fonttbl{\\f0\\fswiss Arial;}{\\f1\\froman Times New Roman;}"
    "{\\f2\\fmodern Courier New;}}{\\colortbl;\\red255\\green0\\blue0;\\red0\\green0\\blue255;"
    "\\red255\\green255\\blue0;}";

RichTextDocument Doc(const std::string& body) {
    return RichTextDocument::Load(kHeader + body + "}");
}

constexpr int kMicronsPerTwip100 = 1764; // 17.64 micrometres per twip, times 100

// Records what a vector canvas would: every text with its font and brush.
class RecordingCanvas : public TCanvas {
public:
    struct Text {
        int X, Y;
        std::string Utf8;
        TFont Font;
        TBrush Brush;
        double Width = -1; // drawn squeezed or stretched to this width
    };
    std::vector<Text> Texts;

    void Line(int, int, int, int) override {}
    void Rectangle(const TRect&) override {}
    void RoundRect(const TRect&, int, int) override {}
    void Ellipse(const TRect&) override {}
    void FillRect(const TRect&) override {}
    void TextOut(int x, int y, std::string_view utf8) override {
        Texts.push_back({x, y, std::string(utf8), Font, Brush});
    }
    void TextOutWidth(int x, int y, std::string_view utf8, double width) override {
        Texts.push_back({x, y, std::string(utf8), Font, Brush, width});
    }
    void StretchDraw(const TRect&, const Bitmap&) override {}
    void CopyRect(const TRect&, const Bitmap&, const TRect&) override {}

    const Text& Find(const std::string& word) const {
        for (const auto& t : Texts)
            if (t.Utf8.find(word) != std::string::npos) return t;
        ADD_FAILURE() << "no text " << word;
        static Text none;
        return none;
    }
};

TEST(RichTextLayout, HeightsFollowLineSpacingAndParagraphSpacing) {
    // Exact line spacing of 300 twips: every line is 300 twips whatever the font.
    RichTextDocument exact = Doc("\\sl-300\\slmult0 one\\par two\\par three");
    EXPECT_NEAR(RichTextHeight(exact, 0, exact.CharCount(), 100000),
                3 * 300 * kMicronsPerTwip100 / 100, 2);
    EXPECT_NEAR(RichTextHeight(exact, 0, 4, 100000), 300 * kMicronsPerTwip100 / 100, 2);
    // Space before and after add to it.
    RichTextDocument spaced = Doc("\\sl-300\\slmult0\\sb120\\sa60 one\\par two");
    EXPECT_NEAR(RichTextHeight(spaced, 0, spaced.CharCount(), 100000),
                2 * (300 + 120 + 60) * kMicronsPerTwip100 / 100, 2);
    // Single spacing grows with the font size; an empty range needs nothing.
    RichTextDocument small = Doc("\\fs20 x"), large = Doc("\\fs60 x");
    int h1 = RichTextHeight(small, 0, 1, 100000), h3 = RichTextHeight(large, 0, 1, 100000);
    EXPECT_NEAR(double(h3) / h1, 3.0, 0.15);
    EXPECT_GT(h1, 3528); // at least the 10 points of the em
    EXPECT_EQ(RichTextHeight(small, 1, 1, 100000), 0);
    // A narrower width wraps into more lines.
    RichTextDocument words = Doc("\\sl-300\\slmult0 alpha beta gamma delta epsilon zeta eta theta");
    EXPECT_GT(RichTextHeight(words, 0, words.CharCount(), 20000),
              RichTextHeight(words, 0, words.CharCount(), 200000));
}

TEST(RichTextLayout, FitBreaksAtLineBoundaries) {
    RichTextDocument doc = Doc("\\sl-300\\slmult0 one\\par two\\par three");
    const int line = 300 * kMicronsPerTwip100 / 100 + 1;
    struct Case {
        int start, height, fit;
    } cases[] = {
        {0, line - 20, 0},                    // not even one line
        {0, line, 4},                         // "one" and its paragraph mark
        {0, 2 * line, 8},  {0, 3 * line, 13}, // everything
        {4, line, 8},                         // from the second paragraph
        {13, line, 13},                       // nothing left
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::to_string(c.start) + " at " + std::to_string(c.height));
        EXPECT_EQ(RichTextFit(doc, c.start, 100000, c.height), c.fit);
    }
    // A wrapped paragraph breaks between its lines, after the blank.
    RichTextDocument wrapped = Doc("\\sl-300\\slmult0 aaaa bbbb cccc dddd");
    int fit = RichTextFit(wrapped, 0, 12000, line);
    EXPECT_GT(fit, 0);
    EXPECT_LT(fit, wrapped.CharCount());
    EXPECT_EQ(wrapped.PlainText(0, fit).back(), ' ');
}

TEST(RichTextLayout, DrawingEmitsWordsWithTheirFontsThroughTheCanvas) {
    RichTextDocument doc =
        Doc("\\pard\\f0\\fs20 left {\\b bold}{\\i\\cf1 red}{\\ul under}{\\strike gone}"
            "{\\highlight3 marked}\\par\\pard\\qr\\f2\\fs40 right\\par\\pard\\qc\\f1 middle\\par"
            "\\pard\\li1440 indented\\par");
    RecordingCanvas canvas;
    const TRect rect{50, 20, 50 + 600, 20 + 400};
    DrawRichText(canvas, doc, 0, doc.CharCount(), rect, 96);
    const auto& left = canvas.Find("left");
    EXPECT_EQ(left.X, rect.Left);
    EXPECT_EQ(left.Font.Name, "Arial");
    EXPECT_EQ(left.Font.Size, 10);
    EXPECT_EQ(left.Font.PixelsPerInch, 96);
    EXPECT_EQ(left.Brush.Style, TBrushStyle::bsClear);
    EXPECT_GT(left.Y, rect.Top - 2);
    EXPECT_TRUE(canvas.Find("bold").Font.Style & fsBold);
    EXPECT_TRUE(canvas.Find("red").Font.Style & fsItalic);
    EXPECT_EQ(canvas.Find("red").Font.Color, clRed);
    EXPECT_TRUE(canvas.Find("under").Font.Style & fsUnderline);
    EXPECT_TRUE(canvas.Find("gone").Font.Style & fsStrikeOut);
    EXPECT_EQ(canvas.Find("marked").Brush.Style, TBrushStyle::bsSolid);
    EXPECT_EQ(canvas.Find("marked").Brush.Color, clYellow);
    // Words of one line share a top; later words stand further right.
    EXPECT_EQ(canvas.Find("bold").Y, left.Y);
    EXPECT_GT(canvas.Find("bold").X, left.X);
    const auto& right = canvas.Find("right");
    EXPECT_EQ(right.Font.Name, "Courier New");
    EXPECT_EQ(right.Font.Size, 20);
    // Courier New is a fixed-pitch face: 0.6 em per character.
    EXPECT_NEAR(right.X + 5 * 0.6 * 20 * 96 / 72, rect.Right, 3);
    const auto& middle = canvas.Find("middle");
    EXPECT_GT(middle.X, rect.Left + 200);
    EXPECT_LT(middle.X, rect.Left + 300);
    EXPECT_GT(middle.Y, right.Y);
    EXPECT_EQ(canvas.Find("indented").X, rect.Left + 96);
}

TEST(RichTextLayout, LinesHangingPastTheLeftEdgeStartAtTheEdge) {
    RichTextDocument doc = Doc("\\li0\\fi-360 1.\\tab item\\par\\li-720 x");
    RecordingCanvas canvas;
    DrawRichText(canvas, doc, 0, doc.CharCount(), TRect{30, 0, 400, 100}, 96);
    EXPECT_EQ(canvas.Find("1.").X, 30);
    EXPECT_GT(canvas.Find("item").X, 30);
    EXPECT_EQ(canvas.Find("x").X, 30);
}

TEST(RichTextLayout, DrawingScalesWithTheResolution) {
    RichTextDocument doc = Doc("\\qj\\fs24 justified words that run over more than one line of "
                               "the box so that the spacing is stretched\\par\\qc centred");
    RecordingCanvas at96, at300;
    DrawRichText(at96, doc, 0, doc.CharCount(), TRect{0, 0, 300, 300}, 96);
    DrawRichText(at300, doc, 0, doc.CharCount(), TRect{0, 0, 937, 937}, 300);
    ASSERT_GT(at96.Texts.size(), 10u);
    ASSERT_EQ(at96.Texts.size(), at300.Texts.size());
    for (size_t i = 0; i < at96.Texts.size(); ++i) {
        SCOPED_TRACE(at96.Texts[i].Utf8);
        EXPECT_EQ(at96.Texts[i].Utf8, at300.Texts[i].Utf8);
        EXPECT_NEAR(at96.Texts[i].X * 300.0 / 96, at300.Texts[i].X, 4);
        EXPECT_NEAR(at96.Texts[i].Y * 300.0 / 96, at300.Texts[i].Y, 5);
    }
}

// At every zoom of the preview the blank after a word stays a blank: the
// word drawn in the font at that resolution ends before the next word and
// leaves no more than two blanks' room. Fonts of whole pixels are wider or
// narrower than the layout's words at most resolutions ("statementlists",
// "within30" at 80 and 50 per cent, doubled gaps at 70). Below 50 per cent
// a 9-point blank is a pixel or two, and rounding may close it.
TEST(RichTextLayout, WordsKeepTheirBlanksAtEveryZoom) {
    const std::string text =
        "Note. This statement lists every bill of the period with the invoices it covers. "
        "Amounts are in New Taiwan dollars, tax included where marked. Please check the totals "
        "against your own records and tell us of any difference within 30 days.";
    const RichTextDocument doc = RichTextDocument::Load(
        "{\\rtf1\\ansi\\deff0{\\fonttbl{\\f0\\fswiss Arial;}}{\\colortbl;\\red192\\green0\\blue0;}"
        "\\pard\\f0\\fs18 {\\b Note.} This statement lists every bill of the period with the "
        "invoices it covers. Amounts are in New Taiwan dollars, tax included where marked. {\\i "
        "Please check the totals against your own records} and tell us of any difference {\\b\\cf1 "
        "within 30 days}.\\par}");
    FontService& fonts = FontService::Instance();
    for (int percent = 50; percent <= 200; percent += 5) {
        const int ppi = int(std::nearbyint(96 * percent / 100.0));
        SCOPED_TRACE(testing::Message() << percent << " per cent, " << ppi << " pixels per inch");
        RecordingCanvas canvas;
        const int width = int(std::lround(190 / 25.4 * ppi));
        DrawRichText(canvas, doc, 0, doc.CharCount(), TRect{0, 0, width, width}, ppi);
        // Every character drawn, with its line and where its ink starts and
        // ends (the text is ASCII).
        struct Drawn {
            char C;
            int Y, Left, Right, Blank;
        };
        std::vector<Drawn> drawn;
        for (const auto& t : canvas.Texts) {
            const double scale = t.Width >= 0 ? t.Width / fonts.TextWidth(t.Font, t.Utf8) : 1.0;
            auto at = [&](size_t i) {
                return t.X + int(std::lround(scale * fonts.TextWidth(t.Font, t.Utf8.substr(0, i))));
            };
            for (size_t i = 0; i < t.Utf8.size(); ++i)
                if (t.Utf8[i] != ' ')
                    drawn.push_back(
                        {t.Utf8[i], t.Y, at(i), at(i + 1), fonts.TextWidth(t.Font, " ")});
        }
        // The characters either side of each blank of the text, on one line.
        size_t k = 0;
        int checked = 0;
        for (size_t i = 0; i < text.size(); ++i) {
            if (text[i] == ' ') continue;
            ASSERT_LT(k, drawn.size());
            ASSERT_EQ(drawn[k].C, text[i]) << i;
            if (i + 2 < text.size() && text[i + 1] == ' ' && k + 1 < drawn.size() &&
                drawn[k + 1].Y == drawn[k].Y) {
                const int gap = drawn[k + 1].Left - drawn[k].Right, blank = drawn[k].Blank;
                EXPECT_GE(gap, std::max(1, blank / 2)) << text.substr(i > 8 ? i - 8 : 0, 16);
                EXPECT_LE(gap, 2 * blank + 1) << text.substr(i > 8 ? i - 8 : 0, 16);
                ++checked;
            }
            ++k;
        }
        EXPECT_GT(checked, 25);
    }
}

TEST(RichTextLayout, DrawingStopsAtTheBottomOfTheRectangle) {
    RichTextDocument doc = Doc("\\sl-300\\slmult0 one\\par two\\par three");
    RecordingCanvas canvas;
    // 300 twips at 96 dpi are 20 pixels: room for two lines.
    DrawRichText(canvas, doc, 0, doc.CharCount(), TRect{0, 0, 200, 45}, 96);
    ASSERT_EQ(canvas.Texts.size(), 2u);
    EXPECT_EQ(canvas.Texts[1].Utf8, "two");
    EXPECT_EQ(canvas.Texts[1].Y - canvas.Texts[0].Y, 20);
    // The range decides what is drawn.
    RecordingCanvas part;
    DrawRichText(part, doc, 4, 8, TRect{0, 0, 200, 200}, 96);
    ASSERT_EQ(part.Texts.size(), 1u);
    EXPECT_EQ(part.Texts[0].Utf8, "two");
}

// Bounding box of the pixels near a colour.
struct Ink {
    int Left = 1 << 30, Top = 1 << 30, Right = -1, Bottom = -1, Count = 0;
};

Ink FindInk(const Bitmap& bmp, TColor color, int tolerance = 60) {
    Ink ink;
    for (int y = 0; y < bmp.Height(); ++y) {
        for (int x = 0; x < bmp.Width(); ++x) {
            TColor c = bmp.Pixel(x, y);
            int d = std::abs(int(c & 0xFF) - int(color & 0xFF)) +
                    std::abs(int((c >> 8) & 0xFF) - int((color >> 8) & 0xFF)) +
                    std::abs(int((c >> 16) & 0xFF) - int((color >> 16) & 0xFF));
            if (d > tolerance) continue;
            ink.Left = std::min(ink.Left, x);
            ink.Right = std::max(ink.Right, x);
            ink.Top = std::min(ink.Top, y);
            ink.Bottom = std::max(ink.Bottom, y);
            ++ink.Count;
        }
    }
    return ink;
}

TEST(RichTextLayout, RasterShowsColoursSizesAndAlignment) {
    RichTextDocument doc = Doc("\\pard\\ql\\f0\\fs24\\cf1 HHHH\\par\\pard\\qr\\cf2\\fs72 HHHH\\par"
                               "\\pard\\qc\\cf0\\fs24 HHHH\\par\\pard\\ql{\\highlight3\\fs24   }");
    Bitmap bmp(400, 200, TPixelFormat::pf24bit);
    {
        RasterCanvas canvas(bmp);
        canvas.Brush.Color = clWhite;
        canvas.FillRect(TRect{0, 0, 400, 200});
        DrawRichText(canvas, doc, 0, doc.CharCount(), TRect{0, 0, 400, 200}, 96);
    }
    Ink red = FindInk(bmp, clRed), blue = FindInk(bmp, clBlue), black = FindInk(bmp, clBlack, 90);
    Ink yellow = FindInk(bmp, clYellow);
    ASSERT_GT(red.Count, 50);
    ASSERT_GT(blue.Count, 50);
    ASSERT_GT(black.Count, 50);
    // Left, right and centred, one under the other.
    EXPECT_LT(red.Left, 4);
    EXPECT_GT(blue.Right, 392);
    EXPECT_NEAR((black.Left + black.Right) / 2.0, 200, 4);
    EXPECT_LT(red.Bottom, blue.Top);
    EXPECT_LT(blue.Bottom, black.Top);
    // 36 points against 12: the capitals are three times as high.
    EXPECT_NEAR(double(blue.Bottom - blue.Top + 1) / (red.Bottom - red.Top + 1), 3.0, 0.25);
    // The capital H of Arial at 12 points and 96 dpi is about 11 pixels high.
    EXPECT_NEAR(red.Bottom - red.Top + 1, 11, 1);
    // The highlight fills the cell of the blanks.
    EXPECT_GT(yellow.Count, 40);
    EXPECT_GT(yellow.Top, black.Bottom);
}

} // namespace
} // namespace repex
