#pragma once

#include <QString>
#include <QStringView>

#include "pages/article/article_markup.hpp"

namespace halvane::ui {

// What the article page hands its rich-text item: the page's own style rules, the article written
// anew, and where the article was cut, a line of the page's own in the reader's language (`cutNote`)
// that says the rest is left out.
QString articlePageMarkup(const RewrittenArticle& article, QStringView cutNote);

}  // namespace halvane::ui
