/*
 * Paints report items onto a canvas, one after the other in draw order. A page is first built into
 * items, the items are gathered into a band, and the band is sorted and painted. Each item's
 * rectangle is converted from microns to pixels and shifted by the tile's origin before the item's
 * type picks the drawing routine. An item whose draw command is not of the class its type expects
 * is skipped for shapes, bar codes, lines, charts and texts.
 */
#include "export/framework/page_painter.h"

#include <algorithm>
#include <string_view>

#include "export/framework/chart_drawing.h"
#include "export/framework/conversions.h"
#include "export/framework/item_builder.h"
#include "export/framework/item_drawing.h"
#include "export/framework/rich_text_item.h"
#include "platform/settings.h"

namespace repex {

namespace {

std::string JoinLines(const std::vector<std::string>& lines) {
    std::string s;
    for (size_t i = 0; i < lines.size(); ++i) {
        // The break goes between lines only: three lines get two breaks, with none after the last.
        if (i) s += "\r\n";
        s += lines[i];
    }
    return WithoutWrapMarkers(s);
}

void PaintText(TCanvas& canvas, const TppDrawText& text, TRect rect, int pixelsPerInch) {
    canvas.Brush = {clWhite, TBrushStyle::bsClear};
    // Assigning the font replaces its resolution too, so PixelsPerInch has to be set afterwards.
    canvas.Font = text.Font;
    // The point size now gives a pixel height at the page's resolution.
    canvas.Font.PixelsPerInch = pixelsPerInch;
    if (!text.Transparent) canvas.Brush = {text.Color, TBrushStyle::bsSolid};
    unsigned flags = DT_NOPREFIX | DT_EXPANDTABS | DT_WORDBREAK;
    if (text.TextAlignment == TTextAlignment::taRightJustified) flags |= DT_RIGHT;
    if (text.TextAlignment == TTextAlignment::taCentered) flags |= DT_CENTER;
    std::string s;
    if (text.IsMemo || text.WordWrap) {
        s = JoinLines(text.WrappedText);
    } else {
        s = text.Text;
        flags |= DT_SINGLELINE;
    }
    // An auto-sized text takes the extent it needs, from its left edge.
    if (text.AutoSize) canvas.DrawText(s, rect, flags | DT_CALCRECT);
    canvas.DrawText(s, rect, flags);
    // Clears the fill again so that the next item does not inherit this text's background.
    canvas.Brush = {clWhite, TBrushStyle::bsClear};
}

int ScaledPen(int width, int ppi) {
    // Widths below 1 count as 1, and the result is at least 1. On a 96 pixels per inch screen,
    // width 2 at 300 gives 600 / 96 = 6.25, rounded to 6.
    return std::max(1, MulDiv(std::max(1, width), ppi, ScreenPixelsPerInch()));
}

void PaintItem(TCanvas& canvas, Bitmap& pageBitmap, const PagePaintOptions& o, TReportItem& item) {
    const int ppi = o.PixelsPerInch;
    TRect rect;
    // Only left and top subtract the origin; right and bottom follow from them. With Origin.X at
    // 256, an item starting at page pixel 300 lands at 44 on the tile.
    rect.Left = MicronsToPixelsH(item.Left, ppi) - o.Origin.X;
    rect.Top = MicronsToPixelsV(item.Top, ppi) - o.Origin.Y;
    rect.Right = rect.Left + MicronsToPixelsH(item.Width, ppi);
    rect.Bottom = rect.Top + MicronsToPixelsV(item.Height, ppi);
    switch (item.ItemType) {
    case riImage:
        DrawImageItem(pageBitmap, canvas, ppi, o.ImageFormat, /*naturalSize=*/false,
                      /*noFit=*/false, /*takePalette=*/false, rect, item);
        break;
    case riRichText:
        DrawRichTextItem(pageBitmap, canvas, ppi, /*scale300=*/false, rect, item);
        break;
    case riShape:
        if (const auto* shape = item.As<TppDrawShape>()) {
            // The command may belong to the page, so the pen is scaled in a copy. Shape pens
            // follow the resolution whatever ScaleLinePens says.
            TppDrawShape scaled = *shape;
            scaled.Pen.Width = shape->Pen.Width * ppi / ScreenPixelsPerInch();
            DrawShapeItem(canvas, scaled, rect);
        }
        break;
    case riBarCode:
        if (const auto* barCode = item.As<TppDrawBarCode>())
            DrawBarCodeItem(canvas, *barCode, ppi, rect);
        break;
    case riLine:
        if (const auto* line = item.As<TppDrawLine>()) {
            if (!o.ScaleLinePens) {
                DrawLineItem(canvas, *line, rect);
            } else {
                TppDrawLine scaled = *line;
                scaled.Pen.Width = ScaledPen(line->Pen.Width, ppi);
                DrawLineItem(canvas, scaled, rect);
            }
        }
        break;
    case riChart:
        if (const auto* chart = item.As<TppDrawChart>()) DrawChartItem(canvas, *chart, ppi, rect);
        break;
    case riText:
    case riCheckBox:
        if (const auto* text = item.As<TppDrawText>()) PaintText(canvas, *text, rect, ppi);
        break;
    default:
        break;
    }
}

} // namespace

void PaintBand(TCanvas& canvas, Bitmap& pageBitmap, const PagePaintOptions& options,
               TReportBand& band) {
    SortByDrawIndex(band);
    for (TReportItem* item : band)
        PaintItem(canvas, pageBitmap, options, *item);
}

void PaintItems(TReportItemList& items, TCanvas& canvas, Bitmap& pageBitmap,
                const PagePaintOptions& options) {
    // PaintBand sorts this temporary band, so the caller's list keeps its order.
    TReportBand all;
    all.reserve(items.size());
    for (auto& item : items)
        all.push_back(item.get());
    PaintBand(canvas, pageBitmap, options, all);
}

void PaintPage(TppPage& page, TCanvas& canvas, Bitmap& pageBitmap,
               const PagePaintOptions& options) {
    TReportItemList items;
    BuildItemList(page, items, TReportExportItems::All());
    PaintItems(items, canvas, pageBitmap, options);
}

} // namespace repex
