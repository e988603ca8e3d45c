#pragma once

#include <QString>
#include <QStringView>
#include <cstdint>
#include <initializer_list>
#include <optional>
#include <vector>

#include "pages/article/foreign_content.hpp"
#include "pages/article/layout_budget.hpp"

namespace halvane::ui {

// An element that the article's tree builder holds open. The writer holds open what it wrote, and
// also what it leaves out but must know the end of, as a browser knows it: an element that hides
// what it holds, and the elements inside it; SVG and MathML. The first is the article itself.
struct OpenElement {
    QString name;  // lower case; empty for the article itself
    Namespace space = Namespace::Html;
    QStringView written = {};  // the element written for it; empty when nothing is
    TextFrame frame = {};      // of its contents
    bool hidden = false;            // a browser shows nothing of it
    bool showsText = true;          // the text directly inside it shows
    bool integrationPoint = false;  // start tags and text inside it are HTML again
    // The last thing written inside it (or inside the inline elements that it ends with) is a
    // block: a browser starts inline content that follows on a new line.
    bool afterBlock = false;
    // The scopes that it bounds, one bit for each (scopesBoundedBy), known as it opens, since every
    // search of the open elements asks.
    std::uint8_t bounds = 0;

    bool isHtml(std::initializer_list<QStringView> names) const;
};

// The scopes of a browser's tree builder: an end tag, or a start tag that implies one, closes
// an open element only when no element that bounds its scope is open inside it (a table cell
// bounds what is outside the table; a template everything outside it).
enum class Scope {
    Default,
    ListItem,  // also bounded by lists, as the search for an open list item or term stops at them
    Button,
    Table,
    Anywhere,  // bounded by nothing
};

std::uint8_t scopesBoundedBy(Namespace space, QStringView name);

// The index of the nearest open HTML element named one of `names`, unless an element that bounds
// the scope is nearer.
std::optional<std::size_t> nearestInScope(const std::vector<OpenElement>& open,
                                          std::initializer_list<QStringView> names, Scope scope);

}  // namespace halvane::ui
