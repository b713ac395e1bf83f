#include "platform/quoted_excerpt.h"

#include <algorithm>
#include <cstdio>

namespace repex {

namespace {

void AppendEscaped(std::string& out, unsigned char byte) {
    char hex[8];
    std::snprintf(hex, sizeof hex, "\\x%02x", byte);
    out += hex;
}

// The length of the UTF-8 sequence at `i` when it is a valid one of a
// printable character (no C1 control), else 0.
size_t PrintableSequence(std::string_view s, size_t i) {
    auto b = static_cast<unsigned char>(s[i]);
    size_t n = b >= 0xF0 && b <= 0xF4 ? 4 : b >= 0xE0 ? 3 : b >= 0xC2 && b < 0xE0 ? 2 : 0;
    if (n == 0 || i + n > s.size()) return 0;
    for (size_t k = 1; k < n; ++k)
        if ((static_cast<unsigned char>(s[i + k]) & 0xC0) != 0x80) return 0;
    if (b == 0xC2 && static_cast<unsigned char>(s[i + 1]) < 0xA0) return 0; // C1 controls
    return n;
}

} // namespace

namespace {

// Appends the characters of text from `i` on, escaped, until `maxChars`
// characters are out or the text ends; returns where it stopped. With
// `keepLineEnds`, '\n' passes as it is.
size_t AppendEscapedText(std::string& out, std::string_view text, size_t i, size_t maxChars,
                         bool quoteMarks, bool keepLineEnds = false) {
    size_t chars = 0;
    while (i < text.size() && chars < maxChars) {
        auto b = static_cast<unsigned char>(text[i]);
        if ((b >= 0x20 && b < 0x7F) || (keepLineEnds && b == '\n')) {
            if (quoteMarks && (b == '"' || b == '\\')) out += '\\';
            out += static_cast<char>(b);
            ++i;
        } else if (size_t n = b >= 0x80 ? PrintableSequence(text, i) : 0) {
            out.append(text.substr(i, n));
            i += n;
        } else {
            AppendEscaped(out, b);
            ++i;
        }
        ++chars;
    }
    return i;
}

// Where the last `chars` characters of text begin (a UTF-8 sequence counts
// one).
size_t StartOfLast(std::string_view text, size_t chars) {
    size_t i = text.size();
    while (i > 0 && chars > 0) {
        --i;
        if ((static_cast<unsigned char>(text[i]) & 0xC0) != 0x80) --chars;
    }
    return i;
}

} // namespace

std::string QuotedExcerpt(std::string_view text, size_t maxChars) {
    std::string out = "\"";
    const size_t end = AppendEscapedText(out, text, 0, maxChars, /*quoteMarks=*/true);
    out += '"';
    if (end < text.size()) out += "...";
    return out;
}

std::string NameInMessage(std::string_view name, size_t maxChars) {
    std::string out;
    const size_t tail = maxChars / 2, head = maxChars - tail;
    const size_t end = AppendEscapedText(out, name, 0, maxChars, /*quoteMarks=*/false);
    if (end == name.size()) return out;
    out.clear();
    const size_t headEnd = AppendEscapedText(out, name, 0, head, /*quoteMarks=*/false);
    out += "...";
    AppendEscapedText(out, name, std::max(StartOfLast(name, tail), headEnd), std::string_view::npos,
                      /*quoteMarks=*/false);
    return out;
}

std::string PrintableMessage(std::string_view message, size_t maxBytes) {
    std::string out;
    AppendEscapedText(out, message, 0, std::string_view::npos, /*quoteMarks=*/false,
                      /*keepLineEnds=*/true);
    if (out.size() <= maxBytes) return out;
    size_t cut = maxBytes;
    while (cut > 0 && (static_cast<unsigned char>(out[cut]) & 0xC0) == 0x80)
        --cut;
    out.resize(cut);
    return out + "...";
}

} // namespace repex
