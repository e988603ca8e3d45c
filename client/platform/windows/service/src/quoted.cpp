#include "quoted.hpp"

#include <quoted_text.hpp>

namespace halvane::service_host {

namespace {

// Characters that would be invisible or rearrange the line around them in a log.
constexpr std::pair<char32_t, char32_t> kInvisible[] = {
    {0x00AD, 0x00AD}, {0x200B, 0x200F}, {0x2028, 0x202E}, {0x2060, 0x2069}, {0xFEFF, 0xFEFF},
};

constexpr system::QuoteStyle kPathStyle{kInvisible, false, true};

}  // namespace

std::string quoted_form(std::string_view text)
{
    std::string out;
    system::append_quoted(out, text, kPathStyle);
    return out;
}

}  // namespace halvane::service_host
