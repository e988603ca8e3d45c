#pragma once

#include <QString>
#include <QStringView>
#include <initializer_list>
#include <optional>
#include <vector>

#include "pages/article/article_writer.hpp"
#include "pages/article/markup_reader.hpp"
#include "pages/article/open_elements.hpp"

namespace halvane::ui {

// Builds the article's tree from the reader's tokens as a browser's tree builder does, as far
// as what a browser shows goes, and has the writer write it as balanced markup: every element it
// opens, it closes. End tags that the body leaves out where a browser infers them (a list item
// before the next, a cell before the next) are written. What a browser does not show (hidden
// elements, templates, SVG but for its text) is followed to its end but not written.
class ArticleTreeBuilder {
public:
    explicit ArticleTreeBuilder(qsizetype size) : writer_(size), open_(1) {}

    bool isCut() const { return writer_.isCut(); }
    // Whether the next tokens are inside SVG or MathML.
    bool inForeignContent() const { return open_.back().space != Namespace::Html; }

    void text(QStringView text);
    // How the contents of the element that the tag opens are read.
    ContentModel start(const MarkupToken& tag);
    void end(const QString& name);

    QString finished() &&;

private:
    ContentModel startHtml(const MarkupToken& tag);
    void endHtml(const QString& name);
    void openForeign(const MarkupToken& tag, Namespace space);
    void endForeign(const QString& name);
    // Closes foreign elements up to HTML, or up to one inside which HTML comes back.
    void leaveForeignContent();

    // The innermost open table, and what is written of it when it is written.
    std::optional<std::size_t> openTable() const;
    WrittenTable* writtenTable();
    // The <q> elements written around the innermost one.
    std::ptrdiff_t quotesAround() const;

    bool openWritten(const MarkupToken& tag, const AllowedElement& element);
    bool openUnwritten(OpenElement element);
    void push(OpenElement element);
    bool hasRoom(bool written) const;
    void closeTop();
    void closeNearest(std::initializer_list<QStringView> names, Scope scope);
    // Closes the open element at `at` with all that is open inside it.
    void closeFrom(std::size_t at);
    void closeImpliedBy(QStringView name);

    ArticleWriter writer_;
    std::vector<OpenElement> open_;  // the article itself first
    std::size_t writtenOpen_ = 0;
};

}  // namespace halvane::ui
