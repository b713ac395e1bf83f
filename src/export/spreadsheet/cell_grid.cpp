/*
 * Divides the left edge by the column width, truncating: at width 10000, lefts 25000 and 27000
 * give columns 2 and 3.
 */
#include "export/spreadsheet/cell_grid.h"

#include <cmath>

namespace repex {

int TCellGrid::Place(int left) {
    hasCell_ = true;
    int candidate = last_;
    if (colSpacing_ != 0)
        candidate = static_cast<int>(std::trunc(static_cast<double>(left) / colSpacing_));
    if (candidate <= last_) candidate = last_ + 1;
    last_ = candidate;
    return candidate;
}

} // namespace repex
