#pragma once

#include <QString>
#include <QStringView>
#include <optional>

#include "pages/article/font_families.hpp"

namespace halvane::ui {

// What an article may hand the rich-text renderer: the elements, their attributes and the style
// properties that articles use to lay out text, each attribute and property with values of its
// own kind. None of them makes the renderer load anything.

struct AllowedElement {
    QStringView name;
    // The element written in its place, with a style of its own, where the renderer lacks it or
    // draws it unlike a browser (it draws section or figure inline, address inline and italic):
    // the one that looks as a browser draws it. Empty: the element itself.
    QStringView writtenAs = {};
    QStringView writtenStyle = {};

    QStringView written() const { return writtenAs.isEmpty() ? name : writtenAs; }
};

// The element of that name (lower case) on the list, or nothing.
const AllowedElement* allowedElement(QStringView name);

// The value of an attribute of an element on the list, as it is written: nothing when the
// attribute is not on the list for that element or its value is not of its kind. The style
// attribute is written anew from its declarations (rebuiltStyle). Font family lists count
// against what the article may still name.
std::optional<QString> allowedAttributeValue(QStringView element, QStringView attribute, QStringView value,
                                             ArticleFontFamilies& fontFamilies);

// The declarations of a style attribute whose properties are on the list and whose values are of
// their kind, written anew ("color: #ff0000; margin-top: 2px"); empty when none is.
QString rebuiltStyle(QStringView declarations, ArticleFontFamilies& fontFamilies);

}  // namespace halvane::ui
