#pragma once

#include <QString>
#include <QStringView>

#include "pages/article/layout_budget.hpp"

namespace halvane::ui {

// Writes text escaped, with a break opportunity wherever a run without one grows long: the
// renderer breaks a run longer than a line in time that grows faster than the run, and a line
// that does not wrap can grow wider than it lays out. Where lines wrap, a zero-width space goes
// after kLongestWrappedRun characters without a space; where they do not, a line break after
// kLongestUnwrappedRun characters of one line. Neither goes inside a character or before a mark
// that belongs to the one before it, unless a run of such marks grows twice as long.
class TextRuns {
public:
    static constexpr qsizetype kLongestWrappedRun = 80;
    static constexpr qsizetype kLongestUnwrappedRun = 1000;

    // The most line breaks that writing that many characters adds.
    static qsizetype mostAddedBreaks(qsizetype characters) { return characters / kLongestUnwrappedRun + 1; }

    void append(QString& out, QStringView text, WhiteSpace whiteSpace);
    // A block or line break starts: the run ends.
    void endRun() { run_ = 0; }

private:
    qsizetype run_ = 0;
};

// The text with &, <, > (and in an attribute both quotes) written as references.
QString escaped(QStringView text, bool inAttribute);

}  // namespace halvane::ui
