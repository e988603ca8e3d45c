/*
 * Decides, by a browser's tree-building rules, where SVG and MathML begin and end in an article
 * and which of their text shows. namespaceOpenedBy picks the namespace that a start tag opens from
 * HTML. breaksOutOfForeignContent tells when a start tag inside foreign content returns to HTML,
 * and the two integration-point tests name the foreign elements whose contents are HTML again.
 * foreignElementShowsText carries visibility from each parent down to its child. Every comparison
 * is exact and lower case, matching the lowered names that the reader produces.
 */
#include "pages/article/foreign_content.hpp"

#include <algorithm>

#include "pages/article/element_kinds.hpp"

namespace halvane::ui {

namespace {

// The start tags that end foreign content in a browser's tree builder.
constexpr QStringView kBreakingOut[] = {
    u"b", u"big", u"blockquote", u"body", u"br", u"center", u"code", u"dd", u"div", u"dl", u"dt", u"em", u"embed",
    u"h1", u"h2", u"h3", u"h4", u"h5", u"h6", u"head", u"hr", u"i", u"img", u"li", u"listing", u"menu", u"meta",
    u"nobr", u"ol", u"p", u"pre", u"ruby", u"s", u"small", u"span", u"strong", u"strike", u"sub", u"sup", u"table",
    u"tt", u"u", u"ul", u"var",
};

}  // namespace

Namespace namespaceOpenedBy(QStringView htmlName) {
    if (htmlName == u"svg") {
        return Namespace::Svg;
    }
    // Any other name, an empty one included, stays in HTML.
    return htmlName == u"math" ? Namespace::MathMl : Namespace::Html;
}

bool breaksOutOfForeignContent(const MarkupToken& startTag) {
    // A <font> breaks out only with color, face or size; a bare one, or one with other attributes,
    // stays foreign.
    if (startTag.text == u"font") {
        return std::any_of(startTag.attributes.begin(), startTag.attributes.end(), [](const MarkupAttribute& a) {
            return oneOf(a.name, {u"color", u"face", u"size"});
        });
    }
    return std::find(std::begin(kBreakingOut), std::end(kBreakingOut), startTag.text) != std::end(kBreakingOut);
}

bool isHtmlIntegrationPoint(Namespace space, QStringView name, const QList<MarkupAttribute>& attributes) {
    if (space == Namespace::Svg) {
        return oneOf(name, {u"foreignobject", u"desc", u"title"});
    }
    // Outside SVG, only MathML's annotation-xml can qualify; an HTML element never is an
    // integration point.
    if (space != Namespace::MathMl || name != u"annotation-xml") {
        return false;
    }
    // The first encoding attribute decides, compared without case, so "TEXT/HTML" qualifies but
    // "text/html; charset=utf-8" does not.
    const auto encoding = std::find_if(attributes.begin(), attributes.end(),
                                       [](const MarkupAttribute& a) { return a.name == u"encoding"; });
    return encoding != attributes.end() &&
           (encoding->value.compare(u"text/html", Qt::CaseInsensitive) == 0 ||
            encoding->value.compare(u"application/xhtml+xml", Qt::CaseInsensitive) == 0);
}

bool isMathMlTextIntegrationPoint(Namespace space, QStringView name) {
    return space == Namespace::MathMl && oneOf(name, {u"mi", u"mo", u"mn", u"ms", u"mtext"});
}

// Example: svg (false) > text (true) > tspan (true, inherited) > title (false).
bool foreignElementShowsText(Namespace space, QStringView name, bool parentShowsText) {
    if (space == Namespace::Svg) {
        if (name == u"text") {
            return true;
        }
        return parentShowsText && !oneOf(name, {u"svg", u"foreignobject", u"desc", u"title"});
    }
    // MathML inherits from its parent; an annotation turns text off for itself and, through the
    // parent flag, for all below it.
    return parentShowsText && !oneOf(name, {u"annotation", u"annotation-xml"});
}

}  // namespace halvane::ui
