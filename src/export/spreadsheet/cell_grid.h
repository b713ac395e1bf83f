// Where a page item lands in the worksheet. Every band (one row of the page)
// is one worksheet row; a cell's column follows from the item's left edge
// and the ColSpacing option, but never repeats or goes back within a row,
// so no item overwrites the one to its left.
#pragma once

namespace repex {

// Highest row or column a 16-bit field of these formats can address.
constexpr int kMaxCellIndex = 0xFFFF;

class TCellGrid {
public:
    // colSpacing: the width of one worksheet column in micrometres of the
    // page; 0 puts the cells of a row in consecutive columns.
    explicit TCellGrid(int colSpacing) : colSpacing_(colSpacing) {}

    // Starts a band: no column used yet.
    void BeginRow() {
        last_ = -1;
        hasCell_ = false;
    }
    // The column of the next cell-bearing item of the band (items come in
    // ascending left order); it counts as used whether or not a record
    // follows.
    int Place(int left);
    // Whether the band held a cell-bearing item; the row advances only then.
    bool RowHasCell() const { return hasCell_; }

private:
    int colSpacing_;
    int last_ = -1;
    bool hasCell_ = false;
};

} // namespace repex
