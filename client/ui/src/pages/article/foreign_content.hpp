#pragma once

#include <QList>
#include <QStringView>

#include "pages/article/markup_reader.hpp"

namespace halvane::ui {

// SVG and MathML inside an article, read by a browser's rules for foreign content: the writer
// writes none of their elements, only the text that a browser draws of them.
enum class Namespace { Html, Svg, MathMl };

// The namespace of the element that a start tag opens from HTML: svg and math start foreign
// content.
Namespace namespaceOpenedBy(QStringView htmlName);

// A start tag that ends foreign content, as an author's HTML after an unclosed SVG: the HTML
// elements of text and blocks (b, p, div, br, table, ...), and font when it says how to draw.
bool breaksOutOfForeignContent(const MarkupToken& startTag);

// Elements inside which start tags and text are HTML again: SVG's foreignObject, desc and title,
// and MathML's annotation-xml when it says it holds HTML.
bool isHtmlIntegrationPoint(Namespace space, QStringView name, const QList<MarkupAttribute>& attributes);
// MathML's token elements (mi, mo, mn, ms, mtext), whose text and start tags are HTML.
bool isMathMlTextIntegrationPoint(Namespace space, QStringView name);

// Whether the text directly inside a foreign element shows: of SVG only what is in its <text>
// (its title, desc and foreignObject draw nothing either); MathML shows its text but for the
// annotations that describe a formula in another notation.
bool foreignElementShowsText(Namespace space, QStringView name, bool parentShowsText);

}  // namespace halvane::ui
