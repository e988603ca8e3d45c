// The node selection screen's rules without a screen: the gateway record, where the list is in an
// answer, the merge with the recommended nodes, the search, the grouping and the rows of a list.

#include <gtest/gtest.h>

#include <QUrl>

#include "pages/node_list_model.hpp"
#include "pages/node_selection_rules.hpp"
#include "qt_printing.hpp"

namespace halvane::ui {
namespace {

NuvNode node(QString id, QString title, QString subtitle = {}, bool recommended = false, QString flag = {}) {
    return NuvNode{.id = id,
                   .title = title,
                   .subtitle = subtitle,
                   .detail = {},
                   .flag = flag,
                   .gatewayLabel = title,
                   .hub = subtitle,
                   .domain = {},
                   .recommended = recommended};
}

QStringList titles(const QList<NuvNode>& nodes) {
    QStringList result;
    for (const NuvNode& each : nodes) {
        result.append(each.title);
    }
    return result;
}

TEST(GatewayListNode, RecordRule) {
    struct Case {
        const char* record;
        NuvNode expected;
    };
    const Case cases[] = {
        {R"({"id":"11","name":"Tokyo 1","alias":"Japan","domain":"jp.example.net","gateway_port":"443",
             "region":"Asia","protocol":"x","flag":"🇯🇵","recommended":true})",
         {.id = "11", .title = "Japan", .subtitle = "Asia", .detail = "jp.example.net:443", .flag = "",
          .gatewayLabel = "Japan", .hub = "Asia", .domain = "jp.example.net", .recommended = false}},
        // Numbers are taken in their text form; without an alias the name is the title.
        {R"({"id":7,"name":"Dallas","domain":"us.example.net","gateway_port":443,"region":"America"})",
         {.id = "7", .title = "Dallas", .subtitle = "America", .detail = "us.example.net:443", .flag = "",
          .gatewayLabel = "Dallas", .hub = "America", .domain = "us.example.net", .recommended = false}},
        // An alias that is there but empty still wins; no region gives the hub "Gateway"; a domain
        // without a port ends in ":".
        {R"({"id":"3","name":"Oslo","alias":"","domain":"no.example.net"})",
         {.id = "3", .title = "", .subtitle = "", .detail = "no.example.net:", .flag = "", .gatewayLabel = "",
          .hub = "Gateway", .domain = "no.example.net", .recommended = false}},
        // Null counts as absent; neither domain nor port gives ":".
        {R"({"id":null,"name":null,"alias":null,"region":null,"domain":null,"gateway_port":null})",
         {.id = "", .title = "", .subtitle = "", .detail = ":", .flag = "", .gatewayLabel = "",
          .hub = "Gateway", .domain = "", .recommended = false}},
    };
    for (const Case& c : cases) {
        auto converted = gatewayListNode(Json::parse(c.record));
        ASSERT_TRUE(converted.has_value()) << c.record;
        EXPECT_EQ(*converted, c.expected) << c.record;
    }
    for (const char* notARecord : {"5", R"("Tokyo")", "null", "[]"}) {
        auto converted = gatewayListNode(Json::parse(notARecord));
        ASSERT_FALSE(converted.has_value()) << notARecord;
        EXPECT_TRUE(converted.error().contains(QString::fromLatin1(notARecord))) << converted.error().toStdString();
    }
}

TEST(FindGatewayList, PagedAndPlainForms) {
    struct Case {
        const char* answer;
        const char* list;  // null: no list
    };
    const Case cases[] = {
        {R"({"code":1,"data":{"data":[1],"total":1}})", "[1]"},
        {R"({"code":1,"data":[2]})", "[2]"},
        {R"({"code":1,"data":{"total":0}})", R"({"total":0})"},  // not a list: the caller leaves it
        {R"({"code":1,"data":{"data":null}})", "null"},
        {R"({"code":0,"msg":"x","data":null})", "null"},
        {R"({"code":0,"msg":"x"})", nullptr},
        {"[1,2]", nullptr},
    };
    for (const Case& c : cases) {
        const std::optional<Json> answer = Json::parse(c.answer);
        const Json* list = findGatewayList(answer);
        if (!c.list) {
            EXPECT_EQ(list, nullptr) << c.answer;
        } else {
            ASSERT_NE(list, nullptr) << c.answer;
            EXPECT_EQ(*list, Json::parse(c.list)) << c.answer;
        }
    }
    EXPECT_EQ(findGatewayList(std::nullopt), nullptr);
}

TEST(MergeRecommended, SameIdMergesAndMissingGoFirst) {
    const NuvNode defaultGateway{.id = "11", .title = "Default Tokyo", .subtitle = "Japan", .detail = "d:1",
                                 .flag = "https://img.example.net/jp.png", .gatewayLabel = "Tokyo",
                                 .hub = "Japan", .domain = "d", .recommended = true};
    const QList<NuvNode> fetched{
        {.id = "10", .title = "Seoul", .subtitle = "Asia", .detail = "kr:443", .flag = "", .gatewayLabel = "Seoul",
         .hub = "Asia", .domain = "kr", .recommended = false},
        {.id = "11", .title = "Tokyo 1", .subtitle = "", .detail = "jp:443", .flag = "", .gatewayLabel = "Tokyo 1",
         .hub = "Gateway", .domain = "jp", .recommended = false},
    };

    // The list's own texts win, empty ones and the flag come from the default gateway.
    const QList<NuvNode> merged = mergeRecommended(fetched, {defaultGateway});
    ASSERT_EQ(merged.size(), 2);
    EXPECT_EQ(merged[0], fetched[0]);
    EXPECT_EQ(merged[1], (NuvNode{.id = "11", .title = "Tokyo 1", .subtitle = "Japan", .detail = "jp:443",
                                  .flag = "https://img.example.net/jp.png", .gatewayLabel = "Tokyo 1",
                                  .hub = "Gateway", .domain = "jp", .recommended = true}));

    // Recommended nodes missing from the list go to the front, the later ones before the earlier.
    const QList<NuvNode> missing{node("1", "First", {}, true), node("2", "Second", {}, true), node("1", "Again", {}, true)};
    EXPECT_EQ(titles(mergeRecommended(fetched, missing)), (QStringList{"Second", "First", "Seoul", "Tokyo 1"}));

    // A node handed in as recommended but not marked so is not merged into the list's node.
    EXPECT_EQ(mergeRecommended(fetched, {node("10", "Other", "Elsewhere", false, "🇰🇷")}), fetched);

    // Nothing fetched: the recommended nodes alone.
    EXPECT_EQ(titles(mergeRecommended({}, {defaultGateway})), (QStringList{"Default Tokyo"}));
}

TEST(MatchesSearch, LowerCaseContainmentWithoutTrimming) {
    const NuvNode tokyo = node("1", "Tokyo", "Japan");
    struct Case {
        const char* query;
        bool matches;
    };
    const Case cases[] = {
        {"", true},     {"TOKYO", true}, {"tok", true},  {"JAP", true},  {"pan", true},
        {" tokyo", false},  // a leading blank must be in the text
        {"tokyo ", false}, {"osaka", false},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(matchesSearch(tokyo, QString::fromUtf8(c.query)), c.matches) << c.query;
    }
    EXPECT_TRUE(matchesSearch(node("2", "Osaka Bay", "japan"), QStringLiteral("A B")));
    EXPECT_TRUE(matchesSearch(node("3", "ÉCOLE", ""), QStringLiteral("éco")));
}

TEST(GroupedBySubtitle, CharacterCodeOrderEmptyFirst) {
    const QList<NuvNode> nodes{node("1", "Paris", "europe"), node("2", "Tokyo", "Asia"), node("3", "Berlin", "Europe"),
                               node("4", "Nowhere", ""),     node("5", "Osaka", "Asia"), node("6", "Rome", "europe")};
    const QList<QList<NuvNode>> groups = groupedBySubtitle(nodes, {});
    QList<QStringList> shown;
    for (const auto& group : groups) {
        shown.append(titles(group));
    }
    EXPECT_EQ(shown, (QList<QStringList>{{"Nowhere"}, {"Tokyo", "Osaka"}, {"Berlin"}, {"Paris", "Rome"}}));

    // The search applies before grouping; groups left empty are not shown.
    const QList<QList<NuvNode>> searched = groupedBySubtitle(nodes, QStringLiteral("R"));
    ASSERT_EQ(searched.size(), 3);
    EXPECT_EQ(titles(searched[0]), QStringList{"Nowhere"});
    EXPECT_EQ(titles(searched[1]), QStringList{"Berlin"});
}

TEST(NodeListModel, GapsSeparatorsHighlightAndFlags) {
    NodeListModel model;
    const QList<NuvNode> three{node("", "A", "x", false, "🇯🇵"), node("2", "B", "y", false, "https://f.example/b.png"),
                               node("", "C", "y", false, "assets/flags/c.png")};
    model.showGroups({{three[0]}, {three[1], three[2]}});
    auto rowShape = [&](int row) {
        const auto& r = model.rows()[row];
        return std::tuple(r.topGap, r.bottomGap, r.separatorBelow);
    };
    EXPECT_EQ(rowShape(0), std::tuple(8, 4, false));
    EXPECT_EQ(rowShape(1), std::tuple(4, 0, false));
    EXPECT_EQ(rowShape(2), std::tuple(0, 12, false));

    model.showFlat(three);
    EXPECT_EQ(rowShape(0), std::tuple(0, 0, true));
    EXPECT_EQ(rowShape(2), std::tuple(0, 0, false));

    // An empty selected id highlights the nodes without an id.
    model.setHighlightedId({});
    auto value = [&](int row, int role) { return model.data(model.index(row), role); };
    EXPECT_TRUE(value(0, NodeListModel::HighlightedRole).toBool());
    EXPECT_FALSE(value(1, NodeListModel::HighlightedRole).toBool());
    EXPECT_TRUE(value(2, NodeListModel::HighlightedRole).toBool());

    EXPECT_EQ(value(0, NodeListModel::FlagKindRole), QStringLiteral("text"));
    EXPECT_EQ(value(1, NodeListModel::FlagKindRole), QStringLiteral("network"));
    EXPECT_EQ(value(1, NodeListModel::FlagSourceRole).toUrl(), QUrl(QStringLiteral("https://f.example/b.png")));
    EXPECT_EQ(value(2, NodeListModel::FlagKindRole), QStringLiteral("asset"));
    EXPECT_EQ(value(2, NodeListModel::FlagSourceRole).toUrl(),
              QUrl(QStringLiteral("qrc:/qt/qml/Halvane/Ui/assets/flags/c.png")));
    model.showFlat({node("4", "D")});
    EXPECT_EQ(value(0, NodeListModel::FlagKindRole), QStringLiteral("none"));
}

}  // namespace
}  // namespace halvane::ui
