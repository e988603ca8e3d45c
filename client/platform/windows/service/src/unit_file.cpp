/*
 * Turns an executable path and free text into values that a systemd unit file reads back
 * literally, renders a notify-type unit from them, and rewrites the Description= of existing unit
 * text. The two value functions first refuse input systemd would read differently, then double
 * each "%"; render_unit only places what they return. with_description splits the unit into line
 * views, finds the [Unit] section and replaces or inserts one line.
 */
#include "unit_file.hpp"

#include <blanks.hpp>

#include <utf8.hpp>

#include <fmt/format.h>

#include <algorithm>
#include <cerrno>
#include <vector>

namespace halvane::service_host {

namespace {

bool is_control(char c)
{
    // The cast matters where char is signed: a byte such as 0xC3 would otherwise be negative,
    // count as below 0x20 and refuse every non-ASCII UTF-8 path.
    const auto byte = static_cast<unsigned char>(c);
    return byte < 0x20 || byte == 0x7F;
}

// Doubles each "%" so systemd reads no specifier, e.g. "50% load" becomes "50%% load".
std::string escape_specifiers(std::string_view text)
{
    std::string out;
    for (const char c : text) {
        out.push_back(c);
        if (c == '%') {
            out.push_back('%');
        }
    }
    return out;
}

// The views point into `text`, so they must not outlive it. A final newline yields no empty last
// line: "a\n\nb\n" gives "a", "", "b".
std::vector<std::string_view> lines_of(std::string_view text)
{
    std::vector<std::string_view> lines;
    while (!text.empty()) {
        const auto end = text.find('\n');
        lines.push_back(text.substr(0, end));
        text.remove_prefix(end == std::string_view::npos ? text.size() : end + 1);
    }
    return lines;
}

bool is_description_line(std::string_view line)
{
    const auto equals = line.find('=');
    // The key is trimmed, so " Description = x" also counts; a line with no "=" never matches.
    return equals != std::string_view::npos && system::trim_blanks(line.substr(0, equals)) == "Description";
}

}  // namespace

std::expected<std::string, int> exec_start_value(std::string_view executable_path)
{
    const bool refused = !executable_path.starts_with('/') || !system::valid_utf8(executable_path) ||
                         std::ranges::any_of(executable_path, [](char c) {
                             return is_control(c) || c == '"' || c == '\'' || c == '\\';
                         });
    if (refused) {
        return std::unexpected(EINVAL);
    }
    auto value = escape_specifiers(executable_path);
    // Only a space triggers quoting, since tabs and other control characters were refused above.
    // Example: "/opt/my app" becomes "\"/opt/my app\"". Quotes in the path were refused too, so
    // they cannot break the wrapping.
    if (value.find(' ') != std::string::npos) {
        value = '"' + value + '"';
    }
    return value;
}

std::expected<std::string, int> unit_text_value(std::string_view text)
{
    // trim_blanks(text) != text catches a blank at either end, which systemd would drop when it
    // reads the value back.
    const bool refused = !system::valid_utf8(text) || std::ranges::any_of(text, is_control) || system::trim_blanks(text) != text ||
                         text.ends_with('\\');
    if (refused) {
        return std::unexpected(EINVAL);
    }
    return escape_specifiers(text);
}

std::string render_unit(std::string_view description, std::string_view exec_start)
{
    // KillMode=mixed: a stop signals this program alone, which ends its child itself; systemd
    // only cleans up what is still left afterwards.
    return fmt::format("[Unit]\n"
                       "Description={}\n"
                       "\n"
                       "[Service]\n"
                       "Type=notify\n"
                       "User=root\n"
                       "ExecStart={}\n"
                       "KillMode=mixed\n"
                       "Restart=no\n"
                       "\n"
                       "[Install]\n"
                       "WantedBy=multi-user.target\n",
                       description, exec_start);
}

std::string with_description(std::string_view unit, std::string_view description)
{
    const std::string setting = "Description=" + std::string(description);
    auto lines = lines_of(unit);
    const auto header = std::ranges::find_if(lines, [](std::string_view line) { return system::trim_blanks(line) == "[Unit]"; });
    if (header == lines.end()) {
        // With no [Unit] header, a new section goes in front and the original text follows byte
        // for byte, while the other path rebuilds the text from lines.
        return fmt::format("[Unit]\n{}\n\n{}", setting, unit);
    }
    const auto section_end = std::find_if(std::next(header), lines.end(),
                                          [](std::string_view line) { return system::trim_blanks(line).starts_with('['); });
    // Only the first Description= of the section is replaced; a later one stays. With none, the
    // setting becomes the first line after the header.
    const auto existing = std::find_if(std::next(header), section_end, is_description_line);
    if (existing != section_end) {
        *existing = setting;
    } else {
        lines.insert(std::next(header), setting);
    }
    std::string out;
    // Every line gets "\n", so the result ends with a newline even when the input did not.
    for (const auto line : lines) {
        out.append(line);
        out.push_back('\n');
    }
    return out;
}

}  // namespace halvane::service_host
