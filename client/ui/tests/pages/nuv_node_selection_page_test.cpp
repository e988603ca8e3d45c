// The node selection screen's state against the independent fake of the web API: the load in both
// answer forms and its failures, the tabs, and the page's result through the router.

#include <gtest/gtest.h>

#include "canned_http_server.hpp"
#include "event_loop.hpp"
#include "fake_web_api.hpp"
#include "pages/nuv_node_selection_page_state.hpp"
#include "pushed_page_fixture.hpp"

namespace halvane::ui {
namespace {

using testing::FakeWebApi;
using testing::FakeWebApiSuite;
using testing::PushedPageFixture;

// The path the page loads its gateway list from; the tests program answers for it and check the
// fake saw a GET here.
const QString kListPath = QStringLiteral("/api/tessmoor/Gateway/getGatewayList");

// The account's default gateway, as the main screen hands it over: it has the flag the list lacks.
const NuvNode kDefaultGateway{.id = "11", .title = "Tokyo (default)", .subtitle = "Japan", .detail = "jp1:443",
                              .flag = "https://img.example.net/flags/jp.png", .gatewayLabel = "Tokyo 1",
                              .hub = "Asia", .domain = "jp1", .recommended = true};
// Passed by open() both as the only recent node and as the selected node, so it is what the Recent
// tab shows and what the highlight follows.
const NuvNode kRecent{.id = "13", .title = "Dallas", .subtitle = "United States", .detail = "us1:443",
                      .flag = "", .gatewayLabel = "Dallas", .hub = "America", .domain = "us1", .recommended = false};

// Reads the rows of the page's list model, so it gives what the chosen tab and search leave
// visible, not allNodes.
QStringList shownTitles(NuvNodeSelectionPageState& state) {
    QStringList titles;
    for (const auto& row : state.nodes().rows()) {
        titles.append(row.node.title);
    }
    return titles;
}

// Each test gets a fresh page fixture pointed at the suite fake's base URL; `fake` comes from
// FakeWebApiSuite.
class NodeSelectionTest : public FakeWebApiSuite {
protected:
    // Assigning to state destroys any earlier page state before the new one is set up. Right after
    // setUp the state reports loading, because the list request is still in flight.
    NuvNodeSelectionPageState& open(QList<NuvNode> recommended = {kDefaultGateway}, NuvNode selected = kRecent) {
        state = std::make_unique<NuvNodeSelectionPageState>(&page.frame, std::move(recommended), QList<NuvNode>{kRecent},
                                                            std::move(selected));
        state->setUp();
        return *state;
    }

    // waitUntil with its default timeout; it gives false if loading never ends, so callers ASSERT
    // on it.
    bool loaded() {
        return testing::waitUntil([&] { return !state->isLoading(); });
    }

    // Built from the fake's base URL, so every request the page sends goes to the fake.
    PushedPageFixture page{fake->baseUrl()};
    std::unique_ptr<NuvNodeSelectionPageState> state;
};

// Runs once per answer form the fake can give, the paged one nesting the list a level deeper, each
// with a fresh page state. A list record whose id matches a recommended node is merged with it.
TEST_F(NodeSelectionTest, LoadsBothFormsAndMergesTheDefaultGateway) {
    for (const char* form : {"paged", "plain"}) {
        SCOPED_TRACE(form);
        fake->setGatewayListForm(QString::fromLatin1(form));
        NuvNodeSelectionPageState& selection = open();
        // Until the list arrives: the recommended nodes, and the spinner in every tab.
        EXPECT_TRUE(selection.isLoading());
        // Before the answer only the recommended nodes handed in exist.
        EXPECT_EQ(shownTitles(selection), QStringList{"Tokyo (default)"});
        ASSERT_TRUE(loaded());
        // bars collects the notices the page raised; joining them into the message shows any that
        // appeared.
        EXPECT_TRUE(page.bars.isEmpty()) << page.bars.join(QLatin1Char('\n')).toStdString();

        // The list's record keeps its own title (the alias) and takes the default gateway's flag.
        ASSERT_EQ(selection.allNodes().size(), 3);
        // The record with id 11 keeps its own texts, with the alias as title and domain and port
        // joined as detail. It takes the default gateway's flag and recommended mark.
        EXPECT_EQ(selection.allNodes()[0],
                  (NuvNode{.id = "11", .title = "Japan", .subtitle = "Asia", .detail = "jp1.gw.example.net:443",
                           .flag = "https://img.example.net/flags/jp.png", .gatewayLabel = "Japan", .hub = "Asia",
                           .domain = "jp1.gw.example.net", .recommended = true}));
        // The first tab shows only nodes marked recommended, and after the merge that is the
        // record with id 11 alone.
        EXPECT_EQ(shownTitles(selection), QStringList{"Japan"});
        selection.chooseTab(QStringLiteral("All"));
        // The All tab groups by subtitle, so this order comes from the regions, not from the
        // titles.
        EXPECT_EQ(shownTitles(selection), (QStringList{"United States", "Japan", "Germany"}));
        selection.chooseTab(QStringLiteral("Recent"));
        // Recent shows the list handed to the constructor; the answer does not touch it.
        EXPECT_EQ(shownTitles(selection), QStringList{"Dallas"});
        // The selected node's tile is highlighted, wherever it shows.
        EXPECT_TRUE(selection.nodes().data(selection.nodes().index(0), NodeListModel::HighlightedRole).toBool());
    }
    // Two requests for two loop passes: each opening sends exactly one list request.
    const auto requests = fake->requests();
    ASSERT_EQ(requests.size(), 2);
    EXPECT_EQ(requests[0].method, QStringLiteral("GET"));
    EXPECT_EQ(requests[0].path, kListPath);
    // The device-type header the client adds to its web requests.
    EXPECT_EQ(requests[0].header(QStringLiteral("XX-Device-Type")), QStringLiteral("pc"));
}

// A recommended node whose id is in no record is put in front of the list before grouping, so in
// All it leads its own region's group.
TEST_F(NodeSelectionTest, MissingRecommendedNodeComesFirst) {
    const NuvNode elsewhere{.id = "99", .title = "Reykjavik", .subtitle = "Europe", .detail = "is:443", .flag = "🇮🇸",
                            .gatewayLabel = "Reykjavik", .hub = "Europe", .domain = "is", .recommended = true};
    NuvNodeSelectionPageState& selection = open({elsewhere});
    ASSERT_TRUE(loaded());
    // No record matches id 99, so the handed node is the only one marked recommended.
    EXPECT_EQ(shownTitles(selection), QStringList{"Reykjavik"});
    selection.chooseTab(QStringLiteral("All"));
    // First within its region's group.
    EXPECT_EQ(shownTitles(selection), (QStringList{"United States", "Japan", "Reykjavik", "Germany"}));
}

// Every case must end with exactly the default gateway and the recent node still shown. API
// answers marked not ok get one Chinese prefix, while HTTP errors and bad records get another. A
// failure code, or a list that is no array, ends without a notice.
TEST_F(NodeSelectionTest, FailuresLeaveTheRecommendedNodes) {
    struct Case {
        const char* name;
        std::function<void()> arrange;
        QString bar;  // empty: no bar
    };
    // answer makes a closure that programs a 200 JSON body for the list path; failure makes one
    // that switches the fake to a named failure shape. Both capture pointers to string literals,
    // which live for the whole run.
    auto answer = [](const char* body) {
        return [body] { fake->setAnswer(kListPath, 200, QStringLiteral("application/json"), body); };
    };
    auto failure = [](const char* shape) { return [shape] { fake->setFailure(QString::fromLatin1(shape)); }; };
    const Case cases[] = {
        {"not json", failure("non_json"), QStringLiteral("获取网关失败: non-json response: this is not json")},
        {"not ok with a status", answer(R"({"ok":false,"status":"busy"})"), QStringLiteral("获取网关失败: busy")},
        {"not ok with an error", answer(R"({"ok":false,"status":"busy","error":"no"})"), QStringLiteral("获取网关失败: no")},
        {"not ok without either", answer(R"({"ok":false})"), QStringLiteral("获取网关失败: ")},
        {"status 502", failure("status502"),
         QStringLiteral("获取网关出错: HttpException: HTTP 502: Bad Gateway (status: 502)")},
        {"an element not a record", answer(R"({"code":1,"data":{"data":[{"id":"1","name":"A"},5]}})"),
         QStringLiteral("获取网关出错: gateway record is not an object: 5")},
        {"a failure code", failure("code_not_one"), QString()},
        {"a list that is no array", answer(R"({"code":1,"data":{"data":{"id":"1"}}})"), QString()},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Clears the previous case's programming and recorded requests before this case arranges
        // its own.
        fake->reset();
        c.arrange();
        // Cleared so only this case's notice is compared.
        page.bars.clear();
        NuvNodeSelectionPageState& selection = open();
        ASSERT_TRUE(loaded());
        // An empty expected bar means no notice at all.
        EXPECT_EQ(page.bars, c.bar.isEmpty() ? QStringList() : QStringList{c.bar});
        EXPECT_EQ(selection.allNodes(), QList<NuvNode>{kDefaultGateway});
        EXPECT_EQ(shownTitles(selection), QStringList{"Tokyo (default)"});
        selection.chooseTab(QStringLiteral("Recent"));
        EXPECT_EQ(shownTitles(selection), QStringList{"Dallas"});
    }
}

TEST_F(NodeSelectionTest, SearchAndTabsFollowTheLanguage) {
    NuvNodeSelectionPageState& selection = open();
    ASSERT_TRUE(loaded());
    selection.chooseTab(QStringLiteral("All"));
    selection.setSearchQuery(QStringLiteral("A"));  // capital: finds "Japan", "Germany", "America"...
    EXPECT_EQ(shownTitles(selection), (QStringList{"United States", "Japan", "Germany"}));
    selection.setSearchQuery(QStringLiteral("eu"));  // lower case: finds the region "Europe"
    EXPECT_EQ(shownTitles(selection), QStringList{"Germany"});
    // The query is not trimmed, and no title or subtitle contains a blank followed by "japan", so
    // nothing shows.
    selection.setSearchQuery(QStringLiteral(" japan"));
    EXPECT_EQ(shownTitles(selection), QStringList());

    // A label of the language left behind matches no tab; the new labels do.
    selection.setSearchQuery({});
    // Switching locale relabels the tabs. The chosen label "All" matches none of the new labels,
    // so the list is empty until a tab is chosen again.
    page.frame.switchLocale(QStringLiteral("zh_CN"));
    EXPECT_EQ(selection.tabLabels(), (QStringList{"推荐", "全部", "最近"}));
    EXPECT_EQ(shownTitles(selection), QStringList());
    selection.chooseTab(QStringLiteral("最近"));
    EXPECT_EQ(shownTitles(selection), QStringList{"Dallas"});
    // An empty label falls back to the first tab.
    selection.chooseTab(QString());
    EXPECT_EQ(selection.chosenTabLabel(), QStringLiteral("推荐"));
    EXPECT_EQ(shownTitles(selection), QStringList{"Japan"});
}

// showNodeSelectionPage pushes the page, taking the router from depth 1 to 2, and returns a task
// that finishes when the page leaves. The state opened next works on the same frame and router.
TEST_F(NodeSelectionTest, ClosesWithTheClickedNodeOrWithout) {
    QCoro::Task<std::optional<NuvNode>> chosen =
        showNodeSelectionPage(page.router(), {kDefaultGateway}, {kRecent}, kRecent);
    EXPECT_EQ(page.router().depth(), 2);
    NuvNodeSelectionPageState& selection = open();
    ASSERT_TRUE(loaded());
    selection.chooseTab(QStringLiteral("All"));
    // Row 1 of All is "Japan" by the earlier order. The first select pops the page and ends the
    // task, and the second finds the page already leaving.
    selection._handleSelect(1);
    selection._handleSelect(0);  // a second click while the page leaves closes nothing more
    EXPECT_EQ(page.router().depth(), 1);
    // Runs the event loop until the task yields the node, which carries the merged flag and
    // recommended mark.
    const std::optional<NuvNode> node = QCoro::waitFor(chosen);
    ASSERT_TRUE(node.has_value());
    EXPECT_EQ(node->title, QStringLiteral("Japan"));
    EXPECT_EQ(node->flag, kDefaultGateway.flag);
    EXPECT_TRUE(node->recommended);

    // Going back pops the page without a choice, so this task gives nullopt.
    QCoro::Task<std::optional<NuvNode>> none = showNodeSelectionPage(page.router(), {}, {}, kEmptyNuvNode);
    open().goBack();
    EXPECT_EQ(page.router().depth(), 1);
    EXPECT_FALSE(QCoro::waitFor(none).has_value());
}

// A node chosen before the list arrives is handed back at once; the late answer changes nothing.
TEST(NodeSelectionLateAnswer, ChangesNothingAfterTheChoice) {
    // A canned server instead of the fake, so the list answer can be held back for 400 ms, long
    // past the choice.
    testing::CannedHttpServer web;
    web.answerOk(kListPath.toUtf8(), "application/json",
                 R"({"code":1,"data":[{"id":"11","alias":"Japan"},{"id":"12","alias":"Germany"}]})");
    web.setAnswerDelay(std::chrono::milliseconds(400));
    PushedPageFixture page(web.baseUrl());
    QCoro::Task<std::optional<NuvNode>> chosen = showNodeSelectionPage(page.router(), {kDefaultGateway}, {}, {});
    // Built directly over the page fixture's frame, since this test has no NodeSelectionTest
    // fixture.
    NuvNodeSelectionPageState selection(&page.frame, {kDefaultGateway}, {}, {});
    selection.setUp();
    selection._handleSelect(0);
    // Ready right after the select, without running the event loop: the choice does not wait for
    // the list.
    ASSERT_TRUE(chosen.isReady());
    EXPECT_EQ(QCoro::waitFor(chosen), kDefaultGateway);

    // The late answer has gone out once; the fixed wait after it gives the page time to act on it.
    ASSERT_TRUE(testing::waitUntil([&] { return web.answersSent() == 1; }));
    // A fixed time after the late answer went out: it shows that the answer changes nothing.
    testing::runEventsFor(std::chrono::milliseconds(200));
    // The late list was not merged and raised no notice.
    EXPECT_EQ(selection.allNodes(), QList<NuvNode>{kDefaultGateway});
    EXPECT_TRUE(page.bars.isEmpty());
}

}  // namespace
}  // namespace halvane::ui
