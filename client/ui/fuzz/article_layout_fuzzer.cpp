// Feeds arbitrary bytes, read as UTF-8, to the article page as a server's article body: written
// anew, laid out as the page's text item does at the page's width and at a narrow one, and the
// first screen drawn. What Qt does with the markup is where the writer's estimate of the cost can
// be wrong, so libFuzzer's -timeout and -rss_limit_mb make any body that costs the page more than
// a moment, or more memory than a page should, a finding; the bounds that hold for every body are
// checked on the way. A body costs most where a small piece comes many times over, which the
// code's coverage does not reward: the search is also steered by what the layout costs
// (layout_cost_features.hpp) and by a mutation that repeats pieces (piece_repetition.hpp).
#include <QGuiApplication>
#include <QImage>
#include <QString>
#include <QTextDocument>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <iterator>
#include <random>
#include <vector>

#include "article_page_layout.hpp"
#include "costly_article_bodies.hpp"
#include "layout_cost_features.hpp"
#include "piece_repetition.hpp"
#include "pages/article/article_allowlist.hpp"
#include "pages/article/article_markup.hpp"
#include "pages/article/article_page_markup.hpp"
#include "pages/article/element_kinds.hpp"
#include "pages/article/markup_reader.hpp"

namespace {

using namespace halvane::ui;

// The renderer never finishes a document taller than INT_MAX / 256 px, about 8.39 million.
constexpr double kMostHeight = 2'000'000;
constexpr qint64 kMostCells = 4000;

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
        if (!allowedElement(token->text)) {
            return false;
        }
        const bool isVoid = isVoidElement(token->text);
        if (token->kind == MarkupToken::Kind::StartTag) {
            if (!isVoid) {
                open.push_back(token->text);
            }
        } else if (isVoid || open.empty() || open.back() != token->text) {
            return false;
        } else {
            open.pop_back();
        }
    }
    return open.empty();
}

// The screens that each input is drawn on, kept from one input to the next as the page keeps its
// window: a new one each time would cost more than many a body.
std::vector<QImage>& screens() {
    static std::vector<QImage> kept = [] {
        std::vector<QImage> made;
        for (const int width : testing::kArticlePageWidths) {
            made.emplace_back(width, testing::kArticleScreenHeight, QImage::Format_ARGB32_Premultiplied);
        }
        return made;
    }();
    return kept;
}

}  // namespace

// Leaks are not looked for: fontconfig, under Qt, keeps the fonts it has read for the whole process
// in memory that no pointer reaches, and Qt's own caches live until exit. The layout allocates and
// frees a great many small pieces; with the sanitizer's default quarantine of 256 MB of freed
// memory, the process's size would tell more about that than about what a body makes the page
// keep (-rss_limit_mb), and the layout would run at half its speed, further from what the page
// pays (-timeout).
extern "C" const char* __asan_default_options() { return "detect_leaks=0:quarantine_size_mb=64"; }

extern "C" std::size_t LLVMFuzzerMutate(std::uint8_t* data, std::size_t size, std::size_t maxSize);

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
    for (std::size_t layout = 0; layout < std::size(testing::kArticlePageWidths); ++layout) {
        QTextDocument document;
        testing::showAsTheArticlePage(document, pageMarkup, screens()[layout]);
        fuzzing::noteLayoutCost(document, layout);
        require(document.size().height() < kMostHeight, "the document is taller than the bound");
        require(testing::tableCells(document.rootFrame()) <= kMostCells, "the tables hold more cells than the bound");
    }
    return 0;
}

// One mutation in four repeats a piece of the input (piece_repetition.hpp); the others are
// libFuzzer's own, with the dictionary.
extern "C" std::size_t LLVMFuzzerCustomMutator(std::uint8_t* data, std::size_t size, std::size_t maxSize,
                                               unsigned int seed) {
    std::minstd_rand random(seed);
    if (random() % 4 == 0) {
        const std::size_t repeated = fuzzing::repeatPiece(data, size, maxSize, random);
        if (repeated != size) {
            return repeated;
        }
    }
    return LLVMFuzzerMutate(data, size, maxSize);
}
