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
    bool selfClosing = false;           // a start tag that ends in "/>"
};

// How the contents that follow a start tag are read: as markup, or as text up to the end tag of
// that element's name (with or without character references), or as text to the end of the
// input; skipped contents are text that is not shown, passed over without being read.
enum class ContentModel { Markup, RawText, EscapableRawText, PlainText, Skipped };

// Reads HTML as a browser's tokenizer does, in one pass: text, start tags with their attributes,
// end tags. Comments, declarations and processing instructions are skipped; a '<' that starts
// none of these is text; a tag that the input ends inside of is dropped, with the rest. Which
// elements hold text rather than markup (script, style, title, ...) depends on where they stand
// (inside SVG they hold markup), so the reader does not decide it: whoever builds the tree says
// so after each start tag, as a browser's tree builder switches its tokenizer.
class MarkupReader {
public:
    explicit MarkupReader(QStringView markup) : markup_(markup) {}

    std::optional<MarkupToken> next();

    // The contents after the start tag just read are read as `model` says.
    void readContentsAs(ContentModel model) { contents_ = model; }
    // Inside SVG and MathML, "<![CDATA[...]]>" is text; elsewhere it is a comment.
    void readCdataSections(bool read) { cdataIsText_ = read; }

private:
    std::optional<MarkupToken> readTag();
    MarkupToken readText();
    std::optional<MarkupToken> readCdataSection();
    std::optional<MarkupToken> readTextOnlyContents();
    bool readAttributes(MarkupToken& tag);
    std::optional<QString> readAttributeValue();
    void skipSpaces();
    void skipComment();
    void skipPast(QStringView end);

    QStringView markup_;
    qsizetype at_ = 0;
    QString lastStartTag_;
    ContentModel contents_ = ContentModel::Markup;  // of what comes next
    bool cdataIsText_ = false;
};

// Where references are read: in an attribute's value, a name without ';' that letters, digits or
// '=' follow is not one.
enum class ReferencesIn { Text, AttributeValue };

// Decodes the character references in `text` ("&lt;", "&#60;", "&#x3C;", "&copy 2024") as a
// browser does; one that names no character stays as written.
QString decodedReferences(QStringView text, ReferencesIn where);

}  // namespace halvane::ui
