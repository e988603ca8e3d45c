#pragma once

#include "io/tls_gateway_stream.hpp"

#include <boost/asio/awaitable.hpp>
#include <boost/asio/io_context.hpp>
#include <boost/asio/ssl/context.hpp>
#include <boost/asio/ssl/stream.hpp>

#include <functional>
#include <memory>
#include <string>
#include <utility>

namespace halvane::engine::test {

// The server's end: asio's TLS stream, as a gateway written apart from the client would be.
using TlsStream = asio::ssl::stream<asio::ip::tcp::socket>;

// Real TLS over a real TCP connection on 127.0.0.1, for tests and benchmarks: a server certificate
// for "localhost" made afresh for each instance, a server context that presents it and a client
// context that trusts only it and checks the host name.
class LoopbackTls {
public:
    LoopbackTls();

    // A connected pair on an ephemeral port with both handshakes done: the client's end, the
    // product's stream, on `client_io`, the server's end on `server_io` (which may be the same
    // runtime). Neither runtime may be running: the client's handshake runs `client_io` until it is
    // done. `prepare_client` may set options on the client's socket first. Throws on failure.
    std::pair<std::unique_ptr<TlsGatewayStream>, TlsStream> connect(
        asio::io_context& client_io, asio::io_context& server_io,
        const std::function<void(asio::ip::tcp::socket&)>& prepare_client = {});

    // The contexts behind connect(), for a test that brings a server of its own.
    asio::ssl::context& server_context() { return server_context_; }
    asio::ssl::context& client_context() { return client_context_; }

private:
    asio::ssl::context server_context_;
    asio::ssl::context client_context_;
};

// The plaintext of the next TLS record from the other end, whole, as a gateway that takes the tunnel
// record by record sees it: asio's TLS stream reads with one SSL_read, and OpenSSL hands over at
// most one record's plaintext per SSL_read. Throws when the read fails.
asio::awaitable<std::string> read_record(TlsStream& stream);

}  // namespace halvane::engine::test
