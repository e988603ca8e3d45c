#pragma once

#include <cstddef>
#include <cstdint>
#include <random>

namespace halvane::ui::fuzzing {

// Repeats a short piece of the input in place, from a few times to a few thousand, as far as
// `maxSize` allows: a line end, a list item, a glyph, a cell. What costs the renderer most is a
// small piece many times over, which the byte mutations reach only by chance, one copy at a
// time. Returns the new size; the input unchanged (its size) when there is no room.
std::size_t repeatPiece(std::uint8_t* data, std::size_t size, std::size_t maxSize, std::minstd_rand& random);

}  // namespace halvane::ui::fuzzing
