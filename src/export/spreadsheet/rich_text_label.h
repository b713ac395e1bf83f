// The label text of a rich-text item: its plain text, cleaned for a label.
#pragma once

#include <string>

#include "export/framework/report_item.h"

namespace repex {

// RichLabelText of the item's plain text (UTF-8, not yet encoded).
// `cut` (when given) is set when the text was cut to the label's length.
std::string RichTextLabel(const TReportItem& item, bool* cut = nullptr);

} // namespace repex
