#pragma once

#include <QStringView>
#include <algorithm>
#include <initializer_list>

namespace halvane::ui {

// Kinds of elements, by their lower-case names, that the tree builder, the writer and its layout
// estimate tell apart.

inline bool oneOf(QStringView name, std::initializer_list<QStringView> names) {
    return std::find(names.begin(), names.end(), name) != names.end();
}

inline bool isHeading(QStringView name) { return oneOf(name, {u"h1", u"h2", u"h3", u"h4", u"h5", u"h6"}); }

inline bool isTablePart(QStringView name) {
    return oneOf(name, {u"table", u"caption", u"thead", u"tbody", u"tfoot", u"tr", u"td", u"th"});
}

// Elements that have no contents and no end tag.
inline bool isVoidElement(QStringView name) {
    return oneOf(name, {u"area", u"base", u"basefont", u"bgsound", u"br", u"col", u"embed", u"frame", u"hr", u"img",
                        u"input", u"keygen", u"link", u"meta", u"param", u"source", u"track", u"wbr"});
}

// Elements as written that the renderer lays out as blocks.
inline bool isBlock(QStringView name) {
    return isHeading(name) || oneOf(name, {u"p", u"div", u"ul", u"ol", u"li", u"dl", u"dt", u"dd", u"table", u"caption",
                                           u"tr", u"pre", u"blockquote", u"hr", u"center"});
}

}  // namespace halvane::ui
