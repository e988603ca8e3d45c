#include "loopback_tls.hpp"

#include "test_pki.hpp"

#include <boost/asio/ssl/host_name_verification.hpp>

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
    client_context_.set_verify_callback(asio::ssl::host_name_verification("localhost"));
}

std::pair<TlsStream, TlsStream> LoopbackTls::connect(asio::io_context& client_io, asio::io_context& server_io)
{
    using tcp = asio::ip::tcp;
    tcp::acceptor acceptor(server_io, tcp::endpoint(asio::ip::address_v4::loopback(), 0));
    TlsStream client(client_io, client_context_);
    client.next_layer().connect(acceptor.local_endpoint());
    TlsStream server(acceptor.accept(), server_context_);
    if (SSL_set_tlsext_host_name(client.native_handle(), "localhost") != 1) {
        throw std::runtime_error("SNI");
    }

    boost::system::error_code server_error;
    std::thread server_side([&] { server.handshake(asio::ssl::stream_base::server, server_error); });
    boost::system::error_code client_error;
    client.handshake(asio::ssl::stream_base::client, client_error);
    server_side.join();
    if (client_error || server_error) {
        throw std::runtime_error("TLS handshake failed: " + (client_error ? client_error : server_error).message());
    }
    return {std::move(client), std::move(server)};
}

}  // namespace halvane::engine::test
