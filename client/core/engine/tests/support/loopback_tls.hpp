#pragma once

#include "io/tls_gateway_stream.hpp"

#include <boost/asio/io_context.hpp>
#include <boost/asio/ssl/context.hpp>

#include <utility>

namespace halvane::engine::test {

// Real TLS over a real TCP connection on 127.0.0.1, for tests and benchmarks: a server certificate
// for "localhost" made afresh for each instance, a server context that presents it and a client
// context that trusts only it and checks the host name.
class LoopbackTls {
public:
    LoopbackTls();

    // A connected pair on an ephemeral port with both handshakes done: the client's end on
    // `client_io`, the server's end on `server_io` (which may be the same runtime). Neither runtime
    // needs to be running. Throws on failure.
    std::pair<TlsStream, TlsStream> connect(asio::io_context& client_io, asio::io_context& server_io);

private:
    asio::ssl::context server_context_;
    asio::ssl::context client_context_;
};

}  // namespace halvane::engine::test
