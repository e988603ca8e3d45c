#include "pages/article/open_elements.hpp"

#include "pages/article/element_kinds.hpp"

namespace halvane::ui {

namespace {

bool boundsScope(const OpenElement& element, Scope scope) {
    if (scope == Scope::Anywhere) {
        return false;
    }
    if (element.space != Namespace::Html) {
        return scope != Scope::Table && (element.space == Namespace::Svg
                                             ? oneOf(element.name, {u"foreignobject", u"desc", u"title"})
                                             : oneOf(element.name, {u"mi", u"mo", u"mn", u"ms", u"mtext", u"annotation-xml"}));
    }
    if (oneOf(element.name, {u"html", u"table", u"template"})) {
        return true;
    }
    if (scope == Scope::Table) {
        return false;
    }
    return oneOf(element.name, {u"applet", u"caption", u"td", u"th", u"marquee", u"object"}) ||
           (scope == Scope::ListItem && oneOf(element.name, {u"ol", u"ul", u"dl"})) ||
           (scope == Scope::Button && element.name == u"button");
}

}  // namespace

bool OpenElement::isHtml(std::initializer_list<QStringView> names) const {
    return space == Namespace::Html && oneOf(name, names);
}

std::optional<std::size_t> nearestInScope(const std::vector<OpenElement>& open,
                                          std::initializer_list<QStringView> names, Scope scope) {
    for (std::size_t at = open.size() - 1; at > 0; --at) {
        if (open[at].isHtml(names)) {
            return at;
        }
        if (boundsScope(open[at], scope)) {
            return std::nullopt;
        }
    }
    return std::nullopt;
}

}  // namespace halvane::ui
