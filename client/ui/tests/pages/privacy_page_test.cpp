// The web article page's state against the independent fake of the web API: both answer forms,
// the failures' texts, the id's encoding, and leaving while it loads.

#include <gtest/gtest.h>

#include <QImage>
#include <QTextCursor>
#include <QTextDocument>
#include <random>
#include <vector>

#include "article_rendering.hpp"
#include "canned_http_server.hpp"
#include "costly_article_bodies.hpp"
#include "event_loop.hpp"
#include "fake_web_api.hpp"
#include "pages/article/article_markup.hpp"
#include "pages/privacy_page_state.hpp"
#include "pushed_page_fixture.hpp"

namespace halvane::ui {
namespace {

using testing::expectShownAs;
using testing::FakeWebApi;
using testing::FakeWebApiSuite;
using testing::NotingDocument;
using testing::PushedPageFixture;
using testing::render;

const QString kReadPath = QStringLiteral("/api/portal/Pages/read");

class PrivacyPageTest : public FakeWebApiSuite {
protected:
    // Opens the article and waits until its load has ended.
    PrivacyPageState& load(const QString& pageId) {
        state = std::make_unique<PrivacyPageState>(&page.frame, pageId);
        state->setUp();
        EXPECT_TRUE(state->isLoading());
        EXPECT_EQ(state->title(), QStringLiteral("Privacy"));
        EXPECT_TRUE(testing::waitUntil([&] { return !state->isLoading(); }));
        return *state;
    }

    void answer(const QByteArray& body) { fake->setAnswer(kReadPath, 200, QStringLiteral("application/json"), body); }

    PushedPageFixture page{fake->baseUrl()};
    std::unique_ptr<PrivacyPageState> state;
};

TEST_F(PrivacyPageTest, ShowsTheArticleInEitherForm) {
    struct Case {
        const char* name;
        QByteArray body;  // empty: the fake's own article 11
        QString title;
        QString content;
    };
    const Case cases[] = {
        {"inside data", {}, "Privacy Policy", "<h1>Privacy</h1><p>We keep little.</p>"},
        {"at the top level", R"({"post_title":"Terms","post_content":"<p>Be kind.</p>"})", "Terms", "<p>Be kind.</p>"},
        {"a number as content", R"({"code":1,"data":{"post_title":7,"post_content":42}})", "7", "42"},
        {"no title", R"({"code":1,"data":{"post_content":"<p>x</p>"}})", "Privacy", "<p>x</p>"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        fake->reset();
        if (!c.body.isEmpty()) {
            answer(c.body);
        }
        PrivacyPageState& article = load(QStringLiteral("11"));
        EXPECT_FALSE(article.failed()) << article.errorText().value_or(QString()).toStdString();
        EXPECT_EQ(article.title(), c.title);
        EXPECT_EQ(article.postContent(), c.content);
        // The body goes to the renderer with the page's two style rules.
        EXPECT_TRUE(article.bodyHtml().startsWith(QStringLiteral("<style>hr { margin-top: 2px; margin-bottom: 2px; }")));
        EXPECT_TRUE(article.bodyHtml().endsWith(c.content));
    }
}

TEST_F(PrivacyPageTest, FailuresShowTheirTextUnderTheFallbackTitle) {
    struct Case {
        const char* name;
        std::function<void()> arrange;
        QString error;
    };
    const QString noContent = QStringLiteral("Exception: No content");
    auto answerWith = [this](QByteArray body) { return [this, body] { answer(body); }; };
    auto failure = [](const char* shape) { return [shape] { fake->setFailure(QString::fromLatin1(shape)); }; };
    const Case cases[] = {
        {"one level too deep", answerWith(R"({"code":1,"data":{"data":{"post_title":"T","post_content":"<p>x</p>"}}})"),
         noContent},
        {"a title with an empty body", answerWith(R"({"code":1,"data":{"post_title":"T","post_content":""}})"), noContent},
        {"a null body", answerWith(R"({"code":1,"data":{"post_title":"T","post_content":null}})"), noContent},
        {"data null", answerWith(R"({"code":1,"data":null})"), noContent},
        {"a failure code", failure("code_not_one"), noContent},
        {"not JSON", failure("non_json"), noContent},
        {"status 502", failure("status502"), QStringLiteral("HttpException: HTTP 502: Bad Gateway (status: 502)")},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        fake->reset();
        c.arrange();
        PrivacyPageState& article = load(QStringLiteral("10"));
        EXPECT_TRUE(article.failed());
        EXPECT_EQ(article.errorText(), c.error);
        EXPECT_EQ(article.title(), QStringLiteral("Privacy"));
        EXPECT_TRUE(article.bodyHtml().isEmpty());
    }
}

TEST_F(PrivacyPageTest, TheIdIsSentAsAnEncodedQueryComponent) {
    load(QStringLiteral("a b/ü?&=+"));
    const auto requests = fake->requests();
    ASSERT_EQ(requests.size(), 1);
    EXPECT_EQ(requests[0].path, QStringLiteral("/api/portal/Pages/read?id=a%20b%2F%C3%BC%3F%26%3D%2B"));
    EXPECT_EQ(requests[0].header(QStringLiteral("XX-Api-Version")), QStringLiteral("1.0"));
    // The fake has no such article.
    EXPECT_EQ(state->errorText(), QStringLiteral("Exception: No content"));
}

// Bodies that would make the renderer load something if it were handed them as they are; each
// shows the word "Words". The renderer ends a style element at the next end tag of any name that
// closes something, so the rule after a look-alike end tag is read as a style sheet; a browser
// reads on to "</style>", and to the end when there is none.
const char* const kLoadingBodies[] = {
    R"html(<style>p{}</stylex>p{background-image:url(file:///dev/zero)}</style><p>Words</p>)html",
    R"html(<style>p{}</style2>p{background-image:url(pic.png)}</p><p>x</p></style><p>Words</p>)html",
    R"html(<style>p{}</stylex>p{background:url(pic.png)}</style><p>Words</p>)html",
    R"html(<STYLE type="text/css">p{}</Style >p{background:url(pic.png)}</STYLE><p>Words</p>)html",
    R"html(<p style="background: url(pic.png)">Words</p><p style="background-image:url&#40;pic.png)">x</p>)html",
    R"html(<p style="color: red; background-image: u\rl(pic.png)">Words</p>)html",
    R"html(<!-- <img src="pic.png"> -->Words<!-- -- > <img src=pic.png> -->)html",
    R"html(&lt;img src="pic.png"&gt;<p title="&quot;><img src=pic.png>">Words</p>)html",
    R"html(<p>Words</p><img src="file:///dev/zero">)html",
    R"html(<IMG SRC='pic.png'>Words)html",
    R"html(< img src=pic.png>Words)html",
    R"html(<img alt=">" src="pic.png">Words)html",
    R"html(<<img>img src="pic.png">Words)html",
    R"html(Words<img src="pic.png")html",
    R"html(<link rel="stylesheet" href="sheet.css"><p>Words</p>)html",
    R"html(<style>@import url(sheet.css);</style><p>Words</p>)html",
    R"html(<body background="pic.png"><p>Words</p></body>)html",
    R"html(<table background="pic.png"><tr><td background="pic.png">Words</td></tr></table>)html",
    R"html(<p style="background-image: url(pic.png)">Words</p>)html",
    R"html(<a href="file:///etc/passwd">Words</a><script>document.write('<img src=pic.png>')</script>)html",
};

TEST(ArticleMarkupTest, TheRendererLoadsNothingAndStillShowsTheWords) {
    // Tables nested in tables take the renderer twice as long with each level.
    const QString nestedTables = QStringLiteral("<table><tr><td>").repeated(30) + QStringLiteral("Words");
    QStringList bodies{nestedTables};
    for (const char* body : kLoadingBodies) {
        bodies.append(QString::fromUtf8(body));
    }
    QImage canvas(400, 300, QImage::Format_ARGB32);
    for (const QString& body : bodies) {
        SCOPED_TRACE(body.left(200).toStdString());
        NotingDocument document;
        render(document, rewrittenArticle(body).markup, canvas);
        EXPECT_EQ(document.asked, QStringList());
        EXPECT_TRUE(document.toPlainText().contains(QStringLiteral("Words"))) << document.toPlainText().toStdString();
    }
}

// Pieces that cost the renderer far more than they weigh: huge lengths, spans and cells outside
// a table.
const char* const kCostlyPieces[] = {
    R"html(a<p style=margin-top:9999999px>b<p style="line-height: 9999999px">a</p><p>Words</p>)html",
    R"html(<div style="margin-bottom: 999999em; line-height: 600000"><td style="padding: 9999999px">)html",
    R"html(<table><tr><td colspan=1000>a<td colspan=1000>a<td colspan=1000>a<tr><td>b<tr><td>b<tr><td>b)html",
    R"html(<tr><td rowspan=1000 colspan=1000>x<tr><td rowspan=1000 colspan=1000>x</table>)html",
    R"html(<span style="font-size: .01pt">pt</span><br><br><br>&lt;&lt;&lt;xxxxxxxxxxxxxxxxxxxxxxxxx)html",
};

// Markup that the writer follows without writing it, or writes elsewhere than the body puts it:
// hidden elements, SVG and MathML, contents that are text, the sections of tables.
const char* const kStructurePieces[] = {
    R"html(<svg><title/><desc><img src=pic.png></desc><text>a<![CDATA[<img src=pic.png>]]></text><p>b</svg>)html",
    R"html(<math><mi><b>x</b></mi><annotation-xml encoding="text/html"><img src=pic.png></annotation-xml></math>)html",
    R"html(<p hidden>a<p>b<template><img src=pic.png></template><div style="display:none">c</div></p>d)html",
    R"html(<table><tfoot><tr><td>f<table><caption>c<tr><td>g</table></tfoot><tr><td>b<thead><tr><td>h</table>)html",
    R"html(<noscript><style></noscript><xmp><img src=pic.png></xmp><q>a<q>b</q></q></h3><plaintext><img src=x>)html",
};

// Random joins of pieces of the bodies above: tags cut anywhere, quotes, "url(", look-alike end
// tags, references and comments in orders that no row has. What is written loads nothing, and
// lays out short of the renderer's limit with a bounded grid of cells, whatever the join.
TEST(ArticleMarkupTest, NoJoinOfLoadingPiecesMakesTheRendererLoad) {
    const unsigned firstSeed = 1;
    const unsigned bodies = 10000;
    std::vector<const char*> rows(std::begin(kLoadingBodies), std::end(kLoadingBodies));
    rows.insert(rows.end(), std::begin(kCostlyPieces), std::end(kCostlyPieces));
    rows.insert(rows.end(), std::begin(kStructurePieces), std::end(kStructurePieces));
    QImage canvas(200, 100, QImage::Format_ARGB32);
    for (unsigned seed = firstSeed; seed < firstSeed + bodies; ++seed) {
        std::mt19937 random(seed);
        const auto pick = [&](std::size_t below) {
            return std::uniform_int_distribution<std::size_t>(0, below - 1)(random);
        };
        QString body;
        for (std::size_t pieces = 1 + pick(8); pieces > 0; --pieces) {
            const QString row = QString::fromUtf8(rows[pick(rows.size())]);
            const qsizetype from = pick(4) == 0 ? 0 : qsizetype(pick(row.size()));
            body += row.mid(from, pick(4) == 0 ? row.size() : qsizetype(1 + pick(24)));
        }
        NotingDocument document;
        const QString written = rewrittenArticle(body).markup;
        render(document, written, canvas);
        ASSERT_EQ(document.asked, QStringList()) << "seed " << seed << ": " << body.toStdString();
        ASSERT_LE(written.size(), 8 * body.size() + 4096) << "seed " << seed;
        ASSERT_LT(document.size().height(), 2'000'000) << "seed " << seed << ": " << body.toStdString();
        ASSERT_LE(testing::tableCells(document.rootFrame()), 4000) << "seed " << seed << ": " << body.toStdString();
    }
}

// Articles as the web site writes them look the same written anew as they would as they stand.
TEST(ArticleMarkupTest, ArticlesLookAsTheyWereWritten) {
    const char* const articles[] = {
        R"html(<h1>Privacy</h1><p>We keep <b>little</b>, <strong>very</strong> <i>little</i> and <em>less</em>.</p>
<h2 style="text-align: center;">Contact</h2><p align="right"><a href="https://example.com/contact">Write to us</a></p>
<ul><li>One<li>Two</ul><ol><li><p>First</p></li><li>Second</li></ol><hr><p>&copy; 2024 &mdash; &lt;us&gt; &amp; &#x41;&#66;</p>)html",
        R"html(<p style="color:#c00;font-weight:bold">Red</p><p><span style="color: rgb(0, 128, 0); background-color: #eee">Green</span>
<font color="blue" size="5">Blue</font> <u>under</u> <s>struck</s> x<sub>2</sub> y<sup>3</sup></p>
<p style="margin-left: 20px; font-size: 18px; font-style: italic; text-decoration: underline">Set off</p>
<blockquote><p>Quoted</p></blockquote><pre>  two  spaces
kept</pre><p>Run <code>this</code>.<br>Next line</p><div align="center">Centred</div>)html",
        R"html(<table border="1" cellpadding="4" width="100%"><thead><tr><th>Name</th><th>Licence</th></tr></thead>
<tbody><tr><td>Qt</td><td align="right">LGPL</td></tr><tr><td colspan="2" bgcolor="#ffeeee">Both</td></tr></tbody></table>
<h3>Notes</h3><p>One<p>Two<dl><dt>Term<dd>Meaning</dl>)html",
    };
    for (const char* article : articles) {
        SCOPED_TRACE(article);
        expectShownAs(article, QString::fromUtf8(article), {480, 640});
    }
}

// Text inside a table but outside its cells shows before the table, as a browser shows it; the
// renderer itself would drop it.
TEST(ArticleMarkupTest, TextOutsideTheCellsOfATableShowsBeforeIt) {
    const struct {
        const char* body;
        const char* asABrowserShowsIt;
    } rows[] = {
        {"A<table>B<tr>C<td>D</td></tr></table>E", "ABC<table><tr><td>D</td></tr></table>E"},
        {"<table><tr><td>a<table>b<tr>c<td>d</table></td></tr></table>",
         "<table><tr><td>abc<table><tr><td>d</td></tr></table></td></tr></table>"},
        {"<p>x</p><table>\n<tr>\n<td>y</td>\n</tr>\n</table>", "<p>x</p><table><tr><td>y</td></tr></table>"},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.body);
        expectShownAs(row.body, QString::fromUtf8(row.asABrowserShowsIt), {480, 200});
    }
}

// Markup that browsers read by the parsing rules of the web and the renderer reads its own way, or
// that the rewrite once read unlike both. Where the renderer reads a body as browsers do, the
// rewritten article looks and reads as the body does as it stands; where it does not, the
// rewritten article reads as browsers show the body.
TEST(ArticleMarkupTest, ArticlesReadAsBrowsersReadThem) {
    struct Case {
        const char* body;
        const char16_t* browsersRead;  // nullptr: as the renderer reads the body
    };
    const Case cases[] = {
        // References 128 to 159 as word processors mean them; the five that name nothing stay.
        {R"html(<p>a&#150;b &#147;q&#148; &#133; &#128;&#x99; &#129;&#x9D;&#0144;</p>)html", nullptr},
        {R"html(<html><head><meta charset="utf-8"><title>T</title><body><p>Article text</p></body></html>)html",
         nullptr},
        {R"html(<p>Hello</p></head><p>World</p>)html", nullptr},
        {R"html(<p style="font-family: 'DejaVu Serif', serif">Serif</p><p style="font-family: Courier New, monospace">
Code</p><p><font face="DejaVu Serif, serif">Face</font> <font face="monospace">mono</font></p>)html",
         nullptr},
        {R"html(<p>a</p><!-->b<p>Rest</p>)html", u"a\nb\nRest"},
        {R"html(<p>a</p><!--->b<p>Rest</p>)html", u"a\nb\nRest"},
        {R"html(a<!-- x --!>b<!-- y -- > z --->c<!---->d<!-- e --!-->f)html", u"abcdf"},
        {R"html(<p>Hello</p><head><p>World</p>)html", u"Hello\nWorld"},
        {R"html(<p>&copy2024 &lt3 &notit; &AMP;T &COPY; &parallel; &hellip x &amp</p>)html",
         u"©2024 <3 ¬it; &T © ∥ &hellip x &"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.body);
        if (c.browsersRead) {
            NotingDocument rewritten;
            rewritten.setHtml(rewrittenArticle(QString::fromUtf8(c.body)).markup);
            EXPECT_EQ(rewritten.toPlainText(), QString::fromUtf16(c.browsersRead));
        } else {
            expectShownAs(c.body, QString::fromUtf8(c.body), {480, 320});
        }
    }
}

// The character format at the end of the article's first block.
QTextCharFormat firstFormat(const QString& body) {
    NotingDocument document;
    document.setHtml(rewrittenArticle(body).markup);
    QTextCursor cursor(&document);
    cursor.movePosition(QTextCursor::EndOfBlock);
    return cursor.charFormat();
}

// In an attribute, browsers read a reference without ';' only where no letter, digit or '='
// follows, so that a link's query stays as written.
TEST(ArticleMarkupTest, ReferencesInALinkReadAsBrowsersReadThem) {
    struct Case {
        const char* href;
        const char16_t* browsersRead;
    };
    const Case cases[] = {
        {"?a=1&copy=2&lt3", u"?a=1&copy=2&lt3"},
        {"?a=1&copy;=2&lt;3", u"?a=1©=2<3"},
        {"?&copy.&amp", u"?©.&"},
        {"?&notit;&notin;", u"?&notit;∉"},
        {"?&#150;&#x41&#1114112;", u"?–A\uFFFD"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.href);
        const QString body = QStringLiteral("<a href=\"%1\">link</a>").arg(QString::fromUtf8(c.href));
        EXPECT_EQ(firstFormat(body).anchorHref(), QString::fromUtf16(c.browsersRead));
    }
}

// References to any character, in text and in a link: names from anywhere in the standard's table,
// whose characters are two code points or lie past the first plane, the longest name, names with
// digits, legacy names without ';' and what follows them; and U+FEFF at the start of a text, which
// a decoder of UTF-32 would drop as a byte order mark. Each row as Chromium shows it.
TEST(ArticleMarkupTest, ReferencesToAnyCharacterReadAsBrowsersReadThem) {
    struct Case {
        const char* body;
        const char16_t* browsersShow;  // as a view: QString::fromUtf16 would drop a first U+FEFF
    };
    const Case inText[] = {
        {"<p>&check; &checkmark; &check x &checkx;</p>", u"\u2713 \u2713 &check x &checkx;"},
        {"<p>&NotEqualTilde; &fjlig;ord &nGt;</p>", u"\u2242\u0338 fjord \u226B\u20D2"},
        {"<p>&Ascr &Ascr;&fopf; &hellip x</p>", u"&Ascr \U0001D49C\U0001D557 &hellip x"},
        {"<p>&lang;a&rang; &LeftAngleBracket;b&RightAngleBracket;</p>", u"\u27E8a\u27E9 \u27E8b\u27E9"},
        {"<p>&CounterClockwiseContourIntegral; &CounterClockwiseContourIntegral "
         "&CounterClockwiseContourIntegralX;</p>",
         u"\u2233 &CounterClockwiseContourIntegral &CounterClockwiseContourIntegralX;"},
        {"<p>&frac12;&frac14 &sup2;&sup23 &sup1x</p>", u"\u00BD\u00BC \u00B2\u00B23 \u00B9x"},
        {"<p>&copyright &ampersand &notin &notinva; &timesbar &timesbar;</p>",
         u"\u00A9right &ersand \u00ACin \u2209 \u00D7bar \u2A31"},
        {"<p>&COPY &REG &AMP &LT &GT &QUOT &ETH &THORN &AUML &Auml</p>",
         u"\u00A9 \u00AE & < > \" \u00D0 \u00DE &AUML \u00C4"},
        {"&#65279;x", u"\uFEFFx"},
        {"&#xfeff;&zwnbsp;", u"\uFEFF&zwnbsp;"},
        {"<p>&NoBreak;y &amp;lang; &semi;</p>", u"\u2060y &lang; ;"},
    };
    for (const Case& c : inText) {
        SCOPED_TRACE(c.body);
        NotingDocument rewritten;
        rewritten.setHtml(rewrittenArticle(QString::fromUtf8(c.body)).markup);
        EXPECT_EQ(rewritten.toPlainText(), QStringView(c.browsersShow).toString());
    }
    const Case inALink[] = {
        {"?&check;&check=1&not=1&notin;&sup2x&frac12;", u"?\u2713&check=1&not=1\u2209&sup2x\u00BD"},
        {"?a=1&copy=2&COPYx&REG-&LTx&lang;&rang", u"?a=1&copy=2&COPYx\u00AE-&LTx\u27E8&rang"},
        {"&#xFEFF;&Ascr;", u"\uFEFF\U0001D49C"},
    };
    for (const Case& c : inALink) {
        SCOPED_TRACE(c.body);
        const QString body = QStringLiteral("<a href=\"%1\">link</a>").arg(QString::fromUtf8(c.body));
        EXPECT_EQ(firstFormat(body).anchorHref(), QStringView(c.browsersShow).toString());
    }
}

// A style's font-family and <font face> keep a list of family names, written anew; anything else
// in their place is left out.
TEST(ArticleMarkupTest, FontFamilyListsAreKeptAsBrowsersReadThem) {
    struct Case {
        QString body;
        QStringList families;  // empty: left out
    };
    const auto styled = [](const QString& value) {
        return QStringLiteral(R"(<span style="font-family: %1">x</span>)").arg(value);
    };
    const Case cases[] = {
        {styled("'Courier New', Courier, monospace"), {"Courier New", "Courier", "monospace"}},
        {styled("Times   New Roman , serif !important"), {"Times New Roman", "serif"}},
        {styled(QStringLiteral("-apple-system, &quot;Segoe UI&quot;, 微软雅黑, ＭＳ Ｐゴシック")),
         {"-apple-system", "Segoe UI", QStringLiteral("微软雅黑"), QStringLiteral("ＭＳ Ｐゴシック")}},
        // The renderer would look for a family named with its quotes.
        {R"(<font face="'Times New Roman', serif">x</font>)", {"Times New Roman", "serif"}},
        {styled("url(pic.png)"), {}},
        {styled("3D Font, serif"), {}},
        {styled("Arial,, serif"), {}},
        {styled("'Arial"), {}},
        {styled("'Ari,al'"), {}},
        {styled(R"(Ar\69 al)"), {}},
        {styled("Arial, serif" + QStringLiteral(", Arial").repeated(42)), {}},
        {R"(<font face="Arial; color: red">x</font>)", {}},
        {R"(<font face="">x</font>)", {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.body.toStdString());
        EXPECT_EQ(firstFormat(c.body).fontFamilies().toStringList(), c.families);
    }
}

// The renderer searches the installed fonts for each list of families that it meets, and keeps the
// formats that hold lists in a table it searches whole: ten thousand lists take it a minute. An
// article names at most 48 families over its distinct lists; a list it repeats costs nothing more.
TEST(ArticleMarkupTest, AnArticleNamesFewFontFamilies) {
    const QStringList repeated{QStringLiteral("Georgia, serif"), QStringLiteral("monospace"),
                               QStringLiteral("'Segoe UI', Arial, sans-serif")};
    QString body;
    for (int i = 0; i < 2000; ++i) {
        body += QStringLiteral("<span style=\"font-family: F%1, serif\">w</span> ").arg(i);
        body += QStringLiteral("<font face=\"%1\">r</font> ").arg(repeated[i % repeated.size()]);
    }
    NotingDocument document;
    document.setHtml(rewrittenArticle(body).markup);
    QList<QStringList> lists;
    for (const QTextFormat& format : document.allFormats()) {
        const QStringList families = format.toCharFormat().fontFamilies().toStringList();
        if (!families.isEmpty() && !lists.contains(families)) {
            lists.append(families);
        }
    }
    qsizetype names = 0;
    for (const QStringList& families : lists) {
        names += families.size();
    }
    EXPECT_LE(names, 48);
    EXPECT_GT(lists.size(), repeated.size());
    EXPECT_TRUE(lists.contains(QStringList{"F0", "serif"}));
    // The last span repeats the second list, after the distinct ones have used up what is left.
    const QTextCursor last = document.find(QStringLiteral("r"), document.characterCount(), QTextDocument::FindBackward);
    EXPECT_EQ(last.charFormat().fontFamilies().toStringList(), QStringList{"monospace"});
}

TEST(PrivacyPageLeaving, BackDuringTheLoadLeavesAtOnce) {
    testing::CannedHttpServer web;
    web.answerOk(kReadPath.toUtf8(), "application/json", R"({"code":1,"data":{"post_title":"T","post_content":"x"}})");
    web.setAnswerDelay(std::chrono::milliseconds(400));
    PushedPageFixture page(web.baseUrl());
    showPrivacyPage(page.router(), QStringLiteral("12"));
    ASSERT_EQ(page.router().depth(), 2);
    PrivacyPageState article(&page.frame, QStringLiteral("12"));
    article.setUp();
    article.goBack();
    EXPECT_EQ(page.router().depth(), 1);
    article.dispose();  // what the page's removal from the stack does

    ASSERT_TRUE(testing::waitUntil([&] { return web.answersSent() == 1; }));
    // A fixed time after the late answer went out: it shows that the answer changes nothing.
    testing::runEventsFor(std::chrono::milliseconds(200));
    EXPECT_TRUE(article.isLoading());
    EXPECT_FALSE(article.postContent().has_value());

    // With no page beneath, back goes home.
    PrivacyPageState alone(&page.frame, QStringLiteral("12"));
    page.router().go(QStringLiteral("/login"));
    alone.goBack();
    EXPECT_EQ(page.router().location(), QStringLiteral("/"));
    alone.dispose();
}

}  // namespace
}  // namespace halvane::ui
