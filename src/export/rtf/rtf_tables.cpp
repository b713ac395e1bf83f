/*
 * Hands out font and colour numbers while the body is being written, then renders both tables from
 * the collected lists. Entries are only ever appended, so a number already written into the body
 * keeps its meaning.
 */
#include "export/rtf/rtf_tables.h"

#include <algorithm>

#include "platform/ascii.h"

namespace repex {

bool IsSymbolFontName(const std::string& name) {
    return StartsWithIgnoringCase(name, "Wingdings") || EqualsIgnoringCase(name, "Symbol");
}

RTFTables::RTFTables(const std::string& defaultFont) {
    FontIndex(defaultFont);
    ColorIndex(clBlack);
}

std::string RTFTables::FontIndex(const std::string& utf8Name) {
    for (size_t i = 0; i < fonts_.size(); ++i)
        if (EqualsIgnoringCase(fonts_[i], utf8Name)) return std::to_string(i);
    fonts_.push_back(utf8Name);
    return std::to_string(fonts_.size() - 1);
}

std::string RTFTables::ColorIndex(TColor color) {
    std::string digits = RTFColorDigits(color);
    auto it = std::find(colors_.begin(), colors_.end(), digits);
    // The list counts from 0 but the result from 1, because the table opens with an empty entry
    // for colour 0: black, stored first, is "1".
    if (it != colors_.end()) return std::to_string(it - colors_.begin() + 1);
    colors_.push_back(digits);
    return std::to_string(colors_.size());
}

std::string RTFTables::FontTable(const RTFTextEncoder& encoder) const {
    std::string out = "{\\fonttbl";
    for (size_t i = 0; i < fonts_.size(); ++i)
        out += "{\\f" + std::to_string(i) + "\\fnil" +
               encoder.CharsetWord(IsSymbolFontName(fonts_[i])) + " " +
               encoder.FontName(fonts_[i]) + ";}";
    return out + "}";
}

std::string RTFTables::ColorTable() const {
    std::string out = "{\\colortbl;";
    // Each entry is nine digits cut by position, so "000128255" becomes \red000\green128\blue255.
    for (const std::string& d : colors_)
        out +=
            "\\red" + d.substr(0, 3) + "\\green" + d.substr(3, 3) + "\\blue" + d.substr(6, 3) + ";";
    return out + "}";
}

} // namespace repex
