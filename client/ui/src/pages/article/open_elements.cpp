/*
 * Works out, for each open element, which of the tree builder's scopes it bounds, as one bit per
 * scope. It also searches the stack of open elements from the innermost outward for a named HTML
 * element. scopesBoundedBy fills OpenElement::bounds when an element opens, so each later search
 * in nearestInScope only tests one bit.
 */
#include "pages/article/open_elements.hpp"

#include "pages/article/element_kinds.hpp"

namespace halvane::ui {

namespace {

// No result of scopesBoundedBy sets the bit of Scope::Anywhere, so a search in that scope passes
// every element.
constexpr std::uint8_t bit(Scope scope) { return std::uint8_t(1U << unsigned(scope)); }

constexpr std::uint8_t kAllButTable = bit(Scope::Default) | bit(Scope::ListItem) | bit(Scope::Button);

}  // namespace

std::uint8_t scopesBoundedBy(Namespace space, QStringView name) {
    if (space == Namespace::Svg) {
        return oneOf(name, {u"foreignobject", u"desc", u"title"}) ? kAllButTable : 0;
    }
    if (space == Namespace::MathMl) {
        return oneOf(name, {u"mi", u"mo", u"mn", u"ms", u"mtext", u"annotation-xml"}) ? kAllButTable : 0;
    }
    if (oneOf(name, {u"html", u"table", u"template"})) {
        return kAllButTable | bit(Scope::Table);
    }
    if (oneOf(name, {u"applet", u"caption", u"td", u"th", u"marquee", u"object"})) {
        return kAllButTable;
    }
    if (oneOf(name, {u"ol", u"ul", u"dl"})) {
        return bit(Scope::ListItem);
    }
    return name == u"button" ? bit(Scope::Button) : 0;
}

bool OpenElement::isHtml(std::initializer_list<QStringView> names) const {
    return space == Namespace::Html && oneOf(name, names);
}

std::optional<std::size_t> nearestInScope(const std::vector<OpenElement>& open,
                                          std::initializer_list<QStringView> names, Scope scope) {
    // The loop stops above index 0, the article itself, so the article is never returned and every
    // search that gets that far ends empty.
    for (std::size_t at = open.size() - 1; at > 0; --at) {
        // The name is tested before the bound, so an element that bounds the scope can still be
        // found itself: a search for "td" in the default scope returns the td, although td bounds
        // that scope.
        if (open[at].isHtml(names)) {
            return at;
        }
        if (open[at].bounds & bit(scope)) {
            return std::nullopt;
        }
    }
    return std::nullopt;
}

}  // namespace halvane::ui
