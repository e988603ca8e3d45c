#include "quoted.hpp"

#include <utf8.hpp>

#include <fmt/format.h>

#include <cstdint>
#include <iterator>

namespace halvane::service_host {

namespace {

// Characters that would be invisible or rearrange the line around them in a log.
bool prints(char32_t code)
{
    const bool control = code < 0x20 || (code >= 0x7F && code <= 0x9F);
    const bool invisible = code == 0xAD || (code >= 0x200B && code <= 0x200F) ||
                           (code >= 0x2028 && code <= 0x202E) || (code >= 0x2060 && code <= 0x2069) ||
                           code == 0xFEFF;
    return !control && !invisible;
}

}  // namespace

std::string quoted_form(std::string_view text)
{
    std::string out = "\"";
    for (std::size_t position = 0; position < text.size();) {
        const auto start = position;
        const auto code = system::next_code_point(text, position);
        if (!code) {
            fmt::format_to(std::back_inserter(out), "\\x{:02X}", static_cast<unsigned char>(text[start]));
            continue;
        }
        switch (*code) {
        case '\\': out += "\\\\"; break;
        case '"': out += "\\\""; break;
        case '\t': out += "\\t"; break;
        case '\r': out += "\\r"; break;
        case '\n': out += "\\n"; break;
        default:
            if (prints(*code)) {
                out.append(text.substr(start, position - start));
            } else {
                fmt::format_to(std::back_inserter(out), "\\u{{{:x}}}", static_cast<std::uint32_t>(*code));
            }
        }
    }
    out += '"';
    return out;
}

}  // namespace halvane::service_host
