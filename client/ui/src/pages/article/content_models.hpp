#pragma once

#include <QStringView>

#include "pages/article/markup_reader.hpp"

namespace halvane::ui {

// How the contents of an HTML element are read, as a browser with scripts on reads them: script,
// style, title, iframe, noembed, noframes and noscript hold text that is not shown; textarea and
// xmp hold text that is shown, and plaintext all the rest of the body; the others hold markup.
// The head element is not among them: a browser shows what a body puts in one.
ContentModel htmlContentModel(QStringView name);

}  // namespace halvane::ui
