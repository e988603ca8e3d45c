/*
 * Parses a logging spec of the form "directives/regex" into a Filter and decides which log lines
 * pass it. Directives are comma-separated "name=level", a bare level applying to every target, or
 * a bare name meaning Trace. The Filter keeps them ordered by name length, so admits, scanning
 * from the back, lets the longest matching prefix decide. Bad items are dropped with a warning.
 * More than one '/' discards the whole spec, leaving Error for every target.
 */
#include "filter.hpp"

#include <re2/re2.h>

#include <utf8.hpp>

#include <algorithm>
#include <cctype>
#include <ranges>
#include <utility>

namespace halvane::logging {

namespace {

std::string_view trim(std::string_view text)
{
    // Cast to unsigned char because isspace is undefined for negative values.
    const auto is_blank = [](unsigned char c) { return std::isspace(c) != 0; };
    while (!text.empty() && is_blank(text.front())) {
        text.remove_prefix(1);
    }
    while (!text.empty() && is_blank(text.back())) {
        text.remove_suffix(1);
    }
    return text;
}

// Every piece between separators, empty ones included: "a,,b" has three and "" has one.
std::vector<std::string_view> split(std::string_view text, char separator)
{
    std::vector<std::string_view> parts;
    for (;;) {
        const auto at = text.find(separator);
        parts.push_back(text.substr(0, at));
        if (at == std::string_view::npos) {
            return parts;
        }
        text.remove_prefix(at + 1);
    }
}

std::string invalid_spec(std::string_view what)
{
    return "warning: invalid logging spec '" + std::string(what) + "', ignoring it";
}

}  // namespace

std::optional<Level> parse_level(std::string_view text)
{
    static constexpr std::pair<std::string_view, Level> names[] = {
        {"off", Level::Off},     {"error", Level::Error}, {"warn", Level::Warn},
        {"info", Level::Info},   {"debug", Level::Debug}, {"trace", Level::Trace},
    };
    for (const auto& [name, level] : names) {
        // Case-insensitive, and lengths must match too, so "WARN" matches and "warning" does not.
        if (std::ranges::equal(text, name, [](char a, char b) {
                return std::tolower(static_cast<unsigned char>(a)) == b;
            })) {
            return level;
        }
    }
    return std::nullopt;
}

std::string_view level_name(Level level)
{
    switch (level) {
    case Level::Error: return "ERROR";
    case Level::Warn: return "WARN";
    case Level::Info: return "INFO";
    case Level::Debug: return "DEBUG";
    case Level::Trace: return "TRACE";
    case Level::Off: break;
    }
    return "OFF";
}

Filter::Filter(std::vector<Directive> directives, std::shared_ptr<const re2::RE2> message_pattern)
    : directives_(std::move(directives)), message_pattern_(std::move(message_pattern))
{
    // No directives means Error for every target.
    if (directives_.empty()) {
        directives_.push_back({std::nullopt, Level::Error});
    }
    // Stable sort by name length, with unnamed directives counting as 0; ties keep spec order.
    // E.g. "info,app=debug,app::db=trace" sorts to info, app, app::db.
    std::ranges::stable_sort(directives_, {}, [](const Directive& d) { return d.name ? d.name->size() : 0; });
    for (const auto& directive : directives_) {
        max_level_ = std::max(max_level_, directive.level);
    }
}

bool Filter::admits(Level level, std::string_view target) const
{
    // Longest name first, as a plain string prefix. With the example above, "app::db::pool" gets
    // trace, "app::ui" and "apple" get debug, and "net" gets info.
    for (const auto& directive : std::views::reverse(directives_)) {
        if (!directive.name || target.starts_with(*directive.name)) {
            return level <= directive.level;
        }
    }
    // Reached only when no directive is unnamed and no name prefixes the target.
    return false;
}

bool Filter::admits_message(std::string_view message) const
{
    if (!message_pattern_) {
        return true;
    }
    const auto matches = [this](std::string_view text) {
        // PartialMatch finds the pattern anywhere in the text, not only across the whole of it.
        return re2::RE2::PartialMatch(re2::StringPiece(text.data(), text.size()), *message_pattern_);
    };
    // The pattern reads UTF-8, where "." and "[^...]" never match a byte outside a well-formed
    // sequence. Messages carry gateways' text in other encodings or cut off mid-character, so
    // such a message is matched with each broken sequence as one U+FFFD: it stays a character
    // for "." while patterns with non-ASCII characters keep their meaning, which reading
    // message and pattern as Latin-1 would change.
    if (system::valid_utf8(message)) {
        return matches(message);
    }
    return matches(system::decode_utf8_lossy(message));
}

ParsedFilter parse_filter(std::string_view text)
{
    std::vector<std::string> warnings;
    const auto sections = split(text, '/');
    if (sections.size() > 2) {
        warnings.push_back("warning: invalid logging spec '" + std::string(text) +
                           "', ignoring it (too many '/'s)");
        // Filter({}) falls back to Error for every target.
        return {Filter({}, nullptr), std::move(warnings)};
    }

    std::vector<Directive> directives;
    for (auto item : split(sections[0], ',')) {
        item = trim(item);
        if (item.empty()) {
            continue;
        }
        const auto parts = split(item, '=');
        // A bare word is a level for all targets if it names one, and otherwise a target at Trace.
        if (parts.size() == 1) {
            if (auto level = parse_level(parts[0])) {
                directives.push_back({std::nullopt, *level});
            } else {
                directives.push_back({std::string(parts[0]), Level::Trace});
            }
        } else if (parts.size() == 2) {
            // "name=" with nothing after it means Trace. Parts are not trimmed, so "app = debug"
            // fails on " debug".
            if (parts[1].empty()) {
                directives.push_back({std::string(parts[0]), Level::Trace});
            } else if (auto level = parse_level(parts[1])) {
                directives.push_back({std::string(parts[0]), *level});
            } else {
                warnings.push_back(invalid_spec(parts[1]));
            }
        } else {
            // More than one '='.
            warnings.push_back(invalid_spec(item));
        }
    }

    std::shared_ptr<const re2::RE2> pattern;
    if (sections.size() == 2) {
        re2::RE2::Options options;
        // Errors are reported as a warning here instead of being logged by RE2.
        options.set_log_errors(false);
        auto compiled = std::make_shared<const re2::RE2>(
            re2::StringPiece(sections[1].data(), sections[1].size()), options);
        if (compiled->ok()) {
            pattern = std::move(compiled);
        } else {
            warnings.push_back("warning: invalid regex filter - " + compiled->error());
        }
    }
    return {Filter(std::move(directives), std::move(pattern)), std::move(warnings)};
}

}  // namespace halvane::logging
