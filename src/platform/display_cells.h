// How many columns a character takes in a fixed-pitch rendering of text (a
// text file in an editor, a printer's character grid): two for an East Asian
// wide character, one otherwise. In a file of a double-byte code page (932,
// 936, 949, 950) a character takes as many columns as it has bytes, which is
// how editors and printers of those pages show it.
#pragma once

#include <string_view>
#include <unordered_map>

namespace repex {

// True for the East Asian wide and full-width characters (Unicode's East
// Asian Width W and F): CJK ideographs, kana, hangul, full-width forms.
bool IsEastAsianWide(char32_t c);

// The columns of characters in files of one code page.
class TDisplayCells {
public:
    explicit TDisplayCells(int codePage);
    int Of(char32_t c) const;
    // The columns of a UTF-8 text.
    int Of(std::string_view utf8) const;

private:
    int codePage_;
    bool doubleByte_;
    mutable std::unordered_map<char32_t, int> cache_;
};

} // namespace repex
