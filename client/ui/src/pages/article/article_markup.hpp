#pragma once

#include <QString>

namespace halvane::ui {

struct RewrittenArticle {
    QString markup;
    // The body was too long to lay out in a moment and was cut: what comes after `markup` is left out.
    bool cut = false;
};

// The markup that the page hands the rich-text renderer for a web article's body, written anew
// from what the body says. The renderer reads every picture and style sheet that markup names,
// local files included, on the UI thread and without a size limit, and it reads markup its own
// way, unlike a browser and unlike any cleaner that passes pieces on. So nothing of the body is
// passed on as it stands: its text is escaped, and only elements, attributes and style properties
// from a fixed list are written, each value read as its own kind and held to a range that an
// article could mean (article_allowlist.hpp, length_bounds.hpp). An element off the list is left
// out and its text kept; what a browser does not show (script, style, a hidden element, a
// template, SVG but for its text) goes with all it holds, to where a browser's tree builder ends
// it (article_tree_builder.hpp).
//
// What the renderer lays out costs what the markup asks, not what it weighs, so what the markup
// adds up to is bounded too: nesting (the renderer lays out deep nests, and tables nested in
// tables above all, in time that grows much faster than the markup), the cells of each table and
// of the article, the estimated height, the characters and the runs without a break
// (layout_budget.hpp, table_grid.hpp, text_runs.hpp). Where the height, characters or elements
// would pass their bound, the article is cut there.
RewrittenArticle rewrittenArticle(const QString& body);

}  // namespace halvane::ui
