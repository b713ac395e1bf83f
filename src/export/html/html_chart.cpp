/*
 * Builds one SVG element as a string: ChartSvg opens it with a viewBox in the chart's own
 * micrometres, then adds the paths and after them the texts, so that texts lie on top. Coordinates
 * are written as whole micrometres, and the browser scales them to pixels. Font names and texts
 * are escaped for markup but stay UTF-8 until the caller encodes them.
 */
#include "export/html/html_chart.h"

#include <cmath>

#include "export/html/html_text.h"
#include "platform/font_service.h"
#include "platform/settings.h"
#include "platform/units.h"

namespace repex {

namespace {

void Int(std::string& out, long long v) {
    out += std::to_string(v);
}

std::string Escaped(std::string_view text) {
    std::string out;
    out.reserve(text.size());
    for (char c : text)
        if (const char* entity = MarkupEntity(c))
            out += entity;
        else
            out += c;
    return out;
}

void Path(std::string& out, const ChartPath& p) {
    // A fill needs a closed path of three points and a stroke needs two points; a path that offers
    // neither writes no element.
    const bool filled = p.Closed && p.Fill != clNone && p.Points.size() >= 3;
    const bool stroked = p.Stroke != clNone && p.Points.size() >= 2;
    if (!filled && !stroked) return;
    out += "<path d=\"";
    for (size_t i = 0; i < p.Points.size(); ++i) {
        out += i == 0 ? "M" : " L";
        Int(out, p.Points[i].X);
        out += ' ';
        Int(out, p.Points[i].Y);
    }
    if (p.Closed) out += " Z";
    out += "\" fill=\"" + (filled ? HTMLColor(p.Fill) : std::string("none")) + "\"";
    if (stroked) {
        out += " stroke=\"" + HTMLColor(p.Stroke) + "\" stroke-width=\"";
        // The width is in micrometres like the points; anything thinner than 100, a tenth of a
        // millimetre, is drawn at 100.
        Int(out, std::max(p.StrokeWidth, 100));
        out += "\" stroke-linejoin=\"round\"";
        if (p.Dashed) out += " stroke-dasharray=\"1000 700\"";
    }
    out += "/>";
}

// The text's baseline an ascent below the top of its line, the line
// centred in its box, as the PDF places it.
void Text(std::string& out, const ChartText& t) {
    TFont font = t.Font;
    font.Size = std::abs(font.Size);
    font.PixelsPerInch = ScreenPixelsPerInch();
    const FontMetrics m = FontService::Instance().Metrics(font);
    const long long lineH = PixelsToMicrons(m.Height, font.PixelsPerInch);
    const long long ascent = PixelsToMicrons(m.Ascent, font.PixelsPerInch);
    // With Top 1000, Height 5000, a line of 4000 and an ascent of 3000, the baseline is 1000 + 500
    // + 3000 = 4500. A line taller than its box sticks out evenly above and below.
    const long long y = t.Top + (t.Height - lineH) / 2 + ascent;
    long long x = t.Left;
    const char* anchor = "start";
    if (t.Alignment == TTextAlignment::taRightJustified) {
        x = t.Left + t.Width;
        anchor = "end";
    } else if (t.Alignment == TTextAlignment::taCentered) {
        x = t.Left + t.Width / 2;
        anchor = "middle";
    }
    out += "<text x=\"";
    Int(out, x);
    out += "\" y=\"";
    Int(out, y);
    out += "\" text-anchor=\"" + std::string(anchor) + "\" font-family=\"" + Escaped(font.Name) +
           ", sans-serif\" font-size=\"";
    // Points become viewBox units: 12 points are 12 * 25400 / 72, rounded to 4233.
    Int(out, std::llround(font.Size * kMicronsPerInch / kPointsPerInch));
    out += "\"";
    if (font.Style & fsBold) out += " font-weight=\"bold\"";
    if (font.Style & fsItalic) out += " font-style=\"italic\"";
    out += " fill=\"" + HTMLColor(font.Color) + "\" xml:space=\"preserve\">" + Escaped(t.Text) +
           "</text>";
}

} // namespace

std::string ChartSvg(const TppDrawChart& chart, int widthPx, int heightPx) {
    std::string out = "<svg xmlns=\"http://www.w3.org/2000/svg\" width=\"";
    Int(out, widthPx);
    out += "\" height=\"";
    Int(out, heightPx);
    out += "\" viewBox=\"0 0 ";
    Int(out, chart.Width);
    out += ' ';
    Int(out, chart.Height);
    // The two axes scale independently, so the drawing fills the pixel box even where rounding to
    // pixels changed its proportions.
    out += "\" preserveAspectRatio=\"none\">";
    // Without chart data the element is still written, with nothing inside.
    if (chart.Chart) {
        for (const ChartPath& p : chart.Chart->Paths)
            Path(out, p);
        for (const ChartText& t : chart.Chart->Texts)
            Text(out, t);
    }
    out += "</svg>";
    return out;
}

} // namespace repex
