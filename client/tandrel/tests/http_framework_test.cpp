// What the HTTP layer answers by itself, its limits and time-outs, and request-body decoding,
// through real HTTP on loopback.
#include "support/compress.hpp"
#include "support/loopback_client.hpp"
#include "support/test_service.hpp"

#include <gtest/gtest.h>

#include <zlib.h>

#include <functional>
#include <future>

namespace halvane::testing {
namespace {

// Answer expected from /connect when the JSON body was read and parsed but carries no credential;
// every body these tests send lacks a password field, so getting this answer shows the body
// arrived whole and decoded.
constexpr const char* kCredentialsMissing = R"({"ok":false,"status":null,"data":null,"error":"credential not provided"})";

// Builds a POST to /connect with a JSON content type and the given Content-Encoding value passed
// through verbatim, so tests can send names in any case, or unknown ones.
std::string connect_with_encoding(std::string_view encoding, std::string_view body)
{
    return request_with_body("POST", "/connect",
                             "Content-Type: application/json\r\nContent-Encoding: " + std::string(encoding) + "\r\n",
                             body);
}

// Builds a whole chunked POST to /connect by hand. Each extra header must end in CRLF, and the
// body is cut into pieces of at most chunk bytes: 2,097,153 bytes at 65536 gives 32 full chunks,
// then one chunk of 1 byte, then the zero-length last chunk.
std::string chunked_connect(std::string_view headers, std::string_view body, std::size_t chunk = 65536)
{
    std::string request = "POST /connect HTTP/1.1\r\nContent-Type: application/json\r\nTransfer-Encoding: chunked\r\n";
    request.append(headers).append("\r\n");
    for (std::size_t at = 0; at < body.size(); at += chunk) {
        const auto piece = body.substr(at, chunk);
        char size[32];
        // Chunk sizes are hexadecimal, so 65536 is written as 10000.
        std::snprintf(size, sizeof size, "%zx\r\n", piece.size());
        request.append(size).append(piece).append("\r\n");
    }
    return request + "0\r\n\r\n";
}

// 1 GiB of zeros in about 1 MiB of gzip, made without ever holding the gigabyte.
std::string gzip_bomb()
{
    z_stream stream{};
    // windowBits of 15 + 16 asks zlib for a gzip wrapper instead of the zlib one.
    deflateInit2(&stream, Z_BEST_COMPRESSION, Z_DEFLATED, 15 + 16, 9, Z_DEFAULT_STRATEGY);
    const std::string zeros(1 << 20, '\0');
    std::string out;
    char buffer[65536];
    for (int i = 0; i < 1024; ++i) {
        // deflate advances next_in and avail_in, so both are reset to the full zero buffer on
        // every pass.
        stream.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(zeros.data()));
        stream.avail_in = static_cast<uInt>(zeros.size());
        // Only the last pass finishes the stream and writes the gzip trailer; earlier passes may
        // leave data buffered inside zlib.
        const int flush = i == 1023 ? Z_FINISH : Z_NO_FLUSH;
        // Output is drained until a call leaves room in the buffer, because a completely filled
        // buffer means deflate may still hold more output for this input.
        do {
            stream.next_out = reinterpret_cast<Bytef*>(buffer);
            stream.avail_out = sizeof buffer;
            deflate(&stream, flush);
            out.append(buffer, sizeof buffer - stream.avail_out);
        } while (stream.avail_out == 0);
    }
    deflateEnd(&stream);
    return out;
}

// Each test gets its own service, built with TestService's default settings.
class Framework : public ::testing::Test {
protected:
    TestService service;
};

TEST_F(Framework, UnmatchedPathsAndMethodsAre404WithAnEmptyBody)
{
    // A wrong method on a known path, a trailing slash, a different case, the root and an unknown
    // method all miss every route.
    for (const std::string request : {"GET /connect HTTP/1.1\r\n\r\n", "POST /status HTTP/1.1\r\nContent-Length: 0\r\n\r\n",
                                      "HEAD /status HTTP/1.1\r\n\r\n", "OPTIONS /status HTTP/1.1\r\n\r\n",
                                      "GET /status/ HTTP/1.1\r\n\r\n", "GET /Status HTTP/1.1\r\n\r\n",
                                      "GET / HTTP/1.1\r\n\r\n", "PUT /metrics HTTP/1.1\r\nContent-Length: 2\r\n\r\n{}",
                                      "BREW /metrics HTTP/1.1\r\n\r\n"}) {
        // A new connection for each request, so one request's effects cannot reach the next.
        LoopbackClient client(service.endpoint());
        client.send(request);
        const auto answer = client.read_answer();
        EXPECT_TRUE(answer) << request;
        if (!answer) {
            continue;
        }
        EXPECT_EQ(answer->status, 404u) << request;
        EXPECT_EQ(answer->body, "") << request;
        // Even a known path with the wrong method gets no Allow header, and no body type is
        // declared.
        EXPECT_EQ(answer->header("allow"), std::nullopt);
        EXPECT_EQ(answer->header("content-type"), std::nullopt);
        // A 404 keeps the connection.
        client.send("GET /metrics HTTP/1.1\r\n\r\n");
        EXPECT_EQ(client.read_answer().value_or(HttpAnswer{}).status, 200u) << request;
    }
    // The query string plays no part in matching /status.
    EXPECT_EQ(request_once(service.endpoint(), "GET /status?x=1&y HTTP/1.1\r\n\r\n")->status, 200u);
    // An absolute-form target is matched by its path alone.
    EXPECT_EQ(request_once(service.endpoint(), "GET http://127.0.0.1:18999/metrics HTTP/1.1\r\n\r\n")->status, 200u);
}

TEST_F(Framework, MalformedRequestsAndOtherVersionsAre400AndClosed)
{
    // The cases are unsupported HTTP versions, a missing version, a request line with no parts,
    // header lines without a colon or with a space in the name, a non-numeric Content-Length and a
    // non-hex chunk size.
    for (const std::string request :
         {"PRI * HTTP/2.0\r\n\r\nSM\r\n\r\n", "GET /status HTTP/2.0\r\n\r\n", "GET /status HTTP/1.2\r\n\r\n",
          "GET /status HTTP/0.9\r\n\r\n", "GET /status HTTP/1\r\n\r\n", "GET /status\r\n\r\n", "GARBAGE\r\n\r\n",
          "GET /status HTTP/1.1\r\nNo colon here\r\n\r\n", "GET /status HTTP/1.1\r\nBad Name: x\r\n\r\n",
          "POST /connect HTTP/1.1\r\nContent-Type: application/json\r\nContent-Length: x\r\n\r\n",
          "POST /disconnect HTTP/1.1\r\nTransfer-Encoding: chunked\r\n\r\nzz\r\n"}) {
        LoopbackClient client(service.endpoint());
        client.send(request);
        const auto answer = client.read_answer();
        EXPECT_TRUE(answer) << request;
        if (!answer) {
            continue;
        }
        EXPECT_EQ(answer->status, 400u) << request;
        EXPECT_EQ(answer->body, "") << request;
        // After the 400 the server closes the connection and sends nothing more.
        EXPECT_TRUE(client.closed_without_answer()) << request;
    }
}

TEST_F(Framework, OverlongHeadsAre431AndClosed)
{
    // Builds a complete head with the given number of extra header fields, each only a few bytes
    // long.
    const auto head_of = [](std::size_t fields) {
        std::string head = "GET /status HTTP/1.1\r\n";
        for (std::size_t i = 0; i < fields; ++i) {
            head += "X-Field-" + std::to_string(i) + ": v\r\n";
        }
        return head + "\r\n";
    };
    // 96 fields are accepted and 97 (below) are refused, even though both heads are tiny next to
    // the 130,000-byte one, so the field count decides.
    EXPECT_EQ(request_once(service.endpoint(), head_of(96))->status, 200u);

    // A head just over 130,000 bytes still passes, because it ends.
    std::string big_but_complete = "GET /status HTTP/1.1\r\nX-Big: " + std::string(130'000, 'a') + "\r\n\r\n";
    EXPECT_EQ(request_once(service.endpoint(), big_but_complete)->status, 200u);

    // This head has no line end and no blank line, so it can only end at the server's size limit.
    const std::string unfinished = "GET /status HTTP/1.1\r\nX-Big: " + std::string(131'072, 'a');
    for (const auto& request : {head_of(97), unfinished}) {
        LoopbackClient client(service.endpoint());
        client.send(request);
        const auto answer = client.read_answer();
        EXPECT_TRUE(answer);
        if (!answer) {
            continue;
        }
        EXPECT_EQ(answer->status, 431u);
        // After the 431 the server closes the connection without a further answer.
        EXPECT_TRUE(client.closed_without_answer());
    }
}

TEST_F(Framework, ConnectBodiesOverTheLimitAre413)
{
    // Declared too large: refused before the body is sent at all.
    LoopbackClient declared(service.endpoint());
    // 2,097,153 is one byte over the 2,097,152-byte (2 MiB) limit, and the answer is read without
    // any body having been sent.
    declared.send("POST /connect HTTP/1.1\r\nContent-Type: application/json\r\nContent-Length: 2097153\r\n\r\n");
    auto answer = declared.read_answer();
    ASSERT_TRUE(answer);
    EXPECT_EQ(answer->status, 413u);
    EXPECT_EQ(answer->body, "JSON payload (2097153 bytes) is larger than allowed (limit: 2097152 bytes).");
    // Refusals over the limit carry a plain-text explanation, unlike the empty-bodied 404 and 400.
    EXPECT_EQ(answer->header("content-type"), "text/plain; charset=utf-8");

    // Exactly at the limit is read; one byte more, sent without a length, is not.
    std::string at_limit = "{}";
    // Spaces go inside the braces: 2,097,152 − 2 = 2,097,150 of them, for a valid JSON object of
    // exactly 2,097,152 bytes.
    at_limit.insert(1, 2'097'152 - at_limit.size(), ' ');
    // Sent as 32 chunks of 65,536 bytes, the size is only known while reading, and a body of
    // exactly the limit still parses.
    EXPECT_EQ(request_once(service.endpoint(), chunked_connect("", at_limit))->body, kCredentialsMissing);
    answer = request_once(service.endpoint(), chunked_connect("", at_limit + " "));
    ASSERT_TRUE(answer);
    EXPECT_EQ(answer->status, 413u);
    // With no declared length, the message states only the limit and not the size.
    EXPECT_EQ(answer->body, "JSON payload has exceeded limit (2097152 bytes).");

    // A gigabyte in a megabyte of gzip: counted as decoded, cut off at the limit.
    answer = request_once(service.endpoint(), connect_with_encoding("gzip", gzip_bomb()));
    ASSERT_TRUE(answer);
    EXPECT_EQ(answer->status, 413u);
    EXPECT_EQ(answer->body, "JSON payload has exceeded limit (2097152 bytes).");
}

TEST_F(Framework, CompressedBodiesAreDecodedWhileRead)
{
    const std::string body = R"({"gateway":"g:1","username":"u"})";
    // Each pair is a Content-Encoding name and its encoder. The mixed-case names show that
    // matching ignores case. HTTP's deflate means zlib-wrapped data, hence zlib_format.
    const std::pair<std::string, std::function<std::string(std::string_view)>> encodings[] = {
        {"gzip", gzip}, {"GZIP", gzip}, {"deflate", zlib_format}, {"br", brotli}, {"Br", brotli}, {"zstd", zstd},
    };
    for (const auto& [name, encode] : encodings) {
        EXPECT_EQ(request_once(service.endpoint(), connect_with_encoding(name, encode(body)))->body, kCredentialsMissing)
            << name;
        // The body is sent again in 5-byte chunks, so the compressed stream is split at arbitrary
        // points and must be decoded across chunk boundaries.
        EXPECT_EQ(request_once(service.endpoint(), chunked_connect("Content-Encoding: " + name + "\r\n", encode(body), 5))->body,
                  kCredentialsMissing)
            << name;
    }
    EXPECT_EQ(request_once(service.endpoint(), connect_with_encoding("identity", body))->body, kCredentialsMissing);

    // An unknown name takes the compressed bytes as they are.
    auto answer = request_once(service.endpoint(), connect_with_encoding("x-zip", gzip(body)));
    ASSERT_TRUE(answer);
    // The gzip bytes reach the JSON parser, so the failure is a deserialize error rather than a
    // read error.
    EXPECT_EQ(answer->status, 400u);
    EXPECT_TRUE(answer->body.starts_with("Json deserialize error: ")) << answer->body;

    std::string broken = gzip(body);
    // Flips every bit of one byte of the gzip output so that decoding fails.
    broken[10] = static_cast<char>(broken[10] ^ 0xFF);
    answer = request_once(service.endpoint(), connect_with_encoding("gzip", broken));
    ASSERT_TRUE(answer);
    EXPECT_EQ(answer->status, 400u);
    // A decoding failure is reported as a read error, with a different prefix from the parse error
    // above.
    EXPECT_TRUE(answer->body.starts_with("Error that occur during reading payload: ")) << answer->body;
}

TEST_F(Framework, ConnectionsStayOpenUntilTheClientIsDone)
{
    // Pipelined requests are answered in order.
    LoopbackClient pipelined(service.endpoint());
    // Three requests go in a single write; the middle one misses every route, and its 404 does not
    // end the connection.
    pipelined.send("GET /metrics HTTP/1.1\r\n\r\nGET /nothing HTTP/1.1\r\n\r\nGET /metrics HTTP/1.1\r\n\r\n");
    for (const unsigned status : {200u, 404u, 200u}) {
        EXPECT_EQ(pipelined.read_answer().value_or(HttpAnswer{}).status, status);
    }

    // Half-closed: the request, then the end of the client's sending side, still gets its answer.
    LoopbackClient half_closed(service.endpoint());
    half_closed.send("GET /metrics HTTP/1.1\r\n\r\n");
    half_closed.shut_down_sending();
    EXPECT_EQ(half_closed.read_answer().value_or(HttpAnswer{}).body, R"({"loss":0.0,"rtt_ms":12.3})");
    // The server closes after answering, having seen the end of the client's input.
    EXPECT_TRUE(half_closed.closed_without_answer());

    // HTTP/1.0 closes unless asked to keep alive; HTTP/1.1 keeps alive unless asked to close.
    LoopbackClient old(service.endpoint());
    old.send("GET /metrics HTTP/1.0\r\n\r\n");
    EXPECT_EQ(old.read_answer().value_or(HttpAnswer{}).status, 200u);
    EXPECT_TRUE(old.closed_without_answer());

    LoopbackClient old_kept(service.endpoint());
    for (int i = 0; i < 2; ++i) {
        old_kept.send("GET /metrics HTTP/1.0\r\nConnection: keep-alive\r\n\r\n");
        const auto answer = old_kept.read_answer();
        ASSERT_TRUE(answer);
        // The answer repeats keep-alive, and the second pass of the loop shows the connection
        // really stayed open.
        EXPECT_EQ(answer->header("connection"), "keep-alive");
    }

    LoopbackClient closing(service.endpoint());
    closing.send("GET /metrics HTTP/1.1\r\nConnection: close\r\n\r\n");
    // Connection: close is echoed and then honoured.
    EXPECT_EQ(closing.read_answer().value_or(HttpAnswer{}).header("connection"), "close");
    EXPECT_TRUE(closing.closed_without_answer());

    // A client that waits for "100 Continue" before its body.
    LoopbackClient expecting(service.endpoint());
    const std::string body = "{}";
    expecting.send("POST /connect HTTP/1.1\r\nContent-Type: application/json\r\nExpect: 100-continue\r\n"
                   "Content-Length: 2\r\n\r\n");
    // The interim 100 answer arrives before any body has been sent and is read as an answer on its
    // own.
    EXPECT_EQ(expecting.read_answer().value_or(HttpAnswer{}).status, 100u);
    expecting.send(body);
    EXPECT_EQ(expecting.read_answer().value_or(HttpAnswer{}).body, kCredentialsMissing);
}

class Timeouts : public ::testing::Test {
protected:
    // Shortens the head, keep-alive and closing time-outs to 500 ms so the tests run quickly.
    static server::ServerSettings fast()
    {
        auto settings = test_settings();
        settings.head_timeout = 500ms;
        settings.keep_alive = 500ms;
        settings.disconnect_timeout = 500ms;
        return settings;
    }
    TestService service{fast()};
};

TEST_F(Timeouts, AFirstHeadNotCompleteInTimeIs408AndClosed)
{
    // A connection that sends nothing at all, and one whose head stops part-way, are each timed
    // out.
    for (const std::string start : {"", "GET /status HTTP/1.1\r\nHost: x\r\n"}) {
        LoopbackClient client(service.endpoint());
        client.send(start);
        const auto began = std::chrono::steady_clock::now();
        const auto answer = client.read_answer();
        EXPECT_TRUE(answer) << start;
        if (!answer) {
            continue;
        }
        EXPECT_EQ(answer->status, 408u);
        // Timed from after the send, so 400 ms leaves room under the 500 ms setting.
        EXPECT_GE(std::chrono::steady_clock::now() - began, 400ms);
        EXPECT_TRUE(client.closed_without_answer());
    }
}

TEST(TimeoutsOfALaterHead, ALaterHeadHasItsFullTimeFromItsFirstByte)
{
    // The head begins halfway through the keep-alive wait; its own deadline comes after the
    // keep-alive one. Times of seconds, so that a stalled test process still starts the head
    // within the keep-alive wait.
    auto settings = test_settings();
    settings.keep_alive = 2s;
    settings.head_timeout = 2s;
    TestService service(settings);
    LoopbackClient client(service.endpoint());
    client.send("GET /metrics HTTP/1.1\r\n\r\n");
    ASSERT_EQ(client.read_answer().value_or(HttpAnswer{}).status, 200u);
    std::this_thread::sleep_for(1s);
    client.send("GET /metrics HTTP/1.1\r\nHost: x\r\n");
    const auto began = std::chrono::steady_clock::now();
    EXPECT_EQ(client.read_answer(10s).value_or(HttpAnswer{}).status, 408u);
    // If the head's time ran out at the keep-alive deadline, the 408 would come about 1 s after
    // the head began; the 1900 ms bound requires nearly the full 2 s.
    EXPECT_GE(std::chrono::steady_clock::now() - began, 1900ms);
}

TEST_F(Timeouts, AnIdlePersistentConnectionIsClosedAfterTheKeepAliveTime)
{
    LoopbackClient client(service.endpoint());
    for (int i = 0; i < 3; ++i) {
        if (i > 0) {
            std::this_thread::sleep_for(100ms);  // within the keep-alive time, the connection stays
        }
        client.send("GET /metrics HTTP/1.1\r\n\r\n");
        ASSERT_EQ(client.read_answer().value_or(HttpAnswer{}).status, 200u);
    }
    const auto idle_since = std::chrono::steady_clock::now();
    EXPECT_TRUE(client.closed_without_answer(5s));
    // Timed from the last answer, 450 ms allows a little under the 500 ms keep-alive.
    EXPECT_GE(std::chrono::steady_clock::now() - idle_since, 450ms);
}

class StalledClients : public ::testing::Test {
protected:
    // Only the body, answer and closing time-outs are shortened; the head time-out keeps the value
    // from test_settings().
    static server::ServerSettings fast()
    {
        auto settings = test_settings();
        settings.body_timeout = 300ms;
        settings.answer_timeout = 300ms;
        settings.disconnect_timeout = 300ms;
        return settings;
    }
    TestService service{fast()};
};

TEST_F(StalledClients, ABodyThatStopsComingClosesTheConnection)
{
    // The cases are a body missing entirely, a body partly sent, a chunk cut short, a body never
    // sent after 100 Continue, and a partial body for an unmatched path that would get a 404.
    for (const std::string request : {
             "POST /connect HTTP/1.1\r\nContent-Type: application/json\r\nContent-Length: 5\r\n\r\n",
             "POST /connect HTTP/1.1\r\nContent-Type: application/json\r\nContent-Length: 5\r\n\r\n{}",
             "POST /connect HTTP/1.1\r\nContent-Type: application/json\r\nTransfer-Encoding: chunked\r\n\r\n5\r\n{",
             "POST /connect HTTP/1.1\r\nContent-Type: application/json\r\nExpect: 100-continue\r\n"
             "Content-Length: 2\r\n\r\n",
             "POST /nowhere HTTP/1.1\r\nContent-Length: 5\r\n\r\nab",
         }) {
        SCOPED_TRACE(request);
        LoopbackClient stalled(service.endpoint());
        stalled.send(request);
        if (request.find("100-continue") != std::string::npos) {
            // The interim answer still comes; only after it does the client fall silent.
            EXPECT_EQ(stalled.read_answer().value_or(HttpAnswer{}).status, 100u);
        }
        // In every case the connection is closed with no final answer, not even for the unmatched
        // path.
        EXPECT_TRUE(stalled.closed_without_answer());
    }
}

TEST_F(StalledClients, AClientThatNeverReadsItsAnswersIsLetGo)
{
    std::string pipelined;
    for (int i = 0; i < 256; ++i) {
        pipelined += "GET /metrics HTTP/1.1\r\n\r\n";
    }
    LoopbackClient greedy(service.endpoint());
    // Sends until the server drops the connection: once the answers fill the socket buffers the
    // server's writes wait, and its reading stops with them.
    auto sending = std::async(std::launch::async, [&] {
        // send returns false once the server has dropped the connection, which ends the loop.
        while (greedy.send(pipelined)) {
        }
    });
    const bool dropped = sending.wait_for(20s) == std::future_status::ready;
    EXPECT_TRUE(dropped);
    if (!dropped) {
        // Shutting the sending side makes the pending send fail so the thread can end; otherwise
        // the destructor of the std::async future would block.
        greedy.shut_down_sending();
    }
}

TEST(ClosingTimeout, APeerThatNeverClosesIsDroppedAfterTheDisconnectTime)
{
    // One worker with room for one connection: the next connection is served only once the first
    // one is fully gone.
    auto settings = test_settings();
    settings.workers = 1;
    settings.max_connections_per_worker = 1;
    settings.disconnect_timeout = 300ms;
    TestService service(settings);

    LoopbackClient stubborn(service.endpoint());
    stubborn.send("GET /metrics HTTP/1.1\r\nConnection: close\r\n\r\n");
    // Connection: close makes the server close its side after answering, but this client never
    // closes its own.
    ASSERT_EQ(stubborn.read_answer().value_or(HttpAnswer{}).status, 200u);
    const auto closing_since = std::chrono::steady_clock::now();

    LoopbackClient next(service.endpoint());
    next.send("GET /metrics HTTP/1.1\r\n\r\n");
    // This answer can only come once the server stops waiting for the first connection to close.
    EXPECT_EQ(next.read_answer(5s).value_or(HttpAnswer{}).status, 200u);
    const auto waited = std::chrono::steady_clock::now() - closing_since;
    // 250 ms allows a little under the 300 ms disconnect time, and 4 s bounds the wait from above.
    EXPECT_GE(waited, 250ms);
    EXPECT_LT(waited, 4s);
}

}  // namespace
}  // namespace halvane::testing
