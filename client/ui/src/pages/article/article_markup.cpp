#include "pages/article/article_markup.hpp"

#include <QStringList>
#include <algorithm>
#include <initializer_list>
#include <vector>

#include "pages/article/article_allowlist.hpp"
#include "pages/article/element_kinds.hpp"
#include "pages/article/layout_budget.hpp"
#include "pages/article/markup_reader.hpp"
#include "pages/article/table_grid.hpp"
#include "pages/article/text_runs.hpp"

namespace halvane::ui {

namespace {

// Far deeper than the layout of an article goes.
constexpr std::size_t kMaxOpenElements = 64;
// The renderer lays a table out about twice for each table around it: four nested tables take a
// moment, thirty would take hours.
constexpr std::ptrdiff_t kMaxNestedTables = 4;
// The renderer lays out and keeps every cell of a table's grid, about 50 µs each; a cell of a
// nested table counts twice for each table around it, as it is laid out that often.
constexpr qint64 kMaxTableCells = 2000;
constexpr qint64 kMaxArticleCells = 4000;
// Text is written in pieces of this many characters at most, so that a cut leaves little out.
constexpr qsizetype kTextPiece = 1024;

bool isTablePart(QStringView name) {
    return oneOf(name, {u"table", u"caption", u"thead", u"tbody", u"tfoot", u"tr", u"td", u"th"});
}

// Where text and elements other than the table's own parts do not belong; a browser puts them
// before the table.
bool holdsOnlyTableParts(QStringView name) { return oneOf(name, {u"table", u"thead", u"tbody", u"tfoot", u"tr"}); }

// Starts of blocks, which end an open paragraph as in a browser.
bool endsParagraph(QStringView name) {
    return isHeading(name) || oneOf(name, {u"p", u"div", u"ul", u"ol", u"li", u"dl", u"dt", u"dd", u"table", u"pre",
                                           u"blockquote", u"hr", u"center", u"address"});
}

bool isSpaceOnly(QStringView text) {
    return std::all_of(text.begin(), text.end(), [](QChar c) { return c.isSpace(); });
}

int writtenNumber(const QList<std::pair<QString, QString>>& attributes, QStringView name, int fallback) {
    for (const auto& [attribute, value] : attributes) {
        if (attribute == name) {
            return value.toInt();
        }
    }
    return fallback;
}

// Writes balanced markup: every element it opens, it closes. End tags that the body leaves out
// where a browser infers them (a list item before the next, a cell before the next) are written.
class ArticleWriter {
public:
    explicit ArticleWriter(qsizetype size) { out_.reserve(size); }

    bool isCut() const { return cut_; }

    void text(QStringView text) {
        if (cut_) {
            return;
        }
        QString* into = &out_;
        TextFrame frame = currentFrame();
        if (!open_.empty() && holdsOnlyTableParts(open_.back().name)) {
            if (isSpaceOnly(text)) {
                out_ += text;  // the layout of the table's source, which the renderer passes over
                return;
            }
            OpenTable& table = tables_.back();
            into = &table.fostered;
            frame = table.openAt > 0 ? open_[table.openAt - 1].frame : TextFrame{};
        }
        while (!text.isEmpty()) {
            qsizetype size = std::min(text.size(), kTextPiece);
            if (size < text.size() && text[size - 1].isHighSurrogate()) {
                --size;
            }
            const QStringView piece = text.first(size);
            const qsizetype breaks =
                piece.count(u'\n') + (frame.whiteSpace == WhiteSpace::Wrap ? 0 : TextRuns::mostAddedBreaks(size));
            if (!budget_.spend(textHeight(frame, size, breaks), size)) {
                cut_ = true;
                return;
            }
            runs_.append(*into, piece, frame.whiteSpace);
            text = text.sliced(size);
        }
    }

    void start(const MarkupToken& tag) {
        const AllowedElement* element = cut_ ? nullptr : allowedElement(tag.text);
        if (!element) {
            return;
        }
        const QStringView name = element->name;
        if (!open_.empty() && holdsOnlyTableParts(open_.back().name) && (!isTablePart(name) || name == u"table")) {
            return;  // a browser puts it before the table; its text goes there
        }
        if (isTablePart(name) && name != u"table" && (tables_.empty() || tables_.back().full)) {
            return;  // no table is made without <table>, nor grows past its bound
        }
        QList<std::pair<QString, QString>> attributes;  // one value for each: the first that is allowed
        QString style;
        for (const MarkupAttribute& attribute : tag.attributes) {
            const bool written = std::any_of(attributes.begin(), attributes.end(),
                                             [&](const auto& a) { return a.first == attribute.name; });
            if (written) {
                continue;
            }
            if (std::optional<QString> value = allowedAttributeValue(name, attribute.name, attribute.value, fontFamilies_)) {
                if (attribute.name == u"style") {
                    style = *value;
                }
                attributes.append({attribute.name, std::move(*value)});
            }
        }
        const bool cell = name == u"td" || name == u"th";
        const bool rowFirst = cell && nearestOf({u"tr", u"table"}) != u"tr";
        if ((cell || name == u"tr") && !growGrid(rowFirst || name == u"tr", cell, attributes)) {
            return;
        }
        closeImpliedBy(name);
        if (!fits(name)) {
            return;
        }
        if (rowFirst) {
            openElement(u"tr", {}, {}, false);
        }
        openElement(name, attributes, style, element->isVoid);
    }

    void end(QStringView name) {
        const AllowedElement* element = cut_ ? nullptr : allowedElement(name);
        if (!element || element->isVoid) {
            return;
        }
        // An end tag inside a table cell ends nothing outside it.
        if (element->name == u"table") {
            closeNearest({element->name}, {});
        } else if (isTablePart(element->name)) {
            if (tables_.empty() || !tables_.back().full) {  // a full table's last cell takes in the rest
                closeNearest({element->name}, {u"table"});
            }
        } else {
            closeNearest({element->name}, {u"table", u"caption", u"td", u"th"});
        }
    }

    QString finished() && {
        while (!open_.empty()) {
            closeTop();
        }
        return std::move(out_);
    }

private:
    struct OpenElement {
        QStringView name;  // from the allowlist
        TextFrame frame;   // of its contents
    };
    struct OpenTable {
        std::size_t openAt = 0;  // in open_
        qsizetype writtenAt = 0;  // in out_
        QString fostered;        // text that goes before it
        TableGrid grid;
        double rowSpacing = 0;
        bool full = false;
    };

    TextFrame currentFrame() const { return open_.empty() ? TextFrame{} : open_.back().frame; }

    QStringView nearestOf(std::initializer_list<QStringView> names) const {
        for (auto it = open_.rbegin(); it != open_.rend(); ++it) {
            if (oneOf(it->name, names)) {
                return it->name;
            }
        }
        return {};
    }

    // Adds a row or a cell (or both) to the innermost table's grid, unless the table or the
    // article would pass its bound of cells; the table is full then.
    bool growGrid(bool row, bool cell, const QList<std::pair<QString, QString>>& attributes) {
        OpenTable& table = tables_.back();
        TableGrid grown = table.grid;
        if (row) {
            if (grown.cellsWithRow() > kMaxTableCells) {
                table.full = true;
                return false;
            }
            grown.addRow();
        }
        if (cell) {
            const int colspan = writtenNumber(attributes, u"colspan", 1);
            const int rowspan = writtenNumber(attributes, u"rowspan", 1);
            if (grown.cellsWithCell(colspan, rowspan) > kMaxTableCells) {
                table.full = true;
                return false;
            }
            grown.addCell(colspan, rowspan);
        }
        const qint64 added = (grown.cells() - table.grid.cells()) << (tables_.size() - 1);
        if (articleCells_ + added > kMaxArticleCells) {
            table.full = true;
            return false;
        }
        articleCells_ += added;
        table.grid = std::move(grown);
        return true;
    }

    void openElement(QStringView name, const QList<std::pair<QString, QString>>& attributes, const QString& style,
                     bool isVoid) {
        if (cut_) {
            return;
        }
        const TextFrame frame = frameInside(currentFrame(), name, style);
        double height = elementHeight(frame, name, style);
        if (name == u"tr") {
            height += tables_.back().rowSpacing;
        }
        if (!budget_.spend(height, 0, 1)) {
            cut_ = true;
            return;
        }
        if (endsParagraph(name) || isTablePart(name) || name == u"br") {
            runs_.endRun();
        }
        if (name == u"table") {
            const double padding = writtenNumber(attributes, u"cellpadding", 1);
            const double spacing = writtenNumber(attributes, u"cellspacing", 2);
            const double border = writtenNumber(attributes, u"border", 0);
            tables_.push_back(OpenTable{open_.size(), out_.size(), {}, {}, 2 * (padding + border) + spacing, false});
        }
        out_ += u'<';
        out_ += name;
        for (const auto& [attribute, value] : attributes) {
            out_ += u' ';
            out_ += attribute;
            out_ += QLatin1String("=\"");
            out_ += escaped(value, true);
            out_ += u'"';
        }
        out_ += u'>';
        if (!isVoid) {
            open_.push_back(OpenElement{name, frame});
        }
    }

    void closeTop() {
        out_ += QLatin1String("</");
        out_ += open_.back().name;
        out_ += u'>';
        if (open_.back().name == u"table") {
            out_.insert(tables_.back().writtenAt, tables_.back().fostered);
            tables_.pop_back();
        }
        open_.pop_back();
        runs_.endRun();
    }
    // Closes the nearest open element of `names` with all that is open inside it, unless an
    // element of `bounds` is nearer.
    void closeNearest(std::initializer_list<QStringView> names, std::initializer_list<QStringView> bounds) {
        for (auto it = open_.rbegin(); it != open_.rend(); ++it) {
            if (oneOf(it->name, names)) {
                const auto depth = std::distance(it, open_.rend()) - 1;
                while (std::ssize(open_) > depth) {
                    closeTop();
                }
                return;
            }
            if (oneOf(it->name, bounds)) {
                return;
            }
        }
    }

    void closeImpliedBy(QStringView name) {
        if (endsParagraph(name)) {
            closeNearest({u"p"}, {u"table", u"caption", u"td", u"th"});
        }
        if (isHeading(name) && !open_.empty() && isHeading(open_.back().name)) {
            closeTop();
        }
        if (name == u"li") {
            closeNearest({u"li"}, {u"ul", u"ol", u"table", u"td", u"th"});
        } else if (name == u"dt" || name == u"dd") {
            closeNearest({u"dt", u"dd"}, {u"dl", u"table", u"td", u"th"});
        } else if (name == u"tr") {
            closeNearest({u"tr", u"caption"}, {u"table"});
        } else if (name == u"td" || name == u"th") {
            closeNearest({u"td", u"th", u"caption"}, {u"tr", u"table"});
        } else if (name == u"thead" || name == u"tbody" || name == u"tfoot") {
            closeNearest({u"thead", u"tbody", u"tfoot"}, {u"table"});
        }
    }

    bool fits(QStringView name) const {
        if (open_.size() >= kMaxOpenElements) {
            return false;
        }
        return name != u"table" || std::ssize(tables_) < kMaxNestedTables;
    }

    QString out_;
    std::vector<OpenElement> open_;
    std::vector<OpenTable> tables_;  // the open ones, outermost first
    qint64 articleCells_ = 0;
    LayoutBudget budget_;
    TextRuns runs_;
    ArticleFontFamilies fontFamilies_;
    bool cut_ = false;
};

}  // namespace

RewrittenArticle rewrittenArticle(const QString& body) {
    MarkupReader reader(body);
    ArticleWriter writer(body.size());
    QString droppedElement;  // open, and left out with its contents
    while (!writer.isCut()) {
        std::optional<MarkupToken> token = reader.next();
        if (!token) {
            break;
        }
        if (!droppedElement.isEmpty()) {
            if (token->kind == MarkupToken::Kind::EndTag && token->text == droppedElement) {
                droppedElement.clear();
            }
            continue;
        }
        switch (token->kind) {
        case MarkupToken::Kind::Text: writer.text(token->text); break;
        case MarkupToken::Kind::StartTag:
            if (droppedWithContents(token->text)) {
                droppedElement = token->text;
            } else {
                writer.start(*token);
            }
            break;
        case MarkupToken::Kind::EndTag: writer.end(token->text); break;
        }
    }
    const bool cut = writer.isCut();
    return RewrittenArticle{std::move(writer).finished(), cut};
}

}  // namespace halvane::ui
