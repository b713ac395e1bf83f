// Rich text carried into the document as RTF: its tokens copied, its fonts
// and colours renumbered into the document's tables.
#pragma once

#include <string>
#include <string_view>

#include "export/rtf/rtf_tables.h"
#include "export/rtf/rtf_text.h"

namespace repex {

// The rich text (a complete RTF document) as one balanced group for the
// body: the header words before its tables dropped, each table an empty
// group, "\f", "\cf" and "\cb" numbers renumbered through `tables`, text
// escaped as the document's text is, "{\*...}" destinations dropped (their
// font and colour numbers could not be renumbered). A number outside the
// rich text's own table is an InputError naming it.
std::string ConvertRichText(std::string_view rtf, RTFTables& tables, const RTFTextEncoder& encoder);

} // namespace repex
