/*
 * Writes the report as one XLSX worksheet through libxlsxwriter. ProcessBand passes a band to
 * WriteBandCells, which decides by page band whether its row is written, dropped or kept for the
 * end; MakeRow and MakeTextCell build the row without a row number, and WriteRow puts it at RowNo
 * and moves on. Meanwhile widths_ gathers the widest item of each column and headerRows_ the rows
 * to freeze. FinishJob uses these after the last band: it writes the held footers, sets panes and
 * column widths, and closes the book into the output.
 */
#include "export/spreadsheet/xlsx_device.h"

#include <algorithm>
#include <cmath>

#include "export/framework/export_warning.h"
#include "export/spreadsheet/excel_cells.h"
#include "export/spreadsheet/excel_dates.h"
#include "export/spreadsheet/rich_text_label.h"
#include "platform/codepage.h"
#include "platform/font_substitution.h"
#include "platform/units.h"

namespace repex {

namespace {

// Most characters a cell holds.
constexpr size_t kMaxCellChars = 32767;
// The highest row a worksheet holds, in points.
constexpr double kMaxRowPoints = 409;

double MicronsToPoints(int microns) {
    return microns * kPointsPerInch / kMicronsPerInch;
}

// Column widths count characters of the default font: 7 pixels each, and 5
// pixels of margin, at 96 pixels per inch (16934 micrometres, 64 pixels,
// are the default 8.43).
double ColumnWidthOf(int microns) {
    const double pixels = microns * kWindowsScreenPixelsPerInch / kMicronsPerInch;
    // 64 pixels leave 59 after the margin, and 59 / 7 rounds to 8.43. An item narrower than the
    // margin gives 0, not a negative width.
    return std::max(0.0, std::round((pixels - 5) / 7 * 100) / 100);
}

// A band is treated as page header or footer when all its items agree; a mixed one counts as body,
// which WriteBandCells writes on each page whatever the PageBands option says.
TppPageBand PageBandOf(const TReportBand& band) {
    if (band.empty()) return TppPageBand::Body;
    const TppPageBand first = band.front()->DrawCommand->PageBand;
    for (const TReportItem* item : band)
        if (item->DrawCommand->PageBand != first) return TppPageBand::Body;
    return first;
}

uint32_t RgbOf(TColor c) {
    return uint32_t(RedOf(c)) << 16 | uint32_t(GreenOf(c)) << 8 | BlueOf(c);
}

TXlsxStyle FontStyle(const TFont& font) {
    TXlsxStyle s;
    s.FontName = font.Name;
    s.FontSize = std::abs(font.Size);
    s.Bold = font.Style & fsBold;
    s.Italic = font.Style & fsItalic;
    s.Underline = font.Style & fsUnderline;
    s.StrikeOut = font.Style & fsStrikeOut;
    s.FontColor = RgbOf(font.Color);
    return s;
}

// The edges of a cell that a line or a rectangle of its band draws: a
// horizontal line over the item's width above or below its middle, a
// vertical one beside it, a rectangle around it.
unsigned BordersOf(const TReportBand& band, const TReportItem& cell) {
    const int left = cell.Left, right = cell.Left + cell.Width;
    const int middle = cell.Top + cell.Height / 2;
    // Bits: 1 top, 2 bottom, 4 left, 8 right. For a cell from 1000 to 1400 the middle is 1200, so
    // a line at 1100 sets 1 and one at 1300 sets 2.
    unsigned edges = 0;
    for (const TReportItem* item : band) {
        const TppDrawCommand& d = *item->DrawCommand;
        // Any real overlap in width is enough; an item that merely touches the cell's side does
        // not count.
        const bool across = d.Left < right && d.Left + d.Width > left;
        if (const auto* line = item->As<TppDrawLine>()) {
            if (line->Pen.Style == TPenStyle::psClear) continue;
            switch (line->LinePosition) {
            case TppLinePosition::lpTop:
                if (across) edges |= d.Top <= middle ? 1 : 2;
                break;
            case TppLinePosition::lpBottom:
                if (across) edges |= d.Top + d.Height <= middle ? 1 : 2;
                break;
            case TppLinePosition::lpLeft:
                if (d.Top < cell.Top + cell.Height && d.Top + d.Height > cell.Top)
                    edges |= d.Left <= left + cell.Width / 2 ? 4 : 8;
                break;
            case TppLinePosition::lpRight:
                if (d.Top < cell.Top + cell.Height && d.Top + d.Height > cell.Top)
                    edges |= d.Left + d.Width <= left + cell.Width / 2 ? 4 : 8;
                break;
            }
        } else if (const auto* shape = item->As<TppDrawShape>()) {
            const bool rectangle = shape->ShapeType == TShapeType::stRectangle ||
                                   shape->ShapeType == TShapeType::stSquare;
            // The shape must enclose the whole cell, edges included; one that covers part of it
            // adds no border.
            if (rectangle && shape->Pen.Style != TPenStyle::psClear && d.Left <= left &&
                d.Left + d.Width >= right && d.Top <= cell.Top &&
                d.Top + d.Height >= cell.Top + cell.Height)
                edges |= 15;
        }
    }
    return edges;
}

// A check box's Wingdings code as the Unicode character it shows.
std::string CheckMark(std::string_view glyph) {
    std::u32string chars = Utf8ToUtf32(glyph);
    std::string out;
    for (char32_t c : chars)
        AppendUtf8(out, WingdingsStandIn(c));
    return out;
}

// The text, at most the characters a cell holds; `cut` notes a cut.
std::string CutToCellLength(std::string text, bool& cut) {
    // The cut falls between code points, so no UTF-8 sequence is split. A text that fits leaves
    // cut as it was, so callers start it as false.
    if (Utf8Length(text) <= kMaxCellChars) return text;
    cut = true;
    std::u32string chars = Utf8ToUtf32(text);
    chars.resize(kMaxCellChars);
    return Utf32ToUtf8(chars);
}

constexpr const char* kLabelLimit = "the 255 characters of a memo or rich-text label";
constexpr const char* kCellLimit = "the 32,767 characters an XLSX cell holds";

} // namespace

void TXLSXDevice::BeginJob() {
    TExportDevice::BeginJob();
    options_ = &GlobalExportOptions().XLSX;
    ItemsToExport = options_->ItemsToExport;
    syntax_.reset();
    pages_ = 0;
    headerRows_ = 0;
    footer_.clear();
    widths_.clear();
    rangeWarned_ = false;
    cut_.Reset();
    if (FileOpen()) book_.emplace(FileName(), options_->SheetName);
}

const TNumberSyntax& TXLSXDevice::Syntax() {
    if (!syntax_ || syntaxChars_ != options_->FormatChars) {
        syntaxChars_ = options_->FormatChars;
        syntax_.emplace(syntaxChars_);
    }
    return *syntax_;
}

bool TXLSXDevice::Addressable(int column) {
    // RowNo and column count from 0, so the last usable row is kXlsxMaxRows - 1. One flag serves
    // both limits: the job gets one warning, whichever is passed first.
    if (RowNo < kXlsxMaxRows && column < kXlsxMaxColumns) return true;
    if (!rangeWarned_)
        ExportWarning(FileName() + ": cells beyond row 1048576 or column 16384 do not fit the "
                                   "worksheet and are left out");
    rangeWarned_ = true;
    return false;
}

void TXLSXDevice::BeginPage() {
    TExportDevice::BeginPage();
    ++pages_;
    // Footers held from the page before are dropped, so FinishJob finds those of the last page, or
    // none if it printed none.
    footer_.clear();
}

void TXLSXDevice::ProcessBand(TReportBand& band) {
    if (!book_) return;
    // The band's cells, then each chart's rows below them.
    WriteBandCells(band);
    for (const TReportItem* item : band)
        if (item->ItemType == riChart) WriteChart(band, *item);
}

void TXLSXDevice::WriteBandCells(TReportBand& band) {
    const TExcelRow placed = PlaceExcelRow(band, options_->ColSpacing);
    if (!placed.HasCell) return;
    const TXLSXPageBands bands = options_->PageBands;
    switch (PageBandOf(band)) {
    case TppPageBand::Header:
        // Once: the first page's header, at the top.
        if (bands == TXLSXPageBands::pbNone) return;
        if (bands == TXLSXPageBands::pbOnce && pages_ > 1) return;
        WriteRow(MakeRow(band, placed));
        // RowNo is now the count of rows written, so the frozen area reaches down to the last
        // header band of page 1.
        if (pages_ == 1) headerRows_ = RowNo;
        return;
    case TppPageBand::Footer:
        // Once: only the last page's footer, at the end.
        if (bands == TXLSXPageBands::pbNone) return;
        // A held footer is built now but gets its row number from WriteRow at the end. MakeRow
        // runs for each page's footer, so those later dropped still count towards the column
        // widths.
        if (bands == TXLSXPageBands::pbOnce)
            footer_.push_back(MakeRow(band, placed));
        else
            WriteRow(MakeRow(band, placed));
        return;
    case TppPageBand::Body:
        WriteRow(MakeRow(band, placed));
        return;
    }
}

TXLSXDevice::TRow TXLSXDevice::MakeRow(const TReportBand& band, const TExcelRow& placed) {
    TRow row;
    if (placed.Height >= 0) row.Height = std::min(kMaxRowPoints, MicronsToPoints(placed.Height));
    for (const TPlacedCell& p : placed.Cells) {
        // Columns skipped on the way start at 0. Those past the sheet's limit are kept out, as
        // FinishJob sets a width for each entry.
        if (size_t(p.Column) >= widths_.size() && p.Column < kXlsxMaxColumns)
            widths_.resize(size_t(p.Column) + 1, 0);
        if (p.Column < kXlsxMaxColumns)
            widths_[size_t(p.Column)] = std::max(widths_[size_t(p.Column)], p.Item->Width);
        if (p.Item->ItemType == riRichText) {
            TCell cell;
            cell.Column = p.Column;
            // Two limits apply in turn, the label's and then the cell's; when both cut, the
            // shorter label limit is named.
            bool label = false, whole = false;
            cell.Text = CutToCellLength(RichTextLabel(*p.Item, &label), whole);
            if (label || whole) {
                cell.CutTo = label ? kLabelLimit : kCellLimit;
                cell.Component = p.Item->DrawCommand->Component;
            }
            cell.Style.FontName = "Arial";
            row.Cells.push_back(std::move(cell));
        } else if (std::optional<TCell> cell = MakeTextCell(band, *p.Item, p.Column)) {
            row.Cells.push_back(std::move(*cell));
        }
    }
    return row;
}

// Tries the readings in order: blank, number, date, check box, text. The item must carry a
// TppDrawText. The style is filled in before the choice, so numbers and dates keep font, fill and
// borders; a blank gives no cell, even where lines surround it.
std::optional<TXLSXDevice::TCell> TXLSXDevice::MakeTextCell(const TReportBand& band,
                                                            const TReportItem& item, int column) {
    const auto& text = *item.As<TppDrawText>();
    TExcelTextCell shared = ExcelTextCell(text, column, Syntax(), options_->AutoConvertToNumber);
    if (shared.Kind == TExcelTextCell::TKind::Blank) return std::nullopt;
    TCell cell;
    cell.Column = column;
    cell.Style = FontStyle(text.Font);
    cell.Style.Alignment = shared.Alignment;
    cell.Style.Borders = BordersOf(band, item);
    if (!text.Transparent) {
        cell.Style.Filled = true;
        cell.Style.FillColor = RgbOf(text.Color);
    }
    if (shared.Kind == TExcelTextCell::TKind::Number) {
        cell.IsNumber = true;
        cell.Number = shared.Value;
        cell.Style.NumberFormat = shared.Format;
        return cell;
    }
    // Asked after the number test, so a text that reads as both becomes a number. The cell stores
    // the serial, and the format makes it show as a date.
    if (std::optional<TExcelDate> date = ExcelDate(text.Text, text.DisplayFormat, text.DataType)) {
        cell.IsNumber = true;
        cell.Number = date->Serial;
        cell.Style.NumberFormat = date->Format;
        return cell;
    }
    if (item.ItemType == riCheckBox) {
        // The mark as the character it shows, in a face that has it.
        cell.Text = CheckMark(text.Text);
        cell.Style.FontName = "Arial";
        return cell;
    }
    bool whole = false;
    cell.Text = CutToCellLength(shared.Text, whole);
    if (shared.Cut || whole) {
        cell.CutTo = shared.Cut ? kLabelLimit : kCellLimit;
        cell.Component = text.Component;
    }
    cell.Style.Wrap = text.IsMemo || text.WordWrap;
    return cell;
}

// Puts a finished row at RowNo and advances it, even past the end of the sheet, so later rows keep
// failing the test and are left out.
void TXLSXDevice::WriteRow(const TRow& row) {
    lxw_worksheet* sheet = book_->Sheet();
    if (RowNo < kXlsxMaxRows) {
        if (row.Height >= 0)
            book_->Check(worksheet_set_row(sheet, lxw_row_t(RowNo), row.Height, nullptr),
                         "a row's height");
        for (const TCell& cell : row.Cells) {
            if (!Addressable(cell.Column)) continue;
            // Warned here and not in MakeRow, because a held footer learns its row only now and a
            // dropped one gives no warning.
            if (!cell.CutTo.empty())
                cut_.Cut(FileName(), options_->SheetName, RowNo, cell.Column, cell.Component,
                         cell.CutTo);
            lxw_format* format = book_->Format(cell.Style);
            const auto r = lxw_row_t(RowNo);
            const auto c = lxw_col_t(cell.Column);
            // An empty text is written as a blank cell, which still shows its fill and borders.
            if (cell.IsNumber)
                book_->Check(worksheet_write_number(sheet, r, c, cell.Number, format), "a number");
            else if (!cell.Text.empty())
                book_->Check(worksheet_write_string(sheet, r, c, cell.Text.c_str(), format),
                             "a text");
            else
                book_->Check(worksheet_write_blank(sheet, r, c, format), "an empty cell");
        }
    } else {
        // Column 0 fits, so this call is made for its warning about the row.
        Addressable(0);
    }
    ++RowNo;
}

void TXLSXDevice::FinishJob() {
    if (!FileOpen()) return;
    for (const TRow& row : footer_)
        WriteRow(row);
    footer_.clear();
    lxw_worksheet* sheet = book_->Sheet();
    // The argument is the first row that scrolls: with headerRows_ at 2, rows 0 and 1 stay.
    if (options_->FreezeHeaderRows && headerRows_ > 0)
        worksheet_freeze_panes(sheet, lxw_row_t(headerRows_), 0);
    if (options_->ColumnWidthsFromGrid)
        for (size_t c = 0; c < widths_.size(); ++c) {
            // A positive ColSpacing gives each column the same width; otherwise the widest item
            // decides.
            const int microns = options_->ColSpacing > 0 ? options_->ColSpacing : widths_[c];
            book_->Check(worksheet_set_column(sheet, lxw_col_t(c), lxw_col_t(c),
                                              ColumnWidthOf(microns), nullptr),
                         "a column's width");
        }
    // Rows, panes and widths must be in the book before this, and the base class finishes last
    // because Output() is still needed here.
    book_->CloseInto(Output());
    book_.reset();
    syntax_.reset();
    TExportDevice::FinishJob();
}

} // namespace repex
