/*
 * Tests how ApiService::_parseResponse turns an HTTP status, status text and body into an
 * ApiResult, and how ApiResponse reads and prints itself. A table of bodies that all have success
 * statuses checks the ok, status, data and error members of each result. Statuses outside the
 * success range are checked to become HttpException errors. Two direct tests cover ApiResponse's
 * text form and how fromJson turns numbers into text and removes members before forming data.
 */
#include <gtest/gtest.h>

#include "models/api_response.hpp"
#include "api/api_service.hpp"

namespace halvane::ui {
namespace {

// The name becomes the suffix of the test's name. A data of nullopt means no data is expected at
// all, which differs from an expected JSON null, written "null".
struct ParseCase {
    const char* name;
    int status;
    const char* body;
    bool ok;
    std::optional<QString> status_text;
    std::optional<const char*> data;  // compact JSON
    std::optional<QString> error;
};

class ParseResponseTest : public ::testing::TestWithParam<ParseCase> {};

// Every case here has a status from 200 to 299, so the result always holds a value. Even a body
// that is not JSON yields a response with ok false and an error, not a failed result.
TEST_P(ParseResponseTest, ReadsAnswerShape) {
    const ParseCase& c = GetParam();
    const QString body = QString::fromUtf8(c.body);
    // The status text "OK" matters only outside the success range, where it goes into the HTTP
    // error message.
    ApiResult result = ApiService::_parseResponse(c.status, QStringLiteral("OK"), body);
    ASSERT_TRUE(result.has_value()) << result.error().toString().toStdString();
    EXPECT_EQ(result->ok, c.ok);
    EXPECT_EQ(result->status, c.status_text);
    EXPECT_EQ(result->error, c.error);
    if (c.data) {
        ASSERT_TRUE(result->data.has_value());
        // Both sides are parsed values, so spacing and member order in the expected text do not
        // matter.
        EXPECT_EQ(*result->data, Json::parse(*c.data));
    } else {
        EXPECT_FALSE(result->data.has_value());
    }
}

// The same text as the HtmlPage body, so that case expects the prefix followed by the body word
// for word.
const QString kHtml = QStringLiteral("<html><body>oops</body></html>");

// The cases show the rules. An empty body gives ok true and no data. An object without "ok" or
// "code" becomes the data whole. With "ok", only the boolean true counts as ok. Data is then
// "data" unless it is null, where null means no data. Without "data", it is "raw", and without
// "raw", the remaining members, or {} if none remain. A numeric status becomes text. With "code",
// the whole object is the data, but a status that is neither text nor null makes it non-JSON. A
// top-level array, text, number or null is the data.
INSTANTIATE_TEST_SUITE_P(
    Shapes, ParseResponseTest,
    ::testing::Values(
        ParseCase{"EmptyBody", 200, "", true, std::nullopt, std::nullopt, std::nullopt},
        ParseCase{"BareMetrics", 200, R"({"loss":0.0,"rtt_ms":12.3})", true, std::nullopt,
                  R"({"loss":0.0,"rtt_ms":12.3})", std::nullopt},
        ParseCase{"AlreadyConnected", 200,
                  R"({"ok":false,"status":"already_connected","data":{"ok":false,"status":"already_connected"},"error":null})",
                  false, QStringLiteral("already_connected"), R"({"ok":false,"status":"already_connected"})",
                  std::nullopt},
        // A null "data" is no data.
        ParseCase{"CredentialNotProvided", 200,
                  R"({"ok":false,"status":null,"data":null,"error":"credential not provided"})", false, std::nullopt,
                  std::nullopt, QStringLiteral("credential not provided")},
        ParseCase{"NullDataIsNotTheRest", 200, R"({"ok":true,"data":null,"raw":"abc","x":1})", true, std::nullopt,
                  std::nullopt, std::nullopt},
        ParseCase{"OkAsText", 200, R"({"ok":"true"})", false, std::nullopt, "{}", std::nullopt},
        ParseCase{"OkAsNumber", 200, R"({"ok":1,"status":7})", false, QStringLiteral("7"), "{}", std::nullopt},
        ParseCase{"NoDataNoRaw", 200, R"({"ok":false,"error":"x"})", false, std::nullopt, "{}", QStringLiteral("x")},
        ParseCase{"RestOfObject", 200, R"({"ok":true,"a":1,"error":null})", true, std::nullopt, R"({"a":1})",
                  std::nullopt},
        ParseCase{"Raw", 200, R"({"ok":true,"raw":"abc"})", true, std::nullopt, R"("abc")", std::nullopt},
        ParseCase{"DataWinsOverRaw", 200, R"({"ok":true,"data":[1],"raw":"abc"})", true, std::nullopt, "[1]",
                  std::nullopt},
        ParseCase{"StatusOfEnvelopeNotNull", 200, R"({"ok":true,"status":"connecting","data":{"x":true}})", true,
                  QStringLiteral("connecting"), R"({"x":true})", std::nullopt},
        ParseCase{"WebAnswerCodeZero", 200, R"({"code":0,"msg":"m","data":{}})", true, std::nullopt,
                  R"({"code":0,"msg":"m","data":{}})", std::nullopt},
        ParseCase{"WebAnswerWithStatusText", 200, R"({"code":1,"status":"s"})", true, QStringLiteral("s"),
                  R"({"code":1,"status":"s"})", std::nullopt},
        ParseCase{"WebAnswerStatusNull", 200, R"({"code":1,"status":null})", true, std::nullopt,
                  R"({"code":1,"status":null})", std::nullopt},
        ParseCase{"NonTextStatus", 299, R"({"code":1,"status":5})", false, std::nullopt, std::nullopt,
                  QStringLiteral(R"(non-json response: {"code":1,"status":5})")},
        ParseCase{"HtmlPage", 200, "<html><body>oops</body></html>", false, std::nullopt, std::nullopt,
                  QStringLiteral("non-json response: ") + kHtml},
        ParseCase{"Array", 200, "[1,2]", true, std::nullopt, "[1,2]", std::nullopt},
        ParseCase{"Text", 200, R"("hi")", true, std::nullopt, R"("hi")", std::nullopt},
        ParseCase{"Number", 201, "42", true, std::nullopt, "42", std::nullopt},
        ParseCase{"Null", 200, "null", true, std::nullopt, "null", std::nullopt}),
    [](const auto& info) { return std::string(info.param.name); });

// 199 and 300 sit just outside the range 200 to 299. The body "{}" is never read. With 404, the
// message is "HTTP 404: Bad Gateway" and the text form is "HttpException: HTTP 404: Bad Gateway
// (status: 404)".
TEST(ParseResponse, StatusOutsideSuccessRangeIsHttpException) {
    for (int status : {199, 300, 404, 502}) {
        ApiResult result = ApiService::_parseResponse(status, QStringLiteral("Bad Gateway"), QStringLiteral("{}"));
        ASSERT_FALSE(result.has_value()) << status;
        ASSERT_TRUE(result.error().httpException().has_value());
        EXPECT_EQ(result.error().httpException()->status, status);
        EXPECT_EQ(result.error().httpException()->message, QStringLiteral("HTTP %1: Bad Gateway").arg(status));
        EXPECT_EQ(result.error().toString(),
                  QStringLiteral("HttpException: HTTP %1: Bad Gateway (status: %1)").arg(status));
    }
}

// In the text form, ok prints as true or false, a missing status, data or error prints as null,
// and data prints as compact JSON.
TEST(ApiResponse, TextForm) {
    EXPECT_EQ(ApiResponse::makeOk(Json::parse(R"({"a":[1,"b"]})"), QStringLiteral("connecting")).toString(),
              QStringLiteral(R"(ApiResponse(ok: true, status: connecting, data: {"a":[1,"b"]}, error: null))"));
    EXPECT_EQ(ApiResponse::err(QStringLiteral("boom")).toString(),
              QStringLiteral("ApiResponse(ok: false, status: null, data: null, error: boom)"));
}

// status 12 becomes "12" and error 3.5 becomes "3.5". Both members are taken out along with "ok"
// before the rest becomes the data, so only "z" is left, and it keeps its null value.
TEST(ApiResponse, ErrorIsTakenBeforeDataIsFormedAndNumbersBecomeText) {
    ApiResponse response = ApiResponse::fromJson(Json::parse(R"({"ok":true,"status":12,"error":3.5,"z":null})"));
    EXPECT_TRUE(response.ok);
    EXPECT_EQ(response.status, QStringLiteral("12"));
    EXPECT_EQ(response.error, QStringLiteral("3.5"));
    EXPECT_EQ(*response.data, Json::parse(R"({"z":null})"));
}

}  // namespace
}  // namespace halvane::ui
