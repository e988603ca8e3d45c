#pragma once

#include "io/gateway_stream.hpp"

#include <boost/asio/ip/tcp.hpp>
#include <boost/asio/ssl/context.hpp>

#include <openssl/ssl.h>

#include <cstdint>
#include <expected>
#include <memory>
#include <span>
#include <string>
#include <vector>

namespace halvane::engine {

// The gateway stream of the product: a TLS session (OpenSSL) on a TCP connection.
//
// OpenSSL reads and writes through buffers of this stream rather than through the socket: a receive
// takes everything the system has queued, often many records, and a write encrypts all its bytes
// before they leave in one send. Asio's TLS stream would spend a system call on every record, which
// at tunnel rates is most of the cost.
class TlsGatewayStream final : public GatewayStream {
public:
    using Handshake = std::expected<std::unique_ptr<TlsGatewayStream>, boost::system::error_code>;

    // The client handshake on a connected socket: `server_name` goes out as SNI, and the gateway's
    // certificate must be valid under `context` and issued for that name (or, when it is an IP
    // address, for that address). Honours the awaiting coroutine's cancellation.
    static asio::awaitable<Handshake> handshake(asio::ip::tcp::socket socket, asio::ssl::context& context,
                                                std::string server_name);

    TlsGatewayStream(const TlsGatewayStream&) = delete;
    TlsGatewayStream& operator=(const TlsGatewayStream&) = delete;
    ~TlsGatewayStream() override;

    asio::awaitable<IoResult<std::size_t>> read_some(asio::mutable_buffer into) override;
    // Encrypts each message into records of its own and sends them all, together with anything a
    // read left to send, in as few sends as the socket takes.
    asio::awaitable<IoResult<void>> write_messages(std::span<const asio::const_buffer> messages) override;
    // A write sends everything before it completes, so there is nothing to push.
    asio::awaitable<IoResult<void>> flush() override;

private:
    struct SslFree {
        void operator()(SSL* ssl) const { SSL_free(ssl); }
    };

    TlsGatewayStream(asio::ip::tcp::socket socket, std::unique_ptr<SSL, SslFree> ssl);

    // Encrypts `message` into the output buffer: one record when it fits one, as a tunnel frame does.
    IoResult<void> encrypt(asio::const_buffer message);
    // Receives what the system has for us into the (empty) input buffer; 0 at the TCP end.
    asio::awaitable<IoResult<std::size_t>> receive_input();
    // Sends the output buffer whole: straight away as far as the socket takes it, then waiting. Only
    // the handshake and writes send; records a read makes OpenSSL add go out with the next write.
    asio::awaitable<IoResult<void>> send_output();

    // The transport OpenSSL is given: reads take from the input buffer, writes add to the output.
    static BIO* make_bio(TlsGatewayStream& owner);
    static int bio_read(BIO* bio, char* into, std::size_t size, std::size_t* taken);
    static int bio_write(BIO* bio, const char* from, std::size_t size, std::size_t* written);

    asio::ip::tcp::socket socket_;
    std::unique_ptr<SSL, SslFree> ssl_;
    std::vector<std::uint8_t> input_;
    std::size_t input_begin_ = 0;
    std::size_t input_end_ = 0;
    std::vector<std::uint8_t> output_;
    std::vector<std::uint8_t> sending_;
};

}  // namespace halvane::engine
