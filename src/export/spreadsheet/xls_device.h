// The Excel writer ("ExcelFile"): the whole report as one worksheet of a
// BIFF workbook stream. Each band becomes a row, each text-like item a cell;
// the cell records wait in Buffer while the fonts, formats and cell XFs they
// use are collected, and the header tables are written first at FinishJob.
#pragma once

#include <memory>
#include <optional>
#include <string>

#include "export/framework/code_page_loss.h"
#include "export/framework/device_options.h"
#include "export/framework/export_device.h"
#include "export/spreadsheet/cell_cut_warning.h"
#include "export/spreadsheet/cell_values.h"
#include "export/spreadsheet/worksheet_limits.h"
#include "export/spreadsheet/xls_tables.h"

namespace repex {

class TXLSDevice : public TExportDevice {
public:
    std::string DeviceTypeName() const override { return "ExcelFile"; }
    std::string FileExtension() const override { return "XLS"; }
    std::string FileFilter() const override { return "Excel files|*.XLS|All files|*.*"; }
    std::string FileDescription(int) const override { return "Excel File"; }

    void BeginJob() override;
    void ProcessBand(TReportBand& band) override;
    void FinishJob() override;

private:
    void TextCell(const TReportItem& item, int column);
    void WarnCut(const TReportItem& item, int column);
    const TNumberSyntax& Syntax();

    // The global option object, read while the job runs; not owned.
    TXLSDeviceOptions* options_ = nullptr;
    std::optional<TXLSTables> tables_;
    std::optional<TNumberSyntax> syntax_;
    std::string syntaxChars_;
    int codePage_ = 1252; // the job's ANSI code page: labels and CODEPAGE agree
    TCodePageLoss loss_;
    CellRangeCheck range_{kBiff4Limits};
    TCellCutWarning cut_;
};

} // namespace repex
