// How many rows each worksheet format holds, and the check that leaves out
// the cells past them. Readers treat a row past the format's limit as a
// damaged file (gnumeric reads the first 16,384 rows of a BIFF4 sheet and
// calls the rest corrupt), so those cells are left out, with one warning
// per job that names the first row left out. Columns stop where the 16-bit
// column field does.
#pragma once

#include <string>

namespace repex {

struct WorksheetLimits {
    int Rows;              // rows 0 .. Rows - 1
    const char* SheetName; // for the warning: "an Excel 4 (BIFF4) worksheet"
};

constexpr WorksheetLimits kBiff4Limits{16384, "an Excel 4 (BIFF4) worksheet"};
constexpr WorksheetLimits kWK1Limits{8192, "a Lotus 1-2-3 release 2 (WK1) worksheet"};
constexpr WorksheetLimits kWQ1Limits{8192, "a Quattro Pro (WQ1) worksheet"};

class CellRangeCheck {
public:
    explicit CellRangeCheck(WorksheetLimits limits) : limits_(limits) {}

    // For a new job.
    void Reset() { rowsWarned_ = columnsWarned_ = false; }
    bool RowFits(int row) const { return row < limits_.Rows; }
    // True when the cell fits; false after the job's warning for its kind
    // (row or column) went to ExportWarning, naming fileName.
    bool Fits(const std::string& fileName, int row, int column);

private:
    WorksheetLimits limits_;
    bool rowsWarned_ = false;
    bool columnsWarned_ = false;
};

} // namespace repex
