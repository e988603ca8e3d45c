#pragma once

#include <boost/asio/append.hpp>
#include <boost/asio/async_result.hpp>
#include <boost/asio/error.hpp>
#include <boost/asio/ip/tcp.hpp>
#include <boost/asio/post.hpp>

#include <cstddef>

namespace halvane::server {

namespace asio = boost::asio;

// A connection on which, for as long as its deadline has been reached, every read and write fails
// at once with timed_out. Cancelling the socket at the deadline ends only the operation pending at
// that moment: a composed read or write (a request head, an answer, the drain before a close) whose
// last step had already completed and waits in the queue would otherwise go on with a step that no
// deadline covers.
class ExpiringStream {
public:
    using executor_type = asio::ip::tcp::socket::executor_type;

    ExpiringStream(asio::ip::tcp::socket& socket, const bool& expired) : socket_(socket), expired_(expired) {}

    executor_type get_executor() { return socket_.get_executor(); }

    template <class MutableBuffers, class Token>
    auto async_read_some(const MutableBuffers& buffers, Token&& token)
    {
        return asio::async_initiate<Token, void(boost::system::error_code, std::size_t)>(
            [this](auto handler, const MutableBuffers& into) {
                if (!expire(handler)) {
                    socket_.async_read_some(into, std::move(handler));
                }
            },
            token, buffers);
    }

    template <class ConstBuffers, class Token>
    auto async_write_some(const ConstBuffers& buffers, Token&& token)
    {
        return asio::async_initiate<Token, void(boost::system::error_code, std::size_t)>(
            [this](auto handler, const ConstBuffers& from) {
                if (!expire(handler)) {
                    socket_.async_write_some(from, std::move(handler));
                }
            },
            token, buffers);
    }

    template <class ConstBuffers>
    std::size_t write_some(const ConstBuffers& buffers, boost::system::error_code& error)
    {
        if (expired_) {
            error = asio::error::timed_out;
            return 0;
        }
        return socket_.write_some(buffers, error);
    }

private:
    // Looked at when the operation starts, which for a coroutine is when it is awaited. True when
    // the handler has been given the time-out.
    template <class Handler>
    bool expire(Handler& handler)
    {
        if (!expired_) {
            return false;
        }
        // Through the queue, never within the call, as every asynchronous operation completes.
        asio::post(socket_.get_executor(), asio::append(std::move(handler),
                                                        boost::system::error_code(asio::error::timed_out),
                                                        std::size_t{0}));
        return true;
    }

    asio::ip::tcp::socket& socket_;
    const bool& expired_;
};

}  // namespace halvane::server
