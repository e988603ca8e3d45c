#include "layout_cost_features.hpp"

#include <QTextBlock>
#include <QTextLayout>
#include <algorithm>
#include <bit>
#include <cstdint>
#include <iterator>

#include "article_page_layout.hpp"
#include "costly_article_bodies.hpp"

namespace halvane::ui::fuzzing {

namespace {

enum Measure { kHeight, kLines, kBlocks, kFormats, kCells, kCharacters, kMeasures };
constexpr std::size_t kLayouts = std::size(testing::kArticlePageWidths);
constexpr int kOrders = 64;

// libFuzzer reads every byte of this section after each input, as it reads the code's coverage
// counters, and clears it before the next; a byte that is set is a feature.
__attribute__((used, section("__libfuzzer_extra_counters"))) std::uint8_t costOrders[kLayouts][kMeasures][kOrders];

void note(std::size_t layout, Measure measure, qint64 value) {
    const int order = std::min(kOrders - 1, int(std::bit_width(std::uint64_t(std::max<qint64>(value, 0)))));
    costOrders[std::min(layout, kLayouts - 1)][measure][order] = 1;
}

qint64 lines(const QTextDocument& document) {
    qint64 count = 0;
    for (QTextBlock block = document.begin(); block.isValid(); block = block.next()) {
        count += block.layout()->lineCount();
    }
    return count;
}

}  // namespace

void noteLayoutCost(const QTextDocument& document, std::size_t layout) {
    note(layout, kHeight, qint64(document.size().height()));
    note(layout, kLines, lines(document));
    note(layout, kBlocks, document.blockCount());
    note(layout, kFormats, document.allFormats().size());
    note(layout, kCells, testing::tableCells(document.rootFrame()));
    note(layout, kCharacters, document.characterCount());
}

}  // namespace halvane::ui::fuzzing
