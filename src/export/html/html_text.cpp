/*
 * Turns plain text and colours into pieces of HTML. HTMLEncode walks UTF-8 text, using
 * MarkupEntity for ASCII and LatinEntityName for characters that have a named entity; all others
 * pass through as UTF-8 for a later step to encode. SplitURLPrefix recognises texts that should
 * become links. The functions share no changing state, so they can be called in any order.
 */
#include "export/html/html_text.h"

#include <array>

#include "platform/ascii.h"
#include "platform/codepage.h"

namespace repex {

namespace {

// HTML 4's HTMLlat1 set, U+00A0 to U+00FF in code order.
constexpr std::array<const char*, 96> kLatin1 = {
    "nbsp",   "iexcl",  "cent",   "pound",  "curren", "yen",    "brvbar", "sect",   "uml",
    "copy",   "ordf",   "laquo",  "not",    "shy",    "reg",    "macr",   "deg",    "plusmn",
    "sup2",   "sup3",   "acute",  "micro",  "para",   "middot", "cedil",  "sup1",   "ordm",
    "raquo",  "frac14", "frac12", "frac34", "iquest", "Agrave", "Aacute", "Acirc",  "Atilde",
    "Auml",   "Aring",  "AElig",  "Ccedil", "Egrave", "Eacute", "Ecirc",  "Euml",   "Igrave",
    "Iacute", "Icirc",  "Iuml",   "ETH",    "Ntilde", "Ograve", "Oacute", "Ocirc",  "Otilde",
    "Ouml",   "times",  "Oslash", "Ugrave", "Uacute", "Ucirc",  "Uuml",   "Yacute", "THORN",
    "szlig",  "agrave", "aacute", "acirc",  "atilde", "auml",   "aring",  "aelig",  "ccedil",
    "egrave", "eacute", "ecirc",  "euml",   "igrave", "iacute", "icirc",  "iuml",   "eth",
    "ntilde", "ograve", "oacute", "ocirc",  "otilde", "ouml",   "divide", "oslash", "ugrave",
    "uacute", "ucirc",  "uuml",   "yacute", "thorn",  "yuml",
};

constexpr std::string_view kPrefixes[] = {"http://", "https://", "nntp://",
                                          "ftp://",  "news:",    "mailto:"};

} // namespace

// Gives the bare name, to which the caller adds "&" and ";". U+00E9 has index 0xE9 - 0xA0 = 73,
// "eacute"; the table must therefore stay complete and in code order.
const char* LatinEntityName(char32_t c) {
    if (c >= 0xA0 && c <= 0xFF) return kLatin1[c - 0xA0];
    if (c == 0x153) return "oelig";
    if (c == 0x178) return "Yuml";
    return nullptr;
}

// Gives the complete reference, or null when the character is copied as it is. The apostrophe is
// not replaced, so attribute values built with this must stand in double quotes.
const char* MarkupEntity(char c) {
    switch (c) {
    case '"':
        return "&quot;";
    case '&':
        return "&amp;";
    case '<':
        return "&lt;";
    case '>':
        return "&gt;";
    default:
        return nullptr;
    }
}

std::string HTMLEncode(std::string_view text) {
    std::string out;
    out.reserve(text.size() + text.size() / 8);
    // Leading characters of code 32 or less, counted and left out; each
    // comes back as one &nbsp;.
    size_t leading = 0;
    // Browsers collapse plain leading blanks, so an indent survives only this way: two blanks
    // before "A&B" give "&nbsp;&nbsp;A&amp;B". Blanks after the first visible character are copied
    // unchanged.
    while (leading < text.size() && static_cast<unsigned char>(text[leading]) <= 32)
        ++leading;
    for (size_t i = 0; i < leading; ++i)
        out += "&nbsp;";
    for (size_t i = leading; i < text.size();) {
        const unsigned char b = static_cast<unsigned char>(text[i]);
        if (b < 0x80) {
            const char* entity = MarkupEntity(char(b));
            if (entity)
                out += entity;
            else
                out += char(b);
            ++i;
            continue;
        }
        // One whole UTF-8 character.
        size_t len = b >= 0xF0 ? 4 : b >= 0xE0 ? 3 : b >= 0xC0 ? 2 : 1;
        // A sequence cut off at the end of the text is shortened to the bytes present, which keeps
        // the loop inside the text.
        if (i + len > text.size()) len = text.size() - i;
        std::string_view ch = text.substr(i, len);
        std::u32string cp = Utf8ToUtf32(ch);
        const char* name = cp.size() == 1 ? LatinEntityName(cp[0]) : nullptr;
        if (name) {
            out += '&';
            out += name;
            out += ';';
        } else {
            out += ch;
        }
        i += len;
    }
    return out;
}

std::string HTMLColor(TColor color) {
    static const char kHex[] = "0123456789ABCDEF";
    // Resolved first so that the components are real colour values; red 255, green 128 and blue 0
    // give "#FF8000".
    const TColor c = ResolveColor(color);
    std::string out = "#";
    for (int component : {int(RedOf(c)), int(GreenOf(c)), int(BlueOf(c))}) {
        out += kHex[component >> 4];
        out += kHex[component & 15];
    }
    return out;
}

bool SplitURLPrefix(std::string_view text, std::string& rest) {
    rest.clear();
    for (std::string_view prefix : kPrefixes) {
        // A prefix with nothing after it is no link: "mailto:" alone returns false and leaves rest
        // empty. Case is ignored, so "MAILTO:sales" matches.
        if (text.size() <= prefix.size()) continue;
        if (StartsWithIgnoringCase(text, prefix)) {
            rest.assign(text.substr(prefix.size()));
            return true;
        }
    }
    return false;
}

} // namespace repex
