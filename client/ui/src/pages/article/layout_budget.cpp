#include "pages/article/layout_budget.hpp"

#include <QStringList>
#include <algorithm>
#include <cmath>
#include <initializer_list>

#include "pages/article/element_kinds.hpp"
#include "pages/article/length_bounds.hpp"

namespace halvane::ui {

namespace {

// Far below the 8.39 million px (INT_MAX / 256) past which the renderer never finishes a layout,
// so that a character wider than an em or a line taller than its estimate leaves room.
constexpr double kMostHeight = 1'500'000;
// An article of a few hundred pages; longer text takes the renderer more than a moment.
constexpr qsizetype kMostCharacters = 200'000;
constexpr qsizetype kMostElements = 50'000;

// The page's text item can be this narrow in a small window.
constexpr double kNarrowestLine = 200;
// A line of a font is this many times the font's size at most (fallback fonts for some scripts
// have tall lines).
constexpr double kLinePerFont = 1.6;
// The font of the largest heading or <font size=7>, against the largest default font.
constexpr double kLargestElementFont = 40;
// Fonts that an em or a percentage of nested elements would make larger are counted as this.
constexpr double kLargestFont = 96;
// What the renderer puts around a block by default (paragraph, heading and list margins), at most.
constexpr double kBlockMargins = 40;
// What it indents list items, definitions and quotes by.
constexpr double kIndent = 40;

struct Declaration {
    QStringView name;
    QStringView value;
};

// The declarations of a style attribute as the allowlist writes it: "name: value; name: value".
template <typename Visit>
void forEachDeclaration(QStringView writtenStyle, Visit visit) {
    for (QStringView declaration : writtenStyle.split(u"; ", Qt::SkipEmptyParts)) {
        const qsizetype colon = declaration.indexOf(u": ");
        if (colon > 0) {
            visit(Declaration{declaration.first(colon), declaration.sliced(colon + 2)});
        }
    }
}

// The margins and paddings of a style, all of them, in pixels at most.
double boxPixels(QStringView writtenStyle) {
    double pixels = 0;
    forEachDeclaration(writtenStyle, [&](const Declaration& d) {
        if (d.name.startsWith(u"margin") || d.name.startsWith(u"padding")) {
            for (QStringView value : d.value.split(u' ')) {
                pixels += boxPixelsAtMost(value);
            }
        }
    });
    return pixels;
}

}  // namespace

double TextFrame::lineBox() const {
    const double line = fontPixels * kLinePerFont;
    return std::max({line, line * lineHeightFactor, lineHeightPixels});
}

TextFrame frameInside(const TextFrame& around, QStringView element, QStringView writtenStyle) {
    TextFrame frame = around;
    if (isHeading(element) || oneOf(element, {u"font", u"big"})) {
        frame.fontPixels = std::max(frame.fontPixels, kLargestElementFont);
    }
    if (element == u"pre") {
        frame.whiteSpace = WhiteSpace::Pre;
    }
    if (oneOf(element, {u"ul", u"ol", u"dl", u"dd", u"blockquote"})) {
        frame.insetPixels += kIndent;
    }
    if (element == u"td" || element == u"th") {
        frame.inCell = true;
    }
    frame.insetPixels += boxPixels(writtenStyle);
    forEachDeclaration(writtenStyle, [&](const Declaration& d) {
        if (d.name == u"font-size") {
            frame.fontPixels = std::min(std::max(frame.fontPixels, fontPixelsOf(d.value, frame.fontPixels)), kLargestFont);
        } else if (d.name == u"line-height") {
            if (const std::optional<LineHeight> height = lineHeightOf(d.value)) {
                frame.lineHeightFactor = std::max(frame.lineHeightFactor, height->factor);
                frame.lineHeightPixels = std::max(frame.lineHeightPixels, height->pixels);
            }
        } else if (d.name == u"text-indent") {
            frame.insetPixels += boxPixelsAtMost(d.value);
        } else if (d.name == u"white-space") {
            frame.whiteSpace = d.value == u"nowrap" ? WhiteSpace::NoWrap
                               : d.value == u"pre"  ? WhiteSpace::Pre
                                                    : WhiteSpace::Wrap;
        }
    });
    return frame;
}

double elementHeight(const TextFrame& inside, QStringView element, QStringView writtenStyle) {
    double height = boxPixels(writtenStyle);
    if (element == u"br") {
        height += inside.lineBox();
    } else if (isBlock(element)) {
        height += inside.lineBox() + kBlockMargins;
    }
    return height;
}

double textHeight(const TextFrame& frame, qsizetype characters, qsizetype lineBreaks) {
    const double lineWidth = frame.inCell ? 0 : kNarrowestLine - frame.insetPixels;
    const double perLine = std::max(1.0, std::floor(lineWidth / frame.fontPixels));
    const double lines = std::ceil(double(characters) / perLine) + double(lineBreaks) + 1;
    return lines * frame.lineBox();
}

bool LayoutBudget::spend(double height, qsizetype characters, qsizetype elements) {
    if (height_ + height > kMostHeight || characters_ + characters > kMostCharacters ||
        elements_ + elements > kMostElements) {
        return false;
    }
    height_ += height;
    characters_ += characters;
    elements_ += elements;
    return true;
}

}  // namespace halvane::ui
