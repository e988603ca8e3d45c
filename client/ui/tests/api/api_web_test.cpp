// The web operations against the independent fake of the web API, over real TLS.

#include <gtest/gtest.h>

#include <QCoreApplication>
#include <functional>

#include "debug_lines.hpp"
#include "fake_web_api.hpp"
#include "test_context.hpp"
#include "api/api_service.hpp"
#include "api/unawaited_api.hpp"

namespace halvane::ui {
namespace {

using testing::FakeWebApi;
using testing::FakeWebApiSuite;

// Used for every sign-in below; the first test shows the fake accepts them.
constexpr const char* kUser = "user@example.com";
constexpr const char* kPassword = "correct horse";

// Each test runs against a fresh fake over TLS, with its own in-memory credential store. run()
// drives one operation to completion. The 2500 ms limit lets normal answers through, while the
// slow failure shape still times out.
class WebApiTest : public FakeWebApiSuite {
protected:
    ApiResult run(QCoro::Task<ApiResult> operation) { return QCoro::waitFor(std::move(operation)); }
    std::optional<QString> savedToken() { return memory().entries.value(QStringLiteral("token")); }
    testing::MemoryCredentialStore& memory() { return *test.memoryCredentials(); }

    testing::TestContext test{fake->baseUrl(), nullptr, std::chrono::milliseconds(2500)};
    // web() gets the test context, so its base is the fake's URL.
    ApiService api = ApiService::web(test.context());
};

// After sign-in, the answer's token is written to the store and the next request sends it as
// XX-Token, while the sign-in request itself sends none. Every web request also carries the
// device-type and API-version headers. The result's status is the answer's message, which is also
// copied into the data.
TEST_F(WebApiTest, SignInSavesTheTokenThatLaterRequestsSend) {
    ApiResult login = run(api.webLogin(QString::fromLatin1(kUser), QString::fromLatin1(kPassword)));
    ASSERT_TRUE(login.has_value()) << login.error().toString().toStdString();
    EXPECT_TRUE(login->ok);
    EXPECT_EQ(login->status, QStringLiteral("登录成功"));
    ASSERT_TRUE(login->data && login->data->is_object());
    EXPECT_EQ((*login->data)["msg"], "登录成功");
    EXPECT_EQ((*login->data)["user"]["invite_code"], "INV123");
    // The token is taken from the answer, not from the fake, so the check shows that exactly the
    // token that came back was saved.
    const std::string token = (*login->data)["token"].get<std::string>();
    EXPECT_EQ(memory().entries.value(QStringLiteral("token")), QString::fromStdString(token));

    ApiResult gateway = run(api.webFetchDefaultGateway());
    ASSERT_TRUE(gateway.has_value());
    EXPECT_EQ((*gateway->data)["code"], 1);
    EXPECT_EQ((*gateway->data)["data"]["more"]["thumbnail"], "https://img.example.net/flags/jp.png");

    const auto requests = fake->requests();
    ASSERT_EQ(requests.size(), 2);
    EXPECT_EQ(requests[0].method, QStringLiteral("POST"));
    EXPECT_EQ(requests[0].path, QStringLiteral("/api/user/Public/login"));
    EXPECT_EQ(requests[0].body, QStringLiteral(R"({"username":"user@example.com","password":"correct horse"})"));
    EXPECT_EQ(requests[0].header(QStringLiteral("Content-Type")), QStringLiteral("application/json"));
    EXPECT_TRUE(requests[0].header(QStringLiteral("XX-Token")).isNull());
    EXPECT_EQ(requests[1].header(QStringLiteral("XX-Token")), QString::fromStdString(token));
    for (const auto& request : requests) {
        EXPECT_EQ(request.header(QStringLiteral("XX-Device-Type")), QStringLiteral("pc"));
        EXPECT_EQ(request.header(QStringLiteral("XX-Api-Version")), QStringLiteral("1.0"));
    }
}

// The token header is read from the store each time a request is sent. A non-empty saved value is
// sent as it is. An empty value, no entry or an unreadable store all leave the header out, while
// the other two headers are still sent.
TEST_F(WebApiTest, TokenHeaderFollowsTheSavedSettingsAtSendTime) {
    struct Case {
        const char* name;
        std::optional<QString> saved;
        bool storeUnavailable;
        QString expectedHeader;  // null: not sent
    };
    for (const Case& c : {
             Case{"saved", QStringLiteral("abc"), false, QStringLiteral("abc")},
             Case{"empty", QString(""), false, QString()},
             Case{"absent", std::nullopt, false, QString()},
             Case{"unreadable", QStringLiteral("abc"), true, QString()},
         }) {
        // Resetting the fake and the store keeps each case to its own single request and its own
        // saved value.
        fake->reset();
        memory().entries.clear();
        memory().unavailable = c.storeUnavailable;
        if (c.saved) {
            memory().entries.insert(QStringLiteral("token"), *c.saved);
        }
        ASSERT_TRUE(run(api.webFetchGateways()).has_value()) << c.name;
        const auto requests = fake->requests();
        ASSERT_EQ(requests.size(), 1) << c.name;
        EXPECT_EQ(requests[0].header(QStringLiteral("XX-Token")), c.expectedHeader) << c.name;
        EXPECT_EQ(requests[0].header(QStringLiteral("XX-Device-Type")), QStringLiteral("pc")) << c.name;
        EXPECT_EQ(requests[0].header(QStringLiteral("XX-Api-Version")), QStringLiteral("1.0")) << c.name;
    }
}

// Each web operation is run in order and matched to the fake's request log by index: method, path
// with its query and JSON body. GET requests carry no Content-Type and POSTs do. The saved token
// goes with each of them.
TEST_F(WebApiTest, EveryOperationSendsItsRequest) {
    memory().entries.insert(QStringLiteral("token"), QStringLiteral("t"));
    Json connectReport = Json::parse(R"({"gateway_id":"11","success":0,"error_msg":"boom","device":"pc"})");
    Json errorReport = Json::parse(R"({"message":"m","client_version":"0.1.0","os":"TargetPlatform.windows","device":"12"})");
    struct Case {
        std::function<QCoro::Task<ApiResult>()> operation;  // started one after the other
        const char* method;
        const char* path;
        const char* body;
    };
    std::vector<Case> cases;
    cases.push_back({[&] { return api.webFetchDefaultGateway(); }, "GET", "/api/tessmoor/Gateway/getDefaultGateway", ""});
    cases.push_back({[&] { return api.webFetchSubscriptionExpireTime(); }, "GET", "/api/user/Public/getUserSubscriptionExpireTime", ""});
    // The version is percent-encoded so it stays a single query value: the text with a space and
    // an ampersand becomes 0.1.0%20beta%26x.
    cases.push_back({[&] { return api.webCheckUpdate(ApiService::_deviceCode(), QStringLiteral("0.1.0 beta&x")); }, "GET",
                     "/api/tessmoor/Version/checkClientUpdate?version=0.1.0%20beta%26x&code=Windows", ""});
    cases.push_back({[&] { return api.webFetchConnectedGateway(QStringLiteral("12")); }, "POST",
                     "/api/tessmoor/Gateway/getUserConnectedGatewaysList", R"({"gatewayId":"12"})"});
    cases.push_back({[&] { return api.webReportConnect(connectReport); }, "POST", "/api/tessmoor/Gateway/reportConnect",
                     R"({"gateway_id":"11","success":0,"error_msg":"boom","device":"pc"})"});
    cases.push_back({[&] { return api.webSsoToken(); }, "GET", "/api/user/Sso/getToken", ""});
    cases.push_back({[&] { return api.webFetchGateways(); }, "GET", "/api/tessmoor/Gateway/getGatewayList", ""});
    cases.push_back({[&] { return api.webFetchPageReadById(QStringLiteral("1 1")); }, "GET", "/api/portal/Pages/read?id=1%201", ""});
    cases.push_back({[&] { return api.webReport(errorReport); }, "POST", "/api/tessmoor/Report/reportError",
                     R"({"message":"m","client_version":"0.1.0","os":"TargetPlatform.windows","device":"12"})"});
    for (Case& c : cases) {
        ApiResult result = run(c.operation());
        ASSERT_TRUE(result.has_value()) << c.path << ": " << result.error().toString().toStdString();
        EXPECT_TRUE(result->ok) << c.path;
        EXPECT_TRUE(result->data->contains("code")) << c.path;  // the whole web answer is the data
    }
    const auto requests = fake->requests();
    ASSERT_EQ(requests.size(), static_cast<qsizetype>(cases.size()));
    for (size_t i = 0; i < cases.size(); ++i) {
        EXPECT_EQ(requests[i].method, QString::fromLatin1(cases[i].method));
        EXPECT_EQ(requests[i].path, QString::fromLatin1(cases[i].path));
        EXPECT_EQ(requests[i].body, QString::fromLatin1(cases[i].body)) << cases[i].path;
        EXPECT_EQ(requests[i].header(QStringLiteral("XX-Token")), QStringLiteral("t")) << cases[i].path;
        // Content-Type is absent exactly for the GET cases.
        EXPECT_EQ(requests[i].header(QStringLiteral("Content-Type")).isNull(), cases[i].method == std::string("GET"))
            << cases[i].path;
    }
}

// The fake's answers reach the data unchanged: a list of three gateways, an update marked as
// needed and the privacy page's title.
TEST_F(WebApiTest, AnswersOfTheFakeInTheirDocumentedShapes) {
    ApiResult gateways = run(api.webFetchGateways());
    ApiResult update = run(api.webCheckUpdate(ApiService::_deviceCode(), QStringLiteral("0.1.0")));
    ApiResult page = run(api.webFetchPageReadById(QStringLiteral("11")));
    ASSERT_TRUE(gateways && update && page);
    EXPECT_EQ((*gateways->data)["data"]["data"].size(), 3u);
    EXPECT_EQ((*update->data)["data"]["need_update"], true);
    EXPECT_EQ((*page->data)["data"]["post_title"], "Privacy Policy");
}

// A value nested `depth` arrays deep around an empty text.
QByteArray nestedValue(int depth) { return QByteArray(depth, '[') + "\"\"" + QByteArray(depth, ']'); }

// Answers nested 100000 arrays deep, or carrying a 4 MiB (4 << 20 bytes) article plus framing,
// still return a response for each listed operation, with ok false and an error naming the bound
// that was passed. An answer nested 200 deep with 1 MiB (1 << 20 bytes) of padding reads normally.
// Both bounds therefore lie between those figures, and a rejected sign-in answer saves no token.
TEST_F(WebApiTest, AnswersPastTheNestingOrSizeBoundFailAsMalformedAndNothingIsSaved) {
    const QByteArray deep = nestedValue(100'000);
    const QByteArray oversized = "{\"code\":1,\"data\":{\"post_title\":\"t\",\"post_content\":\"" +
                                 QByteArray(4 << 20, 'p') + "\"}}";
    struct Case {
        const char* name;
        std::function<QCoro::Task<ApiResult>()> operation;
        const char* path;
        QByteArray body;
        const char* error;  // null: read as usual
    };
    std::vector<Case> cases;
    cases.push_back({"update check", [&] { return api.webCheckUpdate(ApiService::_deviceCode(), QStringLiteral("0.1.0")); },
                     "/api/tessmoor/Version/checkClientUpdate",
                     R"({"code":1,"data":{"need_update":true,"download_url":)" + deep + "}}", "nested deeper"});
    cases.push_back({"default gateway", [&] { return api.webFetchDefaultGateway(); },
                     "/api/tessmoor/Gateway/getDefaultGateway",
                     R"({"code":1,"data":{"id":"1","more":{"thumbnail":)" + deep + "}}}", "nested deeper"});
    cases.push_back({"gateway list", [&] { return api.webFetchGateways(); }, "/api/tessmoor/Gateway/getGatewayList",
                     R"({"code":1,"data":{"data":)" + deep + "}}", "nested deeper"});
    cases.push_back({"connected gateways", [&] { return api.webFetchConnectedGateway(QStringLiteral("1")); },
                     "/api/tessmoor/Gateway/getUserConnectedGatewaysList", R"({"code":1,"data":)" + deep + "}",
                     "nested deeper"});
    cases.push_back({"sign-in message",
                     [&] { return api.webLogin(QString::fromLatin1(kUser), QString::fromLatin1(kPassword)); },
                     "/api/user/Public/login", R"({"code":1,"data":{"token":"T"},"msg":)" + deep + "}",
                     "nested deeper"});
    cases.push_back({"subscription end", [&] { return api.webFetchSubscriptionExpireTime(); },
                     "/api/user/Public/getUserSubscriptionExpireTime",
                     R"({"code":1,"data":{"end_time":)" + deep + "}}", "nested deeper"});
    cases.push_back({"article", [&] { return api.webFetchPageReadById(QStringLiteral("11")); }, "/api/portal/Pages/read",
                     R"({"code":1,"data":{"post_title":"t","post_content":)" + deep + "}}", "nested deeper"});
    // Only this case passes the size bound; its nesting is shallow, so the error must name the
    // size.
    cases.push_back({"article past the size bound", [&] { return api.webFetchPageReadById(QStringLiteral("11")); },
                     "/api/portal/Pages/read", oversized, "body larger than"});
    // Real answers sit far inside both bounds.
    cases.push_back({"article inside both bounds", [&] { return api.webFetchPageReadById(QStringLiteral("11")); },
                     "/api/portal/Pages/read",
                     R"({"code":1,"data":{"post_title":"t","post_content":)" + nestedValue(200) + ",\"padding\":\"" +
                         QByteArray(1 << 20, 'p') + "\"}}",
                     nullptr});
    for (Case& c : cases) {
        SCOPED_TRACE(c.name);
        fake->reset();
        fake->setAnswer(QString::fromLatin1(c.path), 200, QStringLiteral("application/json"), c.body);
        ApiResult result = run(c.operation());
        ASSERT_TRUE(result.has_value()) << result.error().toString().toStdString();
        // ok is expected to be false exactly when an error text is given, and the error only has
        // to contain that text.
        EXPECT_EQ(result->ok, c.error == nullptr);
        if (c.error) {
            EXPECT_TRUE(result->error.value_or(QString()).contains(QString::fromLatin1(c.error)))
                << result->error.value_or(QString()).left(200).toStdString();
        }
        // Checked after every case, so no rejected answer, the sign-in included, may leave a token
        // in the store.
        EXPECT_TRUE(savedToken()->isEmpty());
    }
}

// data is the expected result data as JSON text and is checked only when present. savedToken
// absent means the store must afterwards give back an empty text.
struct LoginCase {
    const char* name;
    const char* answer;
    bool ok;
    std::optional<QString> message;  // status on success, error on failure
    std::optional<const char*> data;
    std::optional<QString> savedToken;
};

class WebLoginTest : public WebApiTest, public ::testing::WithParamInterface<LoginCase> {};

// Each case sets the fake's sign-in answer and checks ok, the message and data, and then what was
// saved as the token.
TEST_P(WebLoginTest, ReadsCodeMessageAndToken) {
    const LoginCase& c = GetParam();
    fake->setAnswer(QStringLiteral("/api/user/Public/login"), 200, QStringLiteral("application/json"), c.answer);
    ApiResult result = run(api.webLogin(QStringLiteral("a@b.c"), QStringLiteral("pw")));
    ASSERT_TRUE(result.has_value()) << result.error().toString().toStdString();
    EXPECT_EQ(result->ok, c.ok);
    if (c.ok) {
        EXPECT_EQ(result->status, c.message);
        EXPECT_EQ(result->error, std::nullopt);
    } else {
        EXPECT_EQ(result->error, c.message);
    }
    if (c.data) {
        ASSERT_TRUE(result->data.has_value());
        EXPECT_EQ(*result->data, Json::parse(*c.data));
    }
    EXPECT_EQ(savedToken(), c.savedToken.value_or(QString()));
}

// These cases pin down how the sign-in answer is read. The code is accepted as the integer 1 or as
// text that reads as 1 after trimming, hex included, while 1.0, true and "1.0" fail. The token
// comes from data, or from the top level when data's is null, and 77 is saved as "77". An empty
// token is not saved. Data that is not an object is wrapped under a data key. A null msg falls
// back to message. An answer that is not an object, or is empty, passes through unchanged with ok
// true.
INSTANTIATE_TEST_SUITE_P(
    Answers, WebLoginTest,
    ::testing::Values(
        LoginCase{"CodeOneTokenInData", R"({"code":1,"msg":"ok","data":{"token":"T1","user":{}}})", true,
                  QStringLiteral("ok"), R"({"token":"T1","user":{},"msg":"ok"})", QStringLiteral("T1")},
        LoginCase{"CodeAsTextTopLevelToken", R"({"code":"1","message":"hi","token":"T2","data":{"x":1}})", true,
                  QStringLiteral("hi"), R"({"x":1,"msg":"hi"})", QStringLiteral("T2")},
        LoginCase{"CodeTextWithBlanksAndHex", R"({"code":" 0x1 ","data":null})", true, std::nullopt,
                  R"({"msg":null})", std::nullopt},
        LoginCase{"NullTokenInDataFallsBackToTopLevel", R"({"code":1,"data":{"token":null},"token":77})", true,
                  std::nullopt, R"({"token":null})", QStringLiteral("77")},
        LoginCase{"NoTokenStillSucceeds", R"({"code":1,"msg":"ok","data":{"user":{"user_nickname":"n"}}})", true,
                  QStringLiteral("ok"), R"({"user":{"user_nickname":"n"},"msg":"ok"})", std::nullopt},
        LoginCase{"EmptyTokenIsNotSaved", R"({"code":1,"data":{"token":""}})", true, std::nullopt,
                  R"({"token":""})", std::nullopt},
        LoginCase{"DataNotAnObject", R"({"code":1,"msg":"m","data":[1,2]})", true, QStringLiteral("m"),
                  R"({"data":[1,2],"msg":"m"})", std::nullopt},
        LoginCase{"MsgNullUsesMessage", R"({"code":1,"msg":null,"message":"fallback"})", true,
                  QStringLiteral("fallback"), R"({"msg":"fallback"})", std::nullopt},
        LoginCase{"CodeZero", R"({"code":0,"msg":"wrong password","data":{"token":"X"}})", false,
                  QStringLiteral("wrong password"), std::nullopt, std::nullopt},
        LoginCase{"CodeAsFloat", R"({"code":1.0,"msg":"m","data":{"token":"X"}})", false, QStringLiteral("m"),
                  std::nullopt, std::nullopt},
        LoginCase{"CodeAsBoolean", R"({"code":true,"data":{}})", false, QStringLiteral("登录失败"), std::nullopt,
                  std::nullopt},
        LoginCase{"CodeAsNonIntegerText", R"({"code":"1.0"})", false, QStringLiteral("登录失败"), std::nullopt,
                  std::nullopt},
        LoginCase{"NoCode", R"({"msg":"no code"})", false, QStringLiteral("no code"), std::nullopt, std::nullopt},
        LoginCase{"NonObjectAnswerUnchanged", R"([1,2])", true, std::nullopt, "[1,2]", std::nullopt},
        LoginCase{"EmptyAnswerUnchanged", "", true, std::nullopt, std::nullopt, std::nullopt}),
    [](const auto& info) { return std::string(info.param.name); });

// For a call other than sign-in, a 502 fails as Http and a slow answer fails as Timeout. HTML or
// other non-JSON text returns a response with ok false and an error quoting the body's start.
// Answers whose code is not 1, or is text, still read as ok because the code is not checked.
TEST_F(WebApiTest, FailureShapes) {
    struct Case {
        const char* shape;
        std::optional<ApiFailure::Kind> failure;  // else an ApiResponse
        bool ok;
        QString errorPrefix;
    };
    for (const Case& c : {
             Case{"status502", ApiFailure::Kind::Http, false, {}},
             Case{"html", std::nullopt, false, QStringLiteral("non-json response: <!DOCTYPE html>")},
             Case{"non_json", std::nullopt, false, QStringLiteral("non-json response: this is not json")},
             Case{"slow", ApiFailure::Kind::Timeout, false, {}},
             Case{"code_not_one", std::nullopt, true, {}},
             Case{"code_as_text", std::nullopt, true, {}},
         }) {
        fake->setFailure(QString::fromLatin1(c.shape));
        ApiResult result = run(api.webFetchGateways());
        if (c.failure) {
            ASSERT_FALSE(result.has_value()) << c.shape;
            EXPECT_EQ(result.error().kind(), *c.failure) << c.shape;
            if (*c.failure == ApiFailure::Kind::Http) {
                EXPECT_EQ(result.error().httpException()->status, 502);
                EXPECT_EQ(result.error().httpException()->message, QStringLiteral("HTTP 502: Bad Gateway"));
            }
            // A failed call has no response to check further.
            continue;
        }
        ASSERT_TRUE(result.has_value()) << c.shape << ": " << result.error().toString().toStdString();
        EXPECT_EQ(result->ok, c.ok) << c.shape;
        EXPECT_TRUE(result->error.value_or(QString()).startsWith(c.errorPrefix)) << c.shape;
    }
    // Only the sign-in looks at the code.
    fake->setFailure(QStringLiteral("code_not_one"));
    ApiResult login = run(api.webLogin(QString::fromLatin1(kUser), QString::fromLatin1(kPassword)));
    ASSERT_TRUE(login.has_value());
    EXPECT_FALSE(login->ok);
    // When the code is not 1 and there is no message, the sign-in gives a fixed server-error text.
    EXPECT_EQ(login->error, QStringLiteral("服务器错误"));
    fake->setFailure(QStringLiteral("code_as_text"));
    login = run(api.webLogin(QString::fromLatin1(kUser), QString::fromLatin1(kPassword)));
    ASSERT_TRUE(login.has_value());
    EXPECT_TRUE(login->ok);
    EXPECT_TRUE(savedToken().has_value());
}

// The logged sign-in request masks the password and the logged answer masks the token. Neither
// value appears anywhere in the two lines.
TEST_F(WebApiTest, DebugLinesNeverShowPasswordOrToken) {
    testing::DebugLineCapture debug;
    ApiResult login = run(api.webLogin(QString::fromLatin1(kUser), QString::fromLatin1(kPassword)));
    ASSERT_TRUE(login && login->ok);
    const QString token = *savedToken();
    ASSERT_FALSE(token.isEmpty());
    const QStringList lines = debug.lines();
    ASSERT_EQ(lines.size(), 2);
    EXPECT_EQ(lines[0], QStringLiteral(R"(ApiService POST: %1/api/user/Public/login body: {"username":"user@example.com","password":"***"})")
                            .arg(fake->baseUrl()));
    EXPECT_TRUE(lines[1].startsWith(QStringLiteral("ApiService POST response: 200 {")));
    // The answer line is written as JSON with a space after each colon, unlike the request line,
    // so the masked token is matched in that form.
    EXPECT_TRUE(lines[1].contains(QStringLiteral(R"("token": "***")")));
    for (const QString& line : lines) {
        EXPECT_FALSE(line.contains(QString::fromLatin1(kPassword)));
        EXPECT_FALSE(line.contains(token));
    }
}

// unawaitedApi starts the report without waiting for it. When the report fails, exactly one debug
// line is written, naming the HttpException with its message and status.
TEST_F(WebApiTest, UnawaitedApiWritesOneDebugLineOnFailure) {
    testing::DebugLineCapture debug;
    fake->setFailure(QStringLiteral("status502"));
    unawaitedApi(api.webReportConnect(Json::parse(R"({"gateway_id":"11","success":1,"device":"pc"})")));
    // The report runs on by itself; wait for its line.
    while (debug.linesStartingWith(QStringLiteral("unawaitedApi error: ")).isEmpty()) {
        // Each pass waits up to 50 ms for events, so the report's request can make progress on
        // this thread.
        QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents, 50);
    }
    EXPECT_EQ(debug.linesStartingWith(QStringLiteral("unawaitedApi error: ")),
              QStringList{QStringLiteral("unawaitedApi error: HttpException: HTTP 502: Bad Gateway (status: 502)")});
}

}  // namespace
}  // namespace halvane::ui
