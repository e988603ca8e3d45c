// The web article page's state against the independent fake of the web API: both answer forms,
// the failures' texts, the id's encoding, and leaving while it loads.

#include <gtest/gtest.h>

#include <QImage>
#include <QPainter>
#include <QTextDocument>

#include "canned_http_server.hpp"
#include "event_loop.hpp"
#include "fake_web_api.hpp"
#include "pages/article_markup.hpp"
#include "pages/privacy_page_state.hpp"
#include "pushed_page_fixture.hpp"

namespace halvane::ui {
namespace {

using testing::FakeWebApi;
using testing::FakeWebApiSuite;
using testing::PushedPageFixture;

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

// A rich-text document that notes every resource it is asked to load instead of loading it.
class NotingDocument : public QTextDocument {
public:
    QStringList asked;

protected:
    QVariant loadResource(int, const QUrl& name) override {
        asked.append(name.toString());
        return {};
    }
};

TEST(ArticleMarkupTest, TheRendererLoadsNothingAndStillShowsTheWords) {
    const char* const bodies[] = {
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
    for (const char* body : bodies) {
        SCOPED_TRACE(body);
        NotingDocument document;
        document.setHtml(withoutLoadedResources(QString::fromUtf8(body)));
        // Laid out and painted, as the page's text item does.
        QImage canvas(400, 300, QImage::Format_ARGB32);
        QPainter painter(&canvas);
        document.setTextWidth(400);
        document.drawContents(&painter);
        EXPECT_EQ(document.asked, QStringList());
        EXPECT_TRUE(document.toPlainText().contains(QStringLiteral("Words"))) << document.toPlainText().toStdString();
    }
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
