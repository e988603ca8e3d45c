/*
 * Keeps what the writer needs for one open table: its grid of cells held within bounds, the
 * sections held apart, and the offsets where held text goes back. sectionOpened starts holding and
 * held tells the writer where to write. closed ends the holding when the same open element closes.
 * finish splices everything into the markup.
 */
#include "pages/article/written_table.hpp"

#include <utility>

namespace halvane::ui {

namespace {

// The renderer lays out and keeps every cell of a table's grid, about 50 µs each.
constexpr qint64 kMaxTableCells = 2000;
constexpr qint64 kMaxArticleCells = 4000;

}  // namespace

bool WrittenTable::grow(bool row, bool cell, int colspan, int rowspan, std::size_t tablesAround,
                        qint64& articleCells) {
    // Grows a copy, so a refused row or cell leaves the grid as it was. When a row and a cell are
    // asked for together, both are refused if either does not fit.
    TableGrid grown = grid_;
    if (row) {
        if (grown.cellsWithRow() > kMaxTableCells) {
            full = true;
            return false;
        }
        grown.addRow();
    }
    if (cell) {
        if (grown.cellsWithCell(colspan, rowspan) > kMaxTableCells) {
            full = true;
            return false;
        }
        grown.addCell(colspan, rowspan);
    }
    // The growth is doubled once for each table around: three new cells inside two tables count as
    // twelve.
    const qint64 added = (grown.cells() - grid_.cells()) << tablesAround;
    if (articleCells + added > kMaxArticleCells) {
        full = true;
        return false;
    }
    articleCells += added;
    grid_ = std::move(grown);
    return true;
}

QStringView WrittenTable::sectionOpened(QStringView name, std::size_t openAt) {
    if (name == u"caption") {
        holding_ = Held::Captions;
    } else if (name == u"thead" && !std::exchange(hadHead_, true)) {
        holding_ = Held::Head;
    } else if (name == u"tfoot" && !std::exchange(hadFoot_, true)) {
        holding_ = Held::Foot;
    } else {
        return u"tbody";
    }
    // The holding ends only when this element closes, not when an element nested in the section
    // does.
    heldAt_ = openAt;
    return name;
}

void WrittenTable::closed(std::size_t openAt) {
    if (holding_ && openAt == heldAt_) {
        holding_.reset();
    }
}

QString* WrittenTable::held() {
    if (!holding_) {
        return nullptr;
    }
    switch (*holding_) {
    case Held::Captions: return &captions_;
    case Held::Head: return &head_;
    case Held::Foot: return &foot_;
    }
    return nullptr;
}

void WrittenTable::finish(QString& markup) {
    markup += foot_;
    // The foot goes on the end first, then the captions and head at bodyAt_, then the fostered
    // text at writtenAt_. Because writtenAt_ lies at or before bodyAt_, each insertion leaves the
    // next one's offset valid.
    markup.insert(bodyAt_, captions_ + head_);
    markup.insert(writtenAt_, fostered_);
}

}  // namespace halvane::ui
