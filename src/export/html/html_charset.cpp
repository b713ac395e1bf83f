/*
 * Turns the writers' UTF-8 text, which may hold HTML entities, into the bytes of each flavour.
 * HTMLWindows1252 decodes one character at a time and leaves references in the text alone;
 * XHTMLReferences leaves the characters alone and rewrites only what begins with an "&". Neither
 * keeps state between calls, so a character or reference split over two calls is not put together
 * again.
 */
#include "export/html/html_charset.h"

#include <algorithm>
#include <cctype>

#include "export/html/html_text.h"
#include "platform/codepage.h"

namespace repex {

namespace {

// Windows-1252 codes 0x80 to 0x9F; 0 where the code page has no character.
constexpr char16_t kHigh[32] = {
    0x20AC, 0,      0x201A, 0x0192, 0x201E, 0x2026, 0x2020, 0x2021, 0x02C6, 0x2030, 0x0160,
    0x2039, 0x0152, 0,      0x017D, 0,      0,      0x2018, 0x2019, 0x201C, 0x201D, 0x2022,
    0x2013, 0x2014, 0x02DC, 0x2122, 0x0161, 0x203A, 0x0153, 0,      0x017E, 0x0178,
};

// Codes 0x80 to 0x9F are searched by character, not taken over: U+20AC is entry 0 and gives 0x80,
// while U+0080 itself is not in the table and gives -1.
int Windows1252Byte(char32_t c) {
    if (c < 0x80 || (c >= 0xA0 && c <= 0xFF)) return int(c);
    for (int i = 0; i < 32; ++i)
        if (kHigh[i] && kHigh[i] == c) return 0x80 + i;
    return -1;
}

// A stray continuation byte, 0x80 to 0xBF, counts as one byte, so the caller still moves on.
size_t Utf8Length(unsigned char lead) {
    return lead >= 0xF0 ? 4 : lead >= 0xE0 ? 3 : lead >= 0xC0 ? 2 : 1;
}

bool IsNameChar(char c) {
    return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9');
}

// The code of a Latin-1 entity name, or 0.
char32_t LatinEntityCode(std::string_view name) {
    for (char32_t c = 0xA0; c <= 0xFF; ++c)
        if (name == LatinEntityName(c)) return c;
    if (name == "oelig") return 0x153;
    if (name == "Yuml") return 0x178;
    return 0;
}

bool IsXmlEntity(std::string_view name) {
    return name == "lt" || name == "gt" || name == "amp" || name == "quot" || name == "apos";
}

// How the reference at "&" + name is written in XML, or empty when the name
// is no entity.
std::string XmlReference(std::string_view name) {
    // The five names XML itself defines stay names; other known names become decimal codes, as
    // "Yuml" gives "&#376;".
    if (IsXmlEntity(name)) return "&" + std::string(name) + ";";
    if (char32_t c = LatinEntityCode(name)) return "&#" + std::to_string(unsigned(c)) + ";";
    return std::string();
}

bool IsCharacterReference(std::string_view s) {
    // "#" digits or "#x" hex digits, then ";"
    size_t i = 1;
    bool hex = i < s.size() && (s[i] == 'x' || s[i] == 'X');
    if (hex) ++i;
    size_t start = i;
    while (i < s.size() && (hex ? std::isxdigit(static_cast<unsigned char>(s[i]))
                                : std::isdigit(static_cast<unsigned char>(s[i]))))
        ++i;
    // At least one digit is needed: "#x;" stops with i equal to start and is refused.
    return i > start && i < s.size() && s[i] == ';';
}

} // namespace

std::string HTMLWindows1252(std::string_view utf8) {
    std::string out;
    out.reserve(utf8.size());
    for (size_t i = 0; i < utf8.size();) {
        const unsigned char b = static_cast<unsigned char>(utf8[i]);
        if (b < 0x80) {
            out += char(b);
            ++i;
            continue;
        }
        size_t len = std::min(Utf8Length(b), utf8.size() - i);
        std::u32string cp = Utf8ToUtf32(utf8.substr(i, len));
        for (char32_t c : cp) {
            // A character such as U+4E2D gives -1 here and is written "&#20013;".
            int byte = Windows1252Byte(c);
            if (byte >= 0)
                out += char(byte);
            else
                out += "&#" + std::to_string(unsigned(c)) + ";";
        }
        i += len;
    }
    return out;
}

std::string XHTMLReferences(std::string_view utf8) {
    if (utf8.find('&') == std::string_view::npos) return std::string(utf8);
    std::string out;
    out.reserve(utf8.size() + 16);
    for (size_t i = 0; i < utf8.size(); ++i) {
        if (utf8[i] != '&') {
            out += utf8[i];
            continue;
        }
        std::string_view rest = utf8.substr(i + 1);
        if (!rest.empty() && rest[0] == '#') {
            if (IsCharacterReference(rest)) {
                // Only the "&" goes out here; the digits and the ";" follow as plain characters in
                // the next rounds.
                out += '&';
                continue;
            }
            out += "&amp;";
            continue;
        }
        size_t n = 0;
        while (n < rest.size() && IsNameChar(rest[n]))
            ++n;
        std::string_view name = rest.substr(0, n);
        if (n < rest.size() && rest[n] == ';') {
            std::string ref = XmlReference(name);
            if (!ref.empty()) {
                out += ref;
                // Leaves i on the ";", which the loop's own step then passes: for "&amp;" n is 3
                // and i moves by 4.
                i += n + 1;
            } else {
                out += "&amp;";
            }
            continue;
        }
        // No ";": the longest entity name the letters begin with, as HTML
        // readers take "&lt&lt".
        bool done = false;
        // Tries the longest name first: "&ltx" fails as "ltx", matches as "lt" and comes out as
        // "&lt;x". Without a letter or digit behind the "&" the loop does not run and the "&" is
        // escaped.
        for (size_t k = n; k > 0 && !done; --k) {
            std::string ref = XmlReference(name.substr(0, k));
            if (!ref.empty()) {
                out += ref;
                i += k;
                done = true;
            }
        }
        if (!done) out += "&amp;";
    }
    return out;
}

} // namespace repex
