/*
 * Writes the article's markup as the tree builder opens elements, closes them and hands it text,
 * charging each piece against a layout budget. Once a charge fails, cut_ is set and text,
 * startLine and openElement write nothing more, while closeElement still writes end tags. Open
 * tables are kept on a stack, outermost first: out() sends markup into the innermost table that
 * holds a section apart, and into() sends text placed before a table into that table's fostered
 * text. Runs of text are ended at blocks, table parts, line breaks, empty line blocks and every
 * end tag.
 */
#include "pages/article/article_writer.hpp"

#include <algorithm>
#include <iterator>

#include "pages/article/article_allowlist.hpp"
#include "pages/article/element_kinds.hpp"

namespace halvane::ui {

namespace {

// The renderer lays a table out about twice for each table around it: four nested tables take a
// moment, thirty would take hours.
constexpr std::ptrdiff_t kMaxNestedTables = 4;
// Text is written in pieces of this many characters at most, so that a cut leaves little out.
constexpr qsizetype kTextPiece = 1024;

// The first attribute named `name` gives the number through toInt, so a value that is not a whole
// number gives 0; with no such attribute, `fallback` is returned. For example, cellpadding="4"
// gives 4, and no cellpadding gives 1.
int writtenNumber(const QList<std::pair<QString, QString>>& attributes, QStringView name, int fallback) {
    for (const auto& [attribute, value] : attributes) {
        if (attribute == name) {
            return value.toInt();
        }
    }
    return fallback;
}

}  // namespace

void ArticleWriter::text(QStringView text, const TextFrame& frame, Placement placement) {
    if (cut_) {
        return;
    }
    QString& target = into(placement);
    while (!text.isEmpty()) {
        qsizetype size = std::min(text.size(), kTextPiece);
        // A piece never ends between the halves of a surrogate pair: when its 1024th character is
        // a high surrogate, the piece takes 1023 and the pair goes whole into the next piece.
        if (size < text.size() && text[size - 1].isHighSurrogate()) {
            --size;
        }
        const QStringView piece = text.first(size);
        // The breaks charged are the line ends in the piece, plus, where white space does not
        // wrap, the most breaks the runs may add to a piece of this size.
        const qsizetype breaks =
            piece.count(u'\n') + (frame.whiteSpace == WhiteSpace::Wrap ? 0 : TextRuns::mostAddedBreaks(size));
        // A piece the budget cannot take cuts the article here; the pieces before it stay written.
        if (!budget_.spend(textHeight(frame, size, breaks), size)) {
            cut_ = true;
            return;
        }
        runs_.append(target, piece, frame.whiteSpace);
        text = text.sliced(size);
    }
}

bool ArticleWriter::startLine(const TextFrame& frame, Placement placement) {
    // The empty div is charged at a div's height in this frame; when the article is already cut or
    // the budget is spent, nothing is written.
    if (cut_ || !budget_.spend(elementHeight(frame, u"div", {}), 0, 1)) {
        cut_ = true;
        return false;
    }
    into(placement) += QLatin1String("<div></div>");
    runs_.endRun();
    return true;
}

std::optional<WrittenElement> ArticleWriter::openElement(const MarkupToken& tag, const AllowedElement& element,
                                                         const TextFrame& around, std::size_t openAt) {
    if (cut_) {
        return std::nullopt;
    }
    QStringView written = element.written();
    const auto [attributes, style] = writtenAttributes(tag, element);
    const TextFrame frame = frameInside(around, written, style);
    double height = elementHeight(frame, written, style);
    if (written == u"tr") {
        height += tables_.back().rowSpacing;
    }
    if (!budget_.spend(height, 0, 1)) {
        cut_ = true;
        return std::nullopt;
    }
    if (isBlock(written) || isTablePart(written) || written == u"br") {
        runs_.endRun();
    }
    // A section is written under the name that the innermost table's sectionOpened gives back for
    // it.
    if (oneOf(written, {u"caption", u"thead", u"tbody", u"tfoot"})) {
        written = tables_.back().sectionOpened(written, openAt);
    }
    QString& markup = out();
    // Where the table's start tag begins in the markup; it is kept with the table, along with
    // where the tag ends.
    const qsizetype writtenAt = markup.size();
    markup += u'<';
    markup += written;
    for (const auto& [attribute, value] : attributes) {
        markup += u' ';
        markup += attribute;
        markup += QLatin1String("=\"");
        markup += escaped(value, true);
        markup += u'"';
    }
    markup += u'>';
    if (written == u"table") {
        const double padding = writtenNumber(attributes, u"cellpadding", 1);
        const double spacing = writtenNumber(attributes, u"cellspacing", 2);
        const double border = writtenNumber(attributes, u"border", 0);
        // The row spacing is twice the padding and border, plus the spacing: the defaults 1, 2 and
        // 0 give 2 * (1 + 0) + 2 = 4, and cellpadding="3" border="1" cellspacing="0" give 8.
        tables_.emplace_back(openAt, writtenAt, markup.size(), 2 * (padding + border) + spacing);
    }
    return WrittenElement{written, frame};
}

void ArticleWriter::closeElement(QStringView written, std::size_t openAt) {
    // The table is handed the markup it goes into to finish its held parts before its own end tag
    // follows.
    if (written == u"table") {
        tables_.back().finish(out());
    }
    QString& markup = out();
    markup += QLatin1String("</");
    markup += written;
    markup += u'>';
    // Closing anything but a table inside one tells the innermost table which open element ended.
    if (written == u"table") {
        tables_.pop_back();
    } else if (!tables_.empty()) {
        tables_.back().closed(openAt);
    }
    runs_.endRun();
}

bool ArticleWriter::hasRoomForTable() const { return std::ssize(tables_) < kMaxNestedTables; }

bool ArticleWriter::growTable(bool row, bool cell, const MarkupToken& tag) {
    return tables_.back().grow(row, cell, spanOf(tag, u"colspan"), spanOf(tag, u"rowspan"), tables_.size() - 1,
                               articleCells_);
}

QString ArticleWriter::finished() && { return std::move(out_); }

QString& ArticleWriter::out() {
    // Innermost table first, so the nearest table that holds markup apart takes what is written.
    for (auto table = tables_.rbegin(); table != tables_.rend(); ++table) {
        if (QString* held = table->held()) {
            return *held;
        }
    }
    return out_;
}

QString& ArticleWriter::into(Placement placement) {
    return placement == Placement::BeforeTable ? tables_.back().fostered() : out();
}

// Only the first attribute of that name counts; a value the allowlist refuses gives a span of 1,
// as does no attribute.
int ArticleWriter::spanOf(const MarkupToken& tag, QStringView attribute) {
    for (const MarkupAttribute& a : tag.attributes) {
        if (a.name == attribute) {
            const std::optional<QString> value = allowedAttributeValue(tag.text, a.name, a.value, fontFamilies_);
            return value ? value->toInt() : 1;
        }
    }
    return 1;
}

std::pair<ArticleWriter::Attributes, QString> ArticleWriter::writtenAttributes(const MarkupToken& tag,
                                                                               const AllowedElement& element) {
    Attributes attributes;  // one value for each: the first that is allowed
    for (const MarkupAttribute& attribute : tag.attributes) {
        const bool written = std::any_of(attributes.begin(), attributes.end(),
                                         [&](const auto& a) { return a.first == attribute.name; });
        if (written) {
            continue;
        }
        if (std::optional<QString> value = allowedAttributeValue(tag.text, attribute.name, attribute.value, fontFamilies_)) {
            attributes.append({attribute.name, std::move(*value)});
        }
    }
    auto style = std::find_if(attributes.begin(), attributes.end(), [](const auto& a) { return a.first == u"style"; });
    if (!element.writtenStyle.isEmpty()) {
        // The element's own style goes first, so that the body's may change it.
        if (style == attributes.end()) {
            attributes.append({QStringLiteral("style"), element.writtenStyle.toString()});
            style = std::prev(attributes.end());
        } else {
            style->second.prepend(element.writtenStyle.toString() + QStringLiteral("; "));
        }
    }
    // The style is returned apart as well, empty when the element writes none.
    QString writtenStyle = style == attributes.end() ? QString() : style->second;
    return {std::move(attributes), std::move(writtenStyle)};
}

}  // namespace halvane::ui
