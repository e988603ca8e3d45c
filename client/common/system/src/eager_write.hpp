#pragma once

#include <boost/asio/as_tuple.hpp>
#include <boost/asio/awaitable.hpp>
#include <boost/asio/buffer.hpp>
#include <boost/asio/error.hpp>
#include <boost/asio/use_awaitable.hpp>
#include <boost/asio/write.hpp>

namespace halvane::system {

// Writes all of `bytes` to a socket in non-blocking mode: straight away as far as the socket takes
// them, and only the rest through the event loop. An asynchronous write would usually complete at
// once too, but its completion takes a round of the loop (an extra epoll_wait), which for a small
// answer or one batch of records costs more than the write itself.
template <class Socket>
boost::asio::awaitable<boost::system::error_code> write_eagerly(Socket& socket, boost::asio::const_buffer bytes)
{
    boost::system::error_code error;
    std::size_t sent = socket.write_some(bytes, error);
    if (error == boost::asio::error::would_block || error == boost::asio::error::try_again) {
        error.clear();
        sent = 0;
    }
    if (!error && sent < bytes.size()) {
        const auto [rest_error, rest] =
            co_await boost::asio::async_write(socket, bytes + sent, boost::asio::as_tuple(boost::asio::use_awaitable));
        error = rest_error;
    }
    co_return error;
}

}  // namespace halvane::system
