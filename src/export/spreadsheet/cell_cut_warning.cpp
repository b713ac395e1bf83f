/*
 * Names worksheet cells and reports the first text cut in a job, staying silent about later ones
 * until the flag is reset.
 */
#include "export/spreadsheet/cell_cut_warning.h"

#include "export/framework/export_warning.h"

namespace repex {

std::string CellName(int row, int column) {
    std::string letters;
    // Letters have no zero digit, hence the c - 1: column 27 starts as c = 28, gives "B", then c =
    // 1 gives "A", so "AB".
    for (int c = column + 1; c > 0; c = (c - 1) / 26)
        letters.insert(letters.begin(), static_cast<char>('A' + (c - 1) % 26));
    return letters + std::to_string(row + 1);
}

void TCellCutWarning::Cut(const std::string& fileName, const std::string& sheet, int row,
                          int column, const std::string& component, const std::string& limit) {
    if (warned_) return;
    warned_ = true;
    std::string where = fileName + ": ";
    if (!sheet.empty()) where += "sheet \"" + sheet + "\", ";
    where += "cell " + CellName(row, column);
    if (!component.empty()) where += " (component \"" + component + "\")";
    ExportWarning(where + ": the text is longer than " + limit +
                  " and is cut there (the first cell cut; any others are cut the same way)");
}

} // namespace repex
