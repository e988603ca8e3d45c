#pragma once

#include "server/expiring_stream.hpp"
#include "server/request_parser.hpp"
#include "server/response.hpp"

#include <boost/asio/awaitable.hpp>
#include <boost/asio/ip/tcp.hpp>
#include <boost/asio/steady_timer.hpp>
#include <boost/beast/core/flat_buffer.hpp>

#include <chrono>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>

namespace halvane::server {

namespace asio = boost::asio;

class Worker;

// One accepted connection on its worker: reads requests one after the other, answers each, and
// closes the connection on time-outs, refusals and at the peer's end.
class Session : public std::enable_shared_from_this<Session> {
public:
    Session(asio::ip::tcp::socket socket, Worker& worker, std::chrono::steady_clock::time_point accepted_at);
    ~Session();
    Session(const Session&) = delete;
    Session& operator=(const Session&) = delete;

    asio::awaitable<void> serve();

    // The forced stop: the connection is dropped without an answer.
    void abort();

    // Once serve() has ended: the deadline timer's pending wait, which holds the session, goes.
    void release_timer();

private:
    using Clock = std::chrono::steady_clock;

    // How reading a body ended: read whole, refused with an answer, or the peer went away.
    struct BodyOutcome {
        bool complete = false;
        std::optional<Response> refusal;
    };

    // What a request gets: an answer, and whether the connection closes after it; no answer when
    // the peer went away.
    struct Answer {
        std::optional<Response> response;
        bool close_after = false;
    };

    // Reads the first bytes of the next request into the buffer, waiting at most the keep-alive time.
    asio::awaitable<bool> next_request_begins();
    // Feeds the parser what the last read left in the buffer, which usually holds the whole head:
    // parsing it here saves the round through the event loop that the asynchronous head read makes
    // even when it reads nothing. need_more when the head is not complete yet.
    boost::system::error_code parse_buffered_head(RequestParser& parser);
    asio::awaitable<BodyOutcome> read_body(RequestParser& parser);
    // Reads the rest of a request whose head is complete and runs its handler.
    asio::awaitable<Answer> handle(RequestParser& parser);
    asio::awaitable<bool> send(const Response& response, ConnectionField connection);
    asio::awaitable<void> answer_and_close(const Response& response);
    // Shuts our side, then waits (briefly) for the peer to close its side before dropping the socket,
    // so that an answer is not lost to a reset while the peer is still sending.
    asio::awaitable<void> close();

    // A deadline for the reads and writes that follow, until disarm(): reaching it cancels the
    // pending one, and every later one fails at once.
    void arm(Clock::time_point deadline);
    // Ends the deadline; true when it was reached.
    bool disarm();
    // Sets the timer to fire at `when`; on firing it compares with the deadline then in force.
    void wait_for_deadline(Clock::time_point when);

    asio::ip::tcp::socket socket_;
    Worker& worker_;
    Clock::time_point accepted_at_;
    // The port the client connected to, which its Host field names.
    std::uint16_t local_port_ = 0;
    // The deadline in force, or none (max). The timer is set lazily: arming and disarming only
    // change this value, so a request costs no timer operation; the timer is moved only when a
    // deadline comes earlier than its expiry, and otherwise wakes up at its old expiry to look.
    Clock::time_point deadline_ = Clock::time_point::max();
    bool deadline_reached_ = false;
    // Every read and write of the connection goes through here, so that a reached deadline holds
    // for all.
    ExpiringStream stream_{socket_, deadline_reached_};
    asio::steady_timer timer_;
    bool timer_waiting_ = false;
    // Tells a superseded wait's completion from the current one.
    std::uint64_t timer_generation_ = 0;
    boost::beast::flat_buffer buffer_;
    std::string output_;
};

}  // namespace halvane::server
