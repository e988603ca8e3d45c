// The small text rules behind the client: the sign-in code, the secret mask and body decoding.

#include <gtest/gtest.h>

#include "api/body_decoding.hpp"
#include "api/secret_mask.hpp"
#include "api/web_login.hpp"

namespace halvane::ui {
namespace {

// loginResultCode accepts a JSON integer or a string holding a whole number. The string is trimmed
// and may carry a sign, and it may be hex after 0x or 0X with the sign in front. Leading zeros are
// read as decimal, so "01" is 1. Fractions, booleans, null, arrays, partial or empty texts and
// values past the qint64 range, such as 18446744073709551615, all give 0, so 0 also stands for an
// unreadable code.
TEST(LoginResultCode, ReadsIntegersAndWholeNumberTexts) {
    struct Case {
        const char* code;
        qint64 expected;
    };
    for (const Case& c : {
             Case{"1", 1},
             Case{"\"1\"", 1},
             Case{"\" 1 \"", 1},
             Case{"\"+1\"", 1},
             Case{"\"-1\"", -1},
             Case{"\"0x1\"", 1},
             Case{"\"0X1f\"", 31},
             Case{"\"-0x10\"", -16},
             Case{"\"01\"", 1},
             Case{"1.0", 0},
             Case{"true", 0},
             Case{"null", 0},
             Case{"\"1.0\"", 0},
             Case{"\"one\"", 0},
             Case{"\"\"", 0},
             Case{"\"1a\"", 0},
             Case{"\"0x\"", 0},
             Case{"\"+\"", 0},
             Case{"\"99999999999999999999\"", 0},
             Case{"[1]", 0},
             Case{"18446744073709551615", 0},
         }) {
        // Prints the raw JSON of a failing row.
        EXPECT_EQ(loginResultCode(Json::parse(c.code)), c.expected) << c.code;
    }
}

// maskSecrets rewrites the value of every password or token key, at any depth and of any JSON
// type, to the string "***", keeping the spacing around the colon. A quoted word token inside
// another string is not a key and stays, and text that is not JSON passes unchanged.
TEST(MaskSecrets, HidesPasswordAndTokenValuesAtAnyDepth) {
    struct Case {
        const char* text;
        const char* masked;
    };
    for (const Case& c : {
             Case{R"({"username":"a@b.c","password":"hunter2"})", R"({"username":"a@b.c","password":"***"})"},
             Case{R"({"code":1,"data":{"token":"t0k\"en","user":{}}})", R"({"code":1,"data":{"token":"***","user":{}}})"},
             Case{R"({"token" : 12345, "password":null})", R"({"token" : "***", "password":"***"})"},
             Case{R"({"msg":"the \"token\" expired"})", R"({"msg":"the \"token\" expired"})"},
             Case{"https://x/api?id=10", "https://x/api?id=10"},
         }) {
        EXPECT_EQ(maskSecrets(QString::fromUtf8(c.text)), QString::fromUtf8(c.masked)) << c.text;
    }
}

// decodeBody reads the charset parameter of the content type. A JSON type, matched without regard
// to case, defaults to UTF-8, while any other or empty type without a charset decodes as Latin-1,
// which turns the two UTF-8 bytes of é into two characters. An explicit charset wins over the JSON
// default, aliases and quoted names are understood, and shift_jis gives the Latin-1 text in this
// row. Bytes that are invalid for the chosen charset make decoding fail, such as a lone 0xE9 in
// UTF-8 or a byte above 0x7F in ASCII.
TEST(DecodeBody, ChoosesCharsetFromContentType) {
    const QByteArray utf8 = "caf\xc3\xa9";  // "café" in UTF-8
    struct Case {
        const char* contentType;
        QByteArray body;
        std::optional<QString> text;  // absent: decoding fails
    };
    for (const Case& c : {
             Case{"application/json", utf8, QStringLiteral("café")},
             Case{"Application/JSON; foo=bar", utf8, QStringLiteral("café")},
             Case{"application/json; charset=iso-8859-1", utf8, QStringLiteral("cafÃ©")},
             Case{"text/plain", utf8, QStringLiteral("cafÃ©")},
             Case{"", utf8, QStringLiteral("cafÃ©")},
             Case{"text/plain; charset=UTF-8", utf8, QStringLiteral("café")},
             Case{"text/plain; charset=\"csUTF8\"", utf8, QStringLiteral("café")},
             Case{"text/html; charset=latin1", "caf\xe9", QStringLiteral("café")},
             Case{"text/html; charset=shift_jis", "caf\xe9", QStringLiteral("café")},
             Case{"application/json", "caf\xe9", std::nullopt},
             Case{"text/plain; charset=us-ascii", "plain", QStringLiteral("plain")},
             Case{"text/plain; charset=ANSI_X3.4-1968", utf8, std::nullopt},
         }) {
        auto decoded = decodeBody(c.body, c.contentType);
        // Presence is compared first and the texts only when both exist, so a row that wrongly
        // decodes or fails never dereferences an empty optional.
        EXPECT_EQ(decoded.has_value(), c.text.has_value()) << c.contentType;
        if (decoded && c.text) {
            EXPECT_EQ(*decoded, *c.text) << c.contentType;
        }
    }
}

}  // namespace
}  // namespace halvane::ui
