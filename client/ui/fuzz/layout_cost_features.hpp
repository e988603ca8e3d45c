#pragma once

#include <QTextDocument>
#include <cstddef>

namespace halvane::ui::fuzzing {

// What a laid-out document asks of the renderer, told to libFuzzer as features of the input, as
// the code's coverage is: an input whose document reaches a new order of magnitude of height,
// lines, blocks, distinct formats, table cells or characters is kept and mutated further.
// Coverage alone rewards new paths through the code, and the costliest bodies take the paths that
// cheap ones take, only more often; with these the search climbs toward what costs most instead
// of waiting to stumble on it. `layout` tells apart the widths that one input is laid out at.
void noteLayoutCost(const QTextDocument& document, std::size_t layout);

}  // namespace halvane::ui::fuzzing
