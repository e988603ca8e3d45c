#pragma once

#include <QtGlobal>
#include <algorithm>
#include <vector>

namespace halvane::ui {

// The grid of cells that the renderer makes of a table: as many columns as its widest row, counting
// each cell's colspan and the cells that reach down into the row from above, times its rows,
// extended by the last rowspan. The renderer lays out and keeps every cell of that grid.
class TableGrid {
public:
    qint64 cells() const { return qint64(std::max(rows_, rowExtent_)) * widest_; }
    // The cells that the grid would have with one more row, or with one more cell in the last row.
    qint64 cellsWithRow() const;
    qint64 cellsWithCell(int colspan, int rowspan) const;

    void addRow();
    void addCell(int colspan, int rowspan);

private:
    struct Span {
        int columns;
        int lastRow;
    };

    int reachingDown(int row) const;

    int rows_ = 0;
    int rowExtent_ = 0;  // the rows that rowspans reach down to
    qint64 widest_ = 0;
    qint64 rowWidth_ = 0;  // the last row's, cells reaching into it included
    std::vector<Span> spans_;  // cells that reach into rows below their own
};

}  // namespace halvane::ui
