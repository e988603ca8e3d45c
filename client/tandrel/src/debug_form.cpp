/*
 * Renders texts the way the log shows them. The shared quoting routine is given this file's table
 * of invisible code-point ranges, and optional texts are wrapped as None or Some(...).
 */
#include "debug_form.hpp"

#include <quoted_text.hpp>

namespace halvane::tandrel {

namespace {

// Characters that change or hide what a reader sees without printing themselves.
constexpr std::pair<char32_t, char32_t> kInvisible[] = {
    {0x00AD, 0x00AD},   {0x0600, 0x0605},   {0x061C, 0x061C},   {0x06DD, 0x06DD},
    {0x070F, 0x070F},   {0x180E, 0x180E},   {0x200B, 0x200F},   {0x2028, 0x202E},
    {0x2060, 0x2064},   {0x2066, 0x206F},   {0xFEFF, 0xFEFF},   {0xFFF9, 0xFFFB},
    {0xE0001, 0xE0001}, {0xE0020, 0xE007F},
};

constexpr system::QuoteStyle kDebugStyle{kInvisible, true, false};

}  // namespace

void append_quoted(std::string& out, std::string_view text)
{
    system::append_quoted(out, text, kDebugStyle);
}

std::string debug_form(const std::optional<std::string>& value)
{
    // An absent value prints as None, while an empty text prints as Some("").
    if (!value) {
        return "None";
    }
    std::string out = "Some(";
    append_quoted(out, *value);
    out.push_back(')');
    return out;
}

}  // namespace halvane::tandrel
