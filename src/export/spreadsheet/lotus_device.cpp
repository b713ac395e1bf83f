#include "export/spreadsheet/lotus_device.h"

#include <algorithm>

#include "export/framework/export_warning.h"
#include "export/spreadsheet/cell_grid.h"
#include "export/spreadsheet/label_text.h"
#include "export/spreadsheet/lotus_records.h"
#include "export/spreadsheet/rich_text_label.h"
#include "platform/settings.h"

namespace repex {

namespace {

// The NUMBER format byte of a numeric data type, or 0 for a label.
uint8_t NumberFormatOf(TppDataType t) {
    switch (t) {
    case TppDataType::dtInteger:
    case TppDataType::dtLongint:
        return kLotusFixed0;
    case TppDataType::dtSingle:
    case TppDataType::dtDouble:
    case TppDataType::dtExtended:
    case TppDataType::dtCurrency:
        return kLotusFixed2;
    default:
        return 0;
    }
}

} // namespace

void TLotusDevice::BeginJob() {
    TExportDevice::BeginJob();
    ChartsAsTexts = ChartValues::Exact; // a chart is its data in cells
    ItemsToExport = OptionItems();
    range_ = CellRangeCheck(Limits());
    cut_.Reset();
    syntax_ = TNumberSyntax();
    codePage_ = Settings().AnsiCodePage;
    loss_ = WorksheetCodePageLoss(codePage_);
    RequireEightBitCodePage(codePage_, "A Lotus 1-2-3 or Quattro Pro worksheet");
    lastColumn_ = lastRow_ = -1;
    WriteOutput(LotusBofRecord(Version()));
    // Readers (SheetJS among them) read only the cells inside the active
    // range; its extent is known at the end and filled in then.
    WriteOutput(LotusRangeRecord(0, 0, 0, 0));
}

void TLotusDevice::Used(int column) {
    lastColumn_ = std::max(lastColumn_, column);
    lastRow_ = std::max(lastRow_, RowNo);
}

void TLotusDevice::ProcessBand(TReportBand& band) {
    records_.clear();
    TCellGrid grid(ColSpacing());
    grid.BeginRow();
    for (const TReportItem* item : band) {
        // Check boxes have no cell in these formats and take no column.
        if (item->ItemType != riText && item->ItemType != riRichText) continue;
        int column = grid.Place(item->Left);
        if (!range_.Fits(FileName(), RowNo, column)) continue;
        Used(column);
        if (item->ItemType == riRichText) {
            bool cut = false;
            AppendLabel(records_, column, RowNo,
                        EncodeLabel(RichTextLabel(*item, &cut), codePage_, loss_, &cut));
            if (cut) WarnCut(*item, column);
        } else
            TextCell(records_, *item, column);
    }
    WriteOutput(records_);
    if (grid.RowHasCell()) ++RowNo;
}

void TLotusDevice::TextCell(std::string& out, const TReportItem& item, int column) {
    const auto& text = *item.As<TppDrawText>();
    // The data type decides, and the text must read whole as one number:
    // "EUR 1,234.50" or an empty text stays a label, never the number 0.
    if (uint8_t format = NumberFormatOf(text.DataType)) {
        if (std::optional<double> value = syntax_.Value(text.Text)) {
            AppendLotusNumber(out, format, column, RowNo, *value);
            return;
        }
    }
    bool cut = false;
    std::string label = text.IsMemo ? MemoLabelText(text.WrappedText, TLabelFlavour::Lotus, &cut)
                                    : PlainLabelText(text.Text);
    AppendLabel(
        out, column, RowNo,
        EncodeLabel(label, LabelCodePage(text.Font.Charset, false, codePage_), loss_, &cut));
    if (cut) WarnCut(item, column);
}

void TLotusDevice::WarnCut(const TReportItem& item, int column) {
    cut_.Cut(FileName(), "", RowNo, column, item.DrawCommand->Component,
             std::string("the 255 characters (and 255 bytes) a label of ") + Limits().SheetName +
                 " holds");
}

void TLotusDevice::FinishJob() {
    if (!FileOpen()) return;
    if (lastColumn_ >= 0)
        Output().Overwrite(LotusBofRecord(Version()).size(),
                           LotusRangeRecord(0, 0, lastColumn_, lastRow_));
    WriteOutput(LotusEofRecord());
    loss_.Report(FileName());
    TExportDevice::FinishJob();
}

} // namespace repex
