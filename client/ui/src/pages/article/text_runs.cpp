/*
 * Escapes text for markup while counting, in run_, the characters since the last break
 * opportunity. run_ carries over from one append to the next, so a run continues across pieces of
 * text until endRun or a character that ends it. Once a run reaches its limit, a zero-width space
 * or "<br>" goes before the next character that may start a line.
 */
#include "pages/article/text_runs.hpp"

namespace halvane::ui {

namespace {

constexpr char16_t kZeroWidthSpace = 0x200B;
constexpr char16_t kZeroWidthJoiner = 0x200D;

void appendEscaped(QString& out, QChar c, bool inAttribute) {
    switch (c.unicode()) {
    case u'&': out += QLatin1String("&amp;"); break;
    case u'<': out += QLatin1String("&lt;"); break;
    case u'>': out += QLatin1String("&gt;"); break;
    // Quotes are written as references only inside an attribute's value; in text they stay as
    // written.
    case u'"': out += inAttribute ? QLatin1String("&quot;") : QLatin1String("\""); break;
    case u'\'': out += inAttribute ? QLatin1String("&#39;") : QLatin1String("'"); break;
    default: out += c;
    }
}

// Whether a break may go before `c` without splitting a character, or a mark, modifier or joiner
// from the character it belongs to.
bool breakableBefore(QChar c) {
    // A low surrogate is the second half of a pair, so a break before it would split the
    // character.
    if (c.isLowSurrogate() || c.isMark()) {
        return false;
    }
    const QChar::Category category = c.category();
    return category != QChar::Symbol_Modifier && c.unicode() != kZeroWidthJoiner;
}

}  // namespace

QString escaped(QStringView text, bool inAttribute) {
    QString out;
    out.reserve(text.size());
    for (QChar c : text) {
        appendEscaped(out, c, inAttribute);
    }
    return out;
}

void TextRuns::append(QString& out, QStringView text, WhiteSpace whiteSpace) {
    const bool wraps = whiteSpace == WhiteSpace::Wrap;
    const qsizetype longest = wraps ? kLongestWrappedRun : kLongestUnwrappedRun;
    QChar before;
    for (QChar c : text) {
        // Where lines wrap, whitespace or a zero-width space ends a run; in Pre only a newline
        // does; in any other mode no character ends one. The character that ends a run is not
        // counted.
        const bool endsRun = wraps ? (c.isSpace() || c.unicode() == kZeroWidthSpace)
                                   : (whiteSpace == WhiteSpace::Pre && c == u'\n');
        if (endsRun) {
            run_ = 0;
        } else if (run_ >= longest && !c.isLowSurrogate() &&
                   ((breakableBefore(c) && before.unicode() != kZeroWidthJoiner) || run_ >= 2 * longest)) {
            if (wraps) {
                out += QChar(kZeroWidthSpace);
            } else {
                out += QLatin1String("<br>");
            }
            // After the reset, the increment below counts `c` as the first character of the new
            // run.
            run_ = 0;
        }
        if (!endsRun) {
            ++run_;
        }
        appendEscaped(out, c, false);
        before = c;
    }
}

}  // namespace halvane::ui
