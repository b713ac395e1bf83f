#include "export/spreadsheet/xls_device.h"

#include <algorithm>

#include "export/framework/conversions.h"
#include "export/framework/export_warning.h"
#include "export/spreadsheet/biff_records.h"
#include "export/spreadsheet/cell_grid.h"
#include "export/spreadsheet/label_text.h"
#include "export/spreadsheet/number_formats.h"
#include "export/spreadsheet/record_bytes.h"
#include "export/spreadsheet/rich_text_label.h"
#include "platform/settings.h"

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
    return TBiffAlignment::General;
}

} // namespace

void TXLSDevice::BeginJob() {
    TExportDevice::BeginJob();
    options_ = &GlobalExportOptions().Excel;
    ItemsToExport = options_->ItemsToExport;
    tables_.emplace(FileName());
    syntax_.reset();
    codePage_ = Settings().AnsiCodePage;
    loss_ = WorksheetCodePageLoss(codePage_);
    RequireEightBitCodePage(codePage_, "An Excel 4 worksheet");
    range_.Reset();
}

const TNumberSyntax& TXLSDevice::Syntax() {
    // FormatChars is read as the job runs; a change takes effect at once.
    if (!syntax_ || syntaxChars_ != options_->FormatChars) {
        syntaxChars_ = options_->FormatChars;
        syntax_.emplace(syntaxChars_);
    }
    return *syntax_;
}

void TXLSDevice::AddRowRecord(const TReportBand& band) {
    int height = -1;
    for (const TReportItem* item : band)
        if (item->ItemType == riText || item->ItemType == riCheckBox)
            height = std::max(height, item->DrawCommand->Height);
    if (height >= 0 && range_.RowFits(RowNo))
        WriteToBuffer(BiffRowRecord(RowNo, MicronsToTwips(height)));
}

void TXLSDevice::ProcessBand(TReportBand& band) {
    if (options_->RowSizing) AddRowRecord(band);
    TCellGrid grid(options_->ColSpacing);
    grid.BeginRow();
    for (const TReportItem* item : band) {
        if (item->ItemType != riText && item->ItemType != riRichText &&
            item->ItemType != riCheckBox)
            continue;
        int column = grid.Place(item->Left);
        if (!range_.Fits(FileName(), RowNo, column)) continue;
        if (item->ItemType == riRichText)
            AppendBiffLabel(Buffer, RowNo, column, TXLSTables::kDefaultXF,
                            EncodeLabel(RichTextLabel(*item), codePage_, loss_));
        else
            TextCell(*item, column);
    }
    if (grid.RowHasCell()) ++RowNo;
}

void TXLSDevice::TextCell(const TReportItem& item, int column) {
    const auto& text = *item.As<TppDrawText>();
    bool number = IsNumericType(text.DataType) ||
                  (!text.IsMemo && options_->AutoConvertToNumber && Syntax().IsNumeric(text.Text));
    if (number) {
        // A blank number is no cell at all; its column stays used.
        if (TrimText(text.Text).empty()) return;
        // A text that does not read whole as one number stays a label:
        // never a wrong number, never words lost. Words that are the
        // display format's literals go into the cell's number format.
        std::optional<double> value = Syntax().Value(text.Text);
        std::string format;
        if (value) {
            format = NumberFormatOf(Syntax(), text.Text);
        } else if (auto literal = NumberWithLiterals(Syntax(), text.Text, text.DisplayFormat)) {
            value = literal->Value;
            format = literal->Format;
        }
        if (value) {
            uint8_t font = tables_->FontIndex(text.Font);
            int xf = tables_->CellXFIndex(BiffCellXFBody(font, tables_->FormatIndex(format),
                                                         AlignmentOf(text.TextAlignment)));
            AppendBiffNumber(Buffer, RowNo, column, xf, *value);
            return;
        }
    }
    std::string label = text.IsMemo ? MemoLabelText(text.WrappedText, TLabelFlavour::Excel)
                                    : PlainLabelText(text.Text);
    TTextAlignment alignment = text.TextAlignment;
    // A centred label in the first column is written left-aligned.
    if (column == 0 && alignment == TTextAlignment::taCentered)
        alignment = TTextAlignment::taLeftJustified;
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
        bytes = EncodeLabel(label, LabelCodePage(text.Font.Charset, false, codePage_), loss_);
    }
    uint8_t font = tables_->FontIndex(cellFont);
    int xf = tables_->CellXFIndex(
        BiffCellXFBody(font, TXLSTables::kDefaultFormat, AlignmentOf(alignment)));
    AppendBiffLabel(Buffer, RowNo, column, xf, bytes);
}

void TXLSDevice::FinishJob() {
    if (!FileOpen()) return;
    WriteOutput(BiffBofRecord());
    // Always named, 1252 too: readers such as xlrd take labels as ASCII
    // when the file names no code page.
    WriteOutput(BiffCodePageRecord(codePage_));
    WriteOutput(tables_->HeaderRecords());
    SaveToOutput(Buffer);
    WriteOutput(BiffEofRecord());
    loss_.Report(FileName());
    tables_.reset();
    syntax_.reset();
    TExportDevice::FinishJob();
}

} // namespace repex
