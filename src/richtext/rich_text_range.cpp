#include "richtext/rich_text_range.h"

#include <algorithm>

#include "richtext/rich_text_document.h"

namespace repex {

std::string RichTextRangeRtf(std::string_view rtf, int startCharPos, int endCharPos,
                             const std::string& what) {
    return RichTextRangeRtf(RichTextDocument::Load(rtf, what), startCharPos, endCharPos);
}

std::string RichTextRangeRtf(const RichTextDocument& doc, int startCharPos, int endCharPos) {
    const int start = std::max(startCharPos, 0);
    const int keep = endCharPos - startCharPos + 1;
    // Deleting from the end first leaves the same characters as deleting the
    // head and then everything after `keep`.
    std::string out = keep > 0 ? doc.ToRtf(start, start + keep) : doc.ToRtf(0, 0);
    // The control ended its saved RTF with a line end and one more character;
    // that pair is cut off. Our own output ends with "}" CR LF, which this
    // leaves alone.
    const size_t n = out.size();
    if (n >= 3 && out[n - 3] == '\r' && out[n - 2] == '\n') out.resize(n - 2);
    return out;
}

} // namespace repex
