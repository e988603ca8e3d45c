/*
 * Unit tests of the session's pure helpers: XML escaping and the exact login request bodies,
 * turning tunnel answer headers into adapter settings, and parsing gateway text into endpoints and
 * a TLS server name. Each test calls a helper directly with fixed input and compares exact output.
 */
#include "session/gateway_address.hpp"
#include "session/gateway_login.hpp"
#include "session/tunnel_settings.hpp"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace halvane::engine {
namespace {

TEST(XmlEscape, OnlyAmpersandAndLessThanChange)
{
    // Quotes and > pass through unchanged; each & is escaped on its own, so "&&" becomes two
    // entities.
    EXPECT_EQ(xml_escape("a&b<c>d\"e'f"), "a&amp;b&lt;c>d\"e'f");
    EXPECT_EQ(xml_escape(""), "");
    EXPECT_EQ(xml_escape("&&"), "&amp;&amp;");
}

TEST(LoginBodies, ExactBytes)
{
    const std::string head =
        "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\r\n"
        "<!DOCTYPE config-auth SYSTEM \"config-auth.dtd\">\r\n"
        "<config-auth client=\"vpn\" type=\"init\">\r\n"
        "<version who=\"vpn\">v0.1</version>\r\n";
    EXPECT_EQ(login_init_body(), head + "</config-auth>");
    // The init body is the head plus the closing tag, 178 bytes in all; the username and password
    // bodies add one auth line between them.
    EXPECT_EQ(login_init_body().size(), 178u);
    EXPECT_EQ(login_username_body("a&<b"), head + "<auth><username>a&amp;&lt;b</username></auth>\r\n</config-auth>");
    // 214 is the username body's size with an empty name, so the four-letter "user" gives 218.
    EXPECT_EQ(login_username_body("user").size(), 214u + 4u);
    EXPECT_EQ(login_password_body("p>w"), head + "<auth><password>p>w</password></auth>\r\n</config-auth>");
}

// accepted tells whether adapter_settings_from must succeed; dns lists the servers expected, in
// order.
struct TunnelCase {
    const char* name;
    HttpHeaders headers;
    bool accepted;
    std::vector<std::string> dns;
};

class TunnelSettings : public ::testing::TestWithParam<TunnelCase> {};

TEST_P(TunnelSettings, FromAnswerHeaders)
{
    const auto& c = GetParam();
    // On success the address and netmask must come from the first header values, destination must
    // equal address, and the name and MTU of 1472 are fixed. A rejected answer carries the error
    // text "bad gateway".
    const auto settings = adapter_settings_from(c.headers);
    ASSERT_EQ(settings.has_value(), c.accepted) << c.name;
    if (!settings) {
        EXPECT_EQ(settings.error(), "bad gateway");
        return;
    }
    EXPECT_EQ(settings->address.to_string(), c.headers.at("X-CSTP-Address").front());
    EXPECT_EQ(settings->destination, settings->address);
    EXPECT_EQ(settings->netmask.to_string(), c.headers.at("X-CSTP-Netmask").front());
    EXPECT_EQ(settings->name, "Halvane");
    EXPECT_EQ(settings->mtu, 1472u);
    std::vector<std::string> dns;
    for (const auto& server : settings->dns_servers) {
        dns.push_back(server.to_string());
    }
    EXPECT_EQ(dns, c.dns);
}

// Header lookup is case-sensitive here, so a lower-case address header is rejected; one DNS value
// that is not an IP rejects the whole answer.
INSTANTIATE_TEST_SUITE_P(
    Table, TunnelSettings,
    ::testing::Values(
        TunnelCase{"two dns in order",
                   {{"X-CSTP-Address", {"198.51.100.10"}},
                    {"X-CSTP-Netmask", {"255.255.255.0"}},
                    {"X-CSTP-DNS", {"198.51.100.53", "2001:db8::53"}}},
                   true,
                   {"198.51.100.53", "2001:db8::53"}},
        TunnelCase{"no dns",
                   {{"X-CSTP-Address", {"198.51.100.10"}}, {"X-CSTP-Netmask", {"255.255.255.0"}}},
                   true,
                   {}},
        TunnelCase{"first value counts",
                   {{"X-CSTP-Address", {"198.51.100.10", "198.51.100.11"}}, {"X-CSTP-Netmask", {"255.255.255.0"}}},
                   true,
                   {}},
        TunnelCase{"lower-case address header",
                   {{"x-cstp-address", {"198.51.100.10"}}, {"X-CSTP-Netmask", {"255.255.255.0"}}},
                   false,
                   {}},
        TunnelCase{"missing netmask", {{"X-CSTP-Address", {"198.51.100.10"}}}, false, {}},
        TunnelCase{"address not an ip",
                   {{"X-CSTP-Address", {"gateway.example"}}, {"X-CSTP-Netmask", {"255.255.255.0"}}},
                   false,
                   {}},
        TunnelCase{"dns not an ip",
                   {{"X-CSTP-Address", {"198.51.100.10"}},
                    {"X-CSTP-Netmask", {"255.255.255.0"}},
                    {"X-CSTP-DNS", {"198.51.100.53", "resolver"}}},
                   false,
                   {}}),
    [](const auto& info) {
        // Every character that is not alphanumeric becomes an underscore, so "two dns in order"
        // names the case two_dns_in_order.
        std::string name = info.param.name;
        for (auto& c : name) {
            if (!std::isalnum(static_cast<unsigned char>(c))) {
                c = '_';
            }
        }
        return name;
    });

TEST(GatewayAddress, ResolvesWhatItCanAndRefusesTheRest)
{
    const auto v4 = resolve_gateway("192.0.2.1:443");
    ASSERT_TRUE(v4);
    ASSERT_EQ(v4->size(), 1u);
    EXPECT_EQ(v4->front().address().to_string(), "192.0.2.1");
    EXPECT_EQ(v4->front().port(), 443);

    const auto v6 = resolve_gateway("[2001:db8::1]:8443");
    ASSERT_TRUE(v6);
    EXPECT_EQ(v6->front().address().to_string(), "2001:db8::1");
    EXPECT_EQ(v6->front().port(), 8443);

    // Resolving localhost depends on the system resolver, so only the first result is checked, and
    // only for being a loopback address.
    const auto local = resolve_gateway("localhost:4443");
    ASSERT_TRUE(local);
    ASSERT_FALSE(local->empty());
    EXPECT_TRUE(local->front().address().is_loopback());

    // Refused in turn: no port, a port above 65535, a non-numeric port, an empty port, and a name
    // that cannot resolve.
    for (const char* refused : {"192.0.2.1", "192.0.2.1:65536", "192.0.2.1:port", "192.0.2.1:", "no-such-host.invalid:443"}) {
        EXPECT_FALSE(resolve_gateway(refused)) << refused;
    }
}

TEST(GatewayAddress, ServerNameIsTheTextBeforeTheFirstColon)
{
    EXPECT_EQ(tls_server_name("vpn.example:443"), "vpn.example");
    // The cut happens at the first colon even inside brackets, so the bracketed IPv6 text yields
    // "[2001".
    EXPECT_EQ(tls_server_name("[2001:db8::1]:443"), "[2001");
    EXPECT_EQ(tls_server_name("plain"), "plain");
}

}  // namespace
}  // namespace halvane::engine
