#include "engine/generation/band_emitter.h"

#include <algorithm>
#include <cstdint>

namespace repex {

namespace {

// Wingdings: a ticked box and an empty one.
constexpr const char* kCheckedBox = "\xC3\xBE";   // U+00FE
constexpr const char* kUncheckedBox = "\xC2\xA8"; // U+00A8

// A piece the page layout placed lies on its page, so it fits 32 bits again.
int OnPage(int64_t microns) {
    return static_cast<int>(std::clamp<int64_t>(microns, INT32_MIN, INT32_MAX));
}

void Box(TppDrawCommand& d, const PlacedComponent& p, int left, int top) {
    d.Left = left + p.Left;
    d.Top = OnPage(top + p.Top);
    d.Width = p.Width;
    d.Height = OnPage(p.Height);
    d.DataType = p.DataType;
    d.Component = p.Template->Name;
    d.Structure = p.Structure;
}

void EmitText(TppPage& page, const PlacedComponent& p, int left, int top) {
    const ComponentTemplate& c = *p.Template;
    auto& t = page.Add<TppDrawText>();
    Box(t, p, left, top);
    t.Font = c.Style.Font;
    t.Color = c.Style.Color;
    t.Transparent = c.Style.Transparent;
    if (p.FontColor) t.Font.Color = *p.FontColor;
    if (p.FontStyle) t.Font.Style = *p.FontStyle;
    if (p.Background) {
        t.Color = *p.Background;
        t.Transparent = false;
    }
    t.TextAlignment = c.Style.Alignment;
    t.AutoSize = c.Style.AutoSize && !p.Wrapped;
    t.IsMemo = c.Kind == ComponentKind::Memo || c.Kind == ComponentKind::DBMemo;
    t.WordWrap = c.Style.WordWrap;
    t.Leading = c.Style.Leading;
    t.DisplayFormat = c.DisplayFormat;
    if (p.Wrapped) t.WrappedText = p.Lines;
    if (p.Wrapped && (t.IsMemo || p.Cut)) {
        // A memo's text, and the piece of a text cut at a page break, is
        // its own lines.
        std::string joined;
        for (size_t i = 0; i < p.Lines.size(); ++i)
            joined += (i ? "\r\n" : "") + p.Lines[i];
        t.Text = joined;
    } else {
        // A word-wrapped text keeps its text whole: worksheets take it as
        // one cell ("1234567890123" stays a number), a link its whole
        // address; the writers that draw lines take WrappedText.
        t.Text = p.Text;
    }
}

void EmitCheckBox(TppPage& page, const PlacedComponent& p, int left, int top) {
    const ComponentTemplate& c = *p.Template;
    auto& t = page.Add<TppDrawText>();
    Box(t, p, left, top);
    t.DataType = TppDataType::dtBoolean;
    t.Font = c.Style.Font;
    t.TextAlignment = c.Style.Alignment;
    t.Text = p.Checked ? kCheckedBox : kUncheckedBox;
}

} // namespace

void EmitBand(TppPage& page, const BandInstance& band, int left, int top) {
    // The band's commands in reading order: top to bottom, left to right,
    // a table row's cells column by column; the drawing order stays the
    // components' order.
    struct Reading {
        int Column;
        int64_t Top;
        int Left, Command;
        auto operator<=>(const Reading&) const = default;
    };
    std::vector<Reading> reading;
    const int first = page.DrawCommandCount();
    for (const PlacedComponent& p : band.Items) {
        const int before = page.DrawCommandCount();
        EmitComponent(page, p, left, top);
        if (page.DrawCommandCount() > before)
            reading.push_back({p.ReadingColumn, p.Top, p.Left, before});
    }
    std::sort(reading.begin(), reading.end());
    for (size_t i = 0; i < reading.size(); ++i)
        page.DrawCommand(reading[i].Command).Structure.Order = static_cast<uint32_t>(first + i);
}

void EmitComponent(TppPage& page, const PlacedComponent& p, int left, int top) {
    const ComponentTemplate& c = *p.Template;
    if (c.PrintsText()) {
        EmitText(page, p, left, top);
        return;
    }
    switch (c.Kind) {
    case ComponentKind::CheckBox:
    case ComponentKind::DBCheckBox:
        EmitCheckBox(page, p, left, top);
        break;
    case ComponentKind::RichText:
    case ComponentKind::DBRichText: {
        auto& r = page.Add<TppDrawRichText>();
        Box(r, p, left, top);
        r.DataType = TppDataType::dtMemo;
        r.RichTextStream = SharedText(p.Rtf);
        r.StartCharPos = p.StartChar;
        // The last character shown, included: the range the rich-text
        // routines cut is StartCharPos..EndCharPos.
        r.EndCharPos = p.EndChar - 1;
        r.Color = c.Style.Color;
        r.Transparent = c.Style.Transparent;
        break;
    }
    case ComponentKind::Image:
    case ComponentKind::DBImage: {
        if (!p.Picture) break;
        auto& i = page.Add<TppDrawImage>();
        Box(i, p, left, top);
        i.DataType = TppDataType::dtGraphic;
        i.Picture = p.Picture;
        i.Stretch = c.StretchImage;
        i.MaintainAspectRatio = c.MaintainAspectRatio;
        i.Center = c.Center;
        i.Transparent = c.TransparentImage;
        break;
    }
    case ComponentKind::Line: {
        auto& l = page.Add<TppDrawLine>();
        Box(l, p, left, top);
        l.Pen = c.Pen;
        l.Weight = c.Weight;
        l.LinePosition = c.LinePosition;
        l.LineStyle = c.LineStyle;
        break;
    }
    case ComponentKind::Shape: {
        auto& s = page.Add<TppDrawShape>();
        Box(s, p, left, top);
        s.Pen = c.Pen;
        s.Brush = c.Brush;
        s.ShapeType = c.Shape;
        s.XCornerRound = c.XCornerRound;
        s.YCornerRound = c.YCornerRound;
        break;
    }
    case ComponentKind::BarCode:
    case ComponentKind::DBBarCode: {
        auto& b = page.Add<TppDrawBarCode>();
        Box(b, p, left, top);
        SetBarCode(b, c, p.Text);
        break;
    }
    case ComponentKind::Chart: {
        if (!p.Chart) break;
        auto& chart = page.Add<TppDrawChart>();
        Box(chart, p, left, top);
        chart.DataType = TppDataType::dtGraphic;
        chart.Chart = p.Chart;
        break;
    }
    default: // a sub-report's pages are its own; the texts are above
        break;
    }
}

void SetBarCode(TppDrawBarCode& b, const ComponentTemplate& c, const std::string& data) {
    b.Data = data;
    b.AutoSize = c.Style.AutoSize;
    b.Orientation = c.Orientation;
    b.BarColor = c.BarColor;
    b.Color = c.Style.Color;
    b.Font = c.Style.Font;
    b.BarCodeType = c.BarCodeType;
    b.PrintHumanReadable = c.PrintHumanReadable;
    b.CalcCheckDigit = c.CalcCheckDigit;
    b.ModuleWidth = c.ModuleWidth;
    b.WideBarRatio = c.WideBarRatio;
}

} // namespace repex
