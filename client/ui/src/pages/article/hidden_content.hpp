#pragma once

#include <QList>
#include <QStringView>

#include "pages/article/foreign_content.hpp"
#include "pages/article/markup_reader.hpp"

namespace halvane::ui {

// Whether a browser shows nothing of an element and all it holds, whatever the element: the hidden
// attribute, display:none in its style attribute, a template's contents, a data list, a dialog
// that is not open. The element's end, and so the end of what is hidden, is where the tree builder closes
// it, implied end tags included.
bool hidesItsContents(Namespace space, QStringView name, const QList<MarkupAttribute>& attributes);

}  // namespace halvane::ui
