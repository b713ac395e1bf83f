/*
 * Gives each distinct font a numbered CSS class by building a text key for it and looking that key
 * up among those already met. A new key is stored together with its finished rule, so entry i of
 * both lists belongs to class F(i+1). Clearing must empty both, after which numbering starts at 1
 * again.
 */
#include "export/html/html_font_classes.h"

#include <cstdio>
#include <cstdlib>

#include "export/framework/conversions.h"
#include "export/html/html_text.h"

namespace repex {

namespace {

std::string Hex(unsigned value, int digits) {
    char buf[16];
    std::snprintf(buf, sizeof buf, "%0*X", digits, value);
    return buf;
}

// The name inside a CSS string: quotes, backslashes and the two characters
// that would end or break the style element as CSS escapes.
std::string CssString(const std::string& name) {
    std::string out;
    for (char c : name) {
        switch (c) {
        case '"':
            // The blank ends the escape; without it a following letter such as A would be read as
            // one more hexadecimal digit.
            out += "\\22 ";
            break;
        case '\\':
            out += "\\5C ";
            break;
        case '<':
            out += "\\3C ";
            break;
        case '&':
            out += "\\26 ";
            break;
        default:
            out += c;
        }
    }
    return out;
}

} // namespace

std::string THTMLFontClasses::FontKey(const TFont& font) {
    const TColor c = ResolveColor(font.Color);
    // Fixed-width fields come first, so the name needs no separator: Arial, size 10, bold, pure
    // red, character set 0 gives 0000000A01FF0000Arial.
    return Hex(unsigned(font.Charset) & 0xFFFF, 4) +
           Hex(unsigned(std::abs(font.Size)) & 0xFFFF, 4) + Hex(font.Style & 0xFF, 2) +
           Hex(RedOf(c), 2) + Hex(GreenOf(c), 2) + Hex(BlueOf(c), 2) + font.Name;
}

std::string THTMLFontClasses::FontRule(int n, const TFont& font) {
    std::string rule = ".F" + std::to_string(n) + " {" + " font-family: \"" + CssString(font.Name) +
                       "\"; " + " color: " + HTMLColor(font.Color) + "; " +
                       " font-size: " + std::to_string(std::abs(font.Size)) + "pt; ";
    if (font.Style & fsBold) rule += " font-weight: bold; ";
    if (font.Style & fsItalic) rule += " font-style: italic; ";
    const bool under = font.Style & fsUnderline, strike = font.Style & fsStrikeOut;
    // One declaration must hold both values, since a second text-decoration would override the
    // first.
    if (under && strike)
        rule += " text-decoration: underline line-through; ";
    else if (strike)
        rule += " text-decoration: line-through; ";
    else if (under)
        rule += " text-decoration: underline; ";
    return rule + "}";
}

std::string THTMLFontClasses::FontClass(const TFont& font) {
    std::string key = FontKey(font);
    int p = IndexOfString(keys_, key);
    if (p >= 0) return "F" + std::to_string(p + 1);
    keys_.push_back(std::move(key));
    // The key is already in the list, so the list's size is the new class number.
    rules_.push_back(FontRule(int(keys_.size()), font));
    return std::string();
}

std::string THTMLFontClasses::Register(const TFont& font) {
    std::string c = FontClass(font);
    // An empty name means the font was just appended, so the last number is its own.
    return c.empty() ? "F" + std::to_string(keys_.size()) : c;
}

void THTMLFontClasses::Clear() {
    keys_.clear();
    rules_.clear();
}

} // namespace repex
