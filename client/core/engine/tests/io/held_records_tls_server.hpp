#pragma once

#include <boost/asio/awaitable.hpp>
#include <boost/asio/ip/tcp.hpp>
#include <boost/asio/ssl/context.hpp>

#include <openssl/ssl.h>

#include <cstdint>
#include <memory>
#include <span>
#include <vector>

namespace halvane::engine::test {

namespace asio = boost::asio;

// A TLS server whose OpenSSL session writes into memory rather than to its socket, so that a test
// decides which of its records leave, when, and whether intact: what asio's TLS stream never lets
// a gateway do, and what a real gateway may still do to the client.
class HeldRecordsTlsServer {
public:
    using Bytes = std::vector<std::uint8_t>;

    HeldRecordsTlsServer(asio::ip::tcp::socket socket, asio::ssl::context& context);

    SSL* ssl() { return ssl_.get(); }

    // Throws when the handshake fails.
    asio::awaitable<void> handshake();

    // The records the session has written since the last call, one whole record each.
    std::vector<Bytes> take_records();
    // The records that carry the plaintext, after any the session had still to send (a key update).
    Bytes seal(std::span<const std::uint8_t> plaintext);

    asio::awaitable<void> send(std::span<const std::uint8_t> bytes);
    // Feeds what the client sends to the session until it yields `size` bytes of plaintext.
    asio::awaitable<Bytes> read(std::size_t size);
    // Waits for the client to send something and feeds it to the session, which must take it without
    // error and find no plaintext in it.
    asio::awaitable<void> absorb();

private:
    struct SslFree {
        void operator()(SSL* ssl) const { SSL_free(ssl); }
    };

    asio::awaitable<void> feed_once();

    asio::ip::tcp::socket socket_;
    std::unique_ptr<SSL, SslFree> ssl_;
    BIO* from_client_;  // owned by the session
    BIO* to_client_;    // owned by the session
};

}  // namespace halvane::engine::test
