/*
 * Checks which Content-Type values is_json_content_type takes as JSON, and what refuse_json_head
 * returns for a non-JSON type or a declared length past the limit.
 */
#include "server/json_body.hpp"

#include <gtest/gtest.h>

namespace halvane::server {
namespace {

TEST(JsonBody, ContentTypesThatCountAsJson)
{
    // Each pair holds a Content-Type (or none) and whether it must count as JSON: case and
    // parameters are ignored and a "+json" suffix passes, but "json" as a prefix, a bare token or
    // an empty half does not.
    const std::pair<std::optional<std::string>, bool> cases[] = {
        {"application/json", true},
        {"application/json; charset=utf-8", true},
        {"Application/JSON", true},
        {"text/json", true},
        {"application/vnd.halvane+json", true},
        {"application/problem+json; charset=utf-8", true},
        {std::nullopt, false},
        {"", false},
        {"text/plain", false},
        {"application/json+xml", false},
        {"application/jsonx", false},
        {"json", false},
        {"application/", false},
        {"/json", false},
        {"application/js on", false},
    };
    for (const auto& [content_type, json] : cases) {
        EXPECT_EQ(is_json_content_type(content_type), json) << content_type.value_or("(none)");
    }
}

TEST(JsonBody, HeadRefusals)
{
    RequestHead head;
    head.content_type = "text/plain";
    auto refusal = refuse_json_head(head, 2'097'152);
    ASSERT_TRUE(refusal);
    EXPECT_EQ(refusal->status, 400u);
    EXPECT_EQ(refusal->body, "Content type error");
    EXPECT_EQ(refusal->content_type, "text/plain; charset=utf-8");

    head.content_type = "application/json";
    head.content_length = 2'097'152;
    // A length equal to the limit passes; one byte more (2'097'153) is refused with 413, and both
    // numbers appear in the body.
    EXPECT_FALSE(refuse_json_head(head, 2'097'152));
    head.content_length = 2'097'153;
    refusal = refuse_json_head(head, 2'097'152);
    ASSERT_TRUE(refusal);
    EXPECT_EQ(refusal->status, 413u);
    EXPECT_EQ(refusal->body, "JSON payload (2097153 bytes) is larger than allowed (limit: 2097152 bytes).");
}

}  // namespace
}  // namespace halvane::server
