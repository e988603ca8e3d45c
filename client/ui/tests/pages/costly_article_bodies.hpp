#pragma once

// Article bodies that cost the rich-text renderer far more than they weigh when handed to it as
// they stand, each followed by a paragraph of words that should still show after them; shared by
// the bounds test and the layout benchmark.

#include <QString>
#include <QTextDocument>
#include <QTextFrame>
#include <QTextTable>
#include <vector>

namespace halvane::ui::testing {

struct CostlyBody {
    const char* name;
    QString body;
    bool cut;  // too long to lay out in a moment: the rewrite cuts it
};

inline const QString kWordsAfter = QStringLiteral("Words after");

inline QString withWordsAfter(const QString& body) { return body + QStringLiteral("<p>") + kWordsAfter + QStringLiteral("</p>"); }

inline std::vector<CostlyBody> costlyBodies() {
    const auto r = [](const char* piece, qsizetype times) { return QString::fromUtf8(piece).repeated(times); };
    const QString spannedTable = r("<td colspan=1000>a", 10) + r("<tr><td>b", 10);
    return {
        {"a huge top margin", "a<p style=margin-top:9999999px>b", false},
        {"a huge line height", R"(<p style="line-height: 9999999px">a</p>)", false},
        {"a huge bottom margin", R"(<p style="margin-bottom: 9999999px">a</p>)", false},
        {"a huge margin in em", R"(<p style="margin-bottom: 999999em">a</p>)", false},
        {"a huge line height without a unit", R"(<p style="line-height: 600000">a</p>)", false},
        {"three divs of large margins", r(R"(<div style="margin-top: 5000000px">a)", 3), false},
        {"nine paragraphs of large line heights", r(R"(<p style="line-height: 1000000px">a</p>)", 9), false},
        {"90 paragraphs of large margins", r(R"(<p style="margin-top: 100000px">a</p>)", 90), false},
        {"9000 paragraphs of margins", r(R"(<p style="margin-bottom: 1000px">x</p>)", 9000), true},
        {"650000 line breaks", r("<br>", 650000), true},
        {"a cell of huge padding", R"(<table><tr><td style="padding: 9999999px">a</td></tr></table>)", false},
        {"wide spans, then rows", "<table><tr>" + spannedTable, false},
        {"wide spans, then rows, 30 times", "<table><tr>" + spannedTable.repeated(30), false},
        {"cells spanning both ways", "<table>" + r("<tr><td rowspan=1000 colspan=1000>x", 40), false},
        {"cells spanning down", "<table>" + r("<tr><td rowspan=1000>x", 1000), false},
        {"a wide row, then narrow ones", "<table><tr>" + r("<td>a", 300) + r("<tr><td>b", 300), false},
        {"rows without a table", r("<tr><td>x</td></tr>", 20000), false},
        {"a megabyte of &lt;", r("&lt;", 250000), true},
        {"a megabyte of &amp;", r("&amp;", 200000), true},
        {"a long run without a break", r("x", 400000), true},
        {"a tiny font", R"(<span style="font-size: .01pt">pt</span>)", false},
    };
}

// The cells of every table in the frame and the frames inside it, as the renderer keeps them.
inline qint64 tableCells(QTextFrame* frame) {
    qint64 cells = 0;
    if (auto* table = qobject_cast<QTextTable*>(frame)) {
        cells += qint64(table->rows()) * table->columns();
    }
    for (QTextFrame* child : frame->childFrames()) {
        cells += tableCells(child);
    }
    return cells;
}

}  // namespace halvane::ui::testing
