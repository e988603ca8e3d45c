#pragma once

#include <QString>
#include <QStringView>
#include <optional>

#include "pages/article/table_grid.hpp"

namespace halvane::ui {

// A table that the writer has open. The writer writes in one pass, but a browser draws some of a
// table elsewhere than the body writes it: text between its rows before it, its captions above
// it, its first head before the body rows and its first foot after them. So those are held apart
// and put in place when the table closes; a nested table inside a held section is written, and
// finished, inside what is held.
class WrittenTable {
public:
    // `writtenAt` and `bodyAt`: where the table's start tag begins and ends in the markup.
    WrittenTable(std::size_t openAt, qsizetype writtenAt, qsizetype bodyAt, double rowSpacing)
        : openAt(openAt), rowSpacing(rowSpacing), writtenAt_(writtenAt), bodyAt_(bodyAt) {}

    const std::size_t openAt;  // among the open elements
    const double rowSpacing;   // the height that each row adds
    bool full = false;         // no more rows or cells fit

    // Adds a row or a cell (or both) to the grid, unless the table or the article, whose cells so
    // far `articleCells` counts, would pass its bound of cells; the table is full then. The
    // renderer lays out a cell of a nested table once for each table around it, so its cells
    // count that often.
    bool grow(bool row, bool cell, int colspan, int rowspan, std::size_t tablesAround, qint64& articleCells);

    // Text that goes before the table.
    QString& fostered() { return fostered_; }

    // A section of the table (caption, thead, tbody, tfoot) opens at `openAt` among the open
    // elements: what it is written as. A head or foot after the first, like a tbody, is body rows
    // where it stands.
    QStringView sectionOpened(QStringView name, std::size_t openAt);
    // The open element at `openAt` is closed.
    void closed(std::size_t openAt);
    // Where what is written now goes while a section is held apart; nothing when in place.
    QString* held();

    // Puts the held sections and the text that goes before the table in their places in the markup
    // that the table was written into, before the table's end tag is written.
    void finish(QString& markup);

private:
    enum class Held { Captions, Head, Foot };

    qsizetype writtenAt_;
    qsizetype bodyAt_;
    TableGrid grid_;
    QString fostered_;
    QString captions_;
    QString head_;
    QString foot_;
    std::optional<Held> holding_;
    std::size_t heldAt_ = 0;
    bool hadHead_ = false;
    bool hadFoot_ = false;
};

}  // namespace halvane::ui
