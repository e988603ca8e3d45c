/*
 * Checks style values against fully anchored regular expressions and returns them trimmed and
 * lower-cased, or rebuilt, so only text that matches a pattern whole is ever written out.
 * colourValue tries hex codes and words first, then rgb()/rgba(). valueList applies one reader to
 * each space-separated part and fails whole if any part fails. Each pattern is built once, in a
 * function-level static.
 */
#include "pages/article/style_values.hpp"

#include <QRegularExpression>
#include <QStringList>

namespace halvane::ui {

namespace {

// Digits are bounded so that a value stays a value, not a page of digits.
const QString kNumber = QStringLiteral(R"((?:\d{1,7}(?:\.\d{1,4})?|\.\d{1,4}))");

// Lower-casing comes before matching, so the patterns need only lower-case letters, and what is
// returned is the lowered, trimmed text: " 12PX " gives "12px".
std::optional<QString> matched(const QRegularExpression& pattern, QStringView text) {
    const QString value = text.trimmed().toString().toLower();
    if (!pattern.match(value).hasMatch()) {
        return std::nullopt;
    }
    return value;
}

// rgb(1, 2, 3), rgba(1 2 3 / 50%): the numbers written again between commas.
std::optional<QString> functionalColour(QStringView text) {
    // "[^()]*" admits no nested parentheses, so "rgb(calc(1) 2 3)" fails here.
    static const QRegularExpression pattern(QStringLiteral(R"(^(rgba?)\(([^()]*)\)$)"));
    static const QRegularExpression component(QStringLiteral("^%1%?$").arg(kNumber));
    static const QRegularExpression separators(QStringLiteral(R"([\s,/]+)"));
    const QString value = text.trimmed().toString().toLower();
    const QRegularExpressionMatch match = pattern.match(value);
    if (!match.hasMatch()) {
        return std::nullopt;
    }
    // Commas, spaces and slashes all separate, and runs of them count as one: "rgba(1 2 3 / 50%)"
    // gives four components and is written "rgba(1, 2, 3, 50%)". "rgb(1,2,3,0.5)" is written as
    // rgba, since the count of components decides the name. Empty parentheses split into one empty
    // part and fail the count.
    const QStringList components = match.captured(2).trimmed().split(separators);
    if (components.size() != 3 && components.size() != 4) {
        return std::nullopt;
    }
    for (const QString& c : components) {
        if (!component.match(c).hasMatch()) {
            return std::nullopt;
        }
    }
    return QStringLiteral("%1(%2)").arg(components.size() == 4 ? QStringLiteral("rgba") : QStringLiteral("rgb"),
                                        components.join(QStringLiteral(", ")));
}

}  // namespace

std::optional<QString> colourValue(QStringView text) {
    // Any word of 3 to 24 letters passes as a colour's name; it is not checked against a list of
    // names.
    static const QRegularExpression pattern(
        QStringLiteral(R"(^(#(?:[0-9a-f]{3,4}|[0-9a-f]{6}|[0-9a-f]{8})|[a-z]{3,24})$)"));
    if (std::optional<QString> plain = matched(pattern, text)) {
        return plain;
    }
    return functionalColour(text);
}

std::optional<QString> lengthValue(QStringView text) {
    // Only zero may stand without a unit: "0" and "-0" pass, "5" does not.
    static const QRegularExpression pattern(QStringLiteral("^(-?%1(px|pt|em|ex|%|mm|cm|in|pc)|-?0)$").arg(kNumber));
    return matched(pattern, text);
}

std::optional<QString> numberValue(QStringView text) {
    static const QRegularExpression pattern(QStringLiteral("^%1$").arg(kNumber));
    return matched(pattern, text);
}

std::optional<QString> wholeNumberValue(QStringView text, int least, int most) {
    // Nine digits at most keep toInt within an int (999999999 < 2^31). Writing the value again
    // drops leading zeros: "007" gives "7".
    static const QRegularExpression pattern(QStringLiteral(R"(^\d{1,9}$)"));
    const std::optional<QString> digits = matched(pattern, text);
    if (!digits) {
        return std::nullopt;
    }
    const int value = digits->toInt();
    if (value < least || value > most) {
        return std::nullopt;
    }
    return QString::number(value);
}

// The keyword is returned as the list spells it, so "BOLD" with the list {u"bold"} gives "bold".
std::optional<QString> keywordValue(QStringView text, std::initializer_list<QStringView> keywords) {
    const QStringView value = text.trimmed();
    for (QStringView keyword : keywords) {
        if (value.compare(keyword, Qt::CaseInsensitive) == 0) {
            return keyword.toString();
        }
    }
    return std::nullopt;
}

std::optional<QString> valueList(QStringView text, ValueReader read, int most) {
    static const QRegularExpression spaces(QStringLiteral(R"(\s+)"));
    // Text that is empty after trimming splits into one empty part, which `read` must reject.
    // Example: "1px  2PX" read with lengthValue gives "1px 2px".
    const QStringList parts = text.trimmed().toString().split(spaces);
    if (parts.size() > most) {
        return std::nullopt;
    }
    QStringList written;
    for (const QString& part : parts) {
        std::optional<QString> value = read(part);
        if (!value) {
            return std::nullopt;
        }
        written.append(std::move(*value));
    }
    return written.join(u' ');
}

}  // namespace halvane::ui
