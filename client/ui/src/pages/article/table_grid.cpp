/*
 * Counts a table's cells as its rows and cells are added, tracking rowspans so a cell's columns
 * count in each row it reaches down into. cellsWithRow and cellsWithCell predict the count without
 * changing anything. addRow and addCell apply it; a row's cells follow its addRow.
 */
#include "pages/article/table_grid.hpp"

#include <algorithm>

namespace halvane::ui {

int TableGrid::reachingDown(int row) const {
    int columns = 0;
    for (const Span& span : spans_) {
        if (span.lastRow >= row) {
            columns += span.columns;
        }
    }
    return columns;
}

qint64 TableGrid::cellsWithRow() const {
    // The new row's index is rows_, so spans reaching it count. A width of at least 1 makes an
    // empty grid count the row.
    const qint64 columns = std::max<qint64>({widest_, reachingDown(rows_), 1});
    return qint64(std::max(rows_ + 1, rowExtent_)) * columns;
}

qint64 TableGrid::cellsWithCell(int colspan, int rowspan) const {
    // A cell before any row goes into row 0, which addCell creates.
    const int row = std::max(rows_, 1) - 1;
    const qint64 rows = std::max({rows_, 1, rowExtent_, row + rowspan});
    return rows * std::max(widest_, rowWidth_ + colspan);
}

void TableGrid::addRow() {
    // Spans ending above the new row are dropped. The row starts as wide as those still reaching
    // it: a cell of colspan 2 and rowspan 3 in row 0 makes rows 1 and 2 each start at 2.
    std::erase_if(spans_, [&](const Span& span) { return span.lastRow < rows_; });
    rowWidth_ = reachingDown(rows_);
    ++rows_;
    widest_ = std::max(widest_, rowWidth_);
}

void TableGrid::addCell(int colspan, int rowspan) {
    const int row = std::max(rows_, 1) - 1;
    rows_ = std::max(rows_, 1);
    rowWidth_ += colspan;
    widest_ = std::max(widest_, rowWidth_);
    rowExtent_ = std::max(rowExtent_, row + rowspan);
    if (rowspan > 1) {
        spans_.push_back(Span{colspan, row + rowspan - 1});
    }
}

}  // namespace halvane::ui
