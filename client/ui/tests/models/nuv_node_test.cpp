/*
 * Tests NuvNode's two readers and its stored form. fromJson reads a web record with strict member
 * kinds: name, alias and region become title, subtitle and hub, and domain and gateway_port are
 * joined into detail. toJson writes eight members without the domain, and fromStoredJson reads
 * them back, accepting missing or null members.
 */
#include <gtest/gtest.h>

#include "models/nuv_node.hpp"

namespace halvane::ui {
namespace {

const char* kWebRecord =
    R"({"id":"7","name":"Tokyo","alias":"Japan","domain":"jp.example.net","gateway_port":"443","region":"Asia","protocol":"x"})";

// name fills both title and gatewayLabel. With no flag or recommended in the record, flag is empty
// and recommended is false.
TEST(NuvNodeFromJson, WebRecordWithoutFlagOrRecommended) {
    auto node = NuvNode::fromJson(Json::parse(kWebRecord));
    ASSERT_TRUE(node.has_value()) << node.error().toStdString();
    EXPECT_EQ(*node, (NuvNode{.id = "7",
                              .title = "Tokyo",
                              .subtitle = "Japan",
                              .detail = "jp.example.net:443",
                              .flag = "",
                              .gatewayLabel = "Tokyo",
                              .hub = "Asia",
                              .domain = "jp.example.net",
                              .recommended = false}));
}

// A null id gives an empty QString. The unknown member recommended2 is ignored, even though its
// value is a number.
TEST(NuvNodeFromJson, FlagRecommendedAndNulls) {
    auto node = NuvNode::fromJson(
        Json::parse(R"({"id":null,"name":"N","flag":"🇯🇵","recommended":true,"alias":null,"recommended2":5})"));
    ASSERT_TRUE(node.has_value());
    EXPECT_EQ(node->id, QString());
    EXPECT_EQ(node->flag, QStringLiteral("🇯🇵"));
    EXPECT_TRUE(node->recommended);
    EXPECT_EQ(node->detail, QStringLiteral(":"));  // neither domain nor port
}

// gateway_port and id must be text, so the numbers 443 and 7 make the whole record unreadable.
// recommended must be a boolean, and both "true" and 1 are refused.
TEST(NuvNodeFromJson, MemberOfWrongKindMakesRecordUnreadable) {
    for (const char* record : {
             R"({"id":"1","domain":"d","gateway_port":443})",
             R"({"id":7})",
             R"({"name":["x"]})",
             R"({"recommended":"true"})",
             R"({"recommended":1})",
             R"({"flag":{}})",
             R"({"protocol":2})",
             R"("not an object")",
         }) {
        EXPECT_FALSE(NuvNode::fromJson(Json::parse(record)).has_value()) << record;
    }
}

// The stored form has a fixed member order and does not include domain.
TEST(NuvNodeStoredForm, EmptyNodeHasEightMembersInOrder) {
    EXPECT_EQ(kEmptyNuvNode.toJson().dump(),
              R"({"id":"","title":"","subtitle":"","detail":"","flag":"","gatewayLabel":"","hub":"","recommended":false})");
}

// recommended is set to true so the round trip also carries a boolean that differs from the
// default. domain is cleared in the expected node because toJson does not write it.
TEST(NuvNodeStoredForm, RoundTripKeepsAllButDomain) {
    auto node = NuvNode::fromJson(Json::parse(kWebRecord));
    ASSERT_TRUE(node.has_value());
    node->recommended = true;
    auto stored = NuvNode::fromStoredJson(Json::parse(node->toJson().dump()));
    ASSERT_TRUE(stored.has_value());
    NuvNode expected = *node;
    expected.domain.clear();
    EXPECT_EQ(*stored, expected);
}

// A missing or null text member reads as empty, and a missing recommended reads as false. A member
// of the wrong kind, or a value that is not an object, fails.
TEST(NuvNodeStoredForm, MissingOrNullMembersAndStrictness) {
    auto partial = NuvNode::fromStoredJson(Json::parse(R"({"id":"3","hub":null})"));
    ASSERT_TRUE(partial.has_value());
    EXPECT_EQ(partial->id, QStringLiteral("3"));
    EXPECT_EQ(partial->hub, QString());
    EXPECT_FALSE(partial->recommended);
    EXPECT_FALSE(NuvNode::fromStoredJson(Json::parse(R"({"id":3})")).has_value());
    EXPECT_FALSE(NuvNode::fromStoredJson(Json::parse(R"({"recommended":"no"})")).has_value());
    EXPECT_FALSE(NuvNode::fromStoredJson(Json::parse("[]")).has_value());
}

}  // namespace
}  // namespace halvane::ui
