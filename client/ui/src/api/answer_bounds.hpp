#pragma once

#include <QtGlobal>

namespace halvane::ui {

// Bounds on every answer of either back end, checked where answers enter (ApiService). An answer
// past either reads as a malformed one. The largest real answer is an article of some tens of
// kilobytes, the deepest about five levels; the screens copy and print values recursively, so
// depth must be bounded before any of them sees a value.
inline constexpr qint64 kMaxAnswerBodyBytes = 4 << 20;
inline constexpr int kMaxAnswerNesting = 256;

}  // namespace halvane::ui
