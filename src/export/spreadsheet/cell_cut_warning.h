// A text longer than a worksheet cell holds is cut to the format's limit:
// 255 bytes in an Excel 4 (BIFF4), Lotus (WK1) or Quattro (WQ1) label, 255
// characters in a memo or rich-text label (in XLSX too, so that the XLS and
// XLSX of a report agree cell by cell), 32,767 characters in any other XLSX
// cell. The job warns once, naming the first cell cut, the component it
// shows and the limit; --strict makes the warning a failure.
#pragma once

#include <string>

namespace repex {

// "C12": a cell in the worksheet's own notation (0-based row and column).
std::string CellName(int row, int column);

class TCellCutWarning {
public:
    // For a new job.
    void Reset() { warned_ = false; }
    // The text of the cell at row, column (0-based), drawn by `component`
    // (empty: unnamed), was cut to `limit` ("the 255 bytes a WK1 label
    // holds"). `sheet` names the worksheet; empty for the formats of one
    // unnamed sheet.
    void Cut(const std::string& fileName, const std::string& sheet, int row, int column,
             const std::string& component, const std::string& limit);

private:
    bool warned_ = false;
};

} // namespace repex
