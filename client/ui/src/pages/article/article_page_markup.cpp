#include "pages/article/article_page_markup.hpp"

#include "pages/article/text_runs.hpp"

namespace halvane::ui {

namespace {

// Rules lines and paragraphs sit close together, as in the web site's own article layout.
const QString kArticleStyle =
    QStringLiteral("<style>hr { margin-top: 2px; margin-bottom: 2px; } p { margin-bottom: 2px; }</style>");

}  // namespace

QString articlePageMarkup(const RewrittenArticle& article, QStringView cutNote) {
    if (!article.cut) {
        return kArticleStyle + article.markup;
    }
    return kArticleStyle + article.markup + QStringLiteral("<p><i>") + escaped(cutNote, false) + QStringLiteral("</i></p>");
}

}  // namespace halvane::ui
