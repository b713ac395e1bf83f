/*
 * Lays a report band out as worksheet cells and decides what each text turns into. Items are first
 * given columns from their left edges; a text is then sorted into blank, number or label. The
 * sorting goes from strict to loose: the whole text as a number, then the text less its display
 * format's literals, and a label when both fail.
 */
#include "export/spreadsheet/excel_cells.h"

#include <algorithm>

#include "export/spreadsheet/cell_grid.h"
#include "export/spreadsheet/label_text.h"
#include "export/spreadsheet/number_formats.h"

namespace repex {

namespace {

bool IsNumericType(TppDataType t) {
    switch (t) {
    case TppDataType::dtInteger:
    case TppDataType::dtSingle:
    case TppDataType::dtDouble:
    case TppDataType::dtExtended:
    case TppDataType::dtCurrency:
    case TppDataType::dtLongint:
        return true;
    default:
        return false;
    }
}

} // namespace

TExcelRow PlaceExcelRow(const TReportBand& band, int colSpacing) {
    TExcelRow row;
    TCellGrid grid(colSpacing);
    grid.BeginRow();
    for (const TReportItem* item : band) {
        if (item->ItemType == riText || item->ItemType == riCheckBox)
            row.Height = std::max(row.Height, item->DrawCommand->Height);
        // Other items must not reach grid.Place, or they would take a column and count as cells of
        // the row.
        if (item->ItemType != riText && item->ItemType != riRichText &&
            item->ItemType != riCheckBox)
            continue;
        row.Cells.push_back({item, grid.Place(item->Left)});
    }
    row.HasCell = grid.RowHasCell();
    return row;
}

TExcelTextCell ExcelTextCell(const TppDrawText& text, int column, const TNumberSyntax& syntax,
                             bool autoConvert) {
    TExcelTextCell cell;
    cell.Alignment = text.TextAlignment;
    // A numeric data type counts even for a memo; autoConvert leaves memos alone.
    bool number = IsNumericType(text.DataType) ||
                  (!text.IsMemo && autoConvert && syntax.IsNumeric(text.Text));
    if (number) {
        // Tested before parsing because IsNumeric accepts the empty text, so with autoConvert
        // empty cells arrive here too.
        if (TrimText(text.Text).empty()) {
            cell.Kind = TExcelTextCell::TKind::Blank;
            return cell;
        }
        // The format is the component's display format where it has one;
        // words that are its literals go into the cell's number format.
        const std::optional<std::string> displayed = ExcelNumberFormat(text.DisplayFormat);
        if (std::optional<double> value = syntax.Value(text.Text)) {
            cell.Kind = TExcelTextCell::TKind::Number;
            cell.Value = *value;
            // Without a usable display format the printed text gives the shape: "1,234.50" becomes
            // "#,##0.00".
            cell.Format = displayed ? *displayed : NumberFormatOf(syntax, text.Text);
            return cell;
        }
        // "3 invoices" printed with "0' invoices'" fails above and is read here as 3.
        if (auto literal = NumberWithLiterals(syntax, text.Text, text.DisplayFormat)) {
            cell.Kind = TExcelTextCell::TKind::Number;
            cell.Value = literal->Value;
            cell.Format = displayed ? *displayed : literal->Format;
            return cell;
        }
    }
    cell.Kind = TExcelTextCell::TKind::Label;
    cell.Text = text.IsMemo ? MemoLabelText(text.WrappedText, TLabelFlavour::Excel, &cell.Cut)
                            : PlainLabelText(text.Text);
    if (column == 0 && cell.Alignment == TTextAlignment::taCentered)
        cell.Alignment = TTextAlignment::taLeftJustified;
    return cell;
}

} // namespace repex
