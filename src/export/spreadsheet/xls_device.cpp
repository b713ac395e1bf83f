/*
 * Turns each band into BIFF4 records for one worksheet row, encoded in the job's ANSI code page.
 * ProcessBand drops cells outside the sheet and sends rich text straight to a label record, while
 * TextCell chooses between a number, a check mark and a label. Cell records cite fonts, formats
 * and XFs by their index in tables_, so these are registered before the record that names them is
 * appended. BeginJob must have run first, since it creates the tables and sets options_.
 */
#include "export/spreadsheet/xls_device.h"

#include <algorithm>

#include "export/framework/conversions.h"
#include "export/framework/export_warning.h"
#include "export/spreadsheet/biff_records.h"
#include "export/spreadsheet/cell_grid.h"
#include "export/spreadsheet/excel_cells.h"
#include "export/spreadsheet/label_text.h"
#include "export/spreadsheet/record_bytes.h"
#include "export/spreadsheet/rich_text_label.h"
#include "platform/settings.h"

namespace repex {

namespace {

TBiffAlignment AlignmentOf(TTextAlignment a) {
    switch (a) {
    case TTextAlignment::taLeftJustified:
        return TBiffAlignment::Left;
    case TTextAlignment::taRightJustified:
        return TBiffAlignment::Right;
    case TTextAlignment::taCentered:
        return TBiffAlignment::Centre;
    case TTextAlignment::taFullJustified:
        break;
    }
    // Full justification ends up here, as plain General alignment.
    return TBiffAlignment::General;
}

} // namespace

void TXLSDevice::BeginJob() {
    TExportDevice::BeginJob();
    ChartsAsTexts = ChartValues::Exact; // a chart is its data in cells
    options_ = &GlobalExportOptions().Excel;
    ItemsToExport = options_->ItemsToExport;
    // Fresh tables for each job: the indices written into cell records are valid for one file.
    tables_.emplace(FileName());
    syntax_.reset();
    codePage_ = Settings().AnsiCodePage;
    loss_ = WorksheetCodePageLoss(codePage_);
    RequireEightBitCodePage(codePage_, "An Excel 4 worksheet");
    range_.Reset();
    cut_.Reset();
}

const TNumberSyntax& TXLSDevice::Syntax() {
    // FormatChars is read as the job runs; a change takes effect at once.
    if (!syntax_ || syntaxChars_ != options_->FormatChars) {
        syntaxChars_ = options_->FormatChars;
        syntax_.emplace(syntaxChars_);
    }
    return *syntax_;
}

void TXLSDevice::ProcessBand(TReportBand& band) {
    TExcelRow row = PlaceExcelRow(band, options_->ColSpacing);
    // A negative height means none to set. RowFits asks without warning; the warning is left to
    // Fits, when a cell is really lost.
    if (options_->RowSizing && row.Height >= 0 && range_.RowFits(RowNo))
        WriteToBuffer(BiffRowRecord(RowNo, MicronsToTwips(row.Height)));
    for (const TPlacedCell& cell : row.Cells) {
        if (!range_.Fits(FileName(), RowNo, cell.Column)) continue;
        if (cell.Item->ItemType == riRichText) {
            // Both steps share this flag, so a text cut by either gives a single warning.
            bool cut = false;
            AppendBiffLabel(Buffer, RowNo, cell.Column, TXLSTables::kDefaultXF,
                            EncodeLabel(RichTextLabel(*cell.Item, &cut), codePage_, loss_, &cut));
            if (cut) WarnCut(*cell.Item, cell.Column);
        } else
            TextCell(*cell.Item, cell.Column);
    }
    // A band without cells takes no row; one whose cells were all left out still does.
    if (row.HasCell) ++RowNo;
}

void TXLSDevice::WarnCut(const TReportItem& item, int column) {
    cut_.Cut(FileName(), "", RowNo, column, item.DrawCommand->Component,
             "the 255 characters (and 255 bytes) an Excel 4 (BIFF4) label holds");
}

void TXLSDevice::TextCell(const TReportItem& item, int column) {
    const auto& text = *item.As<TppDrawText>();
    TExcelTextCell cell = ExcelTextCell(text, column, Syntax(), options_->AutoConvertToNumber);
    if (cell.Kind == TExcelTextCell::TKind::Blank) return;
    if (cell.Kind == TExcelTextCell::TKind::Number) {
        // The XF body embeds the font and format indices, so both are looked up before the XF
        // itself.
        uint8_t font = tables_->FontIndex(text.Font);
        int xf = tables_->CellXFIndex(
            BiffCellXFBody(font, tables_->FormatIndex(cell.Format), AlignmentOf(cell.Alignment)));
        AppendBiffNumber(Buffer, RowNo, column, xf, cell.Value);
        return;
    }
    // A copy, because a check box may change the face below.
    TFont cellFont = text.Font;
    std::string bytes;
    if (item.ItemType == riCheckBox) {
        TCheckBoxLabel box = CheckBoxLabel(text.Text, codePage_);
        bytes = std::move(box.Bytes);
        if (box.Plain) {
            // "X" in WingDings would be another symbol.
            cellFont.Name = "Arial";
            cellFont.Charset = DEFAULT_CHARSET;
        }
    } else {
        bytes = EncodeLabel(cell.Text, LabelCodePage(text.Font.Charset, false, codePage_), loss_,
                            &cell.Cut);
        if (cell.Cut) WarnCut(item, column);
    }
    // Looked up after the face is settled, else the unchanged font would be registered.
    uint8_t font = tables_->FontIndex(cellFont);
    int xf = tables_->CellXFIndex(
        BiffCellXFBody(font, TXLSTables::kDefaultFormat, AlignmentOf(cell.Alignment)));
    AppendBiffLabel(Buffer, RowNo, column, xf, bytes);
}

void TXLSDevice::FinishJob() {
    if (!FileOpen()) return;
    WriteOutput(BiffBofRecord());
    // Always named, 1252 too: readers such as xlrd take labels as ASCII
    // when the file names no code page.
    WriteOutput(BiffCodePageRecord(codePage_));
    // By now the cells have added their fonts, formats and XFs, so the header is complete.
    WriteOutput(tables_->HeaderRecords());
    SaveToOutput(Buffer);
    WriteOutput(BiffEofRecord());
    loss_.Report(FileName());
    tables_.reset();
    syntax_.reset();
    TExportDevice::FinishJob();
}

} // namespace repex
