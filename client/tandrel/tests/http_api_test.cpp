// The loopback API through real HTTP: the answers of the handlers, the connect request forms and
// the connect log line.
#include "support/loopback_client.hpp"
#include "support/test_service.hpp"

#include <log_capture.hpp>

#include <gtest/gtest.h>

namespace halvane::testing {
namespace {

// The header line that makes a body count as JSON; without it, or with text/plain, connect answers
// Content type error.
constexpr const char* kJson = "Content-Type: application/json\r\n";

// Builds a full POST /connect request; the headers argument replaces the JSON content type when
// given.
std::string post_connect(std::string_view body, std::string_view headers = kJson)
{
    return request_with_body("POST", "/connect", headers, body);
}

const std::string kStatus = "GET /status HTTP/1.1\r\n\r\n";
const std::string kMetrics = "GET /metrics HTTP/1.1\r\n\r\n";
const std::string kDisconnect = "POST /disconnect HTTP/1.1\r\nContent-Length: 0\r\n\r\n";

class Api : public ::testing::Test {
protected:
    // A failed exchange fails the test and yields an empty HttpAnswer, so the checks that follow
    // fail instead of reading absent values.
    HttpAnswer ask(const std::string& request)
    {
        auto answer = request_once(service.endpoint(), request);
        EXPECT_TRUE(answer) << request;
        return answer.value_or(HttpAnswer{});
    }

    TestService service;
};

// All steps share one service, so their order is the engine's history: a disconnect before any
// run, incomplete connects, one that starts a run, a second refused as already connected, then two
// disconnects.
TEST_F(Api, AnswersThroughARunsLife)
{
    struct Step {
        std::string request;
        std::string body;
    };
    // The answers show that a missing credential is reported before a missing gateway: both {} and
    // a body with gateway and username only name the credential.
    const Step steps[] = {
        {kStatus,
         R"({"ok":true,"status":null,"data":{"bytes_in":0,"bytes_out":0,"engine_state":"NotRunning","ok":true,"state":"disconnected","uptime_secs":null},"error":null})"},
        {kMetrics, R"({"loss":0.0,"rtt_ms":12.3})"},
        {kDisconnect,
         R"({"ok":false,"status":"already_disconnected","data":{"ok":false,"status":"already_disconnected"},"error":null})"},
        {post_connect("{}"), R"({"ok":false,"status":null,"data":null,"error":"credential not provided"})"},
        {post_connect(R"({"gateway":"g:1","username":"u"})"),
         R"({"ok":false,"status":null,"data":null,"error":"credential not provided"})"},
        {post_connect(R"({"username":"u","password":"p"})"),
         R"({"ok":false,"status":null,"data":null,"error":"gateway not provided"})"},
        {post_connect(R"({"gateway":null,"username":"u","password":"p"})"),
         R"({"ok":false,"status":null,"data":null,"error":"gateway not provided"})"},
        {post_connect(R"({"gateway":"pump","username":"u","password":"p"})"),
         R"({"ok":true,"status":"connecting","data":{"ok":true,"status":"connecting"},"error":null})"},
        {post_connect(R"(["pump","u","p"])"),
         R"({"ok":false,"status":"already_connected","data":{"ok":false,"status":"already_connected"},"error":null})"},
        {kMetrics, R"({"loss":0.0,"rtt_ms":12.3})"},
        {request_with_body("POST", "/disconnect", kJson, R"({"ignored":true})"),
         R"({"ok":true,"status":"disconnected","data":{"ok":true,"status":"disconnected"},"error":null})"},
        {kDisconnect,
         R"({"ok":false,"status":"already_disconnected","data":{"ok":false,"status":"already_disconnected"},"error":null})"},
        {kMetrics, R"({"loss":0.0,"rtt_ms":12.3})"},
    };
    // Every answer, error or not, is 200 with a JSON body; metrics stay the same whatever the run
    // state.
    for (const auto& [request, body] : steps) {
        const auto answer = ask(request);
        EXPECT_EQ(answer.status, 200u) << request;
        EXPECT_EQ(answer.header("content-type"), "application/json") << request;
        EXPECT_EQ(answer.body, body) << request;
    }
}

TEST_F(Api, StatusOfAnActiveRun)
{
    ASSERT_EQ(ask(post_connect(R"({"gateway":"pump","username":"u","password":"p"})")).status, 200u);
    // The connect answer comes before the run is running, so status is asked again until it shows
    // Running.
    ASSERT_TRUE(eventually([&] { return ask(kStatus).body.find("\"Running\"") != std::string::npos; }));
    // A query string does not change the route; the test engine reports zero bytes and zero
    // uptime.
    EXPECT_EQ(ask("GET /status?x=1 HTTP/1.1\r\n\r\n").body,
              R"({"ok":true,"status":null,"data":{"bytes_in":0,"bytes_out":0,"engine_state":"Running","ok":true,"state":"connected","uptime_secs":0},"error":null})");
}

TEST_F(Api, RequestFormsThatStartARun)
{
    for (const auto& body : {std::string(R"({"gateway":"","username":"","password":""})"),
                             std::string(R"(["g:1","u","p"])"),
                             std::string(R"({"gateway":"g:1","username":"u","password":"p","x":[{"y":1}]})")}) {
        // The previous test run fails by itself; wait until it has cleared the record.
        ASSERT_TRUE(eventually([&] { return ask(kStatus).body.find("\"disconnected\"") != std::string::npos; }));
        // Empty strings, the array form and extra fields all start a run.
        EXPECT_EQ(ask(post_connect(body)).body,
                  R"({"ok":true,"status":"connecting","data":{"ok":true,"status":"connecting"},"error":null})")
            << body;
    }
}

TEST_F(Api, BodiesThatAreNoConnectRequest)
{
    // A body that is no connect request gets 400 with the deserializer's message after a fixed
    // prefix. A missing or non-JSON content type is refused with Content type error even when the
    // body is valid JSON.
    const std::pair<std::string, std::string> cases[] = {
        {post_connect(R"(["g","u"])"),
         "Json deserialize error: invalid length 2, expected struct ConnectRequest with 3 elements"},
        {post_connect(R"(["g","u","p","x"])"), "Json deserialize error: trailing characters"},
        {post_connect(R"({"gateway":"a","gateway":"b"})"), "Json deserialize error: duplicate field `gateway`"},
        {post_connect(R"({"gateway":"g"})", "Content-Type: text/plain\r\n"), "Content type error"},
        {post_connect(R"({"gateway":"g"})", ""), "Content type error"},
    };
    for (const auto& [request, text] : cases) {
        const auto answer = ask(request);
        EXPECT_EQ(answer.status, 400u) << request;
        EXPECT_EQ(answer.body, text) << request;
        EXPECT_EQ(answer.header("content-type"), "text/plain; charset=utf-8");
    }
    // A content type with a parameter or a +json suffix still counts as JSON.
    for (const auto* type : {"application/json; charset=utf-8", "application/vnd.halvane.connect+json"}) {
        const auto answer = ask(post_connect("{}", std::string("Content-Type: ") + type + "\r\n"));
        EXPECT_EQ(answer.body, R"({"ok":false,"status":null,"data":null,"error":"credential not provided"})") << type;
    }
}

TEST_F(Api, ConnectRequestsAreLoggedWithoutThePassword)
{
    LogCapture log;
    // The first request has no username and an escaped quote in the gateway.
    ask(post_connect(R"({"gateway":"a\"b","password":"s3cret-passw0rd"})"));
    ask(post_connect(R"({"gateway":"g:1","username":"\u00e9\n","password":"s3cret-passw0rd"})"));
    ask(kDisconnect);
    const auto text = log.text();
    // Gateway and user appear in debug form: absent as None, the quote and newline escaped again,
    // the non-ASCII letter kept.
    EXPECT_NE(text.find("INFO  tandrel] Connect request: gateway=Some(\"a\\\"b\") user=None\n"), std::string::npos) << text;
    EXPECT_NE(text.find("] Connect request: gateway=Some(\"g:1\") user=Some(\"\xc3\xa9\\n\")\n"), std::string::npos)
        << text;
    EXPECT_NE(text.find("INFO  tandrel] Disconnect request\n"), std::string::npos) << text;
    // The password's text appears in no record.
    EXPECT_EQ(text.find("s3cret"), std::string::npos) << text;
}

TEST_F(Api, EngineErrorsAreAnsweredAndLogged)
{
    // The gateway poison leaves the engine's record poisoned, which the next line waits for.
    ask(post_connect(R"({"gateway":"poison","username":"u","password":"p"})"));
    ASSERT_TRUE(eventually([&] { return service.engine().record->is_poisoned(); }));
    // Captured only from here, so only records of the three requests below count.
    LogCapture log;
    const std::string failed = R"({"ok":false,"status":null,"data":null,"error":"poisoned lock: another task failed inside"})";
    EXPECT_EQ(ask(kStatus).body, failed);
    EXPECT_EQ(ask(post_connect(R"({"gateway":"g","username":"u","password":"p"})")).body, failed);
    // Disconnect still succeeds on a poisoned record and answers as an ordinary disconnect.
    EXPECT_EQ(ask(kDisconnect).body,
              R"({"ok":true,"status":"disconnected","data":{"ok":true,"status":"disconnected"},"error":null})");
    const auto text = log.text();
    EXPECT_NE(text.find("ERROR tandrel] Engine status error: poisoned lock: another task failed inside\n"),
              std::string::npos) << text;
    EXPECT_NE(text.find("ERROR tandrel] Engine connect error: poisoned lock: another task failed inside\n"),
              std::string::npos) << text;
}

std::size_t count(const std::string& text, const std::string& part)
{
    std::size_t n = 0;
    // The search resumes one past each match, so overlapping occurrences are counted too.
    for (auto at = text.find(part); at != std::string::npos; at = text.find(part, at + 1)) {
        ++n;
    }
    return n;
}

// A web page in the user's browser can reach the loopback API: cross-site, where the browser adds
// Origin, or under a host name of its own that re-binds to 127.0.0.1, which the Host field names.
// Each such request is refused before any handler, with one warn record, and the engine is untouched.
TEST_F(Api, RequestsFromWebPagesAreRefusedAndTheEngineIsUntouched)
{
    const auto port = std::to_string(service.endpoint().port());
    // The server's own address with the port it actually listens on.
    const auto own_host = "Host: 127.0.0.1:" + port + "\r\n";
    // A foreign name with the right port, as a DNS-rebinding page would send.
    const auto rebound = "rebound.example:" + port;
    const std::string connect_body = R"({"gateway":"pump","username":"u","password":"p"})";
    const auto disconnect_with = [](const std::string& headers) {
        return "POST /disconnect HTTP/1.1\r\n" + headers + "Content-Length: 0\r\n\r\n";
    };
    // Refused while idle: a connect with our Host but an Origin, and a connect with the foreign
    // Host; neither may start a run.
    const std::pair<std::string, std::string> while_idle[] = {
        {post_connect(connect_body, own_host + "Origin: http://pages.example\r\n" + kJson),
         R"(Origin "http://pages.example")"},
        {post_connect(connect_body, "Host: " + rebound + "\r\n" + kJson), "Host \"" + rebound + "\""},
    };
    // Refused while running: the Host must name our port, so a bare address, another port and an
    // empty field fail too. A second Host field is checked as well. An unknown path is refused
    // before routing, with 403 rather than a not-found.
    const std::pair<std::string, std::string> while_running[] = {
        {disconnect_with(own_host + "Origin: null\r\n"), R"(Origin "null")"},
        {disconnect_with("Host: " + rebound + "\r\n"), "Host \"" + rebound + "\""},
        {"GET /status HTTP/1.1\r\nHost: " + rebound + "\r\n\r\n", "Host \"" + rebound + "\""},
        {"GET /nowhere HTTP/1.1\r\nHost: " + rebound + "\r\n\r\n", "Host \"" + rebound + "\""},
        {"GET /status HTTP/1.1\r\nHost: 127.0.0.1\r\n\r\n", R"(Host "127.0.0.1")"},
        {"GET /status HTTP/1.1\r\nHost: localhost:1\r\n\r\n", R"(Host "localhost:1")"},
        {"GET /status HTTP/1.1\r\nHost:\r\n\r\n", R"(Host "")"},
        {"GET /status HTTP/1.1\r\n" + own_host + "Host: " + rebound + "\r\n\r\n", "Host \"" + rebound + "\""},
    };
    LogCapture log("warn");
    // Each refusal answers 403 with an empty body and adds exactly one warn record naming the
    // field and its value in debug form.
    const auto refuse = [&](const std::string& request, const std::string& named) {
        const auto record = "] refused a request from a web page: " + named + "\n";
        const auto before = count(log.text(), record);
        const auto answer = ask(request);
        EXPECT_EQ(answer.status, 403u) << request;
        EXPECT_EQ(answer.body, "") << request;
        EXPECT_EQ(count(log.text(), record), before + 1) << request;
    };

    for (const auto& [request, named] : while_idle) {
        refuse(request, named);
    }
    // The refused connects left the engine idle.
    EXPECT_NE(ask(kStatus).body.find(R"("engine_state":"NotRunning")"), std::string::npos);

    // The same connect with our own Host and no Origin is accepted.
    ASSERT_EQ(ask(post_connect(connect_body, own_host + kJson)).status, 200u);
    ASSERT_TRUE(eventually([&] { return ask(kStatus).body.find("\"Running\"") != std::string::npos; }));
    for (const auto& [request, named] : while_running) {
        refuse(request, named);
    }
    // The refused disconnects left the run going.
    EXPECT_NE(ask(kStatus).body.find(R"("engine_state":"Running")"), std::string::npos);
    // No other request produced a refusal record.
    EXPECT_EQ(count(log.text(), "refused a request"), std::size(while_idle) + std::size(while_running));

    // The program's own clients: their Host names the loopback address or localhost with the port,
    // or they send none.
    for (const auto* host : {"127.0.0.1:", "localhost:", "LocalHost:"}) {
        // The host name is compared case-insensitively; the port must be the server's.
        EXPECT_EQ(ask("GET /status HTTP/1.1\r\nHost: " + std::string(host) + port + "\r\n\r\n").status, 200u) << host;
    }
    // An HTTP/1.0 request without a Host field is accepted.
    EXPECT_EQ(ask("GET /status HTTP/1.0\r\n\r\n").status, 200u);
    // The run survived every refusal, so this disconnect from our own Host stops it.
    EXPECT_EQ(ask(disconnect_with(own_host)).body,
              R"({"ok":true,"status":"disconnected","data":{"ok":true,"status":"disconnected"},"error":null})");
}

}  // namespace
}  // namespace halvane::testing
