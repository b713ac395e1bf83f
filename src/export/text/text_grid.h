// The character grid of the plain-text page rendering: the page's texts,
// sorted by position, written into fixed-size cells line by line. Pure
// layout: the device measures the cells and supplies the texts.
#pragma once

#include <string>
#include <vector>

#include "device/draw_command.h"
#include "platform/display_cells.h"

namespace repex {

// One text to place, in micrometres; a wrapped text gives one per line.
struct TGridText {
    int Top = 0;
    int Left = 0;
    int Width = 0;
    std::string Text; // UTF-8
    TTextAlignment Alignment = TTextAlignment::taLeftJustified;
    bool AutoSize = false;
    int Group = -1; // the lines of one wrapped text share a number; -1 for other texts
    // A row of a chart's data: ChartRow grid rows below ChartTop, whatever
    // the grid's cell height (-1 for other texts).
    int ChartRow = -1;
    int ChartTop = 0;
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

// Lines of one wrapped text closer than a cell would share a row and
// overwrite each other: each such line moves down to the row below the
// line before it. Lines already a row apart keep their place.
void SeparateWrappedLines(std::vector<TGridText>& texts, int cellHeight);

// The page's lines, LinesPerPage of them, each ending with CR LF except the
// last line of the report's last page; trailing blanks are trimmed. Texts
// must be sorted. Texts whose row lies outside the page are not written.
//
// Columns are display cells (two for a wide character, as `cells` counts
// them). Each text gets a field of Width div CellWidth + 1 cells at its
// column, its text placed in the field by its alignment; the text overwrites
// what the field covers, but its blank padding never erases a character
// another text has placed. A text longer than its field goes on into the
// cells after it while they are free and is cut only at the first one
// another text holds. The result is UTF-8.
std::string RenderTextGrid(const std::vector<TGridText>& sortedTexts, const TTextGrid& grid,
                           bool lastPage, const TDisplayCells& cells = TDisplayCells(65001));

} // namespace repex
