#pragma once

#include <QString>
#include <QStringView>
#include <optional>

namespace halvane::ui {

// The ranges that an article's lengths are held to. The renderer lays out in 26.6 fixed point and
// never finishes a document taller than about 8.39 million px, so one margin or line height of a
// few million pixels is enough to freeze it; articles mean at most a few thousand pixels.
enum class LengthKind {
    Box,         // margins, paddings, indents, widths: at most 2000 px, or what an em or percent stands for
    FontSize,    // 6 to 72 px; a smaller one (or 0) is left out, since it says nothing readable
    LineHeight,  // at most 300 px, or four times the font
};

// A length of the kind, read as lengthValue reads it and held to the kind's range; a negative
// one only where `negative` allows it. Nothing when it is not a length or, for a font size, when
// it is below the least readable size.
std::optional<QString> boundedLength(QStringView text, LengthKind kind, bool negative = false);
// A number without a unit (a line height as a factor of the font), at most `most`.
std::optional<QString> boundedNumber(QStringView text, double most);
// A whole number, held to the range: above it, the most; below it, nothing.
std::optional<QString> boundedWholeNumber(QStringView text, int least, int most);

// What a box length written by boundedLength is worth in pixels at most, whatever the font and
// page width ("auto" is nothing).
double boxPixelsAtMost(QStringView written);

// A written line height: a number of pixels, or a factor of the font's line.
struct LineHeight {
    double pixels = 0;
    double factor = 0;
};
std::optional<LineHeight> lineHeightOf(QStringView written);

// A written font size (a length or a keyword) in pixels, within the font of `parentPixels`.
double fontPixelsOf(QStringView written, double parentPixels);

}  // namespace halvane::ui
