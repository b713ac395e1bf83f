/*
 * Flattens a rich-text item to plain text, then cleans and cuts it as a label.
 */
#include "export/spreadsheet/rich_text_label.h"

#include "export/framework/rich_text_item.h"
#include "export/spreadsheet/label_text.h"

namespace repex {

std::string RichTextLabel(const TReportItem& item, bool* cut) {
    return RichLabelText(RichTextPlainText(item), cut);
}

} // namespace repex
