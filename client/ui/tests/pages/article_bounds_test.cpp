// What the article page hands the rich-text renderer lays out within bounds, whatever the body
// asks for: the bodies that froze or flooded the renderer, laid out at the page's width and at a
// narrow one, stay far below the height past which the renderer never finishes, keep their cells
// and their size bounded, and show the words after them or say that the rest is left out.

#include <gtest/gtest.h>

#include <QTextDocument>

#include "costly_article_bodies.hpp"
#include "pages/article/article_markup.hpp"

namespace halvane::ui {
namespace {

// The renderer never finishes a document taller than INT_MAX / 256 px, about 8.39 million.
constexpr double kMostHeight = 2'000'000;
constexpr qint64 kMostCells = 4000;

TEST(ArticleBoundsTest, CostlyBodiesLayOutWithinBounds) {
    for (const testing::CostlyBody& row : testing::costlyBodies()) {
        SCOPED_TRACE(row.name);
        const QString body = testing::withWordsAfter(row.body);
        const RewrittenArticle article = rewrittenArticle(body);
        EXPECT_EQ(article.cut, row.cut);
        EXPECT_LE(article.markup.size(), 8 * body.size() + 4096);
        for (const int width : {400, 200}) {
            SCOPED_TRACE(width);
            QTextDocument document;
            QFont font = document.defaultFont();
            font.setPixelSize(14);  // as the page's text item
            document.setDefaultFont(font);
            document.setHtml(article.markup);
            document.setTextWidth(width);
            const double height = document.size().height();
            EXPECT_GT(height, 0);
            EXPECT_LT(height, kMostHeight);
            EXPECT_LE(testing::tableCells(document.rootFrame()), kMostCells);
            EXPECT_EQ(document.toPlainText().contains(testing::kWordsAfter), !row.cut);
        }
    }
}

// Lengths are held to what an article could mean; a font too small to read is left out, and
// spans and spacings are held to their ranges.
TEST(ArticleBoundsTest, LengthsAreHeldToTheirRanges) {
    const struct {
        const char* body;
        const char* written;
    } rows[] = {
        {R"(<p style="margin-top: 9999999px">a</p>)", R"(<p style="margin-top: 2000px">a</p>)"},
        {R"(<p style="margin: -9999999px 1em 99em 10%">a</p>)", R"(<p style="margin: -2000px 1em 25em 10%">a</p>)"},
        {R"(<p style="padding: 9999999pt; text-indent: 99in">a</p>)", R"(<p style="padding: 1500pt; text-indent: 20.83333333in">a</p>)"},
        {R"(<p style="line-height: 9999999px">a</p>)", R"(<p style="line-height: 300px">a</p>)"},
        {R"(<p style="line-height: 600000">a</p>)", R"(<p style="line-height: 4">a</p>)"},
        {R"(<p style="line-height: 150%">a</p>)", R"(<p style="line-height: 150%">a</p>)"},
        {R"(<p style="line-height: 1000%">a</p>)", R"(<p style="line-height: 400%">a</p>)"},
        {R"(<span style="font-size: .01pt">a</span>)", R"(<span>a</span>)"},
        {R"(<span style="font-size: 0">a</span>)", R"(<span>a</span>)"},
        {R"(<span style="font-size: 5px; color: red">a</span>)", R"(<span style="color: red">a</span>)"},
        {R"(<span style="font-size: 12pt">a</span>)", R"(<span style="font-size: 12pt">a</span>)"},
        {R"(<span style="font-size: 999px">a</span>)", R"(<span style="font-size: 72px">a</span>)"},
        {R"(<table width="100000" border=9999 cellpadding=500 cellspacing=2><tr><td colspan=1000 rowspan=7 width=300%>a</td></tr></table>)",
         R"(<table width="2000" border="100" cellpadding="100" cellspacing="2"><tr><td colspan="100" rowspan="7" width="100%">a</td></tr></table>)"},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.body);
        EXPECT_EQ(rewrittenArticle(QString::fromUtf8(row.body)).markup, QString::fromUtf8(row.written));
    }
}

// Table parts outside a table make none, a cell directly in a table gets its row, and a table
// that would pass its bound of cells takes the rest of its cells' text into its last cell.
TEST(ArticleBoundsTest, TablesAreMadeAsABrowserMakesThemAndBounded) {
    const struct {
        const char* body;
        const char* written;
    } rows[] = {
        {"<tr><td>a</td><td>b</td></tr>c", "abc"},
        {"<caption>a</caption><tbody><th>b", "ab"},
        {"<table><td>a<td>b</table>", "<table><tr><td>a</td><td>b</td></tr></table>"},
        {"<table><tbody><td>a</table>", "<table><tbody><tr><td>a</td></tr></tbody></table>"},
        {"<table><caption>c<td>a</table>", "<table><caption>c</caption><tr><td>a</td></tr></table>"},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.body);
        EXPECT_EQ(rewrittenArticle(QString::fromUtf8(row.body)).markup, QString::fromUtf8(row.written));
    }
    // 2000 cells fit in one table; the next cell and its row are left out and their text kept.
    const QString full = QStringLiteral("<table>") + QStringLiteral("<tr><td>a").repeated(2000) +
                         QStringLiteral("<tr><td>last</td></tr></table>");
    const QString written = rewrittenArticle(full).markup;
    EXPECT_EQ(written.count(QStringLiteral("<td>")), 2000);
    EXPECT_TRUE(written.endsWith(QStringLiteral("<td>alast</td></tr></table>")));
}

// A run without a break gets one every so often, never inside a character or before a mark that
// belongs to the character before it; where lines do not wrap, a line break.
TEST(ArticleBoundsTest, LongRunsGetBreaks) {
    const QString zwsp(QChar(0x200B));
    const QString run = QStringLiteral("x").repeated(200);
    EXPECT_EQ(rewrittenArticle(run).markup, run.left(80) + zwsp + run.mid(80, 80) + zwsp + run.mid(160));
    EXPECT_EQ(rewrittenArticle(QStringLiteral("word ").repeated(100)).markup, QStringLiteral("word ").repeated(100));
    // A mark stays with its letter; a pair of surrogates stays whole.
    EXPECT_EQ(rewrittenArticle(QStringLiteral("x").repeated(79) + QStringLiteral("e\u0301y")).markup,
              QStringLiteral("x").repeated(79) + QStringLiteral("e\u0301") + zwsp + QStringLiteral("y"));
    const QString faces = QStringLiteral("\U0001F600").repeated(100);
    const QString writtenFaces = rewrittenArticle(faces).markup;
    EXPECT_EQ(QString(writtenFaces).remove(zwsp), faces);
    EXPECT_FALSE(writtenFaces.contains(QString(QChar(0xD83D)) + zwsp));
    // In preformatted text a line of its own ends the run; a longer one gets a line break.
    const QString line = QStringLiteral("y").repeated(999) + QLatin1Char('\n');
    EXPECT_EQ(rewrittenArticle(QStringLiteral("<pre>") + line.repeated(3) + QStringLiteral("</pre>")).markup,
              QStringLiteral("<pre>") + line.repeated(3) + QStringLiteral("</pre>"));
    EXPECT_EQ(rewrittenArticle(QStringLiteral("<pre>") + QStringLiteral("y").repeated(1500)).markup,
              QStringLiteral("<pre>") + QStringLiteral("y").repeated(1000) + QStringLiteral("<br>") +
                  QStringLiteral("y").repeated(500) + QStringLiteral("</pre>"));
}

}  // namespace
}  // namespace halvane::ui
