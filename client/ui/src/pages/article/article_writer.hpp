#pragma once

#include <QString>
#include <QStringView>
#include <optional>
#include <vector>

#include "pages/article/font_families.hpp"
#include "pages/article/layout_budget.hpp"
#include "pages/article/markup_reader.hpp"
#include "pages/article/text_runs.hpp"
#include "pages/article/written_table.hpp"

namespace halvane::ui {

struct AllowedElement;

// Where text goes: where the writer is, or before the innermost table, where a browser shows the
// text that a body puts between a table's rows.
enum class Placement { InPlace, BeforeTable };

// An element whose start tag is written: the element written, and the frame of its contents.
struct WrittenElement {
    QStringView written;
    TextFrame frame;
};

// Writes the article's markup as the tree builder opens and closes elements, each element from the
// allowlist and the text escaped, within what the renderer may be handed: the layout budget, the
// cells of tables, breaks in long runs. Where the budget would be passed, the article is cut:
// nothing more is written but the end tags of what is open.
class ArticleWriter {
public:
    explicit ArticleWriter(qsizetype size) { out_.reserve(size); }

    bool isCut() const { return cut_; }

    void text(QStringView text, const TextFrame& frame, Placement placement = Placement::InPlace);
    // Inline content that follows a block starts a line of its own in a browser; the renderer
    // starts one only at a block. An empty block takes the inline content after it as its own, up
    // to the next block, as a browser's anonymous block does. False when the article is cut.
    bool startLine(const TextFrame& frame, Placement placement = Placement::InPlace);

    // Writes the start tag of an element on the list, which opens at `openAt` among the tree's
    // open elements, inside `around`; nothing when the budget is spent.
    std::optional<WrittenElement> openElement(const MarkupToken& tag, const AllowedElement& element,
                                              const TextFrame& around, std::size_t openAt);
    // Writes the end tag of the element written as `written` that opened at `openAt`.
    void closeElement(QStringView written, std::size_t openAt);

    // The innermost table written and still open.
    WrittenTable* innermostTable() { return tables_.empty() ? nullptr : &tables_.back(); }
    bool hasRoomForTable() const;
    // Adds a row or a cell (or both) to the innermost table's grid, unless it is full.
    bool growTable(bool row, bool cell, const MarkupToken& tag);

    QString finished() &&;

private:
    using Attributes = QList<std::pair<QString, QString>>;

    // Where what is written now goes: into the markup, or into a table's section held apart.
    QString& out();
    QString& into(Placement placement);
    int spanOf(const MarkupToken& tag, QStringView attribute);
    // The attributes written for the element, and among them its style.
    std::pair<Attributes, QString> writtenAttributes(const MarkupToken& tag, const AllowedElement& element);

    QString out_;
    std::vector<WrittenTable> tables_;  // the open ones, outermost first
    qint64 articleCells_ = 0;
    LayoutBudget budget_;
    TextRuns runs_;
    ArticleFontFamilies fontFamilies_;
    bool cut_ = false;
};

}  // namespace halvane::ui
