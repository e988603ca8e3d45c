#include "io/tls_gateway_stream.hpp"

#include <boost/asio/as_tuple.hpp>
#include <boost/asio/use_awaitable.hpp>
#include <boost/asio/write.hpp>

namespace halvane::engine {

asio::awaitable<IoResult<std::size_t>> TlsGatewayStream::read_some(asio::mutable_buffer into)
{
    // Only the gateway's close_notify is an end (asio::error::eof). A TCP end without it arrives as
    // ssl::error::stream_truncated and stays an error: the gateway's side of the session died, which
    // is what reconnecting is for, and a truncated stream may also have lost data on the way.
    const auto [error, n] = co_await stream_.async_read_some(into, asio::as_tuple(asio::use_awaitable));
    if (error && n == 0) {
        co_return std::unexpected(error);
    }
    co_return n;
}

asio::awaitable<IoResult<void>> TlsGatewayStream::write_all(asio::const_buffer bytes)
{
    auto [error, n] = co_await asio::async_write(stream_, bytes, asio::as_tuple(asio::use_awaitable));
    if (error) {
        co_return std::unexpected(error);
    }
    co_return IoResult<void>{};
}

asio::awaitable<IoResult<void>> TlsGatewayStream::flush()
{
    co_return IoResult<void>{};
}

}  // namespace halvane::engine
