/*
 * Decides cell by cell whether a position fits the format, and warns once for rows and once for
 * columns until Reset clears the flags.
 */
#include "export/spreadsheet/worksheet_limits.h"

#include "device/device_registry.h"
#include "export/framework/export_warning.h"
#include "export/spreadsheet/cell_grid.h"

namespace repex {

namespace {

// The way out of the row limit, named only when this build has it.
std::string XlsxAdvice() {
    if (!DeviceRegistry::Instance().Find("ExcelXFile")) return "";
    return "; the XLSX writer (ExcelXFile) holds 1,048,576 rows";
}

} // namespace

// Rows count from 0, so in a WK1 sheet row 8191 is the last that fits and row 8192 is reported as
// 8193. The row is tested first, so a cell outside both limits counts only as a row.
bool CellRangeCheck::Fits(const std::string& fileName, int row, int column) {
    if (!RowFits(row)) {
        if (!rowsWarned_)
            ExportWarning(fileName + ": row " + std::to_string(row + 1) +
                          " and the rows after it are left out: " + limits_.SheetName + " holds " +
                          std::to_string(limits_.Rows) + " rows" + XlsxAdvice());
        rowsWarned_ = true;
        return false;
    }
    if (column > kMaxCellIndex) {
        if (!columnsWarned_)
            ExportWarning(fileName + ": cells beyond column 65536 do not fit the worksheet and "
                                     "are left out");
        columnsWarned_ = true;
        return false;
    }
    return true;
}

} // namespace repex
