#pragma once

#include <QList>
#include <QString>
#include <QStringList>
#include <QStringView>
#include <optional>

namespace halvane::ui {

// The font family lists of an article ("'Times New Roman', Georgia, serif"), from a style's
// font-family and <font face>. A list selects installed fonts and loads nothing, but the renderer
// pays for each distinct one: it searches the installed fonts for every name that no font has
// (milliseconds each), and the time it takes to read formats with distinct lists grows with the
// square of their number; ten thousand lists take it a minute. So an article names only as many
// families as articles use.
class ArticleFontFamilies {
public:
    // The list written anew for a style's font-family: names in quotes stay in quotes.
    std::optional<QString> styleValue(QStringView text);
    // The list written anew for <font face>, which the renderer reads as names between commas,
    // without quotes.
    std::optional<QString> faceValue(QStringView text);

private:
    struct Family {
        QString name;
        bool quoted = false;
    };

    // The list with the names that were in quotes in quotes again, or none in quotes.
    std::optional<QString> writtenAnew(QStringView text, bool keepQuotes);
    // The families of `text` as CSS reads a list of them, when the article may still name them;
    // nothing when `text` is not such a list.
    std::optional<QList<Family>> admitted(QStringView text);

    QList<QStringList> lists_;  // each distinct list named so far
    qsizetype names_ = 0;       // in those lists
};

}  // namespace halvane::ui
