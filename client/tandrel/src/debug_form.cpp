#include "debug_form.hpp"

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

// Decodes one UTF-8 character at the front of `text`; an invalid sequence yields U+FFFD for its
// first byte.
char32_t take_character(std::string_view& text, std::size_t& length)
{
    const auto lead = static_cast<unsigned char>(text[0]);
    std::size_t extra = 0;
    char32_t code = 0;
    if (lead < 0x80) {
        length = 1;
        return lead;
    }
    if ((lead & 0xE0) == 0xC0) {
        extra = 1;
        code = lead & 0x1F;
    } else if ((lead & 0xF0) == 0xE0) {
        extra = 2;
        code = lead & 0x0F;
    } else if ((lead & 0xF8) == 0xF0) {
        extra = 3;
        code = lead & 0x07;
    } else {
        length = 1;
        return 0xFFFD;
    }
    if (text.size() <= extra) {
        length = 1;
        return 0xFFFD;
    }
    for (std::size_t i = 1; i <= extra; ++i) {
        const auto next = static_cast<unsigned char>(text[i]);
        if ((next & 0xC0) != 0x80) {
            length = 1;
            return 0xFFFD;
        }
        code = (code << 6) | (next & 0x3F);
    }
    static constexpr char32_t smallest[] = {0, 0x80, 0x800, 0x10000};
    if (code < smallest[extra] || code > 0x10FFFF || (code >= 0xD800 && code <= 0xDFFF)) {
        length = 1;
        return 0xFFFD;
    }
    length = extra + 1;
    return code;
}

}  // namespace

void append_quoted(std::string& out, std::string_view text)
{
    out.push_back('"');
    while (!text.empty()) {
        std::size_t length = 0;
        const char32_t c = take_character(text, length);
        switch (c) {
        case '"': out += "\\\""; break;
        case '\\': out += "\\\\"; break;
        case '\n': out += "\\n"; break;
        case '\r': out += "\\r"; break;
        case '\t': out += "\\t"; break;
        case '\0': out += "\\0"; break;
        default:
            if (c == 0xFFFD && length == 1) {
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
