#include "pages/article_markup.hpp"

#include <QList>
#include <algorithm>
#include <expected>

namespace halvane::ui {

namespace {

struct Attribute {
    QString name;  // lower case
    QString value;
};

struct Tag {
    QString name;  // lower case
    bool closing = false;
    bool selfClosing = false;
    QList<Attribute> attributes;
    qsizetype end = 0;  // just after its '>'
};

bool isSpace(QChar c) { return c.isSpace(); }

bool isNameChar(QChar c) {
    return c.isLetterOrNumber() || c == QLatin1Char('-') || c == QLatin1Char('_') || c == QLatin1Char(':');
}

qsizetype skipSpaces(const QString& text, qsizetype at) {
    while (at < text.size() && isSpace(text[at])) {
        ++at;
    }
    return at;
}

// Why a '<' starts no tag: what follows is no tag, or a tag that the text ends inside of.
enum class NoTag { Text, Unterminated };

// The tag that starts at the '<' at `at`. What starts no complete tag stays text, so that a
// renderer that reads it otherwise finds no tag in it either.
std::expected<Tag, NoTag> readTag(const QString& text, qsizetype at) {
    Tag tag;
    qsizetype i = skipSpaces(text, at + 1);
    if (i < text.size() && text[i] == QLatin1Char('/')) {
        tag.closing = true;
        i = skipSpaces(text, i + 1);
    }
    const qsizetype nameStart = i;
    while (i < text.size() && text[i].isLetterOrNumber()) {
        ++i;
    }
    if (i == nameStart || !text[nameStart].isLetter()) {
        return std::unexpected(NoTag::Text);
    }
    tag.name = text.mid(nameStart, i - nameStart).toLower();
    while (true) {
        i = skipSpaces(text, i);
        if (i >= text.size()) {
            return std::unexpected(NoTag::Unterminated);
        }
        if (text[i] == QLatin1Char('>')) {
            tag.end = i + 1;
            return tag;
        }
        if (text[i] == QLatin1Char('/')) {
            tag.selfClosing = i + 1 < text.size() && text[i + 1] == QLatin1Char('>');
            ++i;
            continue;
        }
        const qsizetype attributeStart = i;
        while (i < text.size() && !isSpace(text[i]) && text[i] != QLatin1Char('=') && text[i] != QLatin1Char('>') &&
               text[i] != QLatin1Char('/')) {
            ++i;
        }
        Attribute attribute{text.mid(attributeStart, i - attributeStart).toLower(), {}};
        if (attribute.name.isEmpty()) {  // a '=' without a name
            ++i;
            continue;
        }
        i = skipSpaces(text, i);
        if (i < text.size() && text[i] == QLatin1Char('=')) {
            i = skipSpaces(text, i + 1);
            if (i >= text.size()) {
                return std::unexpected(NoTag::Unterminated);
            }
            if (text[i] == QLatin1Char('"') || text[i] == QLatin1Char('\'')) {
                const qsizetype close = text.indexOf(text[i], i + 1);
                if (close < 0) {
                    return std::unexpected(NoTag::Unterminated);
                }
                attribute.value = text.mid(i + 1, close - i - 1);
                i = close + 1;
            } else {
                const qsizetype valueStart = i;
                while (i < text.size() && !isSpace(text[i]) && text[i] != QLatin1Char('>')) {
                    ++i;
                }
                attribute.value = text.mid(valueStart, i - valueStart);
            }
        }
        tag.attributes.append(std::move(attribute));
    }
}

// Style rules can name style sheets and pictures to load (url(), @import), also through escapes
// and character references; rules that could are dropped whole.
bool mayLoad(const QString& style) {
    const QString lower = style.toLower();
    for (const char* sign : {"url", "import", "\\", "&", "<"}) {
        if (lower.contains(QLatin1String(sign))) {
            return true;
        }
    }
    return false;
}

bool loadsByItself(const Tag& tag) { return tag.name == QLatin1String("img") || tag.name == QLatin1String("link"); }

bool keeps(const Attribute& attribute) {
    if (attribute.name == QLatin1String("src") || attribute.name == QLatin1String("background")) {
        return false;
    }
    if (attribute.name == QLatin1String("style") && mayLoad(attribute.value)) {
        return false;
    }
    return std::all_of(attribute.name.cbegin(), attribute.name.cend(), isNameChar);
}

QString written(const Tag& tag) {
    QString out = QLatin1Char('<') + (tag.closing ? QStringLiteral("/") : QString()) + tag.name;
    for (const Attribute& attribute : tag.attributes) {
        if (!keeps(attribute)) {
            continue;
        }
        QString value = attribute.value;
        value.replace(QLatin1Char('"'), QLatin1String("&quot;")).replace(QLatin1Char('<'), QLatin1String("&lt;"));
        out += QLatin1Char(' ') + attribute.name + QStringLiteral("=\"") + value + QLatin1Char('"');
    }
    return out + (tag.selfClosing ? QStringLiteral(" />") : QStringLiteral(">"));
}

// After a <style> tag: its rules up to the closing tag, kept only when they load nothing.
qsizetype copyStyleRules(const QString& text, qsizetype at, QString& out) {
    qsizetype end = text.indexOf(QLatin1String("</style"), at, Qt::CaseInsensitive);
    if (end < 0) {
        end = text.size();
    }
    const QString rules = text.mid(at, end - at);
    if (!mayLoad(rules)) {
        out += rules;
    }
    return end;
}

}  // namespace

QString withoutLoadedResources(const QString& markup) {
    QString out;
    out.reserve(markup.size());
    qsizetype i = 0;
    while (i < markup.size()) {
        const QChar c = markup[i];
        if (c != QLatin1Char('<')) {
            out += c;
            ++i;
            continue;
        }
        if (markup.mid(i, 4) == QLatin1String("<!--")) {
            const qsizetype close = markup.indexOf(QLatin1String("-->"), i + 4);
            i = close < 0 ? markup.size() : close + 3;
            continue;
        }
        // Declarations and processing instructions (<!DOCTYPE ...>, <?xml ...?>) show nothing.
        if (i + 1 < markup.size() && (markup[i + 1] == QLatin1Char('!') || markup[i + 1] == QLatin1Char('?'))) {
            const qsizetype close = markup.indexOf(QLatin1Char('>'), i + 2);
            i = close < 0 ? markup.size() : close + 1;
            continue;
        }
        const std::expected<Tag, NoTag> tag = readTag(markup, i);
        if (!tag && tag.error() == NoTag::Text) {
            out += QLatin1String("&lt;");
            ++i;
            continue;
        }
        if (!tag) {
            // The text ends inside this tag: the rest stays text, since reading on from every '<'
            // in it would take time that grows with the square of its length.
            out += markup.mid(i).replace(QLatin1Char('<'), QLatin1String("&lt;"));
            break;
        }
        i = tag->end;
        if (loadsByItself(*tag)) {
            continue;
        }
        out += written(*tag);
        if (tag->name == QLatin1String("style") && !tag->closing && !tag->selfClosing) {
            i = copyStyleRules(markup, i, out);
        }
    }
    return out;
}

}  // namespace halvane::ui
