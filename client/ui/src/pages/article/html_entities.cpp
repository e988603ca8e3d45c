/*
 * Reads the named character reference at the start of a text from the standard's table, which is
 * sorted by name. The build checks that order, because entryNamed finds names by binary search.
 * The lengths of the longest name and the longest legacy name are also worked out when compiling.
 * They bound how far namedReference reads a run of letters and digits, which it tries first as a
 * whole name ended by ';' and then as its shorter legacy prefixes.
 */
#include "pages/article/html_entities.hpp"

#include <algorithm>
#include <iterator>
#include <ranges>
#include <string_view>

#include "pages/article/html_entity_table.hpp"

namespace halvane::ui {

namespace {

constexpr std::u16string_view nameOf(const NamedCharacters& entry) { return entry.name; }
constexpr qsizetype nameLength(const NamedCharacters& entry) { return qsizetype(nameOf(entry).size()); }

// Out of order, lower_bound would miss names without any error, so the build fails instead.
static_assert(std::ranges::is_sorted(kNamedCharacters, {}, nameOf), "the table is searched by halves");

constexpr qsizetype kLongestName = std::ranges::max(kNamedCharacters | std::views::transform(nameLength));
constexpr qsizetype kLongestLegacyName = std::ranges::max(
    kNamedCharacters | std::views::filter(&NamedCharacters::readWithoutSemicolon) | std::views::transform(nameLength));

bool isAsciiAlphanumeric(QChar c) {
    return (c >= u'a' && c <= u'z') || (c >= u'A' && c <= u'Z') || (c >= u'0' && c <= u'9');
}

const NamedCharacters* entryNamed(QStringView name) {
    const auto* found = std::lower_bound(std::begin(kNamedCharacters), std::end(kNamedCharacters), name,
                                         [](const NamedCharacters& entry, QStringView wanted) {
                                             return QStringView(entry.name) < wanted;
                                         });
    // lower_bound gives the first name not less than the one wanted, which may only begin with it;
    // anything but an exact match is nothing.
    return found == std::end(kNamedCharacters) || QStringView(found->name) != name ? nullptr : found;
}

// The characters point into the table's static storage, so the view never dangles.
NamedReference reference(const NamedCharacters& entry, qsizetype length, bool terminated) {
    return {std::u16string_view(entry.characters), length, terminated};
}

}  // namespace

std::optional<NamedReference> namedReference(QStringView text) {
    // Letters and digits past the longest name cannot be part of one.
    qsizetype run = 0;
    // The run may reach one past the longest name; such a run matches no name before ';', but its
    // legacy prefixes are still tried below.
    while (run < text.size() && run <= kLongestName && isAsciiAlphanumeric(text[run])) {
        ++run;
    }
    if (run < text.size() && text[run] == u';') {
        if (const NamedCharacters* entry = entryNamed(text.first(run))) {
            // The length counts the ';' so the caller resumes after it.
            return reference(*entry, run + 1, true);
        }
    }
    // Else the longest legacy name that the run begins with, as a browser takes the longest it knows.
    for (qsizetype length = std::min(run, kLongestLegacyName); length > 0; --length) {
        const NamedCharacters* entry = entryNamed(text.first(length));
        if (entry && entry->readWithoutSemicolon) {
            return reference(*entry, length, false);
        }
    }
    // Also nothing when the text does not start with a letter or digit.
    return std::nullopt;
}

}  // namespace halvane::ui
