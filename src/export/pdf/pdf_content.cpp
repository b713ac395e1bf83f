/*
 * Turns the items of a page's bands into PDF content operators. WriteBand picks a writer for each
 * item, and the writers take fonts, images, bar codes and rich texts from the page plan through
 * running counters, so drawing must follow the order of planning. Neighbouring texts may share a
 * text object and even a TJ array, which is why the open text mode and the last font, colour and
 * leading are remembered between items. Whatever changes the graphics state outside WriteText has
 * to close the text object and keep those remembered values true.
 */
#include "export/pdf/pdf_content.h"

#include <charconv>
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <optional>

#include "export/framework/conversions.h"
#include "export/framework/rich_text_item.h"
#include "export/pdf/pdf_fonts.h"
#include "export/pdf/pdf_page_plan.h"

namespace repex {

// A box in points in PDF coordinates, where y is the top edge and h runs downwards, so the bottom
// edge is y - h.
struct RealBox {
    long double x, y, w, h;
};

namespace {

// Appends v with exactly `decimals` (3 or 4) decimals, rounded half away
// from zero, a full stop as separator whatever the locale (std::to_chars);
// a negative zero loses its sign; trimZeros drops trailing zeros but one.
// It runs for every number of every page, so it writes into the caller's
// buffer.
void AppendFixedNumber(std::string& out, long double v, int decimals, bool trimZeros) {
    if (!std::isfinite(v)) v = 0; // a zero font size or box must not write "nan"
    const uint64_t unit = decimals == 4 ? 10000 : 1000;
    // The value becomes one integer in units of the last decimal. 12.05 with four decimals gives
    // 120500, split into 12 and 500, and trimming turns the 500 into 5 with two digits left to
    // write.
    long double scaled = std::fabs(v) * static_cast<long double>(unit) + 0.5L;
    // Converting a value beyond the range of uint64_t would be undefined, so a number that large
    // is written as 0.
    uint64_t n = scaled < 1.8e19L ? static_cast<uint64_t>(scaled) : 0;
    uint64_t frac = n % unit, whole = n / unit;
    int fracDigits = decimals;
    // At least one decimal stays, so 3 is written as 3.0.
    if (trimZeros)
        while (fracDigits > 1 && frac % 10 == 0)
            frac /= 10, --fracDigits;
    char buf[48]; // sign, 20 digits, point, 4 decimals
    char* p = buf;
    // The sign depends on the rounded number, so -0.00001 comes out as 0.0.
    if (v < 0 && n != 0) *p++ = '-';
    p = std::to_chars(p, buf + 24, whole).ptr;
    *p++ = '.';
    char* digits = p;
    p = std::to_chars(p, buf + sizeof buf, frac).ptr;
    // Leading zeros of the decimals ("12.05"): shift the digits right.
    const int written = int(p - digits);
    // The digits of 5 must read 05 when two places are due. memmove is used because the source and
    // the target can overlap.
    if (written < fracDigits) {
        std::memmove(digits + (fracDigits - written), digits, size_t(written));
        std::memset(digits, '0', size_t(fracDigits - written));
        p = digits + fracDigits;
    }
    out.append(buf, p);
}

std::string FixedNumber(long double v, int decimals, bool trimZeros) {
    std::string s;
    AppendFixedNumber(s, v, decimals, trimZeros);
    return s;
}

std::string IntText(long long v) {
    return std::to_string(v);
}

// Pen styles that stroke with a dash pattern (or none, for inside-frame).
bool StrokesOutline(TPenStyle s) {
    return s != TPenStyle::psClear;
}

// Returns a complete operator line for the caller to write, or an empty string where no line is
// needed. The clear style returns a white stroke colour instead of a dash pattern.
std::string DashPattern(TPenStyle s) {
    switch (s) {
    case TPenStyle::psDash:
        return "[ 10 4 ] 0 d";
    case TPenStyle::psDot:
        return "[ 2 2 ] 0 d";
    case TPenStyle::psDashDot:
        return "[ 8 3 2 3 ] 0 d";
    case TPenStyle::psDashDotDot:
        return "[ 7 3 2 2 2 3 ] 0 d";
    case TPenStyle::psClear:
        return "1.000 1.000 1.000 RG";
    default:
        return "";
    }
}

const std::string kBlackFill = "0.000 0.000 0.000 rg";

// On a page 842 points high an item that starts 72 points down and is 20 high gets y = 770 and h =
// 20, so its bottom is at 750.
RealBox BoxOf(const TReportItem& item, int pageHeightPt) {
    return {MicronsToPointsReal(item.Left), pageHeightPt - MicronsToPointsReal(item.Top),
            MicronsToPointsReal(item.Width), MicronsToPointsReal(item.Height)};
}

} // namespace

// Whole points, with halves going to the even neighbour, so 10.5 gives 10 and 11.5 gives 12. Code
// that mixes this with MicronsToPointsReal can differ by up to half a point.
int MicronsToPoints(long double v) {
    return static_cast<int>(RoundHalfEven(MicronsToPointsReal(v)));
}

long double MicronsToPointsReal(long double v) {
    return MicronsToInches(v) * kPointsPerInch;
}

long double ScreenPixelsToPoints(long double v) {
    return v * kPointsPerInch / kWindowsScreenPixelsPerInch;
}

// Lines of a text split at CR LF, CR or LF; a final line break ends the last
// line rather than starting an empty one.
std::vector<std::string> SplitLines(std::string_view s) {
    // An empty line in the middle is kept, so a, CR LF, CR LF, b gives three lines. An empty text
    // gives none.
    std::vector<std::string> lines;
    size_t start = 0;
    for (size_t i = 0; i < s.size(); ++i) {
        if (s[i] != '\r' && s[i] != '\n') continue;
        lines.emplace_back(s.substr(start, i - start));
        if (s[i] == '\r' && i + 1 < s.size() && s[i + 1] == '\n') ++i;
        start = i + 1;
    }
    if (start < s.size()) lines.emplace_back(s.substr(start));
    return lines;
}

std::string PDFNumber(long double v) {
    return FixedNumber(v, 4, true);
}

void AppendPDFNumber(std::string& out, long double v) {
    AppendFixedNumber(out, v, 4, true);
}

// Three decimals with the zeros kept, so 1.5 is written as 1.500, where PDFNumber writes 1.5.
std::string CurveNumber(long double v) {
    return FixedNumber(v, 3, false);
}

// Each channel is scaled from 0..255 to 0..1, so 128 becomes 0.502. The operator, rg or RG, is
// left to the caller.
std::string PDFColor(TColor c) {
    return FixedNumber(RedOf(c) / 255.0L, 3, false) + " " +
           FixedNumber(GreenOf(c) / 255.0L, 3, false) + " " +
           FixedNumber(BlueOf(c) / 255.0L, 3, false);
}

std::string EscapePDFString(std::string_view s) {
    std::string out;
    out.reserve(s.size() + 8);
    for (char c : s) {
        if (c == '(' || c == ')' || c == '\\') out += '\\';
        out += c;
    }
    return out;
}

std::string EscapePDFName(std::string_view name) {
    static const char kDigits[] = "0123456789ABCDEF";
    std::string out;
    for (unsigned char c : name) {
        // Bytes outside the printable range and PDF's delimiters are written as # and two hex
        // digits, a space as #20. The range test comes first because strchr would also match a
        // zero byte, at the end of its string.
        if (c <= 0x20 || c >= 0x7F || std::strchr("()<>[]{}/%#", c)) {
            out += '#';
            out += kDigits[c >> 4];
            out += kDigits[c & 15];
        } else {
            out += char(c);
        }
    }
    return out;
}

std::string EscapeEncryptedString(std::string_view s) {
    // A reader takes a bare CR inside a literal string for a line feed, which would alter the
    // encrypted bytes. The CR is replaced after the other escapes, or its own backslash would be
    // doubled.
    return ReplaceAllText(EscapePDFString(s), "\r", "\\r");
}

std::string SourceText(const TppDrawText& text) {
    std::string joined;
    return SourceTextOf(text, joined);
}

// Returns either the item's own text or the caller's buffer, so joined must live as long as the
// result is used. A wrapped text is rebuilt from its lines, each ended by CR LF, before the wrap
// markers are taken out.
const std::string& SourceTextOf(const TppDrawText& text, std::string& joined) {
    if (!text.IsMemo && !text.WordWrap) return text.Text;
    joined.clear();
    for (const std::string& line : text.WrappedText)
        joined += line + "\r\n";
    joined = WithoutWrapMarkers(joined);
    return joined;
}

bool IsImageLike(const TReportItem& item, bool richTextAsImage) {
    return item.ItemType == riImage || item.ItemType == riCheckBox ||
           (item.ItemType == riRichText && richTextAsImage);
}

void TPDFContent::Line(std::string_view s) {
    out_.append(s);
    out_.append("\r\n");
}

void TPDFContent::Part(std::string_view s) {
    out_.append(s);
}

// An open TJ array is always ended, and with reopen a new text object follows it, whose position
// starts from the origin again. A text object without an array is kept when reopen is true. With
// no text open nothing is written, so the call can be repeated.
void TPDFContent::CloseText(bool reopen) {
    if (textMode_ == TTextMode::tmArray) {
        Line("]TJ");
        Line("ET");
        if (reopen) {
            Line("BT");
            textMode_ = TTextMode::tmText;
        } else {
            textMode_ = TTextMode::tmNone;
        }
    } else if (textMode_ == TTextMode::tmText && !reopen) {
        Line("ET");
        textMode_ = TTextMode::tmNone;
    }
}

// Marks are matched to items by index, and an item without a mark is drawn plainly. Items keep the
// band's order, which the planned counters depend on.
void TPDFContent::WriteBand(const TReportBand& band) {
    const bool richAsImage = plan_.RichTextAsImage;
    const std::vector<std::string>& marks = plan_.Marks;
    for (size_t i = 0; i < band.size(); ++i) {
        const TReportItem* item = band[i];
        // A tagged page's item is its own marked content: text objects end
        // before it ends.
        const bool marked = i < marks.size() && !marks[i].empty();
        if (marked) {
            CloseText(false);
            Line(marks[i]);
        }
        // Paths, images and q are not allowed inside a text object, so only a text may continue
        // the one left open by its neighbour.
        if (item->ItemType != riText) CloseText(false);
        if (IsImageLike(*item, richAsImage))
            WriteImage(*item);
        else if (item->ItemType == riBarCode)
            WriteBarCode(*item);
        else if (item->ItemType == riChart)
            WriteChart(*item);
        else if (item->ItemType == riShape)
            WriteShape(*item);
        else if (item->ItemType == riLine)
            WriteLine(*item);
        else if (item->ItemType == riRichText)
            WriteRichText(*item);
        else if (item->ItemType == riText)
            WriteText(*item);
        if (marked) {
            CloseText(false);
            Line("EMC");
        }
    }
    // No text object stays open after the band, whatever its last item was.
    CloseText(false);
}

// Bars and 2D modules as filled rectangles at exact module widths, the
// human-readable text as text in the bar code's font: scanners read them at
// any resolution a reader renders at.
void TPDFContent::WriteBarCode(const TReportItem& item) {
    // The counter pairs this item with the geometry planned for it. When none is left, the method
    // returns without taking a font resource.
    if (barCodeCounter_ >= plan_.BarCodes.size()) return;
    const BarCodeGeometry& g = plan_.BarCodes[barCodeCounter_++];
    RealBox r = BoxOf(item, plan_.PageHeightPt);
    auto px = [&](double microns) { return r.x + MicronsToPointsReal(microns); };
    auto py = [&](double microns) { return r.y - MicronsToPointsReal(microns); };
    // Positions are measured down from the item's top left corner, while re wants the lower left
    // one, hence top + height.
    auto rect = [&](double left, double top, double width, double height) {
        Line(PDFNumber(px(left)) + " " + PDFNumber(py(top + height)) + " " +
             PDFNumber(MicronsToPointsReal(width)) + " " + PDFNumber(MicronsToPointsReal(height)) +
             " re");
    };
    Line("q");
    if (g.Background != clNone) {
        Line(PDFColor(g.Background) + " rg");
        rect(0, 0, g.Width, g.Height);
        Line("f");
    }
    if (!g.Bars.empty()) {
        Line(PDFColor(g.BarColor) + " rg");
        // The bars form one path that a single f paints.
        for (const BarCodeRect& bar : g.Bars)
            rect(bar.Left, bar.Top, bar.Width, bar.Height);
        Line("f");
    }
    const TPDFPageFonts& fonts = plan_.Fonts;
    for (const BarCodeText& t : g.Texts) {
        // Placed again from its anchor with the PDF font's own widths.
        TFont font = g.Font;
        // A font holds a whole size while the planned text has a real one, so the width is
        // measured at the rounded size and then scaled. A width of 35 at size 7 becomes 37 for a
        // text of size 7.4.
        font.Size = static_cast<int>(std::lround(t.Size));
        int res = fonts.Resource(resourceCounter_++);
        long double size = t.Size;
        long double width = MicronsToPointsReal(t.Width);
        long double own = fonts.TextWidth(res, font, t.Text) * size / std::abs(font.Size);
        // 1 aligns at the start, 2 at the end and other values in the centre. In a width of 60
        // with a text of 40 the start moves by 0, 20 or 10 points.
        long double along = t.Align == 1 ? 0 : t.Align == 2 ? width : width / 2;
        long double back = t.Align == 1 ? 0 : t.Align == 2 ? own : own / 2;
        // The shift runs along the text's own baseline, so it is split by the angle's cosine and
        // sine. A positive angle turns counterclockwise, and at 90 degrees the whole shift goes
        // upwards.
        long double a = t.Angle * 3.14159265358979323846L / 180, c = std::cos(a), sn = std::sin(a);
        long double x = px(t.X) + (along - back) * c, y = py(t.Y) + (along - back) * sn;
        Line("BT");
        Line(PDFColor(g.Font.Color) + " rg");
        if (res != TPDFFonts::kMixedRuns)
            Line("/F" + std::to_string(res) + " " + PDFNumber(size) + " Tf");
        // The matrix both rotates and places the text, so no Td is needed.
        Line(PDFNumber(c) + " " + PDFNumber(sn) + " " + PDFNumber(-sn) + " " + PDFNumber(c) + " " +
             PDFNumber(x) + " " + PDFNumber(y) + " Tm");
        if (res == TPDFFonts::kMixedRuns)
            Line(ShownRuns(font, t.Text, PDFNumber(size)));
        else
            Line(fonts.StringToken(res, t.Text) + " Tj");
        Line("ET");
    }
    Line("Q");
}

void TPDFContent::WriteImage(const TReportItem& item) {
    int x = MicronsToPoints(item.Left), w = MicronsToPoints(item.Width);
    int h = MicronsToPoints(item.Height);
    int y = plan_.PageHeightPt - MicronsToPoints(item.Top);
    int image = imageCounter_ < plan_.Images.size() ? plan_.Images[imageCounter_] : 0;
    // The counter moves on even when there is nothing to show, so that the next image item still
    // finds its own entry.
    ++imageCounter_;
    if (!image) return; // the image pass gave this item nothing to show
    Line("q");
    Line("0.000 0.000 0.000 rg");
    // An image fills the unit square, and this matrix stretches it to w by h with its lower left
    // corner at x, y - h.
    Line(IntText(w) + " 0 0 " + IntText(h) + " " + IntText(x) + " " + IntText(y - h) + " cm");
    Line("/Im" + std::to_string(image) + " Do");
    Line("Q");
}

void TPDFContent::Point(long double x, long double y, const char* op) {
    line_.clear();
    AppendPDFNumber(line_, x);
    line_ += ' ';
    AppendPDFNumber(line_, y);
    line_ += ' ';
    line_ += op;
    Line(line_);
}

// Keeps the line for the last font and leading, because computing a line height for every text
// would be repeated work. The reference is to a member that the next call may overwrite.
const std::string& TPDFContent::LeadingLine(const TFont& font, long double leading) {
    // The height depends on the face, size, style and character set only.
    if (leadingExtra_ != leading || leadingFont_.Size != font.Size ||
        leadingFont_.Style != font.Style || leadingFont_.Charset != font.Charset ||
        leadingFont_.Name != font.Name) {
        leadingFont_ = font;
        leadingExtra_ = leading;
        leadingLine_.clear();
        AppendPDFNumber(leadingLine_,
                        TPDFFonts::FontLineHeight(font) + MicronsToPointsReal(leading));
        leadingLine_ += " TL";
    }
    return leadingLine_;
}

const std::string& TPDFContent::FillColorLine(TColor c) {
    // An empty line also counts as out of date, so clearing fillLine_ is enough to force a new one
    // whatever the colour.
    if (fillLine_.empty() || c != fillColor_) {
        fillColor_ = c;
        fillLine_ = PDFColor(c) + " rg";
    }
    return fillLine_;
}

// Draws a quarter of an ellipse clockwise as one Bezier curve, with the usual factor 0.5523 for
// the control points. The signs of the two differences tell which quarter is meant. From (10, 100)
// to (20, 90) with radii of 10 the control points are (15.523, 100) and (20, 95.523). A caller
// that went round counterclockwise would get the wrong bulge.
void TPDFContent::QuarterArc(long double sx, long double sy, long double ex, long double ey,
                             long double rx, long double ry) {
    const long double k = 0.5523L;
    long double kx = k * rx, ky = k * ry;
    long double c1x, c1y, c2x, c2y;
    if (ex > sx && ey > sy) {
        c1x = sx, c1y = sy + ky, c2x = ex - kx, c2y = ey;
    } else if (ex > sx) {
        c1x = sx + kx, c1y = sy, c2x = ex, c2y = ey + ky;
    } else if (ey > sy) {
        c1x = sx - kx, c1y = sy, c2x = ex, c2y = ey - ky;
    } else {
        c1x = sx, c1y = sy - ky, c2x = ex + kx, c2y = ey;
    }
    std::string line;
    for (long double v : {c1x, c1y, c2x, c2y, ex, ey})
        line += CurveNumber(v) + " ";
    Line(line + "c");
}

// Starts right of the upper left corner and goes round clockwise, the direction QuarterArc
// assumes, ending where it began. Radii of 0 give square corners. The path is left for the caller
// to paint.
void TPDFContent::RoundRectPath(long double x, long double yTop, long double w, long double h,
                                long double rx, long double ry) {
    long double yBottom = yTop - h;
    Point(x + rx, yTop, "m");
    Point(x + w - rx, yTop, "l");
    QuarterArc(x + w - rx, yTop, x + w, yTop - ry, rx, ry);
    Point(x + w, yBottom + ry, "l");
    QuarterArc(x + w, yBottom + ry, x + w - rx, yBottom, rx, ry);
    Point(x + rx, yBottom, "l");
    QuarterArc(x + rx, yBottom, x, yBottom + ry, rx, ry);
    Point(x, yTop - ry, "l");
    QuarterArc(x, yTop - ry, x + rx, yTop, rx, ry);
}

void TPDFContent::WriteShape(const TReportItem& item) {
    const auto* shape = item.As<TppDrawShape>();
    if (!shape) return;
    RealBox r = BoxOf(item, plan_.PageHeightPt);
    Line("q");
    // A width of 1 is PDF's default, so it needs no operator.
    if (shape->Pen.Width != 1) Line(PDFNumber(ScreenPixelsToPoints(shape->Pen.Width)) + " w");
    // Black is set explicitly too: the colour in effect may be that of the
    // text before the shape.
    Line(PDFColor(shape->Pen.Color) + " RG");
    std::string dash = DashPattern(shape->Pen.Style);
    if (!dash.empty()) Line(dash);
    Line(PDFColor(shape->Brush.Color) + " rg");
    switch (shape->ShapeType) {
    case TShapeType::stRectangle:
        Line(PDFNumber(r.x) + " " + PDFNumber(r.y - r.h) + " " + PDFNumber(r.w) + " " +
             PDFNumber(r.h) + " re");
        break;
    case TShapeType::stSquare:
    case TShapeType::stRoundSquare: {
        // The largest square that fits is centred in the box. A box of 100 by 60 gives a side of
        // 60 moved 20 points to the right, while a tall box moves it down instead.
        long double s = std::min(r.w, r.h), x = r.x, y = r.y;
        if (r.h < r.w)
            x += (r.w - r.h) / 2;
        else
            y -= (r.h - r.w) / 2;
        if (shape->ShapeType == TShapeType::stSquare)
            Line(PDFNumber(x) + " " + PDFNumber(y - s) + " " + PDFNumber(s) + " " + PDFNumber(s) +
                 " re");
        else
            RoundRectPath(x, y, s, s, MicronsToPoints(shape->XCornerRound) / 2,
                          MicronsToPoints(shape->YCornerRound) / 2);
        break;
    }
    // The corner values are full widths and heights, halved here to radii. Both operands are
    // integers, so 9 points give a radius of 4.
    case TShapeType::stRoundRect:
        RoundRectPath(r.x, r.y, r.w, r.h, MicronsToPoints(shape->XCornerRound) / 2,
                      MicronsToPoints(shape->YCornerRound) / 2);
        break;
    case TShapeType::stEllipse:
    case TShapeType::stCircle: {
        // Ellipses are placed on whole points, unlike the rectangles above, which keep the exact
        // box.
        long double X = MicronsToPoints(item.Left), W = MicronsToPoints(item.Width);
        long double H = MicronsToPoints(item.Height);
        long double Y = plan_.PageHeightPt - MicronsToPoints(item.Top);
        long double a = W / 2, b = H / 2;
        // Four quarters run clockwise from the top through the right, the bottom and the left back
        // to the top.
        Point(X + a, Y, "m");
        QuarterArc(X + a, Y, X + W, Y - b, a, b);
        QuarterArc(X + W, Y - b, X + a, Y - H, a, b);
        QuarterArc(X + a, Y - H, X, Y - b, a, b);
        QuarterArc(X, Y - b, X + a, Y, a, b);
        break;
    }
    }
    // Only a solid brush fills. With a clear pen the path is filled alone or, with n, dropped
    // without painting, which is still needed because a path must be ended.
    bool filled = shape->Brush.Style == TBrushStyle::bsSolid;
    // Dashed and inside-frame pens stroke like a solid pen, with their pattern.
    if (StrokesOutline(shape->Pen.Style))
        Line(filled ? "B" : "S");
    else
        Line(filled ? "f" : "n");
    Line("Q");
}

void TPDFContent::WriteLine(const TReportItem& item) {
    const auto* line = item.As<TppDrawLine>();
    if (!line) return;
    RealBox r = BoxOf(item, plan_.PageHeightPt);
    long double weight = line->Weight;
    // A stroke lies centred on its path, so the path is inset by half the weight on each side to
    // keep the line within the box. With a weight of 2 a top line runs 1 point below the edge.
    long double x = r.x + weight / 2, y = r.y - weight / 2, w = r.w - weight, h = r.h - weight;
    Line("q");
    Line(PDFNumber(weight) + " w");
    // Square caps reach half the weight past both ends, which makes up for the inset and brings
    // the line back to the box's full length.
    Line("2 J");
    std::string dash = DashPattern(line->Pen.Style);
    if (!dash.empty()) Line(dash);
    // Black is the stroke colour a page starts with, so only another colour is written.
    if (ResolveColor(line->Pen.Color) != clBlack) Line(PDFColor(line->Pen.Color) + " RG");
    int strokes = line->LineStyle == TppLineStyle::lsDouble ? 2 : 1;
    // The second stroke of a double line lies further inside, weight + 3 points from the first,
    // which leaves 3 points clear between them. With a weight of 1 the centres are 4 points apart.
    for (int i = 0; i < strokes; ++i) {
        switch (line->LinePosition) {
        case TppLinePosition::lpTop:
            Point(x, y, "m");
            Point(x + w, y, "l");
            y -= weight + 3;
            break;
        case TppLinePosition::lpBottom:
            Point(x, y - h + 0.7L, "m");
            Point(x + w, y - h + 0.7L, "l");
            y += weight + 3;
            break;
        case TppLinePosition::lpLeft:
            Point(x, y, "m");
            Point(x, y - h, "l");
            x += weight + 3;
            break;
        case TppLinePosition::lpRight:
            Point(x + w, y, "m");
            Point(x + w, y - h, "l");
            x -= weight + 3;
            break;
        }
        Line("S");
    }
    Line("Q");
}

// Draws the planned plain text of the item in 9 point Arial, whatever fonts the rich text had. The
// whole string is built first, with the operators between its lines, and placed by a single Td.
void TPDFContent::WriteRichText(const TReportItem& item) {
    TFont arial;
    arial.Name = "Arial";
    arial.Size = 9;
    if (richTextCounter_ >= plan_.RichTexts.size()) return;
    const std::string& plain = plan_.RichTexts[richTextCounter_++];
    int res = plan_.Fonts.Resource(resourceCounter_++);
    std::string text;
    std::vector<std::string> lines;
    size_t start = 0;
    // The loop goes one step past the end so that the last line is taken without a CR after it.
    for (size_t i = 0; i <= plain.size(); ++i) {
        if (i == plain.size() || plain[i] == '\r') {
            std::string_view line = std::string_view(plain).substr(start, i - start);
            if (res == TPDFFonts::kMixedRuns) {
                // Each run in its own font; the line ends with the last Tj.
                if (!text.empty()) text += " Tj T* ";
                // ShownRuns ends with a space and Tj, and these three characters are cut because
                // the text joined next, or the final line, supplies them.
                text += ShownRuns(arial, line, "9");
                text.resize(text.size() - 3);
            } else {
                if (!text.empty()) text += " Tj T* ";
                text += plan_.Fonts.StringToken(res, line);
            }
            start = i + 1;
        }
    }
    // Rich text as text takes the fill colour in effect: the one it had
    // when every boxed text before it was clipped (and put the colour back).
    if (fillInEffect_ != fillAsClipped_) {
        Line(fillAsClipped_);
        fillInEffect_ = lastColor_ = fillAsClipped_;
    }
    lastFont_.clear(); // set here outside the texts' state
    lastLeading_.clear();
    Line("BT");
    if (res != TPDFFonts::kMixedRuns) Line("/F" + std::to_string(res) + " 9 Tf");
    // The leading has to be set before the string, whose T* operators move down by it.
    Line(PDFNumber(TPDFFonts::FontLineHeight(arial)) + " TL");
    Line(IntText(MicronsToPoints(item.ContentLeft)) + " " +
         IntText(plan_.PageHeightPt - MicronsToPoints(item.Top) - 10) + " Td " + text + " Tj ");
    Line("ET");
}

// Settles the state first and the strings after it: background, clip, colour, font and leading,
// then the lines by alignment, and last the underline and the end of the clip. Left-aligned single
// lines may continue the TJ array of the text before, while the other layouts end their text
// object.
void TPDFContent::WriteText(const TReportItem& item) {
    const auto* dt = item.As<TppDrawText>();
    if (!dt) return;
    const TPDFPageFonts& fonts = plan_.Fonts;
    const TFont& font = dt->Font;
    long double size = std::abs(font.Size);
    RealBox r = BoxOf(item, plan_.PageHeightPt);
    long double x0 = MicronsToPointsReal(item.ContentLeft);
    // The first baseline lies one font size below the box's top, so a 10 point text in a box at
    // 700 stands at 690.
    long double b = r.y - size;
    bool wrapped = dt->IsMemo || dt->WordWrap;
    std::string joined;
    const std::string& source = SourceTextOf(*dt, joined);
    // A wrapped text starts its own text object. If it has a line break, its lines begin at the
    // item's left edge instead of the content's.
    if (wrapped) {
        CloseText(false);
        if (source.find('\r') != std::string::npos) x0 = MicronsToPointsReal(item.Left);
    }
    // Registered with the page's fonts when the page was planned.
    const int res = fonts.Resource(resourceCounter_++);
    if (!dt->Transparent) {
        // A rectangle cannot be drawn inside a text object. The background's colour ends with its
        // Q, black is then set outright, and the cleared lastColor_ makes the text write its own
        // colour again.
        CloseText(false);
        Line("q");
        Line(PDFColor(dt->Color) + " rg");
        Line(PDFNumber(r.x) + " " + PDFNumber(r.y - r.h) + " " + PDFNumber(r.w + 2) + " " +
             PDFNumber(r.h) + " re");
        Line("f");
        Line("Q");
        Line("0.000 0.000 0.000 rg");
        lastColor_.clear();
        fillInEffect_ = fillAsClipped_ = kBlackFill;
    }
    // A text is clipped to its box (and 5 points below it) unless it is a
    // memo or auto-sized, but only where its ink leaves that area: where it
    // stays inside, the clip changes nothing on the page, and without it the
    // text keeps its state and text object for the next one.
    const bool boxed = !dt->IsMemo && !dt->AutoSize;
    const bool clipped = boxed && InkLeavesClip(item, *dt, res, source, x0, b, r);
    // The Q that ends a clip brings this colour back, so it is saved before the text changes it.
    const std::string fillBefore = fillInEffect_;
    if (clipped) {
        CloseText(false);
        // The box's four numbers formatted once for its five corners, the
        // lines written as one block (WriteOutput ends the last one).
        std::string corners[4];
        AppendPDFNumber(corners[0], r.x);
        AppendPDFNumber(corners[1], r.y);
        AppendPDFNumber(corners[2], r.x + r.w);
        AppendPDFNumber(corners[3], r.y - r.h - 5);
        line_.assign("q\r\n");
        // Even indexes are x values and odd ones y values. The closing line W and n makes the path
        // a clip without painting it.
        auto corner = [&](int x, int y, const char* op) {
            line_ += corners[x];
            line_ += ' ';
            line_ += corners[y];
            line_ += op;
        };
        corner(0, 1, " m\r\n");
        corner(2, 1, " l\r\n");
        corner(2, 3, " l\r\n");
        corner(0, 3, " l\r\n");
        corner(0, 1, " l\r\nW\r\nn");
        Line(line_);
    }
    if (textMode_ == TTextMode::tmNone) {
        // The font and the leading are graphics state: they hold across text
        // objects until a clip's Q or rich text changes them.
        Line("BT");
        textMode_ = TTextMode::tmText;
    }
    // Writes a state line if it differs from the last one written. An open TJ array is ended first
    // because it may hold only strings and numbers.
    auto stateLine = [&](const std::string& line, std::string& last) {
        if (line == last) return;
        CloseText(true);
        Line(line);
        last = line;
    };
    // The colour is set after the clip's q, so a clipped text's colour does not outlast it.
    stateLine(FillColorLine(font.Color), lastColor_);
    fillInEffect_ = lastColor_;
    // A memo or auto-sized text is never clipped, so its colour stays in effect for rich text that
    // follows.
    if (!boxed) fillAsClipped_ = lastColor_;
    if (res != TPDFFonts::kMixedRuns) {
        line_.assign("/F");
        char digits[24];
        line_.append(digits, std::to_chars(digits, digits + sizeof digits, res).ptr);
        line_ += ' ';
        line_.append(
            digits,
            std::to_chars(digits, digits + sizeof digits, static_cast<long long>(size)).ptr);
        line_ += " Tf";
        stateLine(line_, lastFont_);
    }
    // The lines stand as far apart as the engine laid them out (and the
    // page pictures draw them): the font's line height plus the leading.
    stateLine(LeadingLine(font, dt->Leading), lastLeading_);

    std::string lastLine;
    const bool emboldened = fonts.SyntheticBold(res, font);
    if (emboldened) BeginSyntheticBold(font);
    if (res == TPDFFonts::kMixedRuns) {
        WriteMixedLines(*dt, source, x0, r.x, r.w, b, lastLine);
    } else {
        switch (dt->TextAlignment) {
        case TTextAlignment::taCentered:
        case TTextAlignment::taRightJustified:
            WriteAlignedLines(res, *dt, source, r.x, r.w, b,
                              dt->TextAlignment == TTextAlignment::taRightJustified, lastLine);
            break;
        default: {
            std::string stripped;
            // The lines are joined by CR LF and the CR alone marks the break, so the LF is
            // dropped. Texts without one are used without copying.
            const std::string& text = source.find('\n') == std::string::npos
                                          ? source
                                          : (stripped = ReplaceAllText(source, "\n", ""));
            if (text.find('\r') != std::string::npos) {
                // Each CR starts the next line: ") Tj T* (" between the strings.
                std::string joined;
                size_t start = 0;
                for (size_t i = 0;; ++i) {
                    if (i < text.size() && text[i] != '\r') continue;
                    // start is 0 for the first line alone, since it otherwise points behind a CR.
                    if (start > 0) joined += " Tj T* ";
                    joined +=
                        fonts.StringToken(res, std::string_view(text).substr(start, i - start));
                    if (i >= text.size()) break;
                    start = i + 1;
                }
                Line(PDFNumber(x0) + " " + PDFNumber(b) + " Td " + joined + " Tj");
                // The T* steps have moved the line start, and a further Td would count from there,
                // so the object is ended.
                CloseText(false);
            } else {
                std::string& td = line_;
                td.clear();
                AppendPDFNumber(td, x0);
                td += ' ';
                AppendPDFNumber(td, b);
                td += " Td";
                // In this mode no Td has been written yet, so the position can be given from the
                // page's origin. Setting arrayEnd_ to x0 makes the gap below 0.
                if (textMode_ == TTextMode::tmText) {
                    Line(td);
                    Part("[");
                    arrayBaseline_ = b;
                    arrayEnd_ = x0;
                }
                // A TJ number is in thousandths of the font size and is subtracted from the
                // position, so a move to the right is negative. A gap of 5 points at size 10 gives
                // -500.
                long double g = size > 0 ? -(x0 - arrayEnd_) * 1000.0L / size : 0;
                // The array goes on only along the same baseline and to the right, and within the
                // limit on the number. Otherwise a new text object is placed with its own Td.
                if (b != arrayBaseline_ || x0 < arrayEnd_ || g < -32766) {
                    CloseText(true);
                    Line(td);
                    Part("[");
                    arrayBaseline_ = b;
                    arrayEnd_ = x0;
                }
                textMode_ = TTextMode::tmArray;
                std::string token = fonts.StringToken(res, text);
                // A gap below a thousandth of a point is left out, so texts that touch follow each
                // other without a number.
                if (std::fabs(x0 - arrayEnd_) >= 0.001L) {
                    line_.clear();
                    AppendPDFNumber(line_, g);
                    Part(line_);
                }
                Part(token);
                arrayBaseline_ = b;
                // The next text measures its gap from here, so the width must match what a reader
                // advances with the PDF font.
                arrayEnd_ = x0 + fonts.TextWidthPoints(res, font, dt->Text);
            }
            break;
        }
        }
    }
    if (emboldened) EndSyntheticBold();
    if (font.Style & fsUnderline) WriteUnderline(res, item, lastLine, x0, b);
    // Q puts back the font, colour and leading from before the clip. Clearing the remembered lines
    // makes the next text write all three again.
    if (clipped) {
        CloseText(false);
        Line("Q");
        lastFont_.clear();
        lastColor_.clear();
        lastLeading_.clear();
        fillInEffect_ = fillBefore;
    }
}

// Mode 2 fills the glyphs and strokes their outlines in the same colour, which thickens them.
// EndSyntheticBold must follow, or later texts and lines would keep the mode, width and colour.
void TPDFContent::BeginSyntheticBold(const TFont& font) {
    CloseText(true); // not inside a TJ array
    line_.assign("2 Tr ");
    AppendPDFNumber(line_, TPDFFonts::SyntheticBoldStroke(std::abs(font.Size)));
    line_ += " w ";
    line_ += PDFColor(font.Color);
    line_ += " RG";
    Line(line_);
}

// After aligned or mixed lines the text object is already closed. These operators are also valid
// outside one, so nothing needs to be reopened.
void TPDFContent::EndSyntheticBold() {
    if (textMode_ == TTextMode::tmArray) CloseText(true);
    Line("0 Tr 0.000 0.000 0.000 RG 1 w");
}

// Td counts from the start of the current line, so p remembers where that was. The first Td goes
// to the right edge, and each line then moves by the difference. With the edge at 300 and
// right-aligned lines of 100 and 60, the moves are -100 and +40.
void TPDFContent::WriteAlignedLines(int resource, const TppDrawText& text,
                                    const std::string& source, long double x, long double w,
                                    long double b, bool right, std::string& lastLine) {
    const TPDFPageFonts& fonts = plan_.Fonts;
    CloseText(true);
    textMode_ = TTextMode::tmText;
    long double r = x + w;
    line_.clear();
    AppendPDFNumber(line_, r);
    line_ += ' ';
    AppendPDFNumber(line_, b);
    line_ += " Td ";
    Line(line_);
    long double p = r;
    auto place = [&](const std::string& s) {
        long double t = fonts.TextWidthPoints(resource, text.Font, s);
        // The centred case is the middle of the box less half the text's width, written from the
        // right edge.
        long double nx = right ? r - t : r - t / 2 - w / 2;
        line_.clear();
        AppendPDFNumber(line_, nx - p);
        line_ += " 0.0 Td ";
        line_ += fonts.StringToken(resource, s);
        // T* after each string steps down by the leading and keeps the line's x, which is what p
        // holds.
        line_ += " Tj T*";
        Line(line_);
        p = nx;
        lastLine = s;
    };
    if (source.find_first_of("\r\n") == std::string::npos) {
        if (!source.empty()) place(source); // one line, the usual case
    } else {
        for (const std::string& s : SplitLines(source))
            place(s);
    }
    CloseText(false);
}

// Builds one Tf and Tj pair per run, separated by spaces. No position is written, so each run
// starts where the one before ended.
std::string TPDFContent::ShownRuns(const TFont& font, std::string_view line,
                                   const std::string& size) {
    const TPDFPageFonts& fonts = plan_.Fonts;
    std::string shown;
    for (const TPDFFonts::TextRun& run : fonts.Runs(font, line)) {
        if (!shown.empty()) shown += ' ';
        shown += "/F" + std::to_string(run.Resource) + " " + size + " Tf " +
                 fonts.StringToken(run.Resource, run.Text) + " Tj";
    }
    return shown;
}

void TPDFContent::WriteMixedLines(const TppDrawText& text, const std::string& source,
                                  long double x0, long double x, long double w, long double b,
                                  std::string& lastLine) {
    const TPDFPageFonts& fonts = plan_.Fonts;
    CloseText(true);
    textMode_ = TTextMode::tmText;
    const std::string size = IntText(static_cast<long long>(std::abs(text.Font.Size)));
    // The same distance as LeadingLine writes for TL, needed as a number here because each line is
    // placed by its own Tm.
    const long double step =
        TPDFFonts::FontLineHeight(text.Font) + MicronsToPointsReal(text.Leading);
    long double y = b;
    // The runs' fonts decide, one by one; the stroke is put back at the end.
    bool emboldening = false, emboldened = false;
    // One line per CR LF, as the engine joined them (a LF made a CR of its
    // own would give every line an empty one after it).
    for (const std::string& line : SplitLines(source)) {
        long double at = x0;
        if (text.TextAlignment == TTextAlignment::taRightJustified)
            at = x + w - fonts.TextWidth(TPDFFonts::kMixedRuns, text.Font, line);
        else if (text.TextAlignment == TTextAlignment::taCentered)
            at = x + w / 2 - fonts.TextWidth(TPDFFonts::kMixedRuns, text.Font, line) / 2;
        // Tm sets an absolute position, so no error carries over from one line to the next.
        Line("1 0 0 1 " + PDFNumber(at) + " " + PDFNumber(y) + " Tm");
        for (const TPDFFonts::TextRun& run : fonts.Runs(text.Font, line)) {
            const bool bold = fonts.SyntheticBold(run.Resource, text.Font);
            if (bold && !emboldening) BeginSyntheticBold(text.Font);
            if (!bold && emboldening) Line("0 Tr");
            emboldening = bold;
            emboldened = emboldened || bold;
            std::string font = "/F" + std::to_string(run.Resource) + " " + size + " Tf";
            // lastFont_ is shared with WriteText, so a run whose font is already set writes
            // nothing, and the text after this one knows the last run's font.
            if (font != lastFont_) Line(font);
            lastFont_ = font;
            Line(fonts.StringToken(run.Resource, run.Text) + " Tj");
        }
        lastLine = line;
        y -= step;
    }
    if (emboldened) EndSyntheticBold();
    // The next text places itself from the start of a text object again.
    CloseText(false);
}

// Gives the underline's left and right ends in points. WriteUnderline draws with it and
// InkLeavesClip tests with it, so both see the same line. A centred text is measured by its last
// line, and a left-aligned one by the content's width rounded to points, plus 1.
std::pair<long double, long double> TPDFContent::UnderlineSpan(int resource,
                                                               const TReportItem& item,
                                                               const std::string& lastLine,
                                                               long double x0) const {
    const auto& dt = *item.As<TppDrawText>();
    RealBox r = BoxOf(item, plan_.PageHeightPt);
    if (dt.TextAlignment == TTextAlignment::taCentered) {
        long double t = plan_.Fonts.TextWidth(resource, dt.Font, lastLine);
        long double x1 = r.x + (r.w - t) / 2;
        return {x1, x1 + t};
    }
    if (dt.TextAlignment == TTextAlignment::taRightJustified) {
        long double x2 = r.x + r.w;
        return {x2 - plan_.Fonts.TextWidth(resource, dt.Font, dt.Text), x2};
    }
    return {x0, x0 + MicronsToPoints(item.ContentWidth) + 1};
}

// Where each line of the text is drawn, as WriteText places it: the
// centred and right-aligned lines one by one inside the box, the others
// from x0, every line a leading below the one before, and its ink from the
// glyphs' outlines. The text needs its clip when any of it, or the
// underline, could leave the clip's area, or when that cannot be told (runs
// in several fonts, a composite font's face, emboldened strokes).
bool TPDFContent::InkLeavesClip(const TReportItem& item, const TppDrawText& text, int resource,
                                const std::string& source, long double x0, long double b,
                                const RealBox& box) const {
    const TPDFPageFonts& fonts = plan_.Fonts;
    const TFont& font = text.Font;
    if (resource == TPDFFonts::kMixedRuns || fonts.SyntheticBold(resource, font)) return true;
    // The clip's corners are written with four decimals: a hair inside them.
    constexpr long double kHair = 0.001L;
    // The limits lie a little inside the real clip, so a box from 50 to 150 accepts ink from
    // 50.001 to 149.999. The bottom includes the 5 points that WriteText adds to the clip.
    const long double left = box.x + kHair, right = box.x + box.w - kHair;
    const long double top = box.y - kHair, bottom = box.y - box.h - 5 + kHair;
    const long double step = TPDFFonts::FontLineHeight(font) + MicronsToPointsReal(text.Leading);
    const bool aligned = text.TextAlignment == TTextAlignment::taCentered ||
                         text.TextAlignment == TTextAlignment::taRightJustified;
    std::vector<std::string> lines;
    // The lines are split as the drawing code splits them. A change to the line breaks or
    // positions there has to be made here too, or a text could lose a clip it needs.
    if (aligned) {
        lines = SplitLines(source);
    } else {
        // LFs are dropped and each CR starts a line.
        const std::string text1 = ReplaceAllText(source, "\n", "");
        size_t start = 0;
        for (size_t i = 0;; ++i) {
            if (i < text1.size() && text1[i] != '\r') continue;
            lines.push_back(text1.substr(start, i - start));
            if (i >= text1.size()) break;
            start = i + 1;
        }
    }
    long double baseline = b;
    for (const std::string& line : lines) {
        const std::optional<TPDFPageFonts::LineInk> ink = fonts.InkOf(resource, font, line);
        // Without known outlines the answer is to clip, which costs some output but keeps the page
        // right.
        if (!ink) return true;
        // A line without ink, such as one of spaces, cannot leave the area, yet it still moves the
        // baseline down.
        if (!ink->Empty()) {
            long double at = x0;
            if (aligned) {
                const long double t = fonts.TextWidthPoints(resource, font, line);
                at = text.TextAlignment == TTextAlignment::taRightJustified
                         ? box.x + box.w - t
                         : box.x + box.w - t / 2 - box.w / 2;
            }
            if (at + ink->Left < left || at + ink->Right > right || baseline + ink->Top > top ||
                baseline + ink->Bottom < bottom)
                return true;
        }
        baseline -= step;
    }
    // A stroke 1 point wide centred at b - 2 covers b - 1.5 to b - 2.5, and these are the heights
    // compared.
    if (font.Style & fsUnderline) {
        // One point wide at b - 2, with butt ends.
        const auto [x1, x2] =
            UnderlineSpan(resource, item, lines.empty() ? std::string() : lines.back(), x0);
        // A right-aligned one ends at the box's edge: a hair either way
        // of it is no pixel.
        if (x1 < box.x - kHair || x2 > box.x + box.w + kHair || b - 1.5L > top || b - 2.5L < bottom)
            return true;
    }
    return false;
}

void TPDFContent::WriteUnderline(int resource, const TReportItem& item, const std::string& lastLine,
                                 long double x0, long double b) {
    const auto& dt = *item.As<TppDrawText>();
    const auto [x1, x2] = UnderlineSpan(resource, item, lastLine, x0);
    // The underline is a path, which may not stand inside a text object.
    CloseText(false);
    Line("1 w");
    bool coloured = ResolveColor(dt.Font.Color) != clBlack;
    if (coloured) Line(PDFColor(dt.Font.Color) + " RG");
    Point(x1, b - 2, "m");
    Point(x2, b - 2, "l");
    if (coloured) Line("0.000 0.000 0.000 RG");
    Line("S");
}

} // namespace repex
