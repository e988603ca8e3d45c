#pragma once

#include <boost/asio/append.hpp>
#include <boost/asio/async_result.hpp>
#include <boost/asio/error.hpp>
#include <boost/asio/ip/tcp.hpp>
#include <boost/asio/post.hpp>

#include <cstddef>

namespace halvane::server {

namespace asio = boost::asio;

// The reading side of a connection, for as long as its deadline has been reached every read fails
// at once with timed_out. Cancelling the socket at the deadline ends only the read pending at that
// moment: a composed read (a request head, the drain before a close) whose last read had already
// completed and waits in the queue would otherwise go on with a read that no deadline covers.
class ExpiringReads {
public:
    using executor_type = asio::ip::tcp::socket::executor_type;

    ExpiringReads(asio::ip::tcp::socket& socket, const bool& expired) : socket_(socket), expired_(expired) {}

    executor_type get_executor() { return socket_.get_executor(); }

    template <class MutableBuffers, class Token>
    auto async_read_some(const MutableBuffers& buffers, Token&& token)
    {
        // Looked at when the read starts, which for a coroutine is when it is awaited.
        return asio::async_initiate<Token, void(boost::system::error_code, std::size_t)>(
            [this](auto handler, const MutableBuffers& into) {
                if (expired_) {
                    // Through the queue, never within the call, as every asynchronous operation completes.
                    asio::post(socket_.get_executor(),
                               asio::append(std::move(handler), boost::system::error_code(asio::error::timed_out),
                                            std::size_t{0}));
                    return;
                }
                socket_.async_read_some(into, std::move(handler));
            },
            token, buffers);
    }

private:
    asio::ip::tcp::socket& socket_;
    const bool& expired_;
};

}  // namespace halvane::server
