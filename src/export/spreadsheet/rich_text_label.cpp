#include "export/spreadsheet/rich_text_label.h"

#include "export/spreadsheet/label_text.h"

#if __has_include("export/framework/rich_text_item.h")
#include "export/framework/rich_text_item.h"
#define REPEX_HAVE_RICH_TEXT_ITEM 1
#endif

namespace repex {

std::string RichTextLabel(const TReportItem& item) {
#ifdef REPEX_HAVE_RICH_TEXT_ITEM
    return RichLabelText(RichTextPlainText(item));
#else
    (void)item;
    return {};
#endif
}

} // namespace repex
