// A chart in a page's content: the engine's paths as PDF paths (filled,
// stroked or both) and its texts as text in the PDF's fonts, so a reader
// shows the chart sharp at every zoom and its labels and values extract.
#include <cmath>

#include "device/draw_chart.h"
#include "export/pdf/pdf_content.h"
#include "export/pdf/pdf_page_plan.h"
#include "platform/font_service.h"
#include "platform/settings.h"

namespace repex {

// Draws paths first and texts over them, all between one q and Q. Colours, line width and dash are
// written when they differ from the previous path's, so the local copies must follow exactly what
// has gone into the stream.
void TPDFContent::WriteChart(const TReportItem& item) {
    const auto* chart = item.As<TppDrawChart>();
    if (!chart || !chart->Chart) return;
    const long double left = MicronsToPointsReal(item.Left);
    // PDF's y axis points up from the page's bottom edge, so distances down from the item's top
    // are subtracted. On a page 842 points high, an item 72 points down has its top at 770.
    const long double top = plan_.PageHeightPt - MicronsToPointsReal(item.Top);
    auto px = [&](int microns) { return left + MicronsToPointsReal(microns); };
    auto py = [&](int microns) { return top - MicronsToPointsReal(microns); };
    Line("q");
    // Clipped to the chart's box, as the other writers draw it.
    line_.clear();
    AppendPDFNumber(line_, left);
    line_ += ' ';
    // The re operator starts at the lower left corner, hence the height taken off the top.
    AppendPDFNumber(line_, top - MicronsToPointsReal(item.Height));
    line_ += ' ';
    AppendPDFNumber(line_, MicronsToPointsReal(item.Width));
    line_ += ' ';
    AppendPDFNumber(line_, MicronsToPointsReal(item.Height));
    line_ += " re W n 1 j";
    Line(line_);
    // These starting values make the first path write its own colours and width. The dash starts
    // as false, so a solid first path writes no dash operator.
    TColor fill = clNone, stroke = clNone;
    long double width = -1;
    bool dashed = false;
    std::string path;
    for (const ChartPath& p : chart->Chart->Paths) {
        // A fill needs a closed outline of three points or more, a stroke at least two points. A
        // path that meets neither test is skipped before it can touch the tracked state.
        const bool filled = p.Closed && p.Fill != clNone && p.Points.size() >= 3;
        const bool stroked = p.Stroke != clNone && p.Points.size() >= 2;
        if (!filled && !stroked) continue;
        path.clear();
        if (filled && p.Fill != fill) {
            fill = p.Fill;
            path += PDFColor(fill) + " rg\r\n";
        }
        if (stroked) {
            if (p.Stroke != stroke) {
                stroke = p.Stroke;
                path += PDFColor(stroke) + " RG\r\n";
            }
            // A width of 0 means the thinnest line a device can draw, which varies with its
            // resolution, so 0.1 point is the least written.
            long double w = std::max(0.1L, MicronsToPointsReal(p.StrokeWidth));
            if (w != width) {
                width = w;
                AppendPDFNumber(path, w);
                path += " w\r\n";
            }
            if (p.Dashed != dashed) {
                dashed = p.Dashed;
                path += dashed ? "[3 2] 0 d\r\n" : "[] 0 d\r\n";
            }
        }
        for (size_t i = 0; i < p.Points.size(); ++i) {
            AppendPDFNumber(path, px(p.Points[i].X));
            path += ' ';
            AppendPDFNumber(path, py(p.Points[i].Y));
            path += i == 0 ? " m\r\n" : " l\r\n";
        }
        // b closes, fills and strokes, h f closes and fills, s closes and strokes, and S leaves
        // the line open.
        path += filled && stroked ? "b" : filled ? "h f" : p.Closed ? "s" : "S";
        Line(path);
    }
    const TPDFPageFonts& fonts = plan_.Fonts;
    for (const ChartText& t : chart->Chart->Texts) {
        const TFont font = ChartTextFont(t);
        // Resources are taken in drawing order from a counter shared with the page's other texts,
        // so one must be taken for each text here or later texts get the wrong font.
        const int res = fonts.Resource(resourceCounter_++);
        const long double size = font.Size;
        const long double w = fonts.TextWidth(res, font, t.Text);
        const long double boxW = MicronsToPointsReal(t.Width);
        long double x = px(t.Left);
        // With a box 100 points wide and a text of 40, a right-aligned text moves by 60 and a
        // centred one by 30.
        if (t.Alignment == TTextAlignment::taRightJustified) x += boxW - w;
        if (t.Alignment == TTextAlignment::taCentered) x += (boxW - w) / 2;
        // The line centred in its box, the baseline an ascent below its top.
        TFont screen = font;
        screen.PixelsPerInch = ScreenPixelsPerInch();
        // The metrics serve as a ratio, so their pixel unit cancels out. An ascent of 12 in a
        // height of 15 with a line height of 10 points gives 8 points.
        const FontMetrics m = FontService::Instance().Metrics(screen);
        const long double lineH = TPDFFonts::FontLineHeight(font);
        const long double ascent = m.Height > 0 ? lineH * m.Ascent / m.Height : size * 0.9L;
        // With the box top at 700, a height of 20, a line height of 10 and an ascent of 8, the
        // baseline is 700 - 5 - 8 = 687.
        const long double y = py(t.Top) - (MicronsToPointsReal(t.Height) - lineH) / 2 - ascent;
        std::string text = "BT\r\n" + PDFColor(font.Color) + " rg\r\n";
        if (res != TPDFFonts::kMixedRuns)
            text += "/F" + std::to_string(res) + " " + PDFNumber(size) + " Tf\r\n";
        text += "1 0 0 1 " + PDFNumber(x) + " " + PDFNumber(y) + " Tm\r\n";
        if (res == TPDFFonts::kMixedRuns)
            text += ShownRuns(font, t.Text, PDFNumber(size));
        else
            text += fonts.StringToken(res, t.Text) + " Tj";
        text += "\r\nET";
        Line(text);
    }
    Line("Q");
    // Emptying the cached line makes FillColorLine format its colour afresh for the next text.
    fillColor_ = clNone;
    fillLine_.clear();
}

} // namespace repex
