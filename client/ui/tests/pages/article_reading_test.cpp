// The article reads as a browser reads it: markup that browsers read by their tree builder and
// draw by their own style sheet, and that the renderer would read and draw its own way.
// Each row was checked against what Chromium shows of the body.

#include <gtest/gtest.h>

#include "article_rendering.hpp"
#include "pages/article/article_markup.hpp"

namespace halvane::ui {
namespace {

using testing::expectShownAs;
using testing::NotingDocument;

// A body and what a browser shows of it: the text of the rewritten article as the renderer reads
// it, or a body without the fault that the renderer shows, text and pixels, as a browser shows
// this one.
struct Reading {
    const char* body;
    const char16_t* text;
    const char* shownAs;
};

Reading readsAs(const char* body, const char16_t* text) { return {body, text, nullptr}; }
Reading looksAs(const char* body, const char* shownAs) { return {body, nullptr, shownAs}; }

TEST(ArticleReadingTest, BodiesReadAsABrowserShowsThem) {
    const Reading rows[] = {
        // Inline content after a block starts a line of its own, up to the next block.
        looksAs("<div>a</div>b", "<div>a</div><div>b</div>"),
        looksAs("<hr><b>x<i>y</i></b>", "<hr><div><b>x<i>y</i></b></div>"),
        looksAs("<div>Last updated: May 2024</div>The first sentence.",
                "<div>Last updated: May 2024</div><div>The first sentence.</div>"),
        looksAs("<ul><li>a</li>b</ul>", "<ul><li>a</li><div>b</div></ul>"),
        readsAs("<b>x<div>y</div>z</b>w", u"x\ny\nzw"),
        readsAs("<div>a</div><br>b", u"a\n\nb"),
        readsAs("<div>a</div><span hidden>b</span>c", u"a\nc"),
        readsAs("<div>a</div><table>b<tr><td>c</td></tr></table>", u"a\nb\nc\n"),
        looksAs("<table><tr><td>a</td></tr></table>b", "<table><tr><td>a</td></tr></table>b"),
        // HTML5 blocks, each with the look a browser gives it; a details shows what it holds.
        looksAs("x<section>a</section><article>b</article><header>c</header><footer>d</footer><nav>e</nav>"
                "<aside>f</aside><main>g</main>y",
                "x<div>a</div><div>b</div><div>c</div><div>d</div><div>e</div><div>f</div><div>g</div><div>y</div>"),
        looksAs("<figcaption>a</figcaption>b", "<div>a</div><div>b</div>"),
        looksAs("x<figure>a<figcaption>b</figcaption></figure>y", "x<blockquote>a<div>b</div></blockquote><div>y</div>"),
        looksAs("<fieldset>a</fieldset>b", "<div>a</div><div>b</div>"),
        looksAs("<address>Street 1</address>next", "<div><i>Street 1</i></div><div>next</div>"),
        looksAs("<listing>a  b\nc</listing>d", "<pre>a  b\nc</pre><div>d</div>"),
        readsAs("<details><summary>More</summary>Shown, as it cannot be opened</details>after",
                u"More\nShown, as it cannot be opened\nafter"),
        readsAs("<p>a<section>b</section>c", u"a\nb\nc"),
        // A table's caption, head, body rows and foot in a browser's order, wherever they are written.
        looksAs("<table><tfoot><tr><td>a</td></tr></tfoot><tr><td>b</td></tr></table>",
                "<table><tr><td>b</td></tr><tr><td>a</td></tr></table>"),
        looksAs("<table><tr><td>a</td></tr><caption>c</caption></table>",
                "<table><caption>c</caption><tr><td>a</td></tr></table>"),
        readsAs("<table><tr><td>b</td></tr><thead><tr><td>h</td></tr></thead><thead><tr><td>h2</td></tr></thead>"
                "<tfoot><tr><td>f</td></tr></tfoot><tfoot><tr><td>f2</td></tr></tfoot><tr><td>b2</td></tr>"
                "<caption>c1</caption><caption>c2</caption></table>",
                u"\nc1\nc2\nh\nb\nh2\nf2\nb2\nf\n"),
        readsAs("<table><tfoot><tr><td>f<table>g<tr><td>i</td></tr><tfoot><tr><td>i2</td></tr></tfoot><tr><td>i3</td>"
                "</tr><caption>c</caption></table></td></tr></tfoot><tr><td>b</td></tr></table>",
                u"\nb\nfg\nc\ni\ni3\ni2\n\n"),
        readsAs("<table><tr><td>a<caption>c</caption><tr><td>b</table>", u"\nc\na\nb\n"),
        // Quotations show their marks.
        readsAs("<q>a<q>b<q>c</q></q></q>", u"\u201Ca\u2018b\u2018c\u2019\u2019\u201D"),
        readsAs("<p><q>a<p>b", u"\u201Ca\u201D\nb"),
        // Markup from hand editing.
        looksAs("<h2>a</h3>b", "<h2>a</h2>b"),
        readsAs("<h2>a</h3>b</h2>c", u"a\nbc"),
        readsAs("a</p>b", u"a\nb"),
        looksAs("a</br>b", "a<br>b"),
        // What a browser does not show, to where a browser ends it.
        looksAs("<p hidden>a<p>b", "<p>b</p>"),
        looksAs("<div hidden><p>a</div>b", "b"),
        looksAs("<x-note hidden>a<p>b</p></x-note>c", "c"),
        readsAs(R"(<span style="DISPLAY : None !important">a</span>b<span style="display:none !important; display:inline">)"
                R"(c</span><span style="display:none; display:inline">d</span>)",
                u"bd"),
        looksAs("<template><p>a</p></template>b", "b"),
        looksAs("<table><template><tr><td>a</td></tr></template><tr><td>b</table>", "<table><tr><td>b</td></tr></table>"),
        looksAs("<table><tr><td hidden>a<td>b</table>", "<table><tr><td>b</td></tr></table>"),
        looksAs("<ul><li>a<li hidden>b<li>c</ul>", "<ul><li>a<li>c</ul>"),
        readsAs("<table hidden>a<tr><td>b</table>c", u"ac"),
        readsAs("<br hidden>a<hr hidden>b", u"ab"),
        readsAs("<dialog>a</dialog>b<dialog open>c</dialog>", u"b\nc"),
        // Elements whose contents are text: none turns what follows into markup.
        readsAs("<noscript><style></noscript>a<iframe><title></iframe>b<noembed><b>x</noembed>c"
                "<noframes><xmp>x</noframes>d<noscript><p>x</p></noscript>",
                u"abcd"),
        readsAs("<xmp>\n<b>a</b></xmp>b", u"\n<b>a</b>\nb"),
        readsAs("a<plaintext><b>b</b></plaintext>", u"a\n<b>b</b></plaintext>"),
        // SVG and MathML: only what they draw as text shows, and nothing after them is swallowed.
        looksAs("<svg><title/></svg>a", "a"),
        readsAs("x<svg><title>t</title><desc>d</desc><text>a</text><g><text>b<tspan>c</tspan></text></g>"
                "<foreignObject><p>f</p></foreignObject>g</svg>y",
                u"x a bc y"),
        looksAs("<svg><style>p{}</style><script>a</script><g/>b</svg>c", "c"),
        readsAs("<svg><desc><style>a</style>b</desc></svg>c", u"c"),
        readsAs("<svg><p>a</svg>b", u"ab"),
        readsAs("<p>a<svg><text>t</text></p>b", u"a t \nb"),
        looksAs("<svg><font color=red>a</font>", "<font color=red>a</font>"),
        readsAs("<svg><font>a</font>b</svg>c", u"c"),
        readsAs("<svg><text><![CDATA[a<b]]></text></svg>c", u"a<b c"),
        readsAs("<math><mi>x</mi><mo>=</mo><mn>2</mn><annotation>x=2</annotation></math> holds", u"x=2 holds"),
        looksAs("<math><mi><b>bold</b></mi></math>", "<b>bold</b>"),
    };
    for (const Reading& row : rows) {
        SCOPED_TRACE(row.body);
        EXPECT_FALSE(rewrittenArticle(QString::fromUtf8(row.body)).cut);
        if (row.text) {
            NotingDocument rewritten;
            rewritten.setHtml(rewrittenArticle(QString::fromUtf8(row.body)).markup);
            EXPECT_EQ(rewritten.toPlainText(), QString::fromUtf16(row.text));
        } else {
            expectShownAs(row.body, QString::fromUtf8(row.shownAs), {400, 300});
        }
    }
}

}  // namespace
}  // namespace halvane::ui
