// The Office Open XML workbook writer ("ExcelXFile"): the whole report as
// one worksheet of an .xlsx file. The cells are those of the Excel writer
// (excel_cells.h: the same rows and columns for the same report), with
// Unicode text, numbers with their formats, dates of typed fields as dates,
// and each cell's font, colours, alignment and borders. Rows go to the
// workbook as the pages come (libxlsxwriter's constant-memory mode), so a
// report of any length needs the memory of one row.
#pragma once

#include <optional>
#include <string>
#include <vector>

#include "export/framework/device_options.h"
#include "export/framework/export_device.h"
#include "export/spreadsheet/cell_cut_warning.h"
#include "export/spreadsheet/cell_values.h"
#include "export/spreadsheet/excel_cells.h"
#include "export/spreadsheet/xlsx_workbook.h"

namespace repex {

class TXLSXDevice : public TExportDevice {
public:
    std::string DeviceTypeName() const override { return "ExcelXFile"; }
    std::string FileExtension() const override { return "XLSX"; }
    std::string FileFilter() const override { return "Excel workbooks|*.XLSX|All files|*.*"; }
    std::string FileDescription(int) const override { return "Excel Workbook"; }

    void BeginJob() override;
    void BeginPage() override;
    void ProcessBand(TReportBand& band) override;
    void FinishJob() override;

    // One cell made ready for the worksheet, independent of the page its
    // item came from (a footer row waits for the end of the job).
    struct TCell {
        int Column = 0;
        bool IsNumber = false;
        double Number = 0;
        std::string Text; // UTF-8
        TXlsxStyle Style;
        // Set when Text was cut: the limit, for the warning, and the
        // component whose text it is.
        std::string CutTo;
        std::string Component;
    };
    struct TRow {
        double Height = -1; // points; -1 leaves the worksheet's default
        std::vector<TCell> Cells;
    };

private:
    void WriteBandCells(TReportBand& band);
    TRow MakeRow(const TReportBand& band, const TExcelRow& placed);
    std::optional<TCell> MakeTextCell(const TReportBand& band, const TReportItem& item, int column);
    void WriteRow(const TRow& row);
    // In xlsx_chart.cpp: a chart as rows of its data and an Excel chart
    // over those cells beside them.
    void WriteChart(const TReportBand& band, const TReportItem& item);
    bool Addressable(int column);
    const TNumberSyntax& Syntax();

    // The global option object, read while the job runs; not owned.
    TXLSXDeviceOptions* options_ = nullptr;
    std::optional<TXlsxWorkbook> book_;
    std::optional<TNumberSyntax> syntax_;
    std::string syntaxChars_;
    int pages_ = 0;
    int headerRows_ = 0;       // rows of the first page's header
    std::vector<TRow> footer_; // the latest page's footer rows
    std::vector<int> widths_;  // micrometres: each column's widest item
    bool rangeWarned_ = false;
    TCellCutWarning cut_;
};

} // namespace repex
