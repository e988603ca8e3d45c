#pragma once

#include "io/gateway_stream.hpp"

#include <boost/asio/ip/tcp.hpp>
#include <boost/asio/ssl/stream.hpp>

namespace halvane::engine {

using TlsStream = asio::ssl::stream<asio::ip::tcp::socket>;

// The gateway stream of the product: a TLS session on a TCP connection whose handshake is done.
class TlsGatewayStream final : public GatewayStream {
public:
    explicit TlsGatewayStream(TlsStream stream) : stream_(std::move(stream)) {}

    asio::awaitable<IoResult<std::size_t>> read_some(asio::mutable_buffer into) override;
    asio::awaitable<IoResult<void>> write_all(asio::const_buffer bytes) override;
    // Asio's TLS stream keeps no written bytes above the socket, so there is nothing to push.
    asio::awaitable<IoResult<void>> flush() override;

    TlsStream& native() { return stream_; }

private:
    TlsStream stream_;
};

}  // namespace halvane::engine
