#pragma once

#include <QStringView>
#include <QtGlobal>

namespace halvane::ui {

// How text inside an element is laid out, as far as its height goes.
enum class WhiteSpace { Wrap, Pre, NoWrap };

// What the renderer lays text out with inside an open element, taken at its largest: the font, the
// height of one line, what the margins and indents around take off the narrowest line, and
// whether lines wrap.
struct TextFrame {
    double fontPixels = 16;
    double lineHeightFactor = 1;  // of the font's own line
    double lineHeightPixels = 0;  // a fixed line height, when set
    double insetPixels = 0;
    bool inCell = false;
    WhiteSpace whiteSpace = WhiteSpace::Wrap;

    double lineBox() const;
};

// The frame inside an element written with that style attribute (empty: none).
TextFrame frameInside(const TextFrame& around, QStringView element, QStringView writtenStyle);

// The height an element adds by itself: a line box and default margins for a block, a line for a
// line break, and the vertical lengths of its style.
double elementHeight(const TextFrame& inside, QStringView element, QStringView writtenStyle);

// The height that text of that many characters and line breaks can take in the frame at most: a
// character is at most an em wide, the line is as narrow as a narrow page allows less the insets,
// at least one character goes on a line, and in a table cell only one is counted (a column may
// get that little of the width). A piece of text can reach into one more line than it fills.
double textHeight(const TextFrame& frame, qsizetype characters, qsizetype lineBreaks);

// What the writer may hand the renderer in all: an estimate of the laid-out height far below the
// renderer's limit, the characters and the elements. Every length is in pixels.
class LayoutBudget {
public:
    // Takes the piece from the budget; false, and nothing taken, when it would pass it.
    bool spend(double height, qsizetype characters = 0, qsizetype elements = 0);

private:
    double height_ = 0;
    qsizetype characters_ = 0;
    qsizetype elements_ = 0;
};

}  // namespace halvane::ui
