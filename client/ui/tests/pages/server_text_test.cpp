// Texts that come from the web API, shown by the real screens of app.so: markup in them is shown
// as the characters it is made of. Read as rich text, a heading would be drawn large and a picture
// of a local file read on the UI thread (a named pipe would freeze the window).

#include <gtest/gtest.h>

#include <QFontMetricsF>
#include <QQuickItem>

#include "event_loop.hpp"
#include "fake_web_api.hpp"
#include "local_bait.hpp"
#include "pages/nuv_node_selection_page_state.hpp"
#include "pages/nuv_settings_page_state.hpp"
#include "shown_frame.hpp"
#include "test_context.hpp"

namespace halvane::ui {
namespace {

using testing::waitUntil;

// The text items under `root` that hold `text`.
QList<QQuickItem*> textItemsHolding(QQuickItem* root, const QString& text) {
    QList<QQuickItem*> found;
    for (QQuickItem* child : root->childItems()) {
        if (child->isVisible() && child->metaObject()->indexOfProperty("lineCount") >= 0 &&
            child->property("text").toString() == text) {
            found.append(child);
        }
        found += textItemsHolding(child, text);
    }
    return found;
}

TEST(ServerTextTest, MarkupIsShownAsItsCharacters) {
    testing::LocalBait bait(std::chrono::seconds(10));
    const QString markup = QStringLiteral("<h1>Big</h1><img src=\"%1\">").arg(bait.pipeUrl());
    testing::FakeWebApi web;
    ASSERT_TRUE(web.started());
    testing::TestContext test(web.baseUrl());
    ASSERT_TRUE(QCoro::waitFor(test.settings().setString(QStringLiteral("token"), QStringLiteral("tok-1"))));
    ASSERT_TRUE(QCoro::waitFor(test.settings().setString(QStringLiteral("user_nickname"), markup)));
    testing::ShownFrame shown(QStringLiteral(HALVANE_APP_SO), test);
    ASSERT_EQ(shown.start(), QString());
    AppRouter& router = *shown.frame().router();

    struct Case {
        const char* name;
        std::function<void()> show;
        int items;  // how many text items show it
    };
    const NuvNode node{.id = "7", .title = markup, .subtitle = markup, .detail = {}, .flag = {},
                       .gatewayLabel = {}, .hub = {}, .domain = {}, .recommended = true};
    std::optional<QCoro::Task<std::optional<NuvNode>>> selection;
    const Case cases[] = {
        {"a node's title and subtitle", [&] { selection.emplace(showNodeSelectionPage(router, {node}, {}, node)); }, 2},
        {"the nickname", [&] { openSettingsPage(router); }, 1},
        {"a message",
         [&] {
             MessageBar bar;
             bar.text = markup;
             shown.frame().messenger().showBar(std::move(bar));
         },
         1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        router.go(QStringLiteral("/"));
        c.show();
        ASSERT_TRUE(waitUntil([&] { return textItemsHolding(shown.window.contentItem(), markup).size() == c.items; }))
            << textItemsHolding(shown.window.contentItem(), markup).size();
        for (QQuickItem* item : textItemsHolding(shown.window.contentItem(), markup)) {
            // Every line is a line of the item's own font: no heading.
            const QFontMetricsF metrics(item->property("font").value<QFont>());
            EXPECT_LT(item->implicitHeight(), 1.5 * metrics.height() * item->property("lineCount").toInt());
        }
        EXPECT_EQ(bait.opened(), QStringList());
    }
}

}  // namespace
}  // namespace halvane::ui
