// Reading the gateway's answer: framing, status line, headers, body forms and every failure.
#include "exchange_fixture.hpp"

#include <boost/asio/detached.hpp>
#include <boost/asio/error.hpp>
#include <boost/asio/steady_timer.hpp>
#include <boost/asio/use_awaitable.hpp>

#include <gtest/gtest.h>

#include <functional>
#include <sstream>
#include <string>
#include <vector>

namespace halvane::engine::test {
namespace {

using Reads = std::vector<std::string>;

// Head of an answer that declares only Transfer-Encoding: chunked, so whatever a row appends after
// it is read as size lines and chunk data.
const std::string chunked_head = "HTTP/1.1 200 OK\r\nTransfer-Encoding: chunked\r\n\r\n";

// Concatenates `times` copies of `piece`. EndlessRunOfSmallChunks repeats the 6-byte chunk
// "1\r\na\r\n" max_answer_body_size / 6 + 1 times. Its framing pushes the wire bytes past the body
// bound while only about a sixth of them are data, and the row still expects "body too large".
std::string repeated(std::string_view piece, std::size_t times)
{
    std::string text;
    for (std::size_t i = 0; i < times; ++i) {
        text += piece;
    }
    return text;
}

// One row of the success table. The test's name comes from `name`, `reads` is queued on the
// gateway in order, and the remaining fields are what the exchange must give back.
struct Answer {
    std::string name;
    Reads reads;  // one read per element
    std::uint16_t status;
    HttpHeaders headers;
    // std::nullopt means the answer has no body at all, which the table keeps apart from an empty
    // body (ZeroContentLengthGivesEmptyBody expects "").
    std::optional<std::string> body;
    // Bytes the connection must still hold after the answer, kept for the next exchange on it; for
    // the first row these are "HTTP/1.1 204 No".
    std::string left_in_buffer;
};

class AnswerRead : public testing::TestWithParam<Answer> {};

// Queues every read before sending, then runs the fixture's default POST to / and compares each
// part of the answer and the leftover buffer.
TEST_P(AnswerRead, GivesStatusHeadersBodyAndKeepsWhatFollows)
{
    const auto& expected = GetParam();
    ExchangeFixture exchange;
    for (const auto& read : expected.reads) {
        exchange.gateway.feed(read);
    }
    const auto answer = exchange.send();
    // Stops at a failed exchange and prints its error text, so the checks below only ever see a
    // response.
    ASSERT_TRUE(answer) << answer.error().text;
    EXPECT_EQ(answer->status_code, expected.status);
    EXPECT_EQ(answer->headers, expected.headers);
    EXPECT_EQ(answer->body, expected.body);
    // The reader must stop at the answer's end: anything it consumed beyond that end would be
    // missing from this buffer.
    EXPECT_EQ(exchange.connection.buffer(), expected.left_in_buffer);
}

// A 10,000-byte header value. The row expects the head to be read whole, so this head stays within
// max_answer_head_size.
const std::string long_value(10'000, 'v');

// Test names come from each row's `name`. LaterContentLengthReplacesEarlier reads 3 then +1, takes
// the one-byte body "a" and leaves "bc". ContentLengthWinsOverChunked takes "3\r\n" as a 3-byte
// body and leaves "abc". A Transfer-Encoding value equal to chunked, in any letter case, selects
// chunked, and a later value does not clear it; "gzip, chunked" gives no body. Headers are keyed
// by their exact name, with values trimmed and kept in order. Invalid UTF-8 becomes U+FFFD in
// values and body.
INSTANTIATE_TEST_SUITE_P(Table, AnswerRead, testing::Values(
    Answer{"HeadAndBodyInOneReadWithTheNextAnswerBehind",
           {"HTTP/1.1 200 OK\r\nContent-Length: 5\r\n\r\nhelloHTTP/1.1 204 No"},
           200, {{"Content-Length", {"5"}}}, "hello", "HTTP/1.1 204 No"},
    Answer{"HeadEndSplitAcrossReads",
           {"HTTP/1", ".1 200 OK\r\nX-A: 1\r", "\n\r", "\nrest"},
           200, {{"X-A", {"1"}}}, std::nullopt, "rest"},
    Answer{"HeadLongerThanOneRead",
           {"HTTP/1.1 200 OK\r\nX-Long: " + long_value + "\r\n\r\n"},
           200, {{"X-Long", {long_value}}}, std::nullopt, ""},
    Answer{"StatusWithoutReasonPhrase", {"HTTP/1.1 404\r\n\r\n"}, 404, {}, std::nullopt, ""},
    Answer{"StatusWithPlusAndWideSpacing", {"HTTP/1.1 \t +201  Created Here\r\n\r\n"}, 201, {}, std::nullopt, ""},
    Answer{"LowerCaseContentLength", {"HTTP/1.1 200 OK\r\ncontent-length: 2\r\n\r\nhi!"},
           200, {{"content-length", {"2"}}}, "hi", "!"},
    Answer{"UpperCaseContentLength", {"HTTP/1.1 200 OK\r\nCONTENT-LENGTH: 2\r\n\r\nhi!"},
           200, {{"CONTENT-LENGTH", {"2"}}}, "hi", "!"},
    Answer{"ZeroContentLengthGivesEmptyBody", {"HTTP/1.1 200 OK\r\nContent-Length: 0\r\n\r\nx"},
           200, {{"Content-Length", {"0"}}}, "", "x"},
    Answer{"LaterContentLengthReplacesEarlier",
           {"HTTP/1.1 200 OK\r\nContent-Length: 3\r\nContent-Length: +1\r\n\r\nabc"},
           200, {{"Content-Length", {"3", "+1"}}}, "a", "bc"},
    Answer{"ContentLengthNoNumberWithoutChunkedMeansNoBody",
           {"HTTP/1.1 200 OK\r\nContent-Length: 5x\r\n\r\nhello"},
           200, {{"Content-Length", {"5x"}}}, std::nullopt, "hello"},
    Answer{"ContentLengthBeyond64BitsMeansNoBody",
           {"HTTP/1.1 200 OK\r\nContent-Length: 18446744073709551616\r\n\r\nhello"},
           200, {{"Content-Length", {"18446744073709551616"}}}, std::nullopt, "hello"},
    Answer{"ContentLengthNoNumberWithChunkedReadsChunked",
           {"HTTP/1.1 200 OK\r\nContent-Length: abc\r\nTransfer-Encoding: chunked\r\n\r\n5\r\nhello\r\n0\r\n\r\n"},
           200, {{"Content-Length", {"abc"}}, {"Transfer-Encoding", {"chunked"}}}, "hello", ""},
    Answer{"ContentLengthWinsOverChunked",
           {"HTTP/1.1 200 OK\r\nTransfer-Encoding: chunked\r\nContent-Length: 3\r\n\r\n3\r\nabc"},
           200, {{"Content-Length", {"3"}}, {"Transfer-Encoding", {"chunked"}}}, "3\r\n", "abc"},
    Answer{"ChunkedInAnyLetterCaseAndNeverCleared",
           {"HTTP/1.1 200 OK\r\ntransfer-encoding: CHUNKED\r\nTransfer-Encoding: gzip\r\n\r\n2\r\nok\r\n0\r\n\r\n"},
           200, {{"transfer-encoding", {"CHUNKED"}}, {"Transfer-Encoding", {"gzip"}}}, "ok", ""},
    Answer{"CodingListWithChunkedIsNotChunked",
           {"HTTP/1.1 200 OK\r\nTransfer-Encoding: gzip, chunked\r\n\r\n2\r\nok"},
           200, {{"Transfer-Encoding", {"gzip, chunked"}}}, std::nullopt, "2\r\nok"},
    Answer{"ChunkSplitAcrossReads",
           {chunked_head, "5\r\nhe", "llo", "\r", "\n1", "0\r\n0123456789abcdef\r\n0", "\r\n\r\nNEXT"},
           200, {{"Transfer-Encoding", {"chunked"}}}, "hello0123456789abcdef", "NEXT"},
    Answer{"ChunkedBodyInOneReadWithSpacedUpperCaseSizes",
           {chunked_head + " +A \r\n0123456789\r\n0000\r\n\r\n"},
           200, {{"Transfer-Encoding", {"chunked"}}}, "0123456789", ""},
    Answer{"TwoBytesAfterChunkDataAreNotExamined", {chunked_head + "5\r\nhelloXY0\r\n\r\n"},
           200, {{"Transfer-Encoding", {"chunked"}}}, "hello", ""},
    Answer{"OnlyOneLineAfterTheLastChunkIsConsumed", {chunked_head + "0\r\nTrailer: x\r\n\r\n"},
           200, {{"Transfer-Encoding", {"chunked"}}}, "", "\r\n"},
    Answer{"HeaderNamesAndValuesTrimmedAndKeptPerName",
           {"HTTP/1.1 200 OK\r\n X-CSTP-DNS : 192.0.2.53 \r\nx-cstp-dns:198.51.100.53\r\n"
            "X-CSTP-DNS:\t203.0.113.53\r\nno colon here\r\nX-Url: https://a:8443/\r\nX-Empty:\r\n\r\n"},
           200,
           {{"X-CSTP-DNS", {"192.0.2.53", "203.0.113.53"}}, {"x-cstp-dns", {"198.51.100.53"}},
            {"X-Url", {"https://a:8443/"}}, {"X-Empty", {""}}},
           std::nullopt, ""},
    Answer{"InvalidUtf8BecomesReplacementCharacters",
           {"HTTP/1.1 200 OK\r\nX-Bytes: a\xFF" "b\r\nContent-Length: 4\r\n\r\n\xE2\x82" "ok"},
           200, {{"X-Bytes", {"a\uFFFDb"}}, {"Content-Length", {"4"}}}, "\uFFFDok", ""}
), [](const auto& info) { return info.param.name; });

// What the gateway does once the fed reads are used up. closed ends the stream, fails makes reads
// fail with connection_reset, and stays_silent leaves the next read pending, so only a parse error
// in the fed bytes or the time-out can end the exchange.
enum class StreamEnd { closed, fails, stays_silent };

// One failure row. `text` is the expected error text, except in HttpErrorKind::stream rows, where
// the test expects the reset's message instead and the rows pass an empty string.
struct Failure {
    std::string name;
    Reads reads;
    StreamEnd end;
    HttpErrorKind kind;
    std::string text;
};

class AnswerFailure : public testing::TestWithParam<Failure> {};

TEST_P(AnswerFailure, EndsTheExchangeWithItsError)
{
    const auto& expected = GetParam();
    // Only time-out rows get the 100 ms bounds. The other stays_silent rows keep the defaults, so
    // their error has to come from the bytes already fed.
    ExchangeFixture exchange(expected.kind == HttpErrorKind::timed_out ? ExchangeFixture::short_timeouts
                                                                       : HttpTimeouts{});
    for (const auto& read : expected.reads) {
        exchange.gateway.feed(read);
    }
    // The single stream error used both to fail the gateway's reads and as the expected error of
    // stream rows.
    const auto reset = make_error_code(asio::error::connection_reset);
    if (expected.end == StreamEnd::closed) {
        exchange.gateway.close();
    } else if (expected.end == StreamEnd::fails) {
        exchange.gateway.fail_reads(reset);
    }
    const auto answer = exchange.send();
    // The message after << is only built when the assertion fails, which is when `answer` holds a
    // response, so dereferencing it there is valid.
    ASSERT_FALSE(answer) << "status " << answer->status_code;
    EXPECT_EQ(answer.error().kind, expected.kind);
    // Stream failures carry the stream's own message as their text; every other kind has a fixed
    // text.
    EXPECT_EQ(answer.error().text, expected.kind == HttpErrorKind::stream ? reset.message() : expected.text);
    if (expected.kind == HttpErrorKind::stream) {
        EXPECT_EQ(answer.error().stream_error, reset);
    }
}

// Short names for the error kinds, used in the rows below.
constexpr auto invalid = HttpErrorKind::invalid_data;
constexpr auto closed = HttpErrorKind::unexpected_end_of_stream;
constexpr auto timed_out = HttpErrorKind::timed_out;

// The first line must start with a version and then a status code. An empty or blank first line
// has no version, and a version alone has no code. The code must be a number that fits 16 bits and
// has no minus sign; a plus is accepted, as StatusWithPlusAndWideSpacing shows.
INSTANTIATE_TEST_SUITE_P(StatusLine, AnswerFailure, testing::Values(
    Failure{"EmptyFirstLine", {"\r\nHTTP/1.1 200 OK\r\n\r\n"}, StreamEnd::stays_silent, invalid, "Missing HTTP version"},
    Failure{"BlankFirstLine", {" \t \r\n\r\n"}, StreamEnd::stays_silent, invalid, "Missing HTTP version"},
    Failure{"VersionAlone", {"HTTP/1.1\r\nContent-Length: 0\r\n\r\n"}, StreamEnd::stays_silent, invalid, "Missing status code"},
    Failure{"WordForStatus", {"HTTP/1.1 OK\r\n\r\n"}, StreamEnd::stays_silent, invalid, "Invalid status code"},
    Failure{"StatusBeyond16Bits", {"HTTP/1.1 65536 Big\r\n\r\n"}, StreamEnd::stays_silent, invalid, "Invalid status code"},
    Failure{"NegativeStatus", {"HTTP/1.1 -1\r\n\r\n"}, StreamEnd::stays_silent, invalid, "Invalid status code"}
), [](const auto& info) { return info.param.name; });

// A size line may hold only a hex number, with an optional plus and surrounding spaces.
// Extensions, a 0x prefix, minus signs and a lone sign are refused. 10000000000000000 is 2^64 and
// overflows. A bare LF does not end the line. In SecondChunk, the size line after the first chunk
// is "z".
INSTANTIATE_TEST_SUITE_P(ChunkSize, AnswerFailure, testing::Values(
    Failure{"Extension", {chunked_head + "5;name=value\r\nhello\r\n0\r\n\r\n"}, StreamEnd::stays_silent, invalid, "invalid chunk size"},
    Failure{"Empty", {chunked_head + "\r\n"}, StreamEnd::stays_silent, invalid, "invalid chunk size"},
    Failure{"LonePlus", {chunked_head + "+\r\n"}, StreamEnd::stays_silent, invalid, "invalid chunk size"},
    Failure{"LoneMinus", {chunked_head + "-\r\n"}, StreamEnd::stays_silent, invalid, "invalid chunk size"},
    Failure{"Negative", {chunked_head + "-5\r\nhello\r\n"}, StreamEnd::stays_silent, invalid, "invalid chunk size"},
    Failure{"NotHex", {chunked_head + "0x5\r\nhello\r\n"}, StreamEnd::stays_silent, invalid, "invalid chunk size"},
    Failure{"Beyond64Bits", {chunked_head + "10000000000000000\r\n"}, StreamEnd::stays_silent, invalid, "invalid chunk size"},
    Failure{"LoneLineFeedDoesNotEndTheLine", {chunked_head + "5\nhello\r\n"}, StreamEnd::stays_silent, invalid, "invalid chunk size"},
    Failure{"SecondChunk", {chunked_head + "1\r\na\r\nz\r\n"}, StreamEnd::stays_silent, invalid, "invalid chunk size"}
), [](const auto& info) { return info.param.name; });

// A close is reported with a text naming the phase that was reading: the head, a Content-Length
// body, chunk data with its closing CR LF, or a line (a size line or the one after the last
// chunk).
INSTANTIATE_TEST_SUITE_P(Close, AnswerFailure, testing::Values(
    Failure{"BeforeAnyByte", {}, StreamEnd::closed, closed, "connection closed while reading headers"},
    Failure{"InsideTheHead", {"HTTP/1.1 200 OK\r\n", "X-A: 1\r\n"}, StreamEnd::closed, closed, "connection closed while reading headers"},
    Failure{"InsideLengthBody", {"HTTP/1.1 200 OK\r\nContent-Length: 10\r\n\r\nabc"}, StreamEnd::closed, closed, "closed during content-length body"},
    Failure{"InsideChunkData", {chunked_head + "5\r\nhel"}, StreamEnd::closed, closed, "closed during chunk body"},
    Failure{"BeforeChunkLineEnd", {chunked_head + "5\r\nhello\r"}, StreamEnd::closed, closed, "closed during chunk body"},
    Failure{"InsideSizeLine", {chunked_head + "5"}, StreamEnd::closed, closed, "closed while reading line"},
    Failure{"BeforeLineAfterLastChunk", {chunked_head + "0\r\n"}, StreamEnd::closed, closed, "closed while reading line"}
), [](const auto& info) { return info.param.name; });

// Past a size bound the exchange fails without waiting for more: a gateway that keeps sending gets
// no further than one read beyond the bound.
INSTANTIATE_TEST_SUITE_P(SizeBound, AnswerFailure, testing::Values(
    Failure{"EndlessHeaderLine", {"HTTP/1.1 200 OK\r\nX-Pad: " + std::string(max_answer_head_size, 'a')}, StreamEnd::stays_silent, invalid, "head too large"},
    Failure{"LengthNear64Bits", {"HTTP/1.1 200 OK\r\nContent-Length: 18446744073709551615\r\n\r\nabc"}, StreamEnd::stays_silent, invalid, "body too large"},
    Failure{"ChunkNear64Bits", {chunked_head + "ffffffffffffffff\r\nabc"}, StreamEnd::stays_silent, invalid, "body too large"},
    Failure{"EndlessSizeLine", {chunked_head + std::string(max_answer_body_size, '0')}, StreamEnd::stays_silent, invalid, "body too large"},
    Failure{"EndlessRunOfSmallChunks", {chunked_head + repeated("1\r\na\r\n", max_answer_body_size / 6 + 1)}, StreamEnd::stays_silent, invalid, "body too large"},
    Failure{"EndlessLineAfterLastChunk", {chunked_head + "0\r\n" + std::string(max_answer_body_size, 'x')}, StreamEnd::stays_silent, invalid, "body too large"}
), [](const auto& info) { return info.param.name; });

// These rows pass an empty text because the test compares a stream error's text with
// reset.message().
INSTANTIATE_TEST_SUITE_P(ReadError, AnswerFailure, testing::Values(
    Failure{"InHead", {"HTTP/1.1 200"}, StreamEnd::fails, HttpErrorKind::stream, ""},
    Failure{"InLengthBody", {"HTTP/1.1 200 OK\r\nContent-Length: 10\r\n\r\n"}, StreamEnd::fails, HttpErrorKind::stream, ""},
    Failure{"InSizeLine", {chunked_head}, StreamEnd::fails, HttpErrorKind::stream, ""},
    Failure{"InChunkData", {chunked_head + "5\r\nhe"}, StreamEnd::fails, HttpErrorKind::stream, ""}
), [](const auto& info) { return info.param.name; });

// With the 100 ms bounds, a gateway that stops sending times out in every phase of the answer,
// including the line after the last chunk.
INSTANTIATE_TEST_SUITE_P(TimeOut, AnswerFailure, testing::Values(
    Failure{"NothingSent", {}, StreamEnd::stays_silent, timed_out, "timed out"},
    Failure{"HeadIncomplete", {"HTTP/1.1 200 OK\r\n"}, StreamEnd::stays_silent, timed_out, "timed out"},
    Failure{"LengthBodyIncomplete", {"HTTP/1.1 200 OK\r\nContent-Length: 10\r\n\r\nabc"}, StreamEnd::stays_silent, timed_out, "timed out"},
    Failure{"SizeLineIncomplete", {chunked_head + "5"}, StreamEnd::stays_silent, timed_out, "timed out"},
    Failure{"ChunkDataIncomplete", {chunked_head + "5\r\nhello"}, StreamEnd::stays_silent, timed_out, "timed out"},
    Failure{"LineAfterLastChunkMissing", {chunked_head + "0\r\n"}, StreamEnd::stays_silent, timed_out, "timed out"}
), [](const auto& info) { return info.param.name; });

// gateway.reads() counts stream reads: a full answer in one delivery must not lead to a second
// read.
TEST(AnswerRead, HeadAndBodyInOneReadNeedNoSecondRead)
{
    ExchangeFixture exchange;
    exchange.gateway.feed("HTTP/1.1 200 OK\r\nContent-Length: 2\r\n\r\nok");
    ASSERT_TRUE(exchange.send());
    EXPECT_EQ(exchange.gateway.reads(), 1u);
}

// Three answers arrive in one delivery, and each exchange parses from what the previous one left
// in the connection's buffer.
TEST(AnswerRead, BytesBeyondAnAnswerBeginTheNextExchange)
{
    ExchangeFixture exchange;
    exchange.gateway.feed("HTTP/1.1 200 OK\r\nContent-Length: 5\r\n\r\nfirstHTTP/1.1 200 OK\r\nTransfer-Encoding: chunked\r\n\r\n"
                          "6\r\nsecond\r\n0\r\n\r\nHTTP/1.1 401 Unauthorized\r\n\r\n");
    const auto first = exchange.send("POST", "/", "a");
    const auto second = exchange.send("POST", "/auth", "b");
    const auto third = exchange.send("CONNECT", "/CSCOSSLC/tunnel");
    ASSERT_TRUE(first && second && third);
    EXPECT_EQ(first->body, "first");
    EXPECT_EQ(second->body, "second");
    EXPECT_EQ(third->status_code, 401);
    // The 401 declares neither Content-Length nor chunked, so it has no body and ends with its
    // head.
    EXPECT_EQ(third->body, std::nullopt);
    // One read served all three answers, and each of the three requests was flushed once.
    EXPECT_EQ(exchange.gateway.reads(), 1u);
    EXPECT_EQ(exchange.connection.buffer(), "");
    EXPECT_EQ(exchange.gateway.flushes(), 3u);
}

TEST(AnswerRead, GatewayThatKeepsDeliveringWithinTheTimeOutIsNotCutOff)
{
    // Each piece arrives well inside the per-read bound, the whole answer only after twice that.
    ExchangeFixture exchange(ExchangeFixture::short_timeouts);
    // Each piece follows a pause of 2/5 of 100 ms, which is 40 ms, so the five pieces arrive over
    // 200 ms.
    const Reads pieces{"HTTP/1.1 200 OK\r\n", "Content-Length: 4\r\n", "\r\n", "sl", "ow"};
    // The feeder runs on the same io_context that send drives, so pieces arrive while the exchange
    // is waiting for them.
    asio::co_spawn(exchange.io, [&]() -> asio::awaitable<void> {
        asio::steady_timer pause(exchange.io);
        for (const auto& piece : pieces) {
            pause.expires_after(ExchangeFixture::short_timeout * 2 / 5);
            co_await pause.async_wait(asio::use_awaitable);
            exchange.gateway.feed(piece);
        }
    }, asio::detached);
    const auto answer = exchange.send();
    ASSERT_TRUE(answer) << answer.error().text;
    EXPECT_EQ(answer->body, "slow");
}

// An answer whose head or body ends exactly at its bound is read whole; one byte more fails, before
// the body's bytes are read where the head declared its size. The bytes behind an answer (the
// tunnel's, after the tunnel answer) count towards neither bound.
TEST(AnswerRead, TheBoundsAdmitTheirSizeAndNotOneByteMore)
{
    // answer(extra) builds an answer `extra` bytes past its bound. body_size is the body length
    // expected at extra 0, and error is the text expected at extra 1.
    struct AtBound {
        std::function<std::string(std::size_t extra)> answer;
        std::size_t body_size;
        std::string error;
    };
    const std::string status_line = "HTTP/1.1 200 OK\r\n";
    // One chunk whose size line, data and closing CR LF, with the last-chunk lines, fill the bound.
    const std::size_t chunk_size = max_answer_body_size - 14;
    const std::vector<AtBound> cases{
        {[&](std::size_t extra) {
             // The status line is 17 bytes, "X-Pad: " is 7 and the two CR LFs are 4. Subtracting
             // 11 plus the status line makes the head exactly max_answer_head_size + extra bytes.
             return status_line + "X-Pad: " + std::string(max_answer_head_size - status_line.size() - 11 + extra, 'h') +
                    "\r\n\r\n";
         },
         0, "head too large"},
        {[&](std::size_t extra) {
             // The declared length and the bytes sent both grow with extra, so the at-bound read
             // has a complete body to take.
             return status_line + "Content-Length: " + std::to_string(max_answer_body_size + extra) + "\r\n\r\n" +
                    std::string(max_answer_body_size + extra, 'b');
         },
         max_answer_body_size, "body too large"},
        {[&](std::size_t extra) {
             std::ostringstream size_line;
             // std::hex writes the size in the form chunked coding needs. With extra 1, both the
             // size and the data grow by one byte.
             size_line << std::hex << chunk_size + extra << "\r\n";
             return chunked_head + size_line.str() + std::string(chunk_size + extra, 'c') + "\r\n0\r\n\r\n";
         },
         chunk_size, "body too large"},
    };
    // These checks pin the arithmetic above: the head row is exactly the head bound, and the
    // chunked row's bytes after its head are exactly the body bound.
    ASSERT_EQ(cases[0].answer(0).size(), max_answer_head_size);
    ASSERT_EQ(cases[2].answer(0).size() - chunked_head.size(), max_answer_body_size);

    // Trailing tunnel bytes as long as the head bound. If they were counted towards either bound,
    // they would push every at-bound row over it.
    const std::string behind(max_answer_head_size, 't');
    for (const auto& [answer, body_size, error] : cases) {
        ExchangeFixture at_bound;
        at_bound.gateway.feed(answer(0) + behind);
        const auto read = at_bound.send("CONNECT", "/CSCOSSLC/tunnel");
        ASSERT_TRUE(read) << read.error().text;
        // value_or("") turns the head row's missing body into a size of 0.
        EXPECT_EQ(read->body.value_or("").size(), body_size);
        // The reader may take only part of the trailing bytes, so the buffer holds a leading part
        // of them, possibly none.
        EXPECT_TRUE(behind.starts_with(at_bound.connection.buffer()));

        ExchangeFixture past_bound;
        past_bound.gateway.feed(answer(1) + behind);
        const auto refused = past_bound.send("CONNECT", "/CSCOSSLC/tunnel");
        // The row's expected error is printed if the past-bound answer is accepted.
        ASSERT_FALSE(refused) << error;
        EXPECT_EQ(refused.error().text, error);
    }
}

}  // namespace
}  // namespace halvane::engine::test
