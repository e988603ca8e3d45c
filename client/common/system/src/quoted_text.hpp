#pragma once

#include <span>
#include <string>
#include <string_view>
#include <utility>

namespace halvane::system {

// How a quoted text shows what does not print. Backslash, double quote, tab, carriage return and
// line feed are always escaped as \\ \" \t \r \n, and characters that do not print as \u{hex}.
struct QuoteStyle {
    // Characters that do not print besides the C0 and C1 controls: invisible format characters
    // and separators, as closed ranges.
    std::span<const std::pair<char32_t, char32_t>> invisible;
    // NUL as \0 rather than \u{0}.
    bool nul_as_backslash_zero = false;
    // A byte that does not belong to well-formed UTF-8 as \xHH rather than \u{fffd}.
    bool broken_byte_as_hex = false;
};

// Appends `text` between double quotes in `style`.
void append_quoted(std::string& out, std::string_view text, const QuoteStyle& style);

}  // namespace halvane::system
