// Rich text as HTML: the RTF read token by token into div, font, b, u, i and
// line-break elements, following RTF's group scoping. The elements always
// nest properly, so XHTML output stays well-formed.
#pragma once

#include <string>
#include <string_view>

#include "export/framework/report_item.h"
#include "platform/color.h"

namespace repex {

// "<font style=\" font-family: NAME; color: #RRGGBB; font-size: SIZEpt;\">"
std::string HTMLFontTag(const std::string& fontName, TColor color, int size);

// The HTML of a whole RTF document; xhtml writes "<br />" for "<br>".
// Throws InputError for a font or colour number outside the document's
// tables and for a bad "\'" escape.
std::string RichTextToHTML(std::string_view rtf, bool xhtml);

// The HTML of the part of a rich-text item that lies on its page (the whole
// stream when the page shows all of it); empty for other items.
std::string RichTextToHTML(const TReportItem& item, bool xhtml);

} // namespace repex
