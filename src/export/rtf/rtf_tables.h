// The document's font and colour tables: fonts and colours numbered in the
// order of their first use, written ahead of the body once the last page is
// done.
#pragma once

#include <string>
#include <vector>

#include "export/rtf/rtf_text.h"
#include "platform/color.h"

namespace repex {

class RTFTables {
public:
    // Font 0 is the default font; colour 1 is black.
    explicit RTFTables(const std::string& defaultFont);

    // The font's number (its name compared without regard to ASCII letter
    // case), appending it when new; as decimal text.
    std::string FontIndex(const std::string& utf8Name);
    // The colour's number (from 1; 0 is the automatic colour), appending it
    // when new; as decimal text.
    std::string ColorIndex(TColor color);

    // "{\fonttbl{\f0\fnil Times New Roman;}...}", each font with the code
    // page's character set word (Wingdings: the symbol set).
    std::string FontTable(const RTFTextEncoder& encoder) const;
    // "{\colortbl;\red000\green000\blue000;...}".
    std::string ColorTable() const;

    const std::vector<std::string>& Fonts() const { return fonts_; }
    const std::vector<std::string>& Colors() const { return colors_; }

private:
    std::vector<std::string> fonts_;  // UTF-8 names
    std::vector<std::string> colors_; // RTFColorDigits
};

// True for the symbol fonts whose text is a code, not a character.
bool IsSymbolFontName(const std::string& name);

} // namespace repex
