#include "debug_form.hpp"

#include <utf8.hpp>

#include <fmt/format.h>

#include <iterator>

namespace halvane::tandrel {

namespace {

// Characters that change or hide what a reader sees without printing themselves.
bool prints(char32_t c)
{
    if (c < 0x20 || (c >= 0x7F && c <= 0x9F)) {
        return false;
    }
    static constexpr std::pair<char32_t, char32_t> invisible[] = {
        {0x00AD, 0x00AD},   {0x0600, 0x0605},   {0x061C, 0x061C},   {0x06DD, 0x06DD},
        {0x070F, 0x070F},   {0x180E, 0x180E},   {0x200B, 0x200F},   {0x2028, 0x202E},
        {0x2060, 0x2064},   {0x2066, 0x206F},   {0xFEFF, 0xFEFF},   {0xFFF9, 0xFFFB},
        {0xE0001, 0xE0001}, {0xE0020, 0xE007F},
    };
    for (const auto& [first, last] : invisible) {
        if (c >= first && c <= last) {
            return false;
        }
    }
    return true;
}

}  // namespace

void append_quoted(std::string& out, std::string_view text)
{
    out.push_back('"');
    while (!text.empty()) {
        std::size_t length = 0;
        const auto decoded = system::next_code_point(text, length);
        const char32_t c = decoded.value_or(0xFFFD);
        switch (c) {
        case '"': out += "\\\""; break;
        case '\\': out += "\\\\"; break;
        case '\n': out += "\\n"; break;
        case '\r': out += "\\r"; break;
        case '\t': out += "\\t"; break;
        case '\0': out += "\\0"; break;
        default:
            if (!decoded) {
                out += "\\u{fffd}";
            } else if (prints(c)) {
                out.append(text.substr(0, length));
            } else {
                fmt::format_to(std::back_inserter(out), "\\u{{{:x}}}", static_cast<std::uint32_t>(c));
            }
        }
        text.remove_prefix(length);
    }
    out.push_back('"');
}

std::string debug_form(const std::optional<std::string>& value)
{
    if (!value) {
        return "None";
    }
    std::string out = "Some(";
    append_quoted(out, *value);
    out.push_back(')');
    return out;
}

}  // namespace halvane::tandrel
