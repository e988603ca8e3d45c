/*
 * Holds an article's lengths, plain numbers and whole numbers to ranges, and reads written values
 * back as pixel estimates. readLength splits a value into a signed number and a unit from kUnits.
 * Each unit carries three worths: pixels at most as a box length, pixels as a font size against a
 * 16 px font, and a line-height worth that is pixels for absolute units and a factor for em, ex
 * and %. boundedLength divides the kind's pixel ceiling by the unit's worth, so the clamped value
 * keeps its unit. boxPixelsAtMost, lineHeightOf and fontPixelsOf serve the layout budget.
 */
#include "pages/article/length_bounds.hpp"

#include <algorithm>
#include <cmath>
#include <limits>

#include "pages/article/style_values.hpp"

namespace halvane::ui {

namespace {

constexpr double kMostBoxPixels = 2000;
constexpr double kLeastFontPixels = 6;
constexpr double kMostFontPixels = 72;
constexpr double kMostLineHeightPixels = 300;

struct UnitWorth {
    QStringView unit;
    double box;   // pixels at most, against the largest font and a wide page
    double font;  // pixels, against a font of 16 px
    double line;  // pixels against a 16 px font for a length; a factor for em, ex and percent

    // Of the font or the page around, not a length of its own.
    bool relative() const { return unit == u"em" || unit == u"ex" || unit == u"%"; }
};

// Percentages of a box length are of the page's width; of a font size, of the font around it.
constexpr UnitWorth kUnits[] = {
    {u"px", 1, 1, 1},           {u"pt", 4.0 / 3, 4.0 / 3, 4.0 / 3}, {u"pc", 16, 16, 16},
    {u"in", 96, 96, 96},        {u"cm", 37.8, 37.8, 37.8},           {u"mm", 3.78, 3.78, 3.78},
    {u"em", 80, 16, 1},         {u"ex", 40, 8, 0.5},                 {u"%", 20, 0.16, 0.01},
};

struct Length {
    double number = 0;  // signed
    const UnitWorth* unit = nullptr;  // none for a bare zero
};

// Units are tried in table order and the first suffix that matches decides; a value with a unit
// but an unreadable number, as "1.2.3px", is nothing rather than read again as a bare number.
std::optional<Length> readLength(QStringView written) {
    for (const UnitWorth& unit : kUnits) {
        if (written.endsWith(unit.unit)) {
            bool ok = false;
            const double number = written.chopped(unit.unit.size()).toDouble(&ok);
            return ok ? std::optional<Length>(Length{number, &unit}) : std::nullopt;
        }
    }
    // Without a unit suffix, the whole text must read as a number.
    bool ok = false;
    const double number = written.toDouble(&ok);
    return ok ? std::optional<Length>(Length{number, nullptr}) : std::nullopt;
}

// Up to ten significant digits, without trailing zeros: 2000 / (4/3) is written "1500".
QString writtenNumber(double number) { return QString::number(number, 'g', 10); }

}  // namespace

std::optional<QString> boundedLength(QStringView text, LengthKind kind, bool negative) {
    std::optional<QString> value = lengthValue(text);
    if (!value) {
        return std::nullopt;
    }
    const std::optional<Length> length = readLength(*value);
    // A negative value is dropped, not clamped, unless the caller allows it.
    if (!length || (length->number < 0 && !negative)) {
        return std::nullopt;
    }
    if (!length->unit) {  // a bare zero
        // A bare zero is a fine margin or line height, but a zero font size is left out.
        return kind == LengthKind::FontSize ? std::nullopt : value;
    }
    const double perUnit = kind == LengthKind::Box ? length->unit->box : length->unit->font;
    // The ceiling in the unit's own numbers: 2000 px over 96 px per inch allows 20.83333333in.
    double most = kMostBoxPixels / perUnit;
    if (kind == LengthKind::FontSize) {
        // Too small to read: "0.3em" is 0.3 × 16 = 4.8 px, below 6, so nothing.
        if (std::abs(length->number) * perUnit < kLeastFontPixels) {
            return std::nullopt;
        }
        // For example, 72 / 16 allows at most 4.5em.
        most = kMostFontPixels / perUnit;
    } else if (kind == LengthKind::LineHeight) {
        most = kMostLineHeightPixels / perUnit;
        // Relative line heights are bounded as factors: 4em, 8ex or 400%.
        if (length->unit->relative()) {
            most = 4 / length->unit->line;
        }
    }
    // Within range, the text is returned exactly as lengthValue wrote it.
    if (std::abs(length->number) <= most) {
        return value;
    }
    // Example: a box length of "-5000px", where negatives are allowed, becomes "-2000px", keeping
    // its sign and unit.
    return (length->number < 0 ? QStringLiteral("-") : QString()) + writtenNumber(most) + length->unit->unit.toString();
}

std::optional<QString> boundedNumber(QStringView text, double most) {
    std::optional<QString> value = numberValue(text);
    // A number above the bound becomes the bound; anything numberValue rejects stays nothing.
    if (value && value->toDouble() > most) {
        return writtenNumber(most);
    }
    return value;
}

std::optional<QString> boundedWholeNumber(QStringView text, int least, int most) {
    // The upper limit handed to wholeNumberValue is the int maximum, so a large value is clamped
    // to `most` here rather than rejected; `least` is left for it to enforce.
    const std::optional<QString> value = wholeNumberValue(text, least, std::numeric_limits<int>::max());
    return value ? std::optional<QString>(QString::number(std::min(value->toInt(), most))) : std::nullopt;
}

double boxPixelsAtMost(QStringView written) {
    const std::optional<Length> length = readLength(written);
    // Unreadable text such as "auto", and a bare zero, cost nothing.
    if (!length || !length->unit) {
        return 0;
    }
    // The sign is dropped: "-10em" counts 10 × 80 = 800 px.
    return std::abs(length->number) * length->unit->box;
}

std::optional<LineHeight> lineHeightOf(QStringView written) {
    const std::optional<Length> length = readLength(written);
    if (!length) {
        return std::nullopt;
    }
    if (!length->unit) {
        // A bare number is a factor: pixels 0, factor the number.
        return LineHeight{0, length->number};
    }
    if (length->unit->relative()) {
        // Example: "150%" is 150 × 0.01 = factor 1.5, "2em" factor 2.
        return LineHeight{0, length->number * length->unit->line};
    }
    // Example: "24pt" is 24 × 4/3 = 32 px.
    return LineHeight{length->number * length->unit->line, 0};
}

double fontPixelsOf(QStringView written, double parentPixels) {
    struct Keyword {
        QStringView name;
        double pixels;  // 0: relative
    };
    static constexpr Keyword kKeywords[] = {{u"xx-small", 9}, {u"x-small", 10}, {u"small", 13},   {u"medium", 16},
                                            {u"large", 18},   {u"x-large", 24}, {u"xx-large", 32}, {u"smaller", 0},
                                            {u"larger", 0}};
    for (const Keyword& keyword : kKeywords) {
        if (written == keyword.name) {
            // "smaller" keeps the parent's size and "larger" takes 1.2 times it, so the estimate
            // never shrinks below the parent.
            return keyword.pixels > 0 ? keyword.pixels : parentPixels * (written == u"larger" ? 1.2 : 1);
        }
    }
    const std::optional<Length> length = readLength(written);
    if (!length || !length->unit) {
        // An unreadable value or a bare zero keeps the parent's size.
        return parentPixels;
    }
    if (length->unit->relative()) {
        // Example: "150%" in a 20 px parent is 150 × 0.01 × 20 = 30 px.
        return length->number * length->unit->line * parentPixels;
    }
    // Example: "12pt" is 12 × 4/3 = 16 px.
    return length->number * length->unit->font;
}

}  // namespace halvane::ui
