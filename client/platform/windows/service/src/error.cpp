/*
 * Builds chained errors by wrapping and renders them as indented text.
 */
#include "error.hpp"

#include <fmt/format.h>

#include <iterator>
#include <utility>

namespace halvane::service_host {

namespace {

void append_indented(std::string& out, std::string_view text, std::string_view indent)
{
    // Each line feed in a cause is followed by the indent: "a\nb" with four blanks becomes "a\n
    // b".
    for (const char c : text) {
        out.push_back(c);
        if (c == '\n') {
            out.append(indent);
        }
    }
}

}  // namespace

Error wrap(std::string message, Error inner)
{
    // Wrapping "c" around {"b", ["a"]} gives {"c", ["b", "a"]}: the inner message comes first,
    // then its causes.
    Error outer{std::move(message), {std::move(inner.message)}};
    outer.causes.insert(outer.causes.end(), std::make_move_iterator(inner.causes.begin()),
                        std::make_move_iterator(inner.causes.end()));
    return outer;
}

std::string report_form(const Error& error)
{
    std::string out = error.message;
    if (error.causes.empty()) {
        return out;
    }
    out += "\n\nCaused by:";
    if (error.causes.size() == 1) {
        out += "\n    ";
        append_indented(out, error.causes.front(), "    ");
        return out;
    }
    for (std::size_t index = 0; index < error.causes.size(); ++index) {
        // Index 0 gives "\n    0: ", seven characters before the text, matching the seven-blank
        // indent below.
        fmt::format_to(std::back_inserter(out), "\n{:>5}: ", index);
        append_indented(out, error.causes[index], "       ");
    }
    return out;
}

}  // namespace halvane::service_host
