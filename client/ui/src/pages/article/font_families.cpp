#include "pages/article/font_families.hpp"

#include <QRegularExpression>
#include <algorithm>

namespace halvane::ui {

namespace {

// Longer than the longest font stacks in common use (some 200 characters).
constexpr qsizetype kMaxListLength = 256;
// Names over the distinct lists of one article: a few font stacks of a dozen names each. Had no
// installed font any of them, the renderer's searches would take some tens of milliseconds.
constexpr qsizetype kMaxArticleNames = 48;

bool isNameCharacter(QChar c) { return c.isLetter() || c.isDigit() || c == u'-'; }

// A word of a name without quotes, as CSS reads one: it starts with a letter after any hyphens.
bool isWord(QStringView word) {
    qsizetype at = 0;
    while (at < word.size() && word[at] == u'-') {
        ++at;
    }
    if (at == word.size() || !word[at].isLetter()) {
        return false;
    }
    return std::all_of(word.begin() + at, word.end(), isNameCharacter);
}

}  // namespace

std::optional<QList<ArticleFontFamilies::Family>> ArticleFontFamilies::admitted(QStringView text) {
    static const QRegularExpression spaces(QStringLiteral(R"(\s+)"));
    const QStringView list = text.trimmed();
    if (list.isEmpty() || list.size() > kMaxListLength) {
        return std::nullopt;
    }
    QList<Family> families;
    QStringList names;
    for (QStringView part : list.split(u',')) {
        part = part.trimmed();
        Family family;
        if (part.size() >= 2 && (part.front() == u'"' || part.front() == u'\'') && part.back() == part.front()) {
            const QStringView name = part.sliced(1, part.size() - 2);
            if (name.trimmed().isEmpty() ||
                !std::all_of(name.begin(), name.end(), [](QChar c) { return c == u' ' || isNameCharacter(c); })) {
                return std::nullopt;
            }
            family = {name.toString(), true};
        } else {
            const QStringList words = part.toString().split(spaces, Qt::SkipEmptyParts);
            if (words.isEmpty() || !std::all_of(words.begin(), words.end(), isWord)) {
                return std::nullopt;
            }
            family = {words.join(u' '), false};
        }
        names.append(family.name);
        families.append(std::move(family));
    }
    if (!lists_.contains(names)) {
        if (names_ + names.size() > kMaxArticleNames) {
            return std::nullopt;
        }
        names_ += names.size();
        lists_.append(std::move(names));
    }
    return families;
}

std::optional<QString> ArticleFontFamilies::styleValue(QStringView text) { return writtenAnew(text, true); }

std::optional<QString> ArticleFontFamilies::faceValue(QStringView text) { return writtenAnew(text, false); }

std::optional<QString> ArticleFontFamilies::writtenAnew(QStringView text, bool keepQuotes) {
    const std::optional<QList<Family>> families = admitted(text);
    if (!families) {
        return std::nullopt;
    }
    QStringList written;
    for (const Family& family : *families) {
        written.append(keepQuotes && family.quoted ? u'"' + family.name + u'"' : family.name);
    }
    return written.join(QStringLiteral(", "));
}

}  // namespace halvane::ui
