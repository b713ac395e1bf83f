/*
 * Escapes text for XML in one pass over its bytes; both public functions share one routine and
 * differ in the quote they pass.
 */
#include "platform/xml_text.h"

namespace repex {

namespace {

// quote 0: character data; else an attribute value between those quotes.
std::string Escaped(std::string_view utf8, char quote) {
    std::string out;
    out.reserve(utf8.size());
    for (char c : utf8) {
        switch (c) {
        case '&':
            out += "&amp;";
            break;
        case '<':
            out += "&lt;";
            break;
        case '>':
            out += "&gt;";
            break;
        case '"':
            out += quote != '\'' ? "&quot;" : "\"";
            break;
        case '\'':
            out += quote == '\'' ? "&apos;" : "'";
            break;
        // A parser reads these in a value as spaces.
        case '\n':
            out += quote ? "&#10;" : "\n";
            break;
        case '\r':
            out += quote ? "&#13;" : "\r";
            break;
        case '\t':
            out += quote ? "&#9;" : "\t";
            break;
        default:
            // Without the cast, bytes from 0x80 up are negative where char is signed, and "ä" (C3
            // A4) would become two spaces.
            out += static_cast<unsigned char>(c) < 0x20 ? ' ' : c;
        }
    }
    return out;
}

} // namespace

std::string XmlEscaped(std::string_view utf8) {
    return Escaped(utf8, 0);
}

std::string XmlAttributeEscaped(std::string_view utf8, char quote) {
    // Anything but an apostrophe counts as a double quote, so a quote of 0 cannot select the
    // character data rules.
    return Escaped(utf8, quote == '\'' ? '\'' : '"');
}

} // namespace repex
