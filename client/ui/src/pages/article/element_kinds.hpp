#pragma once

#include <QStringView>
#include <algorithm>
#include <initializer_list>

namespace halvane::ui {

// Kinds of allowed elements, by their lower-case names, that both the writer and its layout
// estimate tell apart.

inline bool oneOf(QStringView name, std::initializer_list<QStringView> names) {
    return std::find(names.begin(), names.end(), name) != names.end();
}

inline bool isHeading(QStringView name) { return oneOf(name, {u"h1", u"h2", u"h3", u"h4", u"h5", u"h6"}); }

}  // namespace halvane::ui
