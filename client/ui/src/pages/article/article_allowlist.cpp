/*
 * Holds the fixed lists of elements, attributes and style properties that an article may keep,
 * with readers that check each value by its kind. allowedElement finds an element by exact name.
 * allowedAttributeValue sends style to rebuiltStyle and a font's face to the font family budget.
 * Every other attribute goes to the first rule in kAttributes that names both the attribute and
 * the element. rebuiltStyle splits the declarations, drops a trailing !important and writes back
 * each declaration that a property rule reads, so no value of the input is written except through
 * a reader.
 */
#include "pages/article/article_allowlist.hpp"

#include <QStringList>
#include <algorithm>

#include "pages/article/length_bounds.hpp"
#include "pages/article/style_values.hpp"

namespace halvane::ui {

namespace {

// Each entry keeps its name or maps it to a substitute and a style. The lookup compares names
// exactly, with case, so callers pass lower case.
constexpr AllowedElement kElements[] = {
    {u"a"}, {u"b"}, {u"big"}, {u"blockquote"}, {u"br"}, {u"caption"}, {u"center"}, {u"cite"}, {u"code"},
    {u"dd"}, {u"del"}, {u"dfn"}, {u"div"}, {u"dl"}, {u"dt"}, {u"em"}, {u"font"}, {u"h1"}, {u"h2"}, {u"h3"}, {u"h4"},
    {u"h5"}, {u"h6"}, {u"hr"}, {u"i"}, {u"kbd"}, {u"li"}, {u"ol"}, {u"p"}, {u"pre"}, {u"s"}, {u"samp"},
    {u"small"}, {u"span"}, {u"strike"}, {u"strong"}, {u"sub"}, {u"sup"}, {u"table"}, {u"tbody"}, {u"td"},
    {u"tfoot"}, {u"th"}, {u"thead"}, {u"tr"}, {u"tt"}, {u"u"}, {u"ul"}, {u"var"},
    // Blocks of HTML5 that the renderer does not know. A closed details cannot be opened on the
    // page, so its contents show; a dialog shows only when open (hidden_content.hpp).
    {u"article", u"div"}, {u"aside", u"div"}, {u"details", u"div"}, {u"dialog", u"div"}, {u"fieldset", u"div"},
    {u"figcaption", u"div"}, {u"footer", u"div"}, {u"header", u"div"}, {u"main", u"div"}, {u"nav", u"div"},
    {u"section", u"div"}, {u"summary", u"div"},
    // A figure is set off by margins on both sides, as the renderer sets off a quote.
    {u"figure", u"blockquote"},
    {u"address", u"div", u"font-style: italic"},
    {u"listing", u"pre"}, {u"xmp", u"pre"}, {u"plaintext", u"pre"},
    {u"q", u"span"},  // the writer adds its quotation marks
};

// The value is copied whole, with no check of its form.
std::optional<QString> anyText(QStringView text) { return text.toString(); }

std::optional<QString> alignment(QStringView text) {
    return keywordValue(text, {u"left", u"right", u"center", u"justify"});
}

std::optional<QString> verticalAlignment(QStringView text) {
    return keywordValue(text, {u"top", u"middle", u"bottom", u"baseline"});
}

// Spans and spacings beyond these mean nothing in an article and multiply the cells or the height
// the renderer lays out.
std::optional<QString> span(QStringView text) { return boundedWholeNumber(text, 1, 100); }

std::optional<QString> tableSpacing(QStringView text) { return boundedWholeNumber(text, 0, 100); }

// A width in pixels or a percentage, as attributes give it.
std::optional<QString> attributeWidth(QStringView text) {
    // A percentage is read with 100 as its bound and gets its % back, so " 50% " gives "50%"; a
    // plain number is read with 2000 as its bound.
    const QStringView value = text.trimmed();
    const bool percent = value.endsWith(u'%');
    std::optional<QString> number = boundedWholeNumber(percent ? value.chopped(1) : value, 0, percent ? 100 : 2000);
    if (number && percent) {
        *number += u'%';
    }
    return number;
}

std::optional<QString> fontSize(QStringView text) {
    const QStringView value = text.trimmed();
    // A leading sign is set aside while the number is read between 1 and 7, then put back, so "+2"
    // comes out as "+2".
    const bool relative = value.startsWith(u'+') || value.startsWith(u'-');
    std::optional<QString> size = wholeNumberValue(relative ? value.mid(1) : value, 1, 7);
    if (size && relative) {
        size->prepend(value.front());
    }
    return size;
}

// The numbering of an ordered list: its case matters.
std::optional<QString> orderedListType(QStringView text) {
    // Compared exactly after trimming, so "a" and "A" are different types, and each comes back as
    // listed.
    for (QStringView type : {u"1", u"a", u"A", u"i", u"I"}) {
        if (text.trimmed() == type) {
            return type.toString();
        }
    }
    return std::nullopt;
}

std::optional<QString> unorderedListType(QStringView text) {
    return keywordValue(text, {u"disc", u"circle", u"square"});
}

struct AttributeRule {
    QStringView name;
    QStringView elements;  // between spaces
    ValueReader read;
};

// An attribute whose values differ by element, such as type on ol and ul, has one rule per
// element.
const AttributeRule kAttributes[] = {
    {u"href", u" a ", anyText},  // a link shows as one and does nothing
    {u"align", u" p div h1 h2 h3 h4 h5 h6 table caption tr td th ", alignment},
    {u"valign", u" tr td th ", verticalAlignment},
    {u"colspan", u" td th ", span},
    {u"rowspan", u" td th ", span},
    {u"width", u" table td th ", attributeWidth},
    {u"border", u" table ", tableSpacing},
    {u"cellspacing", u" table ", tableSpacing},
    {u"cellpadding", u" table ", tableSpacing},
    {u"bgcolor", u" table tr td th ", colourValue},
    {u"color", u" font ", colourValue},
    {u"size", u" font ", fontSize},
    {u"type", u" ol ", orderedListType},
    {u"type", u" ul ", unorderedListType},
    {u"start", u" ol ", [](QStringView text) { return wholeNumberValue(text, 0, 1000000); }},
};

// margin alone takes auto, in any case, written as lower-case auto; anything else goes to
// boundedLength.
std::optional<QString> margin(QStringView text) {
    return text.trimmed().compare(u"auto", Qt::CaseInsensitive) == 0 ? QStringLiteral("auto")
                                                                     : boundedLength(text, LengthKind::Box, true);
}

std::optional<QString> boxLength(QStringView text) { return boundedLength(text, LengthKind::Box); }

std::optional<QString> textDecorationLine(QStringView text) {
    return keywordValue(text, {u"none", u"underline", u"overline", u"line-through"});
}

struct PropertyRule {
    QStringView name;
    QStringView writtenName;  // empty: its own
    ValueReader read;
};

// Looked up by the lower-cased name. background is written out as background-color, so only a
// plain colour survives.
const PropertyRule kProperties[] = {
    {u"color", {}, colourValue},
    {u"background-color", {}, colourValue},
    {u"background", u"background-color", colourValue},  // only a plain colour
    {u"font-weight", {},
     [](QStringView text) {
         // A keyword first, else a whole number from 1 to 1000 such as "700".
         std::optional<QString> weight = keywordValue(text, {u"normal", u"bold", u"bolder", u"lighter"});
         return weight ? weight : wholeNumberValue(text, 1, 1000);
     }},
    {u"font-style", {}, [](QStringView text) { return keywordValue(text, {u"normal", u"italic", u"oblique"}); }},
    {u"font-size", {},
     [](QStringView text) {
         std::optional<QString> size = keywordValue(text, {u"xx-small", u"x-small", u"small", u"medium", u"large",
                                                           u"x-large", u"xx-large", u"smaller", u"larger"});
         return size ? size : boundedLength(text, LengthKind::FontSize);
     }},
    {u"text-align", {},
     [](QStringView text) { return keywordValue(text, {u"left", u"right", u"center", u"justify", u"start", u"end"}); }},
    {u"text-decoration", {}, [](QStringView text) { return valueList(text, textDecorationLine, 3); }},
    {u"text-indent", {}, [](QStringView text) { return boundedLength(text, LengthKind::Box, true); }},
    {u"line-height", {},
     [](QStringView text) {
         // Tried in turn: normal, then a bare number bounded by 4, then a length.
         std::optional<QString> height = keywordValue(text, {u"normal"});
         height = height ? height : boundedNumber(text, 4);
         return height ? height : boundedLength(text, LengthKind::LineHeight);
     }},
    {u"vertical-align", {},
     [](QStringView text) {
         return keywordValue(text, {u"baseline", u"sub", u"super", u"middle", u"top", u"bottom", u"text-top",
                                    u"text-bottom"});
     }},
    {u"margin", {}, [](QStringView text) { return valueList(text, margin, 4); }},
    {u"margin-top", {}, margin},
    {u"margin-right", {}, margin},
    {u"margin-bottom", {}, margin},
    {u"margin-left", {}, margin},
    {u"padding", {}, [](QStringView text) { return valueList(text, boxLength, 4); }},
    {u"padding-top", {}, boxLength},
    {u"padding-right", {}, boxLength},
    {u"padding-bottom", {}, boxLength},
    {u"padding-left", {}, boxLength},
    {u"width", {}, boxLength},
    {u"white-space", {},
     [](QStringView text) { return keywordValue(text, {u"normal", u"pre", u"nowrap", u"pre-wrap", u"pre-line"}); }},
    {u"list-style-type", {},
     [](QStringView text) {
         return keywordValue(text, {u"disc", u"circle", u"square", u"decimal", u"lower-alpha", u"upper-alpha",
                                    u"lower-roman", u"upper-roman", u"none"});
     }},
};

}  // namespace

// Linear search of a fixed table; the returned pointer points into an array of static storage, so
// it stays valid.
const AllowedElement* allowedElement(QStringView name) {
    const auto* found = std::find_if(std::begin(kElements), std::end(kElements),
                                     [&](const AllowedElement& e) { return e.name == name; });
    return found == std::end(kElements) ? nullptr : found;
}

std::optional<QString> allowedAttributeValue(QStringView element, QStringView attribute, QStringView value,
                                             ArticleFontFamilies& fontFamilies) {
    // style is handled before the element lists, so it is taken on every element; a rebuild that
    // keeps nothing drops the attribute.
    if (attribute == u"style") {
        QString style = rebuiltStyle(value, fontFamilies);
        return style.isEmpty() ? std::nullopt : std::optional<QString>(std::move(style));
    }
    // face counts only on font, and its value is read and counted against the article's family
    // budget by fontFamilies.
    if (attribute == u"face" && element == u"font") {
        return fontFamilies.faceValue(value);
    }
    // Padding with spaces makes the match whole-word: " th " cannot match within " thead " and " d
    // " within " td ". The first rule naming both the attribute and the element decides.
    const QString listed = QLatin1Char(' ') + element.toString() + QLatin1Char(' ');
    for (const AttributeRule& rule : kAttributes) {
        if (rule.name == attribute && rule.elements.contains(listed)) {
            return rule.read(value);
        }
    }
    return std::nullopt;
}

QString rebuiltStyle(QStringView declarations, ArticleFontFamilies& fontFamilies) {
    QStringList written;
    for (QStringView declaration : declarations.split(u';')) {
        const qsizetype colon = declaration.indexOf(u':');
        // Pieces without a colon, such as the empty one after a trailing semicolon, are skipped.
        if (colon < 0) {
            continue;
        }
        // Names are compared in lower case; values keep their case for the readers.
        const QString name = declaration.first(colon).trimmed().toString().toLower();
        QStringView value = declaration.sliced(colon + 1).trimmed();
        // "red !important" loses its last ten characters, leaving "red " for the reader.
        if (value.endsWith(u"!important", Qt::CaseInsensitive)) {
            value.chop(qsizetype(std::char_traits<char16_t>::length(u"!important")));
        }
        // font-family goes to the family budget instead of the property list and is written only
        // when styleValue returns a value.
        if (name == u"font-family") {
            if (const std::optional<QString> families = fontFamilies.styleValue(value)) {
                written.append(QStringLiteral("font-family: ") + *families);
            }
            continue;
        }
        for (const PropertyRule& rule : kProperties) {
            if (rule.name != name) {
                continue;
            }
            // A refused value drops only its own declaration; the others are still written.
            if (const std::optional<QString> read = rule.read(value)) {
                written.append((rule.writtenName.isEmpty() ? rule.name : rule.writtenName).toString() +
                               QStringLiteral(": ") + *read);
            }
        }
    }
    // Declarations are written in the order given, and a property that is given twice is written
    // each time it reads.
    return written.join(QStringLiteral("; "));
}

}  // namespace halvane::ui
