// The CSS classes of the text fonts of an HTML job: one class per distinct
// font (character set, size, style, colour and name), numbered from 1 in the
// order the fonts are first met, with its rule ".F<n> { ... }". Classes only
// grow during a job and a font's number never changes.
#pragma once

#include <string>
#include <vector>

#include "platform/font.h"

namespace repex {

class THTMLFontClasses {
public:
    // The key: character set as 4 hexadecimal digits, size (absolute) as 4,
    // style bits as 2 (bold 1, italic 2, underline 4, strike-out 8), red,
    // green and blue as 2 each, then the name.
    static std::string FontKey(const TFont& font);
    // The rule of class n for the font.
    static std::string FontRule(int n, const TFont& font);

    // "F" + n when the font has a class; otherwise registers it and returns
    // an empty string.
    std::string FontClass(const TFont& font);
    // Registers the font if new; returns its class name either way.
    std::string Register(const TFont& font);

    const std::vector<std::string>& FontKeys() const { return keys_; }
    const std::vector<std::string>& FontStyles() const { return rules_; }
    void Clear();

private:
    std::vector<std::string> keys_;
    std::vector<std::string> rules_;
};

} // namespace repex
