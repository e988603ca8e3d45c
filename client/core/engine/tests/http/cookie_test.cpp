// The Set-Cookie parser, the jar's lookups, and cookies travelling through exchanges.
#include "exchange_fixture.hpp"
#include "http/cookie_jar.hpp"

#include <gtest/gtest.h>

namespace halvane::engine::test {
namespace {

// One parser row: `cookie` is what parse_set_cookie must return, or std::nullopt when it refuses
// the header value.
struct SetCookieCase {
    std::string name;
    std::string header_value;
    std::optional<Cookie> cookie;
};

class SetCookieParse : public testing::TestWithParam<SetCookieCase> {};

TEST_P(SetCookieParse, GivesTheCookieOrNothing)
{
    EXPECT_EQ(parse_set_cookie(GetParam().header_value), GetParam().cookie);
}

// Name and value are trimmed of spaces and tabs and split at the first '='. Attributes follow in
// order with their own names and trimmed values, and a bare attribute gets an empty value. Pieces
// with an empty name, or nothing between two semicolons, are dropped. A value is refused when it
// has no '=' before the first ';', has an empty name, or holds a CR, LF, NUL or DEL byte anywhere.
INSTANTIATE_TEST_SUITE_P(Table, SetCookieParse, testing::Values(
    SetCookieCase{"Plain", "webvpn=abc", Cookie{"webvpn", "abc", {}}},
    SetCookieCase{"AttributesKeptAsSent",
                  " webvpnc = ; expires=Thu, 01 Jan 1970 22:00:00 GMT;path=/ ; Secure;;=x; Max-Age = 0",
                  Cookie{"webvpnc", "", {{"expires", "Thu, 01 Jan 1970 22:00:00 GMT"}, {"path", "/"},
                                        {"Secure", ""}, {"Max-Age", "0"}}}},
    SetCookieCase{"ValueWithEqualsAndQuotes", "a=\"b=c\"", Cookie{"a", "\"b=c\"", {}}},
    SetCookieCase{"TabsTrimmed", "\ta\t=\tb\t", Cookie{"a", "b", {}}},
    SetCookieCase{"NonAsciiValue", "a=\u00e9\uFFFD", Cookie{"a", "\u00e9\uFFFD", {}}},
    SetCookieCase{"NoEquals", "webvpnc; Secure", std::nullopt},
    SetCookieCase{"EqualsOnlyInAttributes", "webvpnc; Path=/", std::nullopt},
    SetCookieCase{"EmptyName", " =abc", std::nullopt},
    SetCookieCase{"Empty", "", std::nullopt},
    SetCookieCase{"LineFeedInValue", "a=b\nX-Injected: 1", std::nullopt},
    SetCookieCase{"CarriageReturnInAttribute", "a=b; Path=/\r", std::nullopt},
    SetCookieCase{"NulInName", std::string("a\0b=c", 5), std::nullopt},
    SetCookieCase{"Delete", "a=b\x7f", std::nullopt}
), [](const auto& info) { return info.param.name; });

// add replaces only a cookie of exactly the same name, so WebVPNc and webvpnc are two cookies.
// find_webvpnc_cookie matches only the lower-case name and gives std::nullopt for an empty jar.
TEST(CookieJar, AddReplacesByExactNameAndListsEveryCookie)
{
    CookieJar jar;
    jar.add({"webvpnc", "first", {}});
    jar.add({"WebVPNc", "other case", {}});
    jar.add({"webvpnc", "second", {{"Path", "/"}}});
    EXPECT_EQ(jar.list(), (std::vector<Cookie>{{"WebVPNc", "other case", {}}, {"webvpnc", "second", {{"Path", "/"}}}}));
    EXPECT_EQ(find_webvpnc_cookie(jar), (Cookie{"webvpnc", "second", {{"Path", "/"}}}));
    EXPECT_EQ(find_webvpnc_cookie(CookieJar{}), std::nullopt);
}

// remove hides a cookie from both find_webvpnc_cookie and list without touching others. A later
// add of the same name makes it visible again with the new value.
TEST(CookieJar, RemovedMarkHidesTheCookieUntilItIsAddedAgain)
{
    CookieJar jar;
    jar.add({"webvpnc", "x", {}});
    jar.add({"webvpn", "y", {}});
    jar.remove("webvpnc");
    EXPECT_EQ(find_webvpnc_cookie(jar), std::nullopt);
    EXPECT_EQ(jar.list(), (std::vector<Cookie>{{"webvpn", "y", {}}}));
    jar.add({"webvpnc", "z", {}});
    EXPECT_EQ(find_webvpnc_cookie(jar), (Cookie{"webvpnc", "z", {}}));
}

// Cookies given to the constructor are found and listed like added ones, and an added cookie of
// the same name takes their place. A remove hides the original as well, whether or not a cookie of
// that name was added first.
TEST(CookieJar, CookiesCreatedWithAreFoundUnlessAnAddedEntryHidesThem)
{
    const std::vector<Cookie> original{{"webvpnc", "old", {}}, {"keep", "k", {}}};
    CookieJar jar(original);
    EXPECT_EQ(find_webvpnc_cookie(jar), (Cookie{"webvpnc", "old", {}}));

    jar.add({"webvpnc", "new", {}});
    EXPECT_EQ(find_webvpnc_cookie(jar), (Cookie{"webvpnc", "new", {}}));
    EXPECT_EQ(jar.list(), (std::vector<Cookie>{{"webvpnc", "new", {}}, {"keep", "k", {}}}));

    jar.remove("webvpnc");
    EXPECT_EQ(find_webvpnc_cookie(jar), std::nullopt);
    EXPECT_EQ(jar.list(), (std::vector<Cookie>{{"keep", "k", {}}}));

    CookieJar removed_before_added(original);
    removed_before_added.remove("webvpnc");
    EXPECT_EQ(find_webvpnc_cookie(removed_before_added), std::nullopt);
}

// The headers map keys names exactly, so only the first "Set-Cookie" line shows under that key,
// yet the jar takes every letter-case variant. webvpn=two replaces webvpn=one and its Secure
// attribute, and "broken" is refused by the parser and ignored. The second answer in the feed
// serves the CONNECT.
TEST(CookieExchange, SecondCookieOfANameWinsAndTravelsWithTheNextRequest)
{
    ExchangeFixture exchange;
    exchange.gateway.feed("HTTP/1.1 200 OK\r\nSet-Cookie: webvpn=one; Secure\r\nset-cookie: webvpn=two\r\n"
                          "SET-COOKIE: broken\r\nContent-Length: 0\r\n\r\n"
                          "HTTP/1.1 200 OK\r\n\r\n");
    const auto answer = exchange.send();
    ASSERT_TRUE(answer);
    EXPECT_EQ(answer->headers.at("Set-Cookie"), std::vector<std::string>{"webvpn=one; Secure"});
    EXPECT_EQ(exchange.jar.list(), (std::vector<Cookie>{{"webvpn", "two", {}}}));

    ASSERT_TRUE(exchange.send("CONNECT", "/CSCOSSLC/tunnel"));
    // The jar's cookie goes out on the next request as name=value only, followed by a semicolon.
    EXPECT_NE(exchange.gateway.written().find("\r\nCookie: webvpn=two;\r\n"), std::string::npos);
}

// The jar keeps a cookie whatever its expires or Max-Age says, and holds its empty value as it is.
TEST(CookieExchange, ExpiredEmptySessionCookieIsStillHeld)
{
    ExchangeFixture exchange;
    exchange.gateway.feed("HTTP/1.1 200 OK\r\nSet-Cookie: webvpnc=; expires=Thu, 01 Jan 1970 22:00:00 GMT; "
                          "Max-Age=0\r\n\r\n");
    ASSERT_TRUE(exchange.send());
    const auto session = find_webvpnc_cookie(exchange.jar);
    ASSERT_TRUE(session);
    EXPECT_EQ(session->value, "");
}

// Set-Cookie headers are taken once the head is read, even if the body then fails. A status line
// that does not parse ends the exchange before any of them reach the jar.
TEST(CookieExchange, CookiesStayWhenTheBodyFailsButNotWhenTheStatusLineDoes)
{
    ExchangeFixture after_head;
    after_head.gateway.feed("HTTP/1.1 200 OK\r\nSet-Cookie: webvpnc=s\r\nContent-Length: 9\r\n\r\nshort");
    after_head.gateway.close();
    ASSERT_FALSE(after_head.send());
    EXPECT_TRUE(find_webvpnc_cookie(after_head.jar));

    ExchangeFixture bad_status;
    bad_status.gateway.feed("HTTP/1.1 OK\r\nSet-Cookie: webvpnc=s\r\n\r\n");
    ASSERT_FALSE(bad_status.send());
    EXPECT_FALSE(find_webvpnc_cookie(bad_status.jar));
}

}  // namespace
}  // namespace halvane::engine::test
