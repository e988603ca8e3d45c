#include "pages/article/markup_reader.hpp"

#include <utility>

#include "pages/article/html_entities.hpp"

namespace halvane::ui {

namespace {

constexpr char32_t kReplacementCharacter = 0xFFFD;
constexpr QStringView kCdataOpening = u"<![CDATA[";
constexpr QStringView kCdataClosing = u"]]>";

bool isAsciiLetter(QChar c) { return (c >= u'a' && c <= u'z') || (c >= u'A' && c <= u'Z'); }
bool isAsciiDigit(QChar c) { return c >= u'0' && c <= u'9'; }
bool isHexDigit(QChar c) { return isAsciiDigit(c) || (c >= u'a' && c <= u'f') || (c >= u'A' && c <= u'F'); }
bool isMarkupSpace(QChar c) { return c == u' ' || c == u'\t' || c == u'\n' || c == u'\r' || c == u'\f'; }

// The number that the digits stand for, or nothing past the last character.
std::optional<char32_t> codePoint(QStringView digits, int base) {
    char32_t value = 0;
    for (QChar c : digits) {
        const int digit = isAsciiDigit(c) ? c.unicode() - u'0' : (c.toLower().unicode() - u'a' + 10);
        value = value * base + digit;
        if (value > 0x10FFFF) {
            return std::nullopt;
        }
    }
    return value;
}

// What the references 128 to 159 name: the characters of Windows-1252 at those places, which pages
// pasted from word processors mean by them. The five places that code page leaves empty stay the
// control characters.
constexpr char16_t kWindows1252[32] = {
    0x20AC, 0x0081, 0x201A, 0x0192, 0x201E, 0x2026, 0x2020, 0x2021, 0x02C6, 0x2030, 0x0160,
    0x2039, 0x0152, 0x008D, 0x017D, 0x008F, 0x0090, 0x2018, 0x2019, 0x201C, 0x201D, 0x2022,
    0x2013, 0x2014, 0x02DC, 0x2122, 0x0161, 0x203A, 0x0153, 0x009D, 0x017E, 0x0178,
};

// The character that a numeric reference names, as a browser reads it: a null, a surrogate half
// or a number past the last character is the replacement character.
char32_t numericCharacter(QStringView digits, int base) {
    const std::optional<char32_t> value = codePoint(digits, base);
    if (!value || *value == 0 || (*value >= 0xD800 && *value <= 0xDFFF)) {
        return kReplacementCharacter;
    }
    if (*value >= 0x80 && *value <= 0x9F) {
        return kWindows1252[*value - 0x80];
    }
    return *value;
}

}  // namespace

QString decodedReferences(QStringView text, ReferencesIn where) {
    QString out;
    out.reserve(text.size());
    qsizetype i = 0;
    while (i < text.size()) {
        const qsizetype amp = text.indexOf(u'&', i);
        if (amp < 0) {
            out += text.mid(i);
            break;
        }
        out += text.mid(i, amp - i);
        qsizetype at = amp + 1;
        if (at < text.size() && text[at] == u'#') {
            const bool hex = at + 1 < text.size() && (text[at + 1] == u'x' || text[at + 1] == u'X');
            at += hex ? 2 : 1;
            const qsizetype digitsStart = at;
            while (at < text.size() && (hex ? isHexDigit(text[at]) : isAsciiDigit(text[at]))) {
                ++at;
            }
            if (at > digitsStart) {
                // Not through a decoder of UTF-32, which would take a first U+FEFF for a byte order mark.
                out += QChar::fromUcs4(numericCharacter(text.mid(digitsStart, at - digitsStart), hex ? 16 : 10));
                i = at < text.size() && text[at] == u';' ? at + 1 : at;
                continue;
            }
        } else if (const std::optional<NamedReference> named = namedReference(text.mid(at))) {
            // In an attribute, a name without ';' that runs on into letters, digits or '=' is part
            // of the value, as in a link's query ("?a=1&copy=2").
            const QChar after = at + named->length < text.size() ? text[at + named->length] : QChar();
            if (named->terminated || where == ReferencesIn::Text ||
                !(isAsciiLetter(after) || isAsciiDigit(after) || after == u'=')) {
                out += named->characters;
                i = at + named->length;
                continue;
            }
        }
        out += u'&';
        i = amp + 1;
    }
    return out;
}

std::optional<MarkupToken> MarkupReader::next() {
    if (contents_ != ContentModel::Markup) {
        if (std::optional<MarkupToken> contents = readTextOnlyContents()) {
            return contents;
        }
    }
    while (at_ < markup_.size()) {
        if (markup_[at_] != u'<') {
            return readText();
        }
        const QStringView rest = markup_.mid(at_);
        if (rest.startsWith(u"<!--")) {
            at_ += 4;
            skipComment();
            continue;
        }
        if (cdataIsText_ && rest.startsWith(kCdataOpening)) {
            if (std::optional<MarkupToken> text = readCdataSection()) {
                return text;
            }
            continue;
        }
        const QChar first = rest.size() > 1 ? rest[1] : QChar();
        const QChar second = rest.size() > 2 ? rest[2] : QChar();
        if (isAsciiLetter(first) || (first == u'/' && isAsciiLetter(second))) {
            return readTag();
        }
        if (first == u'/' || first == u'!' || first == u'?') {
            // "</>" is nothing; the others are read as comments up to the next '>'.
            at_ += 2;
            skipPast(u">");
            continue;
        }
        return readText();
    }
    return std::nullopt;
}

// From "<![CDATA[" to past "]]>": its text as it stands, nothing when it is empty.
std::optional<MarkupToken> MarkupReader::readCdataSection() {
    const qsizetype start = at_ + kCdataOpening.size();
    const qsizetype close = markup_.indexOf(kCdataClosing, start);
    const qsizetype end = close < 0 ? markup_.size() : close;
    at_ = close < 0 ? end : end + kCdataClosing.size();
    if (end == start) {
        return std::nullopt;
    }
    return MarkupToken{MarkupToken::Kind::Text, markup_.mid(start, end - start).toString(), {}};
}

MarkupToken MarkupReader::readText() {
    qsizetype end = markup_.indexOf(u'<', at_ + 1);
    if (end < 0) {
        end = markup_.size();
    }
    MarkupToken text{MarkupToken::Kind::Text, decodedReferences(markup_.mid(at_, end - at_), ReferencesIn::Text), {}};
    at_ = end;
    return text;
}

std::optional<MarkupToken> MarkupReader::readTag() {
    MarkupToken tag;
    qsizetype i = at_ + 1;
    tag.kind = markup_[i] == u'/' ? MarkupToken::Kind::EndTag : MarkupToken::Kind::StartTag;
    if (tag.kind == MarkupToken::Kind::EndTag) {
        ++i;
    }
    const qsizetype nameStart = i;
    while (i < markup_.size() && !isMarkupSpace(markup_[i]) && markup_[i] != u'/' && markup_[i] != u'>') {
        ++i;
    }
    tag.text = markup_.mid(nameStart, i - nameStart).toString().toLower();
    at_ = i;
    if (!readAttributes(tag)) {
        at_ = markup_.size();  // the input ends inside the tag, which a browser drops with the rest
        return std::nullopt;
    }
    if (tag.kind == MarkupToken::Kind::StartTag) {
        lastStartTag_ = tag.text;
    }
    return tag;
}

// Reads up to and past the tag's '>'; false when the input ends first.
bool MarkupReader::readAttributes(MarkupToken& tag) {
    while (true) {
        skipSpaces();
        if (at_ >= markup_.size()) {
            return false;
        }
        if (markup_[at_] == u'>') {
            ++at_;
            return true;
        }
        if (markup_[at_] == u'/') {
            // Only in SVG and MathML does "/>" close what it opens; in HTML only the void
            // elements are empty.
            ++at_;
            tag.selfClosing = at_ < markup_.size() && markup_[at_] == u'>';
            continue;
        }
        const qsizetype nameStart = at_++;  // a name may start with '='
        while (at_ < markup_.size() && !isMarkupSpace(markup_[at_]) && markup_[at_] != u'/' && markup_[at_] != u'>' &&
               markup_[at_] != u'=') {
            ++at_;
        }
        MarkupAttribute attribute{markup_.mid(nameStart, at_ - nameStart).toString().toLower(), {}};
        skipSpaces();
        if (at_ < markup_.size() && markup_[at_] == u'=') {
            ++at_;
            std::optional<QString> value = readAttributeValue();
            if (!value) {
                return false;
            }
            attribute.value = std::move(*value);
        }
        tag.attributes.append(std::move(attribute));
    }
}

std::optional<QString> MarkupReader::readAttributeValue() {
    skipSpaces();
    if (at_ >= markup_.size()) {
        return std::nullopt;
    }
    const QChar quote = markup_[at_];
    if (quote == u'"' || quote == u'\'') {
        const qsizetype close = markup_.indexOf(quote, at_ + 1);
        if (close < 0) {
            return std::nullopt;
        }
        const QStringView value = markup_.mid(at_ + 1, close - at_ - 1);
        at_ = close + 1;
        return decodedReferences(value, ReferencesIn::AttributeValue);
    }
    const qsizetype start = at_;
    while (at_ < markup_.size() && !isMarkupSpace(markup_[at_]) && markup_[at_] != u'>') {
        ++at_;
    }
    return decodedReferences(markup_.mid(start, at_ - start), ReferencesIn::AttributeValue);
}

// The contents of an element that holds text: up to an end tag of its own name, or to the end.
// Nothing when they are empty or skipped.
std::optional<MarkupToken> MarkupReader::readTextOnlyContents() {
    const ContentModel model = std::exchange(contents_, ContentModel::Markup);
    qsizetype end = markup_.size();
    const QString endTag = QStringLiteral("</") + lastStartTag_;
    for (qsizetype from = at_; model != ContentModel::PlainText; ++from) {
        from = markup_.indexOf(endTag, from, Qt::CaseInsensitive);
        if (from < 0) {
            break;
        }
        const qsizetype after = from + endTag.size();
        if (after < markup_.size() &&
            (isMarkupSpace(markup_[after]) || markup_[after] == u'/' || markup_[after] == u'>')) {
            end = from;
            break;
        }
    }
    const QStringView contents = markup_.mid(at_, end - at_);
    at_ = end;
    if (contents.isEmpty() || model == ContentModel::Skipped) {
        return std::nullopt;
    }
    return MarkupToken{MarkupToken::Kind::Text,
                       model == ContentModel::EscapableRawText ? decodedReferences(contents, ReferencesIn::Text)
                                                               : contents.toString(),
                       {}};
}

void MarkupReader::skipSpaces() {
    while (at_ < markup_.size() && isMarkupSpace(markup_[at_])) {
        ++at_;
    }
}

// From past "<!--" to past the comment's end: the first "-->" or "--!>". The dashes that open a
// comment may be the ones that close it, so "<!-->" and "<!--->" are whole empty comments.
void MarkupReader::skipComment() {
    const QStringView rest = markup_.mid(at_);
    if (rest.startsWith(u'>') || rest.startsWith(u"->")) {
        at_ = markup_.indexOf(u'>', at_) + 1;
        return;
    }
    for (qsizetype dashes = markup_.indexOf(u"--", at_); dashes >= 0; dashes = markup_.indexOf(u"--", dashes + 1)) {
        const QStringView after = markup_.mid(dashes + 2);
        if (after.startsWith(u'>') || after.startsWith(u"!>")) {
            at_ = markup_.indexOf(u'>', dashes) + 1;
            return;
        }
    }
    at_ = markup_.size();
}

void MarkupReader::skipPast(QStringView end) {
    const qsizetype found = markup_.indexOf(end, at_);
    at_ = found < 0 ? markup_.size() : found + end.size();
}

}  // namespace halvane::ui
