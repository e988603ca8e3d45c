#include "quoted_text.hpp"

#include "utf8.hpp"

#include <algorithm>
#include <cstdint>
#include <cstdio>

namespace halvane::system {

namespace {

// C0 controls, DEL and C1 controls never print; the invisible ranges include both of their ends.
bool prints(char32_t code, std::span<const std::pair<char32_t, char32_t>> invisible)
{
    if (code < 0x20 || (code >= 0x7F && code <= 0x9F)) {
        return false;
    }
    return std::ranges::none_of(invisible, [code](const auto& range) {
        return code >= range.first && code <= range.second;
    });
}

void append_formatted(std::string& out, const char* format, unsigned value)
{
    char text[16];
    const int length = std::snprintf(text, sizeof text, format, value);
    out.append(text, static_cast<std::size_t>(length));
}

}  // namespace

void append_quoted(std::string& out, std::string_view text, const QuoteStyle& style)
{
    out.push_back('"');
    for (std::size_t position = 0; position < text.size();) {
        const auto start = position;
        const auto code = next_code_point(text, position);
        if (!code) {
            if (style.broken_byte_as_hex) {
                // Only the byte at `start` is shown for a broken sequence.
                append_formatted(out, "\\x%02X", static_cast<unsigned char>(text[start]));
            } else {
                out += "\\u{fffd}";
            }
            continue;
        }
        switch (*code) {
        case '"': out += "\\\""; break;
        case '\\': out += "\\\\"; break;
        case '\n': out += "\\n"; break;
        case '\r': out += "\\r"; break;
        case '\t': out += "\\t"; break;
        case '\0':
            if (style.nul_as_backslash_zero) {
                out += "\\0";
                break;
            }
            [[fallthrough]];
        default:
            if (prints(*code, style.invisible)) {
                // Printable characters are copied byte for byte rather than encoded again.
                out.append(text.substr(start, position - start));
            } else {
                append_formatted(out, "\\u{%x}", static_cast<std::uint32_t>(*code));
            }
        }
    }
    out.push_back('"');
}

}  // namespace halvane::system
