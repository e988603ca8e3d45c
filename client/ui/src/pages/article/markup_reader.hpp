#pragma once

#include <QList>
#include <QString>
#include <QStringView>
#include <optional>

namespace halvane::ui {

struct MarkupAttribute {
    QString name;   // lower case
    QString value;  // character references decoded
};

struct MarkupToken {
    enum class Kind { Text, StartTag, EndTag };
    Kind kind = Kind::Text;
    // Text: the characters, references decoded. A tag: its name in lower case.
    QString text;
    QList<MarkupAttribute> attributes;  // in the order written, repeated names too
};

// Reads HTML as a browser's tokenizer does, in one pass: text, start tags with their attributes,
// end tags. Comments, declarations and processing instructions are skipped; a '<' that starts
// none of these is text; a tag that the input ends inside of is dropped, with the rest. The
// contents of script and style elements, and of title and textarea, are one text token up to
// their own end tag, however much it looks like markup.
class MarkupReader {
public:
    explicit MarkupReader(QStringView markup) : markup_(markup) {}

    std::optional<MarkupToken> next();

private:
    std::optional<MarkupToken> readTag();
    MarkupToken readText();
    MarkupToken readRawText();
    bool readAttributes(MarkupToken& tag);
    std::optional<QString> readAttributeValue();
    void skipSpaces();
    void skipComment();
    void skipPast(QStringView end);

    QStringView markup_;
    qsizetype at_ = 0;
    // After the start tag of an element whose contents are not markup: its name, and whether
    // character references count in it.
    QString rawTextOf_;
    bool rawTextDecoded_ = false;
};

// Where references are read: in an attribute's value, a name without ';' that letters, digits or
// '=' follow is not one.
enum class ReferencesIn { Text, AttributeValue };

// Decodes the character references in `text` ("&lt;", "&#60;", "&#x3C;", "&copy 2024") as a
// browser does; one that names no character stays as written.
QString decodedReferences(QStringView text, ReferencesIn where);

}  // namespace halvane::ui
