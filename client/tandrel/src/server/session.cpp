#include "server/session.hpp"

#include "decoding/body_decoder.hpp"
#include "logger.hpp"
#include "server/json_body.hpp"
#include "server/loopback_guard.hpp"
#include "server/request_error.hpp"
#include "server/worker.hpp"

#include <eager_write.hpp>

#include <boost/asio/as_tuple.hpp>
#include <boost/asio/redirect_error.hpp>
#include <boost/asio/use_awaitable.hpp>
#include <boost/asio/write.hpp>
#include <boost/beast/core/read_size.hpp>
#include <boost/beast/http/error.hpp>
#include <boost/beast/http/read.hpp>

#include <utility>

namespace halvane::server {

namespace {

constexpr auto as_result = asio::as_tuple(asio::use_awaitable);

// The answer to a request that could not be read; none when the peer simply went away.
std::optional<Response> refusal_for(const boost::system::error_code& error)
{
    if (error == http::error::header_limit || error == RequestError::too_many_fields) {
        return empty_answer(431);
    }
    if (error == RequestError::unsupported_version) {
        return empty_answer(400);
    }
    if (error.category() == http::make_error_code(http::error::bad_method).category() &&
        error != http::error::end_of_stream && error != http::error::partial_message &&
        error != http::error::short_read) {
        return empty_answer(400);
    }
    return std::nullopt;
}

ConnectionField connection_field(unsigned version, bool keep_alive)
{
    if (version == 10) {
        return keep_alive ? ConnectionField::KeepAlive : ConnectionField::None;
    }
    return keep_alive ? ConnectionField::None : ConnectionField::Close;
}

}  // namespace

Session::Session(asio::ip::tcp::socket socket, Worker& worker, Clock::time_point accepted_at)
    : socket_(std::move(socket)), worker_(worker), accepted_at_(accepted_at), timer_(socket_.get_executor())
{
    boost::system::error_code error;
    const auto local = socket_.local_endpoint(error);
    local_port_ = error ? 0 : local.port();
    // Direct writes (see send) must never block the worker.
    socket_.non_blocking(true, error);
    worker_.session_opened(this);
}

Session::~Session() { worker_.session_closed(this); }

void Session::abort()
{
    boost::system::error_code ignored;
    socket_.close(ignored);
    release_timer();
}

void Session::release_timer()
{
    ++timer_generation_;
    timer_waiting_ = false;
    timer_.cancel();
}

void Session::arm(Clock::time_point deadline)
{
    deadline_ = deadline;
    if (!timer_waiting_ || deadline < timer_.expiry()) {
        wait_for_deadline(deadline);
    }
}

bool Session::disarm()
{
    deadline_ = Clock::time_point::max();
    return std::exchange(deadline_reached_, false);
}

void Session::wait_for_deadline(Clock::time_point when)
{
    timer_.expires_at(when);
    timer_waiting_ = true;
    timer_.async_wait([self = shared_from_this(), generation = ++timer_generation_](const boost::system::error_code& error) {
        if (generation != self->timer_generation_) {
            return;
        }
        self->timer_waiting_ = false;
        if (error || self->deadline_ == Clock::time_point::max()) {
            return;
        }
        if (self->deadline_ > Clock::now()) {
            self->wait_for_deadline(self->deadline_);
            return;
        }
        self->deadline_reached_ = true;
        boost::system::error_code ignored;
        self->socket_.cancel(ignored);
    });
}

asio::awaitable<void> Session::serve()
{
    const auto& settings = worker_.settings();
    auto head_deadline = accepted_at_ + settings.head_timeout;
    for (bool first = true;; first = false) {
        if (!first) {
            if (buffer_.size() == 0) {
                // g++ 12 miscompiles a co_await inside an if condition: results go through a variable.
                const bool begun = co_await next_request_begins();
                if (!begun) {
                    co_await close();
                    co_return;
                }
            }
            head_deadline = Clock::now() + settings.head_timeout;
        }

        RequestParser parser(settings.max_head_bytes, settings.max_header_fields);
        arm(head_deadline);
        auto error = parse_buffered_head(parser);
        if (error == http::error::need_more) {
            const auto [read_error, ignored] = co_await http::async_read_header(stream_, buffer_, parser, as_result);
            error = read_error;
        }
        const bool late = disarm();
        if (error && late) {
            co_await answer_and_close(empty_answer(408));
            co_return;
        }
        if (error) {
            const auto refusal = refusal_for(error);
            if (refusal) {
                co_await answer_and_close(*refusal);
            } else {
                co_await close();
            }
            co_return;
        }
        // Before any route is looked at: a refused request must not reach a handler, nor tell
        // which paths exist.
        if (const auto refused = loopback_guard_refusal(parser.head(), local_port_)) {
            logging::warn(kServerLogTarget, "refused a request from a web page: {}", *refused);
            co_await answer_and_close(empty_answer(403));
            co_return;
        }
        const bool keep_alive = parser.keep_alive();
        const unsigned version = parser.head().version;
        const auto answer = co_await handle(parser);
        if (!answer.response) {
            co_await close();
            co_return;
        }
        if (answer.close_after) {
            co_await answer_and_close(*answer.response);
            co_return;
        }
        const bool sent = co_await send(*answer.response, connection_field(version, keep_alive));
        if (!sent) {
            co_return;
        }
        if (!keep_alive) {
            co_await close();
            co_return;
        }
    }
}

asio::awaitable<bool> Session::next_request_begins()
{
    // A read rather than a readiness wait: the wait would re-register the socket with epoll each
    // time, while a read after a read that emptied the socket goes straight to the reactor.
    arm(Clock::now() + worker_.settings().keep_alive);
    const auto [error, received] =
        co_await stream_.async_read_some(buffer_.prepare(boost::beast::read_size(buffer_, 65536)), as_result);
    buffer_.commit(received);
    disarm();
    co_return !error && received > 0;
}

boost::system::error_code Session::parse_buffered_head(RequestParser& parser)
{
    boost::system::error_code error = http::error::need_more;
    if (buffer_.size() != 0) {
        buffer_.consume(parser.put(buffer_.data(), error));
    }
    return error;
}

asio::awaitable<Session::Answer> Session::handle(RequestParser& parser)
{
    const auto& settings = worker_.settings();
    const Route* route = worker_.app().find(parser.head().method, parser.head().path());
    Request request;
    if (route != nullptr && route->body == BodyUse::Json) {
        auto refusal = refuse_json_head(parser.head(), settings.json_body_limit);
        if (refusal) {
            // The body, if any, is left unread, so the connection cannot carry another request.
            co_return Answer{std::move(refusal), true};
        }
        parser.decode_body(decoding::make_body_decoder(parser.head().content_encoding), request.body,
                           settings.json_body_limit);
    } else {
        parser.discard_body();
    }

    // A body that stops coming, or a client that never takes the interim answer, lets the
    // connection go: the read below ends at the deadline and the connection closes.
    arm(Clock::now() + settings.body_timeout);
    auto body = co_await read_body(parser);
    disarm();
    if (!body.complete) {
        co_return Answer{std::move(body.refusal), true};
    }

    request.head = parser.take_head();
    if (route == nullptr) {
        co_return Answer{empty_answer(404), false};
    }
    co_return Answer{route->handler(request), false};
}

asio::awaitable<Session::BodyOutcome> Session::read_body(RequestParser& parser)
{
    if (parser.is_done()) {
        co_return BodyOutcome{true, std::nullopt};
    }
    if (parser.head().expect_continue && parser.head().version == 11) {
        const auto [error, sent] = co_await asio::async_write(stream_, asio::buffer(kContinue), as_result);
        if (error) {
            co_return BodyOutcome{};
        }
    }
    const auto [error, ignored] = co_await http::async_read(stream_, buffer_, parser, as_result);
    if (!error) {
        co_return BodyOutcome{true, std::nullopt};
    }
    if (error == RequestError::body_too_large) {
        co_return BodyOutcome{false, json_body_over_limit(worker_.settings().json_body_limit)};
    }
    if (error == RequestError::body_undecodable) {
        co_return BodyOutcome{false, payload_read_error(parser.decode_error())};
    }
    co_return BodyOutcome{false, refusal_for(error)};
}

asio::awaitable<bool> Session::send(const Response& response, ConnectionField connection)
{
    if (worker_.stop_requested()) {
        abort();
        co_return false;
    }
    output_.clear();
    serialize(response, connection, output_);
    // A client that sends requests but never reads the answers would otherwise hold the
    // connection for good once the socket's buffers are full.
    arm(Clock::now() + worker_.settings().answer_timeout);
    const auto error = co_await system::write_eagerly(stream_, asio::buffer(output_));
    disarm();
    if (error) {
        boost::system::error_code ignored;
        socket_.close(ignored);
        co_return false;
    }
    co_return true;
}

asio::awaitable<void> Session::answer_and_close(const Response& response)
{
    const bool sent = co_await send(response, ConnectionField::Close);
    if (sent) {
        co_await close();
    }
    co_return;
}

asio::awaitable<void> Session::close()
{
    boost::system::error_code ignored;
    socket_.shutdown(asio::ip::tcp::socket::shutdown_send, ignored);
    arm(Clock::now() + worker_.settings().disconnect_timeout);
    boost::system::error_code read_error;
    do {
        buffer_.clear();
        co_await stream_.async_read_some(buffer_.prepare(4096), asio::redirect_error(asio::use_awaitable, read_error));
    } while (!read_error);
    disarm();
    socket_.close(ignored);
    co_return;
}

}  // namespace halvane::server
