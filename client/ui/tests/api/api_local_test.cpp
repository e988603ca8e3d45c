// The local operations and the answer reader over real HTTP, against a loopback stand-in that
// answers the local control service's envelopes.

#include <gtest/gtest.h>

#include <QTcpServer>

#include "canned_http_server.hpp"
#include "qt_printing.hpp"
#include "debug_lines.hpp"
#include "test_context.hpp"
#include "api/api_service.hpp"

namespace halvane::ui {
namespace {

using testing::CannedHttpServer;

// Each test gets a fresh context with a 400 ms request limit, a canned HTTP server on loopback,
// and an ApiService aimed at that server.
class LocalApiTest : public ::testing::Test {
protected:
    testing::TestContext test{QStringLiteral("https://127.0.0.1:9"), nullptr, std::chrono::milliseconds(400)};
    CannedHttpServer server;
    // This is declared after server so that server.baseUrl() is ready, because members initialise
    // in declaration order.
    ApiService api{server.baseUrl(), test.context()};
};

// The default and adaptive constructors both aim at the local control service's fixed loopback
// port, while web() uses the default web base. Only adaptive() and web() write a debug line each;
// the default constructor writes none.
TEST_F(LocalApiTest, ConstructorsChooseTheirBase) {
    testing::DebugLineCapture debug;
    EXPECT_EQ(ApiService().baseUrl(), QStringLiteral("http://127.0.0.1:18999"));
    EXPECT_EQ(ApiService::adaptive().baseUrl(), QStringLiteral("http://127.0.0.1:18999"));
    EXPECT_EQ(ApiService::web().baseUrl(), QStringLiteral("https://127.0.0.1:9"));
    EXPECT_EQ(debug.lines(),
              (QStringList{QStringLiteral("ApiService adaptive baseUrl=http://127.0.0.1:18999 (useWeb=false, webProd=true)"),
                           QStringLiteral("ApiService web baseUrl=https://127.0.0.1:9 (prod=true)")}));
}

// Local requests send the caller's JSON unchanged, key order included. None of the three XX-
// headers is sent, even though a token is saved in the credential store.
TEST_F(LocalApiTest, ConnectPostsTheCallersObjectWithoutWebHeaders) {
    server.answerOk("/connect", "application/json",
                    R"({"ok":true,"status":"connecting","data":{"ok":true,"status":"connecting"},"error":null})");
    test.memoryCredentials()->entries.insert(QStringLiteral("token"), QStringLiteral("secret-token"));
    Json body = Json::object();
    body["gateway"] = "gw.example.net:443";
    body["username"] = "u";
    body["password"] = "p";

    ApiResult result = QCoro::waitFor(api.connect(body));

    ASSERT_TRUE(result.has_value()) << result.error().toString().toStdString();
    EXPECT_TRUE(result->ok);
    EXPECT_EQ(result->status, QStringLiteral("connecting"));
    ASSERT_EQ(server.requests().size(), 1);
    const auto& request = server.requests().front();
    EXPECT_EQ(request.method, "POST");
    EXPECT_EQ(request.target, "/connect");
    EXPECT_EQ(request.body, R"({"gateway":"gw.example.net:443","username":"u","password":"p"})");
    EXPECT_EQ(request.header("Content-Type"), "application/json");
    EXPECT_FALSE(request.hasHeader("XX-Token"));
    EXPECT_FALSE(request.hasHeader("XX-Device-Type"));
    EXPECT_FALSE(request.hasHeader("XX-Api-Version"));
}

// An envelope's ok and status become the result's, and a null status becomes nullopt. A body
// without an envelope, such as the metrics answer, becomes the whole data with ok true.
TEST_F(LocalApiTest, EnvelopesOfTheLocalControlService) {
    server.answerOk("/disconnect", "application/json",
                    R"({"ok":false,"status":"already_disconnected","data":{"ok":false,"status":"already_disconnected"},"error":null})");
    server.answerOk("/status", "application/json",
                    R"({"ok":true,"status":null,"data":{"bytes_in":0,"bytes_out":0,"engine_state":"NotRunning","ok":true,"state":"disconnected","uptime_secs":null},"error":null})");
    server.answerOk("/metrics", "application/json", R"({"loss":0.0,"rtt_ms":12.3})");

    ApiResult disconnect = QCoro::waitFor(api.disconnect());
    ApiResult status = QCoro::waitFor(api.status());
    ApiResult metrics = QCoro::waitFor(api.metrics());

    ASSERT_TRUE(disconnect && status && metrics);
    EXPECT_FALSE(disconnect->ok);
    EXPECT_EQ(disconnect->status, QStringLiteral("already_disconnected"));
    EXPECT_TRUE(status->ok);
    EXPECT_EQ(status->status, std::nullopt);
    EXPECT_EQ((*status->data)["state"], "disconnected");
    EXPECT_TRUE(metrics->ok);
    EXPECT_EQ(*metrics->data, Json::parse(R"({"loss":0.0,"rtt_ms":12.3})"));

    ASSERT_EQ(server.requests().size(), 3);
    EXPECT_EQ(server.requests()[0].method, "POST");
    // Disconnect is a POST with an empty body, and status is a GET without Content-Type.
    EXPECT_EQ(server.requests()[0].body, "");
    EXPECT_EQ(server.requests()[1].method, "GET");
    EXPECT_EQ(server.requests()[1].target, "/status");
    EXPECT_FALSE(server.requests()[1].hasHeader("Content-Type"));
    EXPECT_EQ(server.requests()[2].target, "/metrics");
}

// The body is decoded by its Content-Type before anything else. JSON is read as UTF-8 and
// text/plain as Latin-1, so the byte 0xE9 yields é as text but a decoding failure as JSON. A 502
// whose body cannot be decoded fails as Decoding, not Http, which shows the status is read after
// decoding.
TEST_F(LocalApiTest, BodyIsDecodedByItsContentTypeBeforeTheStatusIsRead) {
    struct Case {
        QByteArray answer;
        std::optional<QString> error;  // of the ApiResponse; absent: the call fails
        bool fails;
    };
    const QByteArray chineseError = R"({"ok":false,"error":"失败"})";
    for (const Case& c : {
             Case{testing::httpAnswer(200, "OK", "application/json", chineseError), QStringLiteral("失败"), false},
             Case{testing::httpAnswer(200, "OK", "text/plain", "{\"ok\":false,\"error\":\"\xe9\"}"), QStringLiteral("é"),
                  false},
             Case{testing::httpAnswer(200, "OK", "application/json", "{\"ok\":false,\"error\":\"\xe9\"}"), std::nullopt,
                  true},
             Case{testing::httpAnswer(502, "Bad Gateway", "application/json", "\xff"), std::nullopt, true},
         }) {
        server.answer("/status", c.answer);
        ApiResult result = QCoro::waitFor(api.status());
        // Whether the call returns a value must match the case; a failed call must fail as
        // Decoding.
        ASSERT_EQ(result.has_value(), !c.fails) << c.answer.toStdString();
        if (result) {
            EXPECT_EQ(result->error, c.error);
        } else {
            EXPECT_EQ(result.error().kind(), ApiFailure::Kind::Decoding);
        }
    }
}

// With a readable body, a 502 fails as an HttpException carrying the status and a message built
// from the status and reason phrase.
TEST_F(LocalApiTest, StatusOutsideSuccessFailsWithHttpException) {
    server.answer("/status", testing::httpAnswer(502, "Bad Gateway", "text/html", "<html>down</html>"));
    ApiResult result = QCoro::waitFor(api.status());
    ASSERT_FALSE(result.has_value());
    ASSERT_TRUE(result.error().httpException().has_value());
    EXPECT_EQ(result.error().httpException()->status, 502);
    EXPECT_EQ(result.error().httpException()->message, QStringLiteral("HTTP 502: Bad Gateway"));
}

// The server never answers: the request is sent exactly once and ends as a Timeout once the 400 ms
// limit passes.
TEST_F(LocalApiTest, SilentServerTimesOut) {
    server.setSilent(true);
    ApiResult result = QCoro::waitFor(api.status());
    ASSERT_FALSE(result.has_value());
    EXPECT_EQ(result.error().kind(), ApiFailure::Kind::Timeout);
    EXPECT_EQ(server.requests().size(), 1);
}

TEST_F(LocalApiTest, AnswersAroundTheLimitEndEachRequestOnce) {
    // Answers held for about as long as the limit: some come in time, some are cut off, and some
    // arrive just as the limit passes. Each request must end once, with its answer or a time-out.
    server.answerOk("/status", "application/json", R"({"ok":true,"status":null,"data":null,"error":null})");
    // A second context with a 30 ms limit. Delays step from 20 to 40 ms, so answers land before,
    // at and after the limit.
    testing::TestContext close{QStringLiteral("https://127.0.0.1:9"), nullptr, std::chrono::milliseconds(30)};
    ApiService closeApi{server.baseUrl(), close.context()};
    for (int delay = 20; delay <= 40; ++delay) {
        server.setAnswerDelay(std::chrono::milliseconds(delay));
        // Both an answer and a Timeout are acceptable here; any other failure kind fails the test.
        ApiResult result = QCoro::waitFor(closeApi.status());
        if (!result.has_value()) {
            ASSERT_EQ(result.error().kind(), ApiFailure::Kind::Timeout) << result.error().toString().toStdString();
        }
    }
}

TEST_F(LocalApiTest, RefusedConnectionIsATransportFailure) {
    // Listening on port 0 takes a free port, and closing it at once leaves that port refusing
    // connections. The call must then fail as Transport with a non-empty message.
    QTcpServer closed;
    closed.listen(QHostAddress::LocalHost, 0);
    const quint16 port = closed.serverPort();
    closed.close();
    ApiService refused(QStringLiteral("http://127.0.0.1:%1").arg(port), test.context());
    ApiResult result = QCoro::waitFor(refused.status());
    ASSERT_FALSE(result.has_value());
    EXPECT_EQ(result.error().kind(), ApiFailure::Kind::Transport);
    EXPECT_FALSE(result.error().toString().isEmpty());
}

// Each request logs its method, full URL and body with the password masked, then a response line
// with the status and the raw answer. An absent body is logged as (empty) and an empty answer as
// nothing after the status. A failed call, such as the unanswered disconnect that the canned
// server rejects with 404, still logs its answer.
TEST_F(LocalApiTest, DebugLinesOfARequestAndItsAnswer) {
    server.answerOk("/connect", "application/json", R"({"ok":false,"status":null,"data":null,"error":"gateway not provided"})");
    server.answerOk("/status", "application/json", "");
    testing::DebugLineCapture debug;
    Json body = Json::object();
    body["username"] = "u";
    body["password"] = "p4ss";
    ASSERT_TRUE(QCoro::waitFor(api.connect(body)).has_value());
    EXPECT_FALSE(QCoro::waitFor(api.disconnect()).has_value());
    ASSERT_TRUE(QCoro::waitFor(api.status()).has_value());
    const QString base = server.baseUrl();
    EXPECT_EQ(debug.lines(),
              (QStringList{
                  QStringLiteral("ApiService POST: ") + base +
                      QStringLiteral(R"(/connect body: {"username":"u","password":"***"})"),
                  QStringLiteral(R"(ApiService POST response: 200 {"ok":false,"status":null,"data":null,"error":"gateway not provided"})"),
                  QStringLiteral("ApiService POST: ") + base + QStringLiteral("/disconnect body: (empty)"),
                  QStringLiteral("ApiService POST response: 404 no such path"),
                  QStringLiteral("ApiService GET: ") + base + QStringLiteral("/status"),
                  QStringLiteral("ApiService GET response: 200 "),
              }));
}

}  // namespace
}  // namespace halvane::ui
