// Page content: the operators of a page's content stream for its items
// (placed images, line and shape paths, text), with the number texts and
// string escaping every PDF writer routine shares. Neighbouring texts share
// one text object and one TJ array, so the state below lives for one page.
// A page's stream is a function of its items and its plan (pdf_page_plan.h)
// alone, so it is written on a worker thread, the same bytes on any.
#pragma once

#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "export/framework/report_item.h"

namespace repex {

struct TPDFPagePlan;
// An item's box in points, from its top left corner, y upwards.
struct RealBox;

// Micrometres to points, rounded half to even / unrounded.
int MicronsToPoints(long double v);
long double MicronsToPointsReal(long double v);
// Screen pixels at a fixed 96 per inch to points.
long double ScreenPixelsToPoints(long double v);

// At least one integer digit, one to four decimals (12.0, 0.75, -3.1416).
std::string PDFNumber(long double v);
// PDFNumber's text appended to `out`, for lines built in one buffer.
void AppendPDFNumber(std::string& out, long double v);
// Exactly three decimals (2.000), as curve coordinates are written.
std::string CurveNumber(long double v);
// "r g b", each component / 255 with three decimals.
std::string PDFColor(TColor c);
// A backslash before every "(", ")" and "\".
std::string EscapePDFString(std::string_view s);
// A name's characters as a PDF name holds them: bytes outside the printable
// ASCII range and the delimiters written as #xx (a face named in Chinese, or
// with a "(" in it, still makes a valid name).
std::string EscapePDFName(std::string_view name);
// EscapePDFString for encrypted bytes, which also writes CR as "\r": a bare
// CR inside a string is read back as LF, which would corrupt the cipher text.
std::string EscapeEncryptedString(std::string_view s);

// The text a text item shows: the wrapped lines of a memo or word-wrapped
// text (each followed by CR LF, the engine's marker pairs removed), else
// its Text.
std::string SourceText(const TppDrawText& text);
// The same without a copy for a one-line text (its Text); a memo's lines
// are joined into `joined`.
const std::string& SourceTextOf(const TppDrawText& text, std::string& joined);
// Lines of a text split at CR LF, CR or LF; a final line break ends the last
// line rather than starting an empty one.
std::vector<std::string> SplitLines(std::string_view s);

enum class TTextMode { tmNone, tmText, tmArray };

class TPDFContent {
public:
    // Appends to `out` (the stream's body, each line ended by CR LF); both
    // must outlive the object.
    TPDFContent(const TPDFPagePlan& plan, std::string& out) : plan_(plan), out_(out) {}

    // Writes the content of a band sorted into drawing order, the band the
    // plan was made of.
    void WriteBand(const TReportBand& band);

    void CloseText(bool reopen);

private:
    // One line (CR LF added) or bytes without a line end (a TJ array's parts).
    void Line(std::string_view s);
    void Part(std::string_view s);
    void WriteImage(const TReportItem& item);
    void WriteBarCode(const TReportItem& item);
    // In pdf_chart.cpp.
    void WriteChart(const TReportItem& item);
    void WriteShape(const TReportItem& item);
    void WriteLine(const TReportItem& item);
    void WriteRichText(const TReportItem& item);
    void WriteText(const TReportItem& item);
    void WriteAlignedLines(int resource, const TppDrawText& text, const std::string& source,
                           long double x, long double w, long double b, bool right,
                           std::string& lastLine);
    // A text whose characters need more than one font: each line placed
    // by its own text matrix, its runs each in their font.
    void WriteMixedLines(const TppDrawText& text, const std::string& source, long double x0,
                         long double x, long double w, long double b, std::string& lastLine);
    // A bold text in a face with no bold is filled and stroked with a width
    // from its size (render mode 2), as PDF producers embolden; the end puts
    // back the fill-only mode, the black stroke and the width of 1 that
    // the shapes and lines after it expect.
    void BeginSyntheticBold(const TFont& font);
    void EndSyntheticBold();
    // "/Fn size Tf (...) Tj" for each run of a line, joined by spaces.
    std::string ShownRuns(const TFont& font, std::string_view line, const std::string& size);
    void WriteUnderline(int resource, const TReportItem& item, const std::string& lastLine,
                        long double x0, long double b);
    // Where the underline of a text runs: from x1 to x2 at b - 2.
    std::pair<long double, long double> UnderlineSpan(int resource, const TReportItem& item,
                                                      const std::string& lastLine,
                                                      long double x0) const;
    // Whether a boxed text's ink (or its underline) could reach outside its
    // clip, or cannot be told to stay inside.
    bool InkLeavesClip(const TReportItem& item, const TppDrawText& text, int resource,
                       const std::string& source, long double x0, long double b,
                       const RealBox& box) const;
    void QuarterArc(long double sx, long double sy, long double ex, long double ey, long double rx,
                    long double ry);
    void RoundRectPath(long double x, long double yTop, long double w, long double h,
                       long double rx, long double ry);
    void Point(long double x, long double y, const char* op);
    // "r g b rg" for a fill colour, kept for the last colour asked for.
    const std::string& FillColorLine(TColor c);
    // "n TL": the lines' distance for a font and extra leading (micrometres).
    const std::string& LeadingLine(const TFont& font, long double leading);

    const TPDFPagePlan& plan_;
    std::string& out_;
    std::string line_; // the line being built (numbers appended in place)
    std::string fillLine_;
    TColor fillColor_ = clNone;
    // The "TL" line of the last font and leading asked for.
    std::string leadingLine_;
    TFont leadingFont_;
    long double leadingExtra_ = -1;
    TTextMode textMode_ = TTextMode::tmNone;
    std::string lastColor_;
    std::string lastFont_;
    std::string lastLeading_;
    // The fill colour in effect, and the one that would be had every boxed
    // text been clipped (its colour undone by the clip's Q): rich text as
    // text takes the latter, as it always has.
    std::string fillInEffect_ = "0.000 0.000 0.000 rg";
    std::string fillAsClipped_ = "0.000 0.000 0.000 rg";
    long double arrayBaseline_ = 0;
    long double arrayEnd_ = 0;
    // The next of the plan's images, bar codes, rich texts and font resources.
    size_t imageCounter_ = 0;
    size_t barCodeCounter_ = 0;
    size_t richTextCounter_ = 0;
    size_t resourceCounter_ = 0;
};

// True for the items placed as image XObjects on a page.
bool IsImageLike(const TReportItem& item, bool richTextAsImage);

} // namespace repex
