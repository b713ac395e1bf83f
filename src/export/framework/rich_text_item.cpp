#include "export/framework/rich_text_item.h"

#include "platform/settings.h"
#include "richtext/rich_text_document.h"
#include "richtext/rich_text_layout.h"
#include "richtext/rich_text_range.h"

namespace repex {

namespace {

const TppDrawRichText* RichTextOf(const TReportItem& item) {
    if (item.ItemType != riRichText) return nullptr;
    return item.As<TppDrawRichText>();
}

// Positions StartCharPos..EndCharPos, both included, as a half-open range.
int RangeEnd(const TppDrawRichText& rich) {
    return rich.EndCharPos + 1;
}

std::string ReplaceAll(std::string s, const std::string& find, const std::string& by) {
    for (size_t at = 0; (at = s.find(find, at)) != std::string::npos; at += by.size())
        s.replace(at, find.size(), by);
    return s;
}

} // namespace

void DrawRichTextItem(Bitmap& bitmap, TCanvas& canvas, int dpi, bool scale300, TRect& rect,
                      TReportItem& item) {
    const auto* rich = item.As<TppDrawRichText>();
    if (!rich || dpi <= 0) return;
    RichTextDocument doc = RichTextDocument::Load(rich->RichTextStream);
    auto draw = [&](TCanvas& target, const TRect& r, double pixelsPerInch) {
        if (!rich->Transparent) {
            target.Brush.Style = TBrushStyle::bsSolid;
            target.Brush.Color = rich->Color;
            target.FillRect(r);
        }
        DrawRichText(target, doc, rich->StartCharPos, RangeEnd(*rich), r, pixelsPerInch);
    };
    if (!scale300) {
        draw(canvas, rect, dpi);
        return;
    }
    // Drawing at the grown bitmap's resolution gives the picture a metafile
    // recorded at the rectangle's size and stretched over it would, without
    // the detour.
    const int oldWidth = rect.Width();
    const int screen = ScreenPixelsPerInch();
    const int width = static_cast<int>(bitmap.Width() / double(screen) * 300);
    const int height = static_cast<int>(bitmap.Height() / double(screen) * 300);
    bitmap.SetSize(width, height);
    rect.Right = width;
    rect.Bottom = height;
    if (oldWidth <= 0 || rect.Width() <= 0) return;
    RasterCanvas grown(bitmap);
    draw(grown, rect, dpi * double(rect.Width()) / oldWidth);
}

std::string RichTextPlainText(const TReportItem& item) {
    const TppDrawRichText* rich = RichTextOf(item);
    if (!rich) return std::string();
    RichTextDocument doc = RichTextDocument::Load(rich->RichTextStream);
    std::string text = doc.PlainText(rich->StartCharPos, RangeEnd(*rich));
    return ReplaceAll(std::move(text), "\r\r\n", "\r\n");
}

std::string RichTextRTF(const TReportItem& item) {
    const TppDrawRichText* rich = RichTextOf(item);
    if (!rich) return std::string();
    return RichTextRangeRtf(rich->RichTextStream, rich->StartCharPos, rich->EndCharPos);
}

} // namespace repex
