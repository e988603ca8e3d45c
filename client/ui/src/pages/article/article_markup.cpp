/*
 * Drives the rewrite: the reader hands out tokens and the tree builder writes them, until the
 * input ends or the builder cuts the article.
 */
#include "pages/article/article_markup.hpp"

#include "pages/article/article_tree_builder.hpp"
#include "pages/article/markup_reader.hpp"

namespace halvane::ui {

RewrittenArticle rewrittenArticle(const QString& body) {
    MarkupReader reader(body);
    ArticleTreeBuilder tree(body.size());
    while (!tree.isCut()) {
        reader.readCdataSections(tree.inForeignContent());
        std::optional<MarkupToken> token = reader.next();
        if (!token) {
            break;
        }
        switch (token->kind) {
        case MarkupToken::Kind::Text: tree.text(token->text); break;
        // The builder's answer to a start tag tells the reader how to read that element's
        // contents.
        case MarkupToken::Kind::StartTag: reader.readContentsAs(tree.start(*token)); break;
        case MarkupToken::Kind::EndTag: tree.end(token->text); break;
        }
    }
    // Taken before finished() consumes the builder.
    const bool cut = tree.isCut();
    return RewrittenArticle{std::move(tree).finished(), cut};
}

}  // namespace halvane::ui
