// Feeds arbitrary bytes, read as UTF-8, to the article page as a server's article body: written
// anew, laid out as the page's text item does at the page's width and at a narrow one, and the
// first screen drawn. What Qt does with markup is where the writer's estimate of the cost can be
// wrong, so libFuzzer's -timeout and -rss_limit_mb make any body that costs the page more than a
// moment, or more memory than a page should, a finding; the bounds that hold for every body are
// checked on the way.
#include <QGuiApplication>
#include <QImage>
#include <QString>
#include <QTextDocument>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <vector>

#include "article_page_layout.hpp"
#include "costly_article_bodies.hpp"
#include "pages/article/article_allowlist.hpp"
#include "pages/article/article_markup.hpp"
#include "pages/article/article_page_markup.hpp"
#include "pages/article/markup_reader.hpp"

namespace {

using namespace halvane::ui;

// The renderer never finishes a document taller than INT_MAX / 256 px, about 8.39 million.
constexpr double kMostHeight = 2'000'000;
constexpr qint64 kMostCells = 4000;
constexpr int kScreenHeight = 800;

void require(bool holds, const char* bound) {
    if (!holds) {
        std::fprintf(stderr, "article_layout_fuzzer: %s\n", bound);
        std::abort();
    }
}

// Whether the markup, read back through the page's own reader, names only allowed elements and
// closes each one it opens, innermost first: what the writer promises the renderer.
bool readsBalanced(const QString& markup) {
    MarkupReader reader(markup);
    std::vector<QString> open;
    while (std::optional<MarkupToken> token = reader.next()) {
        if (token->kind == MarkupToken::Kind::Text) {
            continue;
        }
        const AllowedElement* element = allowedElement(token->text);
        if (!element) {
            return false;
        }
        if (token->kind == MarkupToken::Kind::StartTag) {
            if (!element->isVoid) {
                open.push_back(token->text);
            }
        } else if (element->isVoid || open.empty() || open.back() != token->text) {
            return false;
        } else {
            open.pop_back();
        }
    }
    return open.empty();
}

}  // namespace

// Leaks are not looked for: fontconfig, under Qt, keeps the fonts it has read for the whole process
// in memory that no pointer reaches, and Qt's own caches live until exit.
extern "C" const char* __asan_default_options() { return "detect_leaks=0"; }

extern "C" int LLVMFuzzerInitialize(int* argc, char*** argv) {
    // Qt gets arguments of its own, so that it takes none of libFuzzer's.
    static int qtArgc = *argc > 0 ? 1 : 0;
    static char* qtArgv[] = {*argc > 0 ? (*argv)[0] : nullptr, nullptr};
    qputenv("QT_QPA_PLATFORM", "offscreen");
    static QGuiApplication application(qtArgc, qtArgv);
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const QString body = QString::fromUtf8(reinterpret_cast<const char*>(data), qsizetype(size));
    const RewrittenArticle article = rewrittenArticle(body);
    require(article.markup.size() <= 8 * body.size() + 4096, "the markup grew past 8 times the body");
    require(readsBalanced(article.markup), "the markup does not read back balanced");
    const QString pageMarkup = articlePageMarkup(article, u"The rest is left out.");
    for (const int width : {400, 200}) {
        QTextDocument document;
        QImage screen(width, kScreenHeight, QImage::Format_ARGB32_Premultiplied);
        testing::showAsTheArticlePage(document, pageMarkup, screen);
        require(document.size().height() < kMostHeight, "the document is taller than the bound");
        require(testing::tableCells(document.rootFrame()) <= kMostCells, "the tables hold more cells than the bound");
    }
    return 0;
}
