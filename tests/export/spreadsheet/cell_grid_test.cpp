// Column placement within a row: by left edge and ColSpacing, never twice
// the same column, never going back.
#include <gtest/gtest.h>

#include <vector>

#include "export/spreadsheet/cell_grid.h"

namespace repex {
namespace {

// Runs rows of left edges through a grid and compares the columns it assigns. A column is the left
// edge divided by the spacing, rounded down and not below 0, but at least one past the previous
// column: with 16934, 5000 gives 0, which is taken, so it becomes 1. A spacing of 0 just counts
// up.
TEST(TCellGrid, PlacesColumnsByLeftEdge) {
    const struct {
        const char* name;
        int colSpacing;
        std::vector<int> lefts;
        std::vector<int> columns;
    } cases[] = {
        {"bumped past the left neighbour", 16934, {0, 5000, 40000}, {0, 1, 2}},
        {"next column", 16934, {0, 17000}, {0, 1}},
        {"truncated, not rounded", 16934, {16933, 16934 * 2}, {0, 2}},
        {"same left twice", 16934, {40000, 40000}, {2, 3}},
        {"no grid", 0, {90000, 1000, 50000, 70000}, {0, 1, 2, 3}},
        {"left of the page", 16934, {-20000, -5000}, {0, 1}},
        {"gaps stay", 1000, {5999, 12000}, {5, 12}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        TCellGrid grid(c.colSpacing);
        grid.BeginRow();
        std::vector<int> columns;
        // The order of the calls matters, since each result depends on the column placed before
        // it.
        for (int left : c.lefts)
            columns.push_back(grid.Place(left));
        EXPECT_EQ(columns, c.columns);
        EXPECT_TRUE(grid.RowHasCell());
    }
}

TEST(TCellGrid, EveryRowStartsAfresh) {
    TCellGrid grid(16934);
    grid.BeginRow();
    EXPECT_FALSE(grid.RowHasCell());
    EXPECT_EQ(grid.Place(60000), 3);
    // Without the reset, the left edge 0 would land in column 4, after the 3 above.
    grid.BeginRow();
    EXPECT_FALSE(grid.RowHasCell());
    EXPECT_EQ(grid.Place(0), 0);
}

} // namespace
} // namespace repex
