/*
 * Checks singleSignOnAddress, which builds the sign-in web address from an OK answer and a base
 * address, and uriComponent, which percent-encodes the token for it. Each table row feeds one
 * answer through ApiResponse::makeOk and compares the result, where std::nullopt means no address
 * can be made.
 */
#include <gtest/gtest.h>

#include "api/sso_address.hpp"
#include "qt_printing.hpp"

namespace halvane::ui {
namespace {

// Relative urls in the answers are joined to this base, while absolute http and https urls replace
// it.
const QString kBase = QStringLiteral("https://web.example.net");

TEST(SingleSignOnAddress, MakesTheAddressFromTheAnswer) {
    struct Case {
        const char* name;
        const char* data;  // the answer's data, as JSON
        std::optional<QString> address;
    };
    // The rows show the rules. A missing slash is added before a relative path, and the token goes
    // last as token=..., after & when the url already has a query. An empty or null token adds
    // nothing, and a number token is written as its digits. url and token are read from the top
    // level when data is not an object, and a missing, empty or null url gives no address.
    const std::vector<Case> cases{
        {"relative path without slash, token", R"({"data":{"url":"user/sso","token":"a b"}})",
         QStringLiteral("https://web.example.net/user/sso?token=a%20b")},
        {"relative path with slash", R"({"data":{"url":"/user/sso","token":"t"}})",
         QStringLiteral("https://web.example.net/user/sso?token=t")},
        {"url with a query", R"({"data":{"url":"/sso?from=app","token":"t"}})",
         QStringLiteral("https://web.example.net/sso?from=app&token=t")},
        {"empty token", R"({"data":{"url":"/sso","token":""}})", QStringLiteral("https://web.example.net/sso")},
        {"null token", R"({"data":{"url":"/sso","token":null}})", QStringLiteral("https://web.example.net/sso")},
        {"absolute http", R"({"data":{"url":"http://other.example.org/x","token":"t"}})",
         QStringLiteral("http://other.example.org/x?token=t")},
        {"absolute https", R"({"data":{"url":"https://other.example.org/x"}})",
         QStringLiteral("https://other.example.org/x")},
        {"flat object", R"({"url":"/sso","token":"t","data":"not an object"})",
         QStringLiteral("https://web.example.net/sso?token=t")},
        {"token that is a number", R"({"url":"/sso","token":12})", QStringLiteral("https://web.example.net/sso?token=12")},
        {"no url", R"({"data":{"token":"t"}})", std::nullopt},
        {"empty url", R"({"data":{"url":"","token":"t"}})", std::nullopt},
        {"null url", R"({"data":{"url":null}})", std::nullopt},
        {"data not an object", R"("text")", std::nullopt},
    };
    for (const Case& c : cases) {
        // Names the row in any failure message, since all rows share one EXPECT_EQ.
        SCOPED_TRACE(c.name);
        EXPECT_EQ(singleSignOnAddress(ApiResponse::makeOk(Json::parse(c.data)), kBase), c.address);
    }
    // An error answer and an OK answer without data both give no address.
    EXPECT_EQ(singleSignOnAddress(ApiResponse::err(QStringLiteral("no")), kBase), std::nullopt);
    EXPECT_EQ(singleSignOnAddress(ApiResponse::makeOk(), kBase), std::nullopt);
}

TEST(SingleSignOnAddress, EncodesTheTokenAsAUriComponent) {
    // Letters, digits and -_.!~*'() stay as they are, and every other character is encoded with
    // uppercase hex.
    EXPECT_EQ(uriComponent(QStringLiteral("AZaz09-_.!~*'()")), QStringLiteral("AZaz09-_.!~*'()"));
    EXPECT_EQ(uriComponent(QStringLiteral(" /?&=+#%:")), QStringLiteral("%20%2F%3F%26%3D%2B%23%25%3A"));
    // Characters outside ASCII are encoded byte by byte from their UTF-8 form, two bytes for ü and
    // three for 永.
    EXPECT_EQ(uriComponent(QStringLiteral("ü永")), QStringLiteral("%C3%BC%E6%B0%B8"));
}

}  // namespace
}  // namespace halvane::ui
