/*
 * Checks parse_connect_request on raw body texts: which object and array forms yield which
 * optional gateway, username and password, and which bodies are refused with which message. Each
 * case prints its body when it fails. A failed parse skips the field checks, so one bad case does
 * not cascade into more.
 */
#include "connect_request.hpp"

#include <gtest/gtest.h>

namespace halvane::tandrel {
namespace {

struct Accepted {
    std::string body;
    std::optional<std::string> gateway, username, password;
};

TEST(ConnectRequest, AcceptedForms)
{
    // Object fields are optional and null counts as absent, while empty strings are kept. Unknown
    // fields are skipped, even nested duplicates of known names. Escapes in names and values are
    // decoded before matching. An array gives the three fields by position, and names match
    // case-sensitively.
    const Accepted cases[] = {
        {R"({"gateway":"g:443","username":"u","password":"p"})", "g:443", "u", "p"},
        {R"( {"password":"p","username":"u"} )", std::nullopt, "u", "p"},
        {R"({})", std::nullopt, std::nullopt, std::nullopt},
        {R"({"gateway":null,"username":"u","password":"p"})", std::nullopt, "u", "p"},
        {R"({"gateway":"","username":"","password":""})", "", "", ""},
        {R"({"gateway":"g","extra":[{"gateway":1,"gateway":2}],"more":{"x":[1,2,{}]},"n":1.5})", "g", std::nullopt,
         std::nullopt},
        {R"({"gate\u0077ay":"g\"q\u00e9"})", "g\"q\xc3\xa9", std::nullopt, std::nullopt},
        {R"(["g:1","u","p"])", "g:1", "u", "p"},
        {"\t[null,\"u\",null]\r\n", std::nullopt, "u", std::nullopt},
        {R"({"Gateway":"ignored"})", std::nullopt, std::nullopt, std::nullopt},
    };
    for (const auto& c : cases) {
        const auto parsed = parse_connect_request(c.body);
        // The streamed error is evaluated only when the expectation fails, that is only when
        // parsed holds an error.
        EXPECT_TRUE(parsed.has_value()) << c.body << ": " << parsed.error();
        if (!parsed.has_value()) {
            continue;
        }
        EXPECT_EQ(parsed->gateway, c.gateway) << c.body;
        EXPECT_EQ(parsed->username, c.username) << c.body;
        EXPECT_EQ(parsed->password, c.password) << c.body;
    }
}

TEST(ConnectRequest, RefusedBodiesNameTheFault)
{
    // Arrays need exactly three items. A duplicate field is refused even when it is unknown or
    // first given as null. A non-object, a wrong field type and a leading byte order mark are all
    // refused.
    const std::pair<std::string, std::string> cases[] = {
        {R"(["g","u"])", "invalid length 2, expected struct ConnectRequest with 3 elements"},
        {R"([])", "invalid length 0, expected struct ConnectRequest with 3 elements"},
        {R"(["g","u","p","x"])", "trailing characters"},
        {R"({"gateway":"a","gateway":"b"})", "duplicate field `gateway`"},
        {R"({"gateway":null,"username":"u","gateway":"b"})", "duplicate field `gateway`"},
        {R"({"x":1,"x":2})", "duplicate field `x`"},
        {R"("text")", "invalid type: string \"text\", expected struct ConnectRequest"},
        {R"(42)", "invalid type: integer `42`, expected struct ConnectRequest"},
        {R"(null)", "invalid type: null, expected struct ConnectRequest"},
        {R"({"gateway":5})", "invalid type: integer `5`, expected a string"},
        {R"({"username":true})", "invalid type: boolean `true`, expected a string"},
        {R"({"password":{"a":1}})", "invalid type: map, expected a string"},
        {R"(["g",["u"],"p"])", "invalid type: sequence, expected a string"},
        {"\xEF\xBB\xBF{}", "expected value at line 1 column 1"},
    };
    for (const auto& [body, message] : cases) {
        const auto parsed = parse_connect_request(body);
        EXPECT_FALSE(parsed.has_value()) << body;
        if (parsed.has_value()) {
            continue;
        }
        EXPECT_EQ(parsed.error(), message) << body;
    }
}

TEST(ConnectRequest, SyntaxErrorsComeFromTheReader)
{
    // Each body is malformed JSON; the message carries the reader's "parse error" without the
    // library's bracketed exception prefix.
    for (const std::string body : {"", "{", "{} {}", "{\"gateway\":\"g\",}", "[\"a\",\"b\"", "{\"a\":\"\xff\"}"}) {
        const auto parsed = parse_connect_request(body);
        EXPECT_FALSE(parsed.has_value()) << body;
        if (parsed.has_value()) {
            continue;
        }
        EXPECT_NE(parsed.error().find("parse error"), std::string::npos) << parsed.error();
        EXPECT_EQ(parsed.error().find("[json.exception"), std::string::npos) << parsed.error();
    }
}

}  // namespace
}  // namespace halvane::tandrel
