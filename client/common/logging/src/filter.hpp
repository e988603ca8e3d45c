#pragma once

#include "level.hpp"

#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace re2 {
class RE2;
}

namespace halvane::logging {

// One directive of a filter text: a level for every target (no name), or a level for the targets
// that begin with a name.
struct Directive {
    std::optional<std::string> name;
    Level level;
};

// Which records pass: the directive with the longest name that begins the target decides by level,
// and a regular expression, when given, must match somewhere in the message, in which each byte
// sequence that is not UTF-8 reads as one U+FFFD. Matching takes time and stack in proportion to
// the message whatever the pattern, since messages can carry text that local clients and gateways
// sent.
class Filter {
public:
    Filter(std::vector<Directive> directives, std::shared_ptr<const re2::RE2> message_pattern);

    [[nodiscard]] bool admits(Level level, std::string_view target) const;
    [[nodiscard]] bool admits_message(std::string_view message) const;
    // The most detailed level that any directive admits: records above it are dropped unformatted.
    [[nodiscard]] Level max_level() const { return max_level_; }

private:
    // Sorted by name length, shortest first, so the last match is the most specific.
    std::vector<Directive> directives_;
    std::shared_ptr<const re2::RE2> message_pattern_;
    Level max_level_ = Level::Off;
};

struct ParsedFilter {
    Filter filter;
    // Complaints about the text, each one line for standard error.
    std::vector<std::string> warnings;
};

// Parses "directive,directive/regex". A text that yields no directive admits errors only.
ParsedFilter parse_filter(std::string_view text);

}  // namespace halvane::logging
