// The part of a rich text that lies on one page, as RTF: what the RTF writer
// copies into its document and what the other writers take apart.
#pragma once

#include <string>
#include <string_view>

namespace repex {

class RichTextDocument;

// Loads the RTF, deletes the characters before startCharPos, then everything
// from endCharPos - startCharPos + 1 on, so that positions startCharPos to
// endCharPos (from 0, both included) remain, and saves the rest as a
// complete RTF document. Throws InputError(what, ...) as the model's Load.
std::string RichTextRangeRtf(std::string_view rtf, int startCharPos, int endCharPos,
                             const std::string& what = "rich text");

// The same for a document loaded already.
std::string RichTextRangeRtf(const RichTextDocument& doc, int startCharPos, int endCharPos);

} // namespace repex
