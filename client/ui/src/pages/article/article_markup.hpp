#pragma once

#include <QString>

namespace halvane::ui {

// The markup that the page hands the rich-text renderer for a web article's body, written anew
// from what the body says. The renderer reads every picture and style sheet that markup names,
// local files included, on the UI thread and without a size limit, and it reads markup its own
// way, unlike a browser and unlike any cleaner that passes pieces on. So nothing of the body is
// passed on as it stands: its text is escaped, and only elements, attributes and style properties
// from a fixed list are written, each value read as its own kind (article_allowlist.hpp). An
// element off the list is left out and its text kept; script, style and title go with all they
// hold. Nesting is bounded, since the renderer lays out deep nests, and tables nested in
// tables above all, in time that grows much faster than the markup.
QString rewrittenArticle(const QString& body);

}  // namespace halvane::ui
