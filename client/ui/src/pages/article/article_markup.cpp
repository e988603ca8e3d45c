#include "pages/article/article_markup.hpp"

#include <QStringList>
#include <algorithm>
#include <initializer_list>
#include <vector>

#include "pages/article/article_allowlist.hpp"
#include "pages/article/markup_reader.hpp"

namespace halvane::ui {

namespace {

// Far deeper than the layout of an article goes.
constexpr std::size_t kMaxOpenElements = 64;
// The renderer lays a table out about twice for each table around it: four nested tables take a
// moment, thirty would take hours.
constexpr std::ptrdiff_t kMaxNestedTables = 4;

bool oneOf(QStringView name, std::initializer_list<QStringView> names) {
    return std::find(names.begin(), names.end(), name) != names.end();
}

bool isHeading(QStringView name) { return oneOf(name, {u"h1", u"h2", u"h3", u"h4", u"h5", u"h6"}); }

bool isTablePart(QStringView name) {
    return oneOf(name, {u"table", u"caption", u"thead", u"tbody", u"tfoot", u"tr", u"td", u"th"});
}

// Starts of blocks, which end an open paragraph as in a browser.
bool endsParagraph(QStringView name) {
    return isHeading(name) || oneOf(name, {u"p", u"div", u"ul", u"ol", u"li", u"dl", u"dt", u"dd", u"table", u"pre",
                                           u"blockquote", u"hr", u"center", u"address"});
}

QString escaped(QStringView text, bool inAttribute) {
    QString out;
    out.reserve(text.size());
    for (QChar c : text) {
        switch (c.unicode()) {
        case u'&': out += QLatin1String("&amp;"); break;
        case u'<': out += QLatin1String("&lt;"); break;
        case u'>': out += QLatin1String("&gt;"); break;
        case u'"': out += inAttribute ? QLatin1String("&quot;") : QLatin1String("\""); break;
        case u'\'': out += inAttribute ? QLatin1String("&#39;") : QLatin1String("'"); break;
        default: out += c;
        }
    }
    return out;
}

// Writes balanced markup: every element it opens, it closes. End tags that the body leaves out
// where a browser infers them (a list item before the next, a cell before the next) are written.
class ArticleWriter {
public:
    explicit ArticleWriter(qsizetype size) { out_.reserve(size); }

    void text(QStringView text) { out_ += escaped(text, false); }

    void start(const MarkupToken& tag) {
        const AllowedElement* element = allowedElement(tag.text);
        if (!element) {
            return;
        }
        closeImpliedBy(element->name);
        if (!fits(element->name)) {
            return;
        }
        out_ += u'<';
        out_ += element->name;
        QStringList written;  // one value for each attribute: the first that is allowed
        for (const MarkupAttribute& attribute : tag.attributes) {
            if (written.contains(attribute.name)) {
                continue;
            }
            const std::optional<QString> value =
                allowedAttributeValue(element->name, attribute.name, attribute.value, fontFamilies_);
            if (value) {
                written.append(attribute.name);
                out_ += u' ';
                out_ += attribute.name;
                out_ += QLatin1String("=\"");
                out_ += escaped(*value, true);
                out_ += u'"';
            }
        }
        out_ += u'>';
        if (!element->isVoid) {
            open_.push_back(element->name);
        }
    }

    void end(QStringView name) {
        const AllowedElement* element = allowedElement(name);
        if (!element || element->isVoid) {
            return;
        }
        // An end tag inside a table cell ends nothing outside it.
        if (element->name == u"table") {
            closeNearest({element->name}, {});
        } else if (isTablePart(element->name)) {
            closeNearest({element->name}, {u"table"});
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
    void closeTop() {
        out_ += QLatin1String("</");
        out_ += open_.back();
        out_ += u'>';
        open_.pop_back();
    }

    // Closes the nearest open element of `names` with all that is open inside it, unless an
    // element of `bounds` is nearer.
    void closeNearest(std::initializer_list<QStringView> names, std::initializer_list<QStringView> bounds) {
        for (auto it = open_.rbegin(); it != open_.rend(); ++it) {
            if (oneOf(*it, names)) {
                const auto depth = std::distance(it, open_.rend()) - 1;
                while (std::ssize(open_) > depth) {
                    closeTop();
                }
                return;
            }
            if (oneOf(*it, bounds)) {
                return;
            }
        }
    }

    void closeImpliedBy(QStringView name) {
        if (endsParagraph(name)) {
            closeNearest({u"p"}, {u"table", u"caption", u"td", u"th"});
        }
        if (isHeading(name) && !open_.empty() && isHeading(open_.back())) {
            closeTop();
        }
        if (name == u"li") {
            closeNearest({u"li"}, {u"ul", u"ol", u"table", u"td", u"th"});
        } else if (name == u"dt" || name == u"dd") {
            closeNearest({u"dt", u"dd"}, {u"dl", u"table", u"td", u"th"});
        } else if (name == u"tr") {
            closeNearest({u"tr"}, {u"table"});
        } else if (name == u"td" || name == u"th") {
            closeNearest({u"td", u"th"}, {u"tr", u"table"});
        } else if (name == u"thead" || name == u"tbody" || name == u"tfoot") {
            closeNearest({u"thead", u"tbody", u"tfoot"}, {u"table"});
        }
    }

    bool fits(QStringView name) const {
        if (open_.size() >= kMaxOpenElements) {
            return false;
        }
        return name != u"table" || std::count(open_.begin(), open_.end(), u"table") < kMaxNestedTables;
    }

    QString out_;
    std::vector<QStringView> open_;  // names from the allowlist
    ArticleFontFamilies fontFamilies_;
};

}  // namespace

QString rewrittenArticle(const QString& body) {
    MarkupReader reader(body);
    ArticleWriter writer(body.size());
    QString droppedElement;  // open, and left out with its contents
    while (std::optional<MarkupToken> token = reader.next()) {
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
    return std::move(writer).finished();
}

}  // namespace halvane::ui
