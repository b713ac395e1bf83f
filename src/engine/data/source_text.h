// Brings the bytes of an XML input file (template or data packet) to UTF-8,
// whatever it declares: a byte-order mark (UTF-8, UTF-16), the encoding of
// the XML declaration, or none at all, in which case text that is not valid
// UTF-8 is read in the ANSI code page, as older data-set files were written.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

namespace repex {

// Throws InputError naming `source` for an encoding it cannot read.
std::string XmlSourceToUtf8(std::string_view bytes, const std::string& source);
// The same text without a copy where the bytes are UTF-8 already: a view of
// `bytes` (after a byte-order mark), else of `decoded`, which holds them
// decoded.
std::string_view XmlSourceAsUtf8(std::string_view bytes, const std::string& source,
                                 std::string& decoded);

// The encoding the XML declaration at the start of the bytes names; empty
// when there is none.
std::string DeclaredXmlEncoding(std::string_view bytes);

// The Windows code page of an encoding name ("windows-1252", "big5",
// "gb2312", "shift_jis" ...); 0 for UTF-8 and US-ASCII, -1 for ISO-8859-1,
// -2 when unknown.
int CodePageOfEncoding(std::string_view name);

// 1-based line of a byte offset in a text.
int LineOfOffset(std::string_view text, ptrdiff_t offset);

// The lines of a text, found once, for the line of many offsets: each in
// log time, where LineOfOffset counts from the start every time (a template
// of 200,000 elements asks 200,000 times).
class LineIndex {
public:
    explicit LineIndex(std::string_view text);
    // As LineOfOffset: 0 for a negative offset.
    int LineOf(ptrdiff_t offset) const;

private:
    std::vector<size_t> lineFeeds_; // offsets of the '\n' bytes, ascending
};

} // namespace repex
