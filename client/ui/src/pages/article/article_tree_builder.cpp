#include "pages/article/article_tree_builder.hpp"

#include <algorithm>

#include "pages/article/article_allowlist.hpp"
#include "pages/article/content_models.hpp"
#include "pages/article/element_kinds.hpp"
#include "pages/article/hidden_content.hpp"

namespace halvane::ui {

namespace {

// Far deeper than the layout of an article goes.
constexpr std::size_t kMaxOpenElements = 64;
// What is followed but not written (a hidden element and what it holds, SVG) may nest deeper, but
// not without end.
constexpr std::size_t kMaxFollowedElements = 256;

// Where text and elements other than the table's own parts do not belong; a browser puts them
// before the table.
bool holdsOnlyTableParts(const OpenElement& element) {
    return element.isHtml({u"table", u"thead", u"tbody", u"tfoot", u"tr"});
}

// Starts of blocks, which end an open paragraph as in a browser.
bool endsParagraph(QStringView name) {
    return isHeading(name) ||
           oneOf(name, {u"address", u"article", u"aside", u"blockquote", u"center", u"dd", u"details", u"dialog",
                        u"dir", u"div", u"dl", u"dt", u"fieldset", u"figcaption", u"figure", u"footer", u"form",
                        u"header", u"hgroup", u"hr", u"li", u"listing", u"main", u"menu", u"nav", u"ol", u"p",
                        u"plaintext", u"pre", u"search", u"section", u"summary", u"table", u"ul", u"xmp"});
}

// Whether inline content after the element, as written, needs a block of its own to start on a
// new line: the renderer starts one after a table itself, and another block there would be an
// empty line inside its last cell.
bool endsLine(QStringView written) { return isBlock(written) && written != u"table"; }

bool isSpaceOnly(QStringView text) {
    return std::all_of(text.begin(), text.end(), [](QChar c) { return c.isSpace(); });
}

// The quotation marks that a browser draws around <q> in English: double ones, and single ones
// inside those.
QStringView openingQuote(std::ptrdiff_t quotesAround) { return quotesAround == 0 ? u"\u201C" : u"\u2018"; }
QStringView closingQuote(std::ptrdiff_t quotesAround) { return quotesAround == 0 ? u"\u201D" : u"\u2019"; }

// The text of an SVG <text> stands apart from the text around it, as it does in the drawing.
bool standsApart(const OpenElement& element) {
    return element.space == Namespace::Svg && element.name == u"text" && element.showsText;
}

// Whether a start tag inside foreign content is read as HTML: inside the elements where HTML comes
// back, and an SVG inside an annotation of MathML.
bool readsAsHtml(const OpenElement& current, QStringView tag) {
    if (current.space == Namespace::Html) {
        return true;
    }
    if (current.integrationPoint) {
        return !isMathMlTextIntegrationPoint(current.space, current.name) || !oneOf(tag, {u"mglyph", u"malignmark"});
    }
    return current.space == Namespace::MathMl && current.name == u"annotation-xml" && tag == u"svg";
}

}  // namespace

void ArticleTreeBuilder::text(QStringView text) {
    if (isCut()) {
        return;
    }
    std::size_t into = open_.size() - 1;
    Placement placement = Placement::InPlace;
    if (holdsOnlyTableParts(open_.back())) {
        const std::optional<std::size_t> table = openTable();
        if (!table || isSpaceOnly(text)) {
            return;  // the layout of the table's source, which the renderer passes over
        }
        into = *table - 1;  // a browser shows it before the table
        if (writtenTable()) {
            placement = Placement::BeforeTable;
        }
    }
    OpenElement& element = open_[into];
    if (!element.showsText) {
        return;
    }
    if (element.afterBlock && !isSpaceOnly(text)) {
        if (!writer_.startLine(element.frame, placement)) {
            return;
        }
        element.afterBlock = false;
    }
    writer_.text(text, element.frame, placement);
}

ContentModel ArticleTreeBuilder::start(const MarkupToken& tag) {
    if (isCut()) {
        return ContentModel::Markup;
    }
    if (!readsAsHtml(open_.back(), tag.text)) {
        if (!breaksOutOfForeignContent(tag)) {
            openForeign(tag, open_.back().space);
            return ContentModel::Markup;
        }
        leaveForeignContent();
    }
    return startHtml(tag);
}

void ArticleTreeBuilder::end(const QString& name) {
    if (isCut()) {
        return;
    }
    if (inForeignContent()) {
        if (name != u"br" && name != u"p") {
            endForeign(name);
            return;
        }
        leaveForeignContent();
    }
    endHtml(name);
}

QString ArticleTreeBuilder::finished() && {
    while (open_.size() > 1) {
        closeTop();
    }
    return std::move(writer_).finished();
}

ContentModel ArticleTreeBuilder::startHtml(const MarkupToken& tag) {
    const QString& name = tag.text;
    const ContentModel contents = htmlContentModel(name);
    const Namespace space = namespaceOpenedBy(name);
    const bool hides = hidesItsContents(space, name, tag.attributes);
    if (holdsOnlyTableParts(open_.back()) && (name == u"table" || (!isTablePart(name) && !hides))) {
        return contents;  // a browser puts it before the table; its text goes there
    }
    if (space != Namespace::Html) {
        openForeign(tag, space);
        return ContentModel::Markup;
    }
    WrittenTable* table = writtenTable();
    if (isTablePart(name) && name != u"table" && (!openTable() || (table && table->full))) {
        return contents;  // no table is made without <table>, nor grows past its bound
    }
    const bool cell = name == u"td" || name == u"th";
    const bool rowFirst = cell && !nearestInScope(open_, {u"tr"}, Scope::Table);
    if (table && (cell || name == u"tr") && !writer_.growTable(rowFirst || name == u"tr", cell, tag)) {
        return contents;
    }
    closeImpliedBy(name);
    const OpenElement& parent = open_.back();
    const AllowedElement* element = allowedElement(name);
    if (!element || hides || parent.hidden || !parent.showsText) {
        if ((element || hides) && !isVoidElement(name)) {
            openUnwritten(OpenElement{
                .name = name, .frame = parent.frame, .hidden = true, .showsText = false, .afterBlock = parent.afterBlock});
        }
        return contents;
    }
    if (!hasRoom(true) || (name == u"table" && !writer_.hasRoomForTable())) {
        return contents;
    }
    if (rowFirst && !openWritten(MarkupToken{MarkupToken::Kind::StartTag, QStringLiteral("tr"), {}}, *allowedElement(u"tr"))) {
        return contents;
    }
    if (!openWritten(tag, *element)) {
        return contents;
    }
    if (name == u"q") {
        text(openingQuote(quotesAround()));
    } else if (name == u"xmp" || name == u"plaintext") {
        // The renderer drops a line end that starts a pre, as a browser does after <pre> and
        // <listing> but not after these: one goes first, so that theirs shows.
        text(u"\n");
    }
    return contents;
}

void ArticleTreeBuilder::endHtml(const QString& name) {
    if (name == u"br") {  // read as a line break, as browsers do
        startHtml(MarkupToken{MarkupToken::Kind::StartTag, name, {}});
        return;
    }
    if (name == u"p" && !nearestInScope(open_, {u"p"}, Scope::Button)) {
        startHtml(MarkupToken{MarkupToken::Kind::StartTag, name, {}});  // an empty paragraph, closed below
    }
    if (isHeading(name)) {  // any heading's end tag closes the open heading
        closeNearest({u"h1", u"h2", u"h3", u"h4", u"h5", u"h6"}, Scope::Default);
    } else if (name == u"table") {
        closeNearest({name}, Scope::Table);
    } else if (isTablePart(name)) {
        const WrittenTable* table = writtenTable();
        if (!table || !table->full) {  // a full table's last cell takes in the rest
            closeNearest({name}, Scope::Table);
        }
    } else {
        closeNearest({name}, name == u"template" ? Scope::Anywhere : Scope::Default);
    }
}

void ArticleTreeBuilder::openForeign(const MarkupToken& tag, Namespace space) {
    if (tag.selfClosing) {
        return;  // closed as it opens, it holds nothing
    }
    const OpenElement& parent = open_.back();
    const bool hidden = parent.hidden || hidesItsContents(space, tag.text, tag.attributes);
    const bool opened = openUnwritten(OpenElement{
        .name = tag.text,
        .space = space,
        .frame = parent.frame,
        .hidden = hidden,
        .showsText = !hidden && foreignElementShowsText(space, tag.text, parent.showsText),
        .integrationPoint =
            isHtmlIntegrationPoint(space, tag.text, tag.attributes) || isMathMlTextIntegrationPoint(space, tag.text),
        .afterBlock = parent.afterBlock,
    });
    if (opened && standsApart(open_.back())) {
        text(u" ");
    }
}

void ArticleTreeBuilder::endForeign(const QString& name) {
    for (std::size_t at = open_.size() - 1; at > 0; --at) {
        if (open_[at].space == Namespace::Html) {
            endHtml(name);
            return;
        }
        if (open_[at].name == name) {
            closeFrom(at);
            return;
        }
    }
}

void ArticleTreeBuilder::leaveForeignContent() {
    while (open_.back().space != Namespace::Html && !open_.back().integrationPoint) {
        closeTop();
    }
}

std::optional<std::size_t> ArticleTreeBuilder::openTable() const {
    return nearestInScope(open_, {u"table"}, Scope::Table);
}

WrittenTable* ArticleTreeBuilder::writtenTable() {
    const std::optional<std::size_t> table = openTable();
    WrittenTable* written = writer_.innermostTable();
    return table && written && written->openAt == *table ? written : nullptr;
}

std::ptrdiff_t ArticleTreeBuilder::quotesAround() const {
    return std::count_if(open_.begin(), open_.end(),
                         [](const OpenElement& e) { return e.isHtml({u"q"}) && !e.written.isEmpty(); }) -
           1;
}

bool ArticleTreeBuilder::openWritten(const MarkupToken& tag, const AllowedElement& element) {
    OpenElement& parent = open_.back();
    const QStringView written = element.written();
    if (written == u"br" && parent.afterBlock) {
        if (!writer_.startLine(parent.frame)) {
            return false;
        }
        parent.afterBlock = false;
    }
    const std::optional<WrittenElement> opened = writer_.openElement(tag, element, parent.frame, open_.size());
    if (!opened) {
        return false;
    }
    if (isVoidElement(written)) {
        parent.afterBlock = endsLine(written) || parent.afterBlock;
        return true;
    }
    const bool afterBlock = !isBlock(written) && parent.afterBlock;
    push(OpenElement{.name = tag.text, .written = opened->written, .frame = opened->frame, .afterBlock = afterBlock});
    return true;
}

bool ArticleTreeBuilder::openUnwritten(OpenElement element) {
    if (!hasRoom(false)) {
        return false;
    }
    push(std::move(element));
    return true;
}

void ArticleTreeBuilder::push(OpenElement element) {
    element.bounds = scopesBoundedBy(element.space, element.name);
    writtenOpen_ += element.written.isEmpty() ? 0 : 1;
    open_.push_back(std::move(element));
}

bool ArticleTreeBuilder::hasRoom(bool written) const {
    return open_.size() < kMaxFollowedElements && (!written || writtenOpen_ < kMaxOpenElements);
}

void ArticleTreeBuilder::closeTop() {
    if (open_.back().isHtml({u"q"}) && !open_.back().written.isEmpty()) {
        text(closingQuote(quotesAround()));
    } else if (standsApart(open_.back())) {
        text(u" ");
    }
    const OpenElement& top = open_.back();
    if (!top.written.isEmpty()) {
        writer_.closeElement(top.written, open_.size() - 1);
        --writtenOpen_;
    }
    // Inline and unwritten elements pass on whether they end with a block.
    const bool afterBlock = isBlock(top.written) ? endsLine(top.written) : top.afterBlock;
    open_.pop_back();
    open_.back().afterBlock = afterBlock;
}

void ArticleTreeBuilder::closeNearest(std::initializer_list<QStringView> names, Scope scope) {
    if (const std::optional<std::size_t> at = nearestInScope(open_, names, scope)) {
        closeFrom(*at);
    }
}

void ArticleTreeBuilder::closeFrom(std::size_t at) {
    while (open_.size() > at) {
        closeTop();
    }
}

void ArticleTreeBuilder::closeImpliedBy(QStringView name) {
    if (endsParagraph(name)) {
        closeNearest({u"p"}, Scope::Button);
    }
    if (isHeading(name) && open_.back().isHtml({u"h1", u"h2", u"h3", u"h4", u"h5", u"h6"})) {
        closeTop();
    }
    if (name == u"li") {
        closeNearest({u"li"}, Scope::ListItem);
    } else if (name == u"dt" || name == u"dd") {
        closeNearest({u"dt", u"dd"}, Scope::ListItem);
    } else if (name == u"tr") {
        closeNearest({u"tr", u"caption"}, Scope::Table);
    } else if (name == u"td" || name == u"th") {
        closeNearest({u"td", u"th", u"caption"}, Scope::Table);
    } else if (oneOf(name, {u"caption", u"thead", u"tbody", u"tfoot"})) {
        if (const std::optional<std::size_t> table = openTable()) {
            closeFrom(*table + 1);
        }
    }
}

}  // namespace halvane::ui
