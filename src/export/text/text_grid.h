// The character grid of the plain-text page rendering: the page's texts,
// sorted by position, written into fixed-size cells line by line. Pure
// layout: the device measures the cells and supplies the texts.
#pragma once

#include <string>
#include <vector>

#include "device/draw_command.h"

namespace repex {

// One text to place, in micrometres; a wrapped text gives one per line.
struct TGridText {
    int Top = 0;
    int Left = 0;
    int Width = 0;
    std::string Text; // UTF-8
    TTextAlignment Alignment = TTextAlignment::taLeftJustified;
    bool AutoSize = false;
};

struct TTextGrid {
    int CellWidth = 0; // micrometres
    int CellHeight = 0;
    int CharsPerLine = 80;
    int LinesPerPage = 66;
};

// The list's sort key: Top and Left, each right-aligned in eight characters.
std::string TextGridKey(const TGridText& text);
// Sorts by that key, as text (equal keys keep their order).
void SortGridTexts(std::vector<TGridText>& texts);

// The text fitted to width characters: cut, or padded with spaces after it
// (left and full justification), before it (right) or around it (centred,
// the smaller half before).
std::u32string FitText(std::u32string_view text, int width, TTextAlignment alignment);

// The page's lines, LinesPerPage of them, each ending with CR LF except the
// last line of the report's last page; trailing blanks are trimmed. Texts
// must be sorted. Texts whose row lies outside the page are not written.
// The result is UTF-8.
std::string RenderTextGrid(const std::vector<TGridText>& sortedTexts, const TTextGrid& grid,
                           bool lastPage);

} // namespace repex
