/*
 * Draws rich-text items and extracts their plain text and RTF. Each route first gets the loaded
 * document from RichTextDocumentOf, which looks in a short per-thread list before loading, and
 * then applies the item's character range to it. The list is kept in order of last use, so pages
 * that share one RTF text load it once while it stays listed.
 */
#include "export/framework/rich_text_item.h"

#include <algorithm>
#include <vector>

#include "platform/settings.h"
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
    // Positions 0..9 give 10, a range of ten characters.
    return rich.EndCharPos + 1;
}

std::string ReplaceAll(std::string s, const std::string& find, const std::string& by) {
    // Goes on behind the inserted text, so a match formed by a replacement is not replaced again.
    // The text to find must not be empty, or the loop would not end.
    for (size_t at = 0; (at = s.find(find, at)) != std::string::npos; at += by.size())
        s.replace(at, find.size(), by);
    return s;
}

} // namespace

std::shared_ptr<const RichTextDocument> RichTextDocumentOf(const TppDrawRichText& rich) {
    struct Loaded {
        const std::string* Text; // identifies the text while Alive holds
        std::weak_ptr<const std::string> Alive;
        std::shared_ptr<const RichTextDocument> Document;
    };
    constexpr size_t kKept = 4;
    thread_local std::vector<Loaded> recent; // the last one loaded at the back
    const std::shared_ptr<const std::string>& text = rich.RichTextStream.Shared();
    // Entries whose text is gone leave before any address is compared: a new string may reuse the
    // address of a freed one and would get the wrong document.
    recent.erase(std::remove_if(recent.begin(), recent.end(),
                                [](const Loaded& l) { return l.Alive.expired(); }),
                 recent.end());
    for (auto it = recent.begin(); it != recent.end(); ++it) {
        if (it->Text != text.get()) continue;
        // A hit on A turns A, B, C into B, C, A, which keeps the least recently used entry in
        // front, where the limit of kKept removes it.
        std::rotate(it, it + 1, recent.end());
        return recent.back().Document;
    }
    auto document =
        std::make_shared<const RichTextDocument>(RichTextDocument::Load(rich.RichTextStream));
    // Without a shared text there is no address to find the document by, so nothing is listed.
    if (!text) return document;
    if (recent.size() == kKept) recent.erase(recent.begin());
    recent.push_back({text.get(), text, document});
    return document;
}

void DrawRichTextItem(Bitmap& bitmap, TCanvas& canvas, int dpi, bool scale300, TRect& rect,
                      TReportItem& item) {
    const auto* rich = item.As<TppDrawRichText>();
    if (!rich || dpi <= 0) return;
    const std::shared_ptr<const RichTextDocument> doc = RichTextDocumentOf(*rich);
    auto draw = [&](TCanvas& target, const TRect& r, double pixelsPerInch) {
        if (!rich->Transparent) {
            target.Brush.Style = TBrushStyle::bsSolid;
            target.Brush.Color = rich->Color;
            target.FillRect(r);
        }
        DrawRichText(target, *doc, rich->StartCharPos, RangeEnd(*rich), r, pixelsPerInch);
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
    // The old width is the divisor below, so it must not be zero; bitmap and rect have grown all
    // the same.
    if (oldWidth <= 0 || rect.Width() <= 0) return;
    RasterCanvas grown(bitmap);
    // A rectangle 192 wide at 96 dpi that grew to 600 is drawn at 96 * 600 / 192 = 300.
    draw(grown, rect, dpi * double(rect.Width()) / oldWidth);
}

std::string RichTextPlainText(const TReportItem& item) {
    const TppDrawRichText* rich = RichTextOf(item);
    if (!rich) return std::string();
    std::string text = RichTextDocumentOf(*rich)->PlainText(rich->StartCharPos, RangeEnd(*rich));
    return ReplaceAll(std::move(text), "\r\r\n", "\r\n");
}

std::string RichTextRTF(const TReportItem& item) {
    const TppDrawRichText* rich = RichTextOf(item);
    if (!rich) return std::string();
    return RichTextRangeRtf(*RichTextDocumentOf(*rich), rich->StartCharPos, rich->EndCharPos);
}

} // namespace repex
