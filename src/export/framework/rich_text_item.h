// Rich-text items for the writers that render them or take their text: the
// item drawn onto a bitmap canvas, its plain text, and the part of its RTF
// that lies on the page.
#pragma once

#include <memory>
#include <string>

#include "export/framework/report_item.h"
#include "platform/bitmap.h"
#include "platform/canvas.h"
#include "richtext/rich_text_document.h"

namespace repex {

// The document of the item's RTF. The pages a rich text flows across come
// one after another and share its RTF, so each thread keeps the few
// documents it loaded last rather than loading the whole text for every
// page. Throws InputError as RichTextDocument::Load.
std::shared_ptr<const RichTextDocument> RichTextDocumentOf(const TppDrawRichText& rich);

// Draws the characters StartCharPos..EndCharPos of the item's rich text into
// rect (pixels at dpi) on canvas, on the draw command's Color unless it is
// Transparent. With scale300 the bitmap first grows to 300 pixels per screen
// inch, rect becomes the whole grown bitmap, and the text is drawn there at
// the same size relative to the bitmap by a canvas of the bitmap's own (the
// given canvas, made for the old size, is not drawn on then).
void DrawRichTextItem(Bitmap& bitmap, TCanvas& canvas, int dpi, bool scale300, TRect& rect,
                      TReportItem& item);

// The plain text of the characters StartCharPos..EndCharPos (both included)
// of a rich-text item, lines joined by CR LF; empty for other items.
std::string RichTextPlainText(const TReportItem& item);

// The RTF of the characters StartCharPos..EndCharPos of a rich-text item, a
// complete document; empty for other items.
std::string RichTextRTF(const TReportItem& item);

} // namespace repex
