#pragma once

#include <string_view>

namespace halvane::system {

// `text` without the blanks and tabs at either end, as header and unit-file values are read.
inline std::string_view trim_blanks(std::string_view text)
{
    const auto first = text.find_first_not_of(" \t");
    if (first == std::string_view::npos) {
        return {};
    }
    return text.substr(first, text.find_last_not_of(" \t") - first + 1);
}

}  // namespace halvane::system
