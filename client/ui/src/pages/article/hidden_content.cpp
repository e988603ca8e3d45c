#include "pages/article/hidden_content.hpp"

#include <algorithm>

namespace halvane::ui {

namespace {

const MarkupAttribute* firstNamed(const QList<MarkupAttribute>& attributes, QStringView name) {
    // A browser keeps the first of repeated attributes.
    const auto found = std::find_if(attributes.begin(), attributes.end(),
                                    [&](const MarkupAttribute& a) { return a.name == name; });
    return found == attributes.end() ? nullptr : &*found;
}

// Whether the declarations give display the value none: the last display declaration counts,
// unless an earlier one is !important and it is not.
bool displaysNone(QStringView declarations) {
    bool none = false;
    bool important = false;
    for (QStringView declaration : declarations.split(u';')) {
        const qsizetype colon = declaration.indexOf(u':');
        if (colon < 0 || declaration.first(colon).trimmed().compare(u"display", Qt::CaseInsensitive) != 0) {
            continue;
        }
        QStringView value = declaration.sliced(colon + 1).trimmed();
        const qsizetype bang = value.lastIndexOf(u'!');
        const bool isImportant =
            bang >= 0 && value.sliced(bang + 1).trimmed().compare(u"important", Qt::CaseInsensitive) == 0;
        if (isImportant) {
            value = value.first(bang).trimmed();
        }
        if (important && !isImportant) {
            continue;
        }
        none = value.compare(u"none", Qt::CaseInsensitive) == 0;
        important = isImportant;
    }
    return none;
}

}  // namespace

bool hidesItsContents(Namespace space, QStringView name, const QList<MarkupAttribute>& attributes) {
    if (const MarkupAttribute* style = firstNamed(attributes, u"style"); style && displaysNone(style->value)) {
        return true;
    }
    if (space != Namespace::Html) {
        return false;  // the hidden attribute and the elements below are HTML's
    }
    return firstNamed(attributes, u"hidden") || name == u"template" || name == u"datalist" ||
           (name == u"dialog" && !firstNamed(attributes, u"open"));
}

}  // namespace halvane::ui
