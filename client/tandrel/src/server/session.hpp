#pragma once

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

    // Waits for the first byte of the next request for at most the keep-alive time.
    asio::awaitable<bool> next_request_begins();
    asio::awaitable<BodyOutcome> read_body(RequestParser& parser);
    // Reads the rest of a request whose head is complete and runs its handler.
    asio::awaitable<Answer> handle(RequestParser& parser);
    asio::awaitable<bool> send(const Response& response, ConnectionField connection);
    asio::awaitable<void> answer_and_close(const Response& response);
    // Shuts our side, then waits (briefly) for the peer to close its side before dropping the socket,
    // so that an answer is not lost to a reset while the peer is still sending.
    asio::awaitable<void> close();

    // A deadline for the operations that follow, until disarm(); reaching it cancels them.
    void arm(Clock::time_point deadline);
    // Ends the deadline; true when it was reached.
    bool disarm();

    asio::ip::tcp::socket socket_;
    Worker& worker_;
    Clock::time_point accepted_at_;
    // The port the client connected to, which its Host field names.
    std::uint16_t local_port_ = 0;
    asio::steady_timer timer_;
    std::uint64_t deadline_phase_ = 0;
    bool deadline_reached_ = false;
    boost::beast::flat_buffer buffer_;
    std::string output_;
};

}  // namespace halvane::server
