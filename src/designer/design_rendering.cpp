#include "designer/design_rendering.h"

#include <algorithm>

#include "engine/generation/band_emitter.h"
#include "engine/generation/chart_layout.h"
#include "engine/generation/chart_series.h"
#include "engine/generation/rich_text_metrics.h"
#include "engine/generation/text_measurer.h"
#include "engine/template/template_vocabulary.h"
#include "export/framework/conversions.h"
#include "export/framework/item_builder.h"
#include "export/framework/page_painter.h"
#include "platform/errors.h"

namespace repex::designer {

namespace {

// Data a bar-code type accepts, for DB bar codes whose field name it does not.
std::string SampleBarCodeData(TBarCodeType type) {
    switch (type) {
    case TBarCodeType::bcEAN13:
        return "123456789012";
    case TBarCodeType::bcEAN8:
        return "1234567";
    case TBarCodeType::bcUPCA:
        return "12345678901";
    case TBarCodeType::bcUPCE:
        return "123456";
    case TBarCodeType::bcInt2of5:
        return "1234567890";
    case TBarCodeType::bcCodabar:
        return "A123456B";
    case TBarCodeType::bcPostNet:
        return "12345";
    case TBarCodeType::bcCode39:
        return "CODE39";
    default:
        // An empty result tells the caller to use the field name instead.
        return "";
    }
}

// A frame and a caption for what has nothing to show without data (a DB
// image, a sub-report).
void Placeholder(const ComponentTemplate& c, std::vector<ComponentTemplate>& own,
                 const std::string& caption) {
    // The frame is added before its caption, which keeps the two in that order in the band.
    // Neither belongs to the template; they live only in own.
    ComponentTemplate frame = NewComponent(ComponentKind::Shape);
    frame.Left = c.Left;
    frame.Top = c.Top;
    frame.Width = c.Width;
    frame.Height = c.Height;
    frame.Brush.Style = TBrushStyle::bsClear;
    frame.Pen.Color = clGray;
    frame.Pen.Style = TPenStyle::psDot;
    own.push_back(frame);
    ComponentTemplate text = NewComponent(ComponentKind::Label);
    text.Left = c.Left + 500;
    text.Top = c.Top + 500;
    // Inset by 0.5 mm on each side. A component 20000 wide leaves 19000 for the caption, and one
    // narrower than 1000 leaves 0 rather than a negative width.
    text.Width = std::max(0, c.Width - 1000);
    text.Height = std::min(c.Height, 5000);
    text.Style.Font.Size = 8;
    text.Style.Font.Color = clGray;
    text.Text = caption;
    own.push_back(text);
}

// Marks in a component's top-right corner for what only the data decides:
// an orange dot for a visibility condition, a violet square for a
// conditional style.
constexpr TColor kVisibleWhenMark = RGB(0xE0, 0x70, 0x00);
constexpr TColor kStyleWhenMark = RGB(0x80, 0x30, 0xC0);

void ConditionMarks(const ComponentTemplate& c, std::vector<ComponentTemplate>& own) {
    constexpr int kSize = 1500, kGap = 300;
    int right = c.Left + std::max(c.Width, kSize + kGap);
    auto mark = [&](TShapeType shape, TColor color) {
        ComponentTemplate m = NewComponent(ComponentKind::Shape);
        m.Shape = shape;
        m.Left = right - kSize - kGap;
        m.Top = c.Top + kGap;
        m.Width = m.Height = kSize;
        m.Brush.Color = color;
        m.Pen.Color = color;
        own.push_back(m);
        right = m.Left;
    };
    if (!c.VisibleWhen.empty()) mark(TShapeType::stEllipse, kVisibleWhenMark);
    if (!c.StyleWhen.When.empty()) mark(TShapeType::stRectangle, kStyleWhenMark);
}

// The chart as it looks, over made-up values (there are no records in the
// designer): the engine's sample of its kind, titles and series.
std::shared_ptr<const ChartDrawing> SampleChart(const ComponentTemplate& c,
                                                TextMeasurer& measurer) {
    return LayOutComponentChart(c, SampleChartData(c), measurer);
}

} // namespace

std::string DesignText(const ComponentTemplate& c) {
    // A computed text shows its expression.
    if (!c.Expression.empty()) return c.Expression;
    switch (c.Kind) {
    case ComponentKind::Label:
    case ComponentKind::Memo:
        return c.Text;
    case ComponentKind::SystemVariable:
        return c.Variable == SystemVariableKind::PageNoDesc
                   ? c.Text
                   : NameOf(SystemVariableNames(), c.Variable);
    case ComponentKind::DBCalc: {
        std::string f = NameOf(CalcFunctionNames(), c.Function);
        return c.Function == CalcFunction::Count ? f + "()" : f + "(" + c.Field + ")";
    }
    case ComponentKind::SubReport:
        return c.SubReport ? c.SubReport->Pipeline : "";
    default:
        return c.Field;
    }
}

void EmitDesign(ReportTemplate& t, const std::vector<DesignBand>& bands, TppPage& page) {
    FontTextMeasurer measurer;
    const TppPageDef& paper = t.PageDef;
    const int printable = paper.mmWidth - paper.mmMarginLeft - paper.mmMarginRight;
    for (const DesignBand& d : bands) {
        BandTemplate* b = ResolveBand(t, d.Path);
        if (!b) continue;
        BandInstance band;
        band.Height = d.Height;
        // Frames and captions drawn for components without content; the
        // band refers to them only after the last is added.
        std::vector<ComponentTemplate> own;
        // A band that prints only while a condition holds: its mark at the
        // band's right edge.
        if (!b->VisibleWhen.empty()) {
            ComponentTemplate whole;
            whole.Width = printable - d.Left;
            whole.VisibleWhen = b->VisibleWhen;
            ConditionMarks(whole, own);
        }
        for (const ComponentTemplate& c : b->Components) {
            ConditionMarks(c, own);
            PlacedComponent p;
            p.Template = &c;
            p.Left = c.Left;
            p.Top = c.Top;
            p.Width = c.Width;
            p.Height = c.Height;
            if (c.PrintsText()) {
                p.Text = DesignText(c);
                // Nothing to print yet (a DB text with no field): its frame
                // and name, so it stays in sight once deselected.
                if (p.Text.empty()) {
                    Placeholder(c, own, c.Name);
                    continue;
                }
                p.Wrapped = c.Kind == ComponentKind::Memo || c.Kind == ComponentKind::DBMemo ||
                            c.Style.WordWrap;
                if (p.Wrapped)
                    p.Lines = WrapText(measurer, c.Style.Font, p.Text, c.Width, c.Style.WordWrap);
                else if (!c.Style.AutoSize) // cut with an ellipsis: there is more to it
                    p.Text = FitText(measurer, c.Style.Font, p.Text, c.Width);
                band.Items.push_back(std::move(p));
                continue;
            }
            switch (c.Kind) {
            case ComponentKind::RichText:
                try {
                    p.Rtf = std::make_shared<const std::string>(c.Text);
                    p.EndChar = LoadRichTextMetrics(c.Text, c.Name)->CharCount();
                } catch (const Error&) {
                    Placeholder(c, own, c.Name);
                    continue;
                }
                break;
            case ComponentKind::DBRichText:
            case ComponentKind::DBImage:
                Placeholder(c, own, c.Field);
                continue;
            case ComponentKind::Image:
                if (!c.Picture) {
                    Placeholder(c, own, c.Name);
                    continue;
                }
                p.Picture = c.Picture;
                break;
            case ComponentKind::BarCode:
                p.Text = c.Text;
                break;
            case ComponentKind::DBBarCode: {
                std::string sample = SampleBarCodeData(c.BarCodeType);
                p.Text = sample.empty() ? c.Field : sample;
                break;
            }
            case ComponentKind::CheckBox:
                p.Checked = c.Checked;
                break;
            case ComponentKind::SubReport:
                Placeholder(c, own, "Sub-report: " + DesignText(c));
                continue;
            case ComponentKind::Chart:
                try {
                    p.Chart = SampleChart(c, measurer);
                } catch (const Error&) {
                    Placeholder(c, own, c.Name);
                    continue;
                }
                break;
            default:
                break;
            }
            band.Items.push_back(std::move(p));
        }
        for (const ComponentTemplate& c : own) {
            PlacedComponent p;
            p.Template = &c;
            p.Left = c.Left;
            p.Top = c.Top;
            p.Width = c.Width;
            p.Height = c.Height;
            p.Text = c.Text;
            band.Items.push_back(std::move(p));
        }
        EmitBand(page, band, d.Left, d.Top);
    }
}

Bitmap RenderDesign(ReportTemplate& t, const std::vector<DesignBand>& bands, int widthMicrons,
                    int pixelsPerInch) {
    TppPage page;
    page.PageDef.mmWidth = widthMicrons;
    // With no bands the height would be 0, so page and bitmap are kept at 1 or more.
    page.PageDef.mmHeight = std::max(1, DesignHeight(bands));
    EmitDesign(t, bands, page);
    Bitmap bitmap(std::max(1, MicronsToPixelsH(widthMicrons, pixelsPerInch)),
                  std::max(1, MicronsToPixelsV(page.PageDef.mmHeight, pixelsPerInch)),
                  TPixelFormat::pf24bit);
    ClearBitmap(bitmap);
    TReportItemList items;
    BuildItemList(page, items, TReportExportItems::All());
    TReportBand order;
    // Only pointers are collected; items still owns the objects and has to outlive the painting.
    for (auto& item : items)
        order.push_back(item.get());
    // In drawing order (the item list goes by rows), one at a time, so data
    // a bar-code type refuses leaves only that box empty.
    SortByDrawIndex(order);
    RasterCanvas canvas(bitmap);
    PagePaintOptions options;
    options.PixelsPerInch = pixelsPerInch;
    options.ScaleLinePens = true; // as the preview shows pages
    for (TReportItem* item : order) {
        // A band of one item, so an Error thrown while painting it ends that item alone and the
        // loop goes on. Other kinds of exception still leave the function.
        TReportBand one{item};
        try {
            PaintBand(canvas, bitmap, options, one);
        } catch (const Error&) {
        }
    }
    canvas.Flush();
    return bitmap;
}

} // namespace repex::designer
