/*
 * Builds a server and a client TLS context around a freshly made test PKI and connects them over
 * loopback. connect runs the server's blocking handshake on a thread of its own while client_io
 * drives the client's coroutine handshake, then joins both and throws if either failed.
 * read_record takes one record's plaintext from the server's end.
 */
#include "loopback_tls.hpp"

#include "test_pki.hpp"

#include <boost/asio/co_spawn.hpp>
#include <boost/asio/use_awaitable.hpp>
#include <boost/asio/use_future.hpp>

#include <stdexcept>
#include <thread>

namespace halvane::engine::test {

LoopbackTls::LoopbackTls()
    : server_context_(asio::ssl::context::tls_server), client_context_(asio::ssl::context::tls_client)
{
    const auto pki = make_test_pki();
    server_context_.use_certificate_chain(asio::buffer(pki.server_certificate));
    server_context_.use_private_key(asio::buffer(pki.server_key), asio::ssl::context::pem);
    client_context_.add_certificate_authority(asio::buffer(pki.ca_certificate));
    client_context_.set_verify_mode(asio::ssl::verify_peer);
}

std::pair<std::unique_ptr<TlsGatewayStream>, TlsStream> LoopbackTls::connect(
    asio::io_context& client_io, asio::io_context& server_io,
    const std::function<void(asio::ip::tcp::socket&)>& prepare_client)
{
    using tcp = asio::ip::tcp;
    tcp::acceptor acceptor(server_io, tcp::endpoint(asio::ip::address_v4::loopback(), 0));
    tcp::socket client_socket(client_io);
    client_socket.open(tcp::v4());
    if (prepare_client) {
        prepare_client(client_socket);
    }
    client_socket.connect(acceptor.local_endpoint());
    TlsStream server(acceptor.accept(), server_context_);

    boost::system::error_code server_error;
    // The server's synchronous handshake blocks its thread until it is done, so it runs apart
    // while client_io drives the client.
    std::thread server_side([&] { server.handshake(asio::ssl::stream_base::server, server_error); });
    auto client = asio::co_spawn(client_io,
                                 TlsGatewayStream::handshake(std::move(client_socket), client_context_, "localhost"),
                                 asio::use_future);
    client_io.restart();
    // run returns when client_io has no work left, which here is when the client's handshake is
    // done.
    client_io.run();
    client_io.restart();
    server_side.join();
    auto shaken = client.get();
    if (!shaken || server_error) {
        // When both sides failed, the client's error is the one reported.
        throw std::runtime_error("TLS handshake failed: " + (!shaken ? shaken.error() : server_error).message());
    }
    return {std::move(*shaken), std::move(server)};
}

asio::awaitable<std::string> read_record(TlsStream& stream)
{
    // More than the largest record's plaintext (16 KiB), so that no record is handed over in parts.
    std::string record(17 * 1024, '\0');
    const auto n = co_await stream.async_read_some(asio::buffer(record), asio::use_awaitable);
    record.resize(n);
    co_return record;
}

}  // namespace halvane::engine::test
