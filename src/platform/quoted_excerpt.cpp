/*
 * Builds the excerpt in one pass: printable ASCII is copied, longer sequences are kept if
 * PrintableSequence accepts them, and other bytes are escaped singly.
 */
#include "platform/quoted_excerpt.h"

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

std::string QuotedExcerpt(std::string_view text, size_t maxChars) {
    std::string out = "\"";
    size_t chars = 0, i = 0;
    while (i < text.size() && chars < maxChars) {
        auto b = static_cast<unsigned char>(text[i]);
        if (b >= 0x20 && b < 0x7F) {
            if (b == '"' || b == '\\') out += '\\';
            out += static_cast<char>(b);
            ++i;
        } else if (size_t n = b >= 0x80 ? PrintableSequence(text, i) : 0) {
            out.append(text.substr(i, n));
            i += n;
        } else {
            AppendEscaped(out, b);
            ++i;
        }
        // Counts input characters, not output bytes: a two-byte letter and a four-character \x1b
        // each count as one.
        ++chars;
    }
    out += '"';
    // Input is left over only if the limit stopped the loop, so a text of exactly maxChars
    // characters gets no dots.
    if (i < text.size()) out += "...";
    return out;
}

} // namespace repex
