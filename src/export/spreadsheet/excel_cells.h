// The cells of a band as both Excel writers lay them out (the BIFF
// worksheet and the Office Open XML workbook), so that the same report
// gives the same cells in both: which items take a column, how high the
// row is, and whether a text is a number (with its value and format) or a
// label (with its cleaned text and alignment). The writers only encode.
#pragma once

#include <optional>
#include <string>
#include <vector>

#include "export/framework/report_item.h"
#include "export/spreadsheet/cell_values.h"

namespace repex {

// A cell-bearing item of a band and the column the grid gave it.
struct TPlacedCell {
    const TReportItem* Item = nullptr;
    int Column = 0;
};

// One band as a worksheet row: the text, rich-text and check-box items in
// band order with their columns, whether the band held any (the row
// advances only then), and the largest height among its text and check-box
// items in micrometres (-1 when it has none; rich text does not count).
struct TExcelRow {
    std::vector<TPlacedCell> Cells;
    bool HasCell = false;
    int Height = -1;
};
// colSpacing: the ColSpacing option (micrometres per column; 0 places the
// cells of a row in consecutive columns).
TExcelRow PlaceExcelRow(const TReportBand& band, int colSpacing);

// What a text or check-box item becomes.
struct TExcelTextCell {
    enum class TKind {
        Blank,  // a number whose text is blank: no cell, the column stays used
        Number, // Value shown with Format
        Label   // Text
    };
    TKind Kind = TKind::Label;
    double Value = 0;
    std::string Format; // Number: the Excel number format
    std::string Text;   // Label: UTF-8, memo lines joined, CR LF as blanks
    bool Cut = false;   // Label: a memo cut to the 255 characters of a label
    // The item's alignment; a centred label in the first column is
    // written left-aligned.
    TTextAlignment Alignment = TTextAlignment::taLeftJustified;
};

// A text is a number by its numeric data type, or (not a memo) when
// autoConvert is on and its text is numeric. A number whose text does not
// read whole as one number, even with its display format's literals, stays
// a label: never a wrong number, never words lost.
TExcelTextCell ExcelTextCell(const TppDrawText& text, int column, const TNumberSyntax& syntax,
                             bool autoConvert);

} // namespace repex
