#pragma once

#include "loopback_tls.hpp"

#include <unique_fd.hpp>

#include <boost/asio/awaitable.hpp>
#include <boost/asio/ip/tcp.hpp>
#include <boost/asio/ssl/context.hpp>

#include <openssl/ssl.h>

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <span>
#include <string>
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

    // Makes the sessions of `context` write records of at most 512 bytes and issue tickets only when
    // asked, each carrying 3000 bytes of the server's own data: a ticket then fills several records.
    static void split_tickets(asio::ssl::context& context);
    // The records of a new ticket (split_tickets() set up the context).
    std::vector<Bytes> issue_ticket();

    // The records the session has written since the last call, one whole record each.
    std::vector<Bytes> take_records();
    // The records that carry the plaintext, after any the session had still to send (a key update).
    Bytes seal(std::span<const std::uint8_t> plaintext);

    asio::awaitable<void> send(std::span<const std::uint8_t> bytes);
    // Ends the server's direction of the TCP connection, without a TLS closing alert.
    void end_sending() { socket_.shutdown(asio::ip::tcp::socket::shutdown_send); }
    // Sends at once, without the runtime: for a test that must place bytes between two of its turns.
    void send_now(std::span<const std::uint8_t> bytes);
    // Feeds what the client sends to the session until it yields `size` bytes of plaintext.
    asio::awaitable<Bytes> read(std::size_t size);
    // Waits for the client to send something and feeds it to the session, which must take it without
    // error and find no plaintext in it.
    asio::awaitable<void> absorb();
    // Feeds what the client sends to the session until it fails, as it does on the client's alert,
    // and gives OpenSSL's reason; "" when the client closed the connection without one.
    asio::awaitable<std::string> read_failure();

private:
    struct SslFree {
        void operator()(SSL* ssl) const { SSL_free(ssl); }
    };

    // Feeds one receive from the client to the session; throws when the client has closed.
    asio::awaitable<void> feed_once();
    // The same, giving false when the client has closed.
    asio::awaitable<bool> feed_unless_closed();
    // Lets the session take what it was fed, which must hold no plaintext: nothing when it took it
    // without error, else OpenSSL's reason.
    std::optional<std::string> take_without_plaintext();

    asio::ip::tcp::socket socket_;
    std::unique_ptr<SSL, SslFree> ssl_;
    BIO* from_client_;  // owned by the session
    BIO* to_client_;    // owned by the session
};

// The product's stream and this server over loopback, both handshakes done; `io` must not be
// running. `prepare_client` may set options on the client's socket and `prepare_listener` on the
// server's listening socket (which its connection inherits) before the connection is made, as the
// sizes of the TCP windows are agreed then. Throws on failure.
struct HeldRecordsConnection {
    std::unique_ptr<TlsGatewayStream> client;
    std::unique_ptr<HeldRecordsTlsServer> server;
    // A second descriptor of the client's socket, through which a test sees what has arrived for the
    // stream (or fills the socket's send side behind the stream's back).
    system::UniqueFd client_socket;

    // Sends `bytes` from the server and waits until the client's socket holds at least that many bytes
    // the stream has not received yet: loopback hands bytes over soon after they are sent, not always
    // before send returns. Throws when they have not come within seconds.
    void deliver(std::span<const std::uint8_t> bytes) const;
};
HeldRecordsConnection connect_held_records(asio::io_context& io, LoopbackTls& tls,
                                           const std::function<void(asio::ip::tcp::socket&)>& prepare_client = {},
                                           const std::function<void(asio::ip::tcp::acceptor&)>& prepare_listener = {});

}  // namespace halvane::engine::test
