#pragma once

#include "io/broadcast.hpp"
#include "io/gateway_stream.hpp"

#include <boost/asio/ip/tcp.hpp>
#include <boost/asio/ssl/context.hpp>

#include <openssl/ssl.h>

#include <cstdint>
#include <expected>
#include <memory>
#include <optional>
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
//
// A read and a write run at the same time (the pump does both), and TLS 1.3 lets either need the
// other's direction: a write waits for the rest of a ticket that arrives in pieces, and a read owes
// the gateway the answer to a key update. The socket has one receive and one send on their way at
// most: whoever needs more input while a receive is on its way waits for its bytes, which stay in
// the input buffer for the other side. Only writes and flushes send and wait for the socket to take
// their bytes; a read hands its answers over to the socket as far as it takes them at once and
// leaves the rest to the next write or flush, so that it never waits on the send side.
//
// Every wait ends when the awaiting coroutine is cancelled, also when the cancellation came while
// the stream sat between two waits.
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
    // Sends what reads left owing the gateway; a write sends everything before it completes.
    asio::awaitable<IoResult<void>> flush() override;
    [[nodiscard]] bool has_unsent_output() const override { return !output_.empty(); }

private:
    struct SslFree {
        void operator()(SSL* ssl) const { SSL_free(ssl); }
    };

    TlsGatewayStream(asio::ip::tcp::socket socket, std::unique_ptr<SSL, SslFree> ssl);

    // Brings OpenSSL more input once it has taken every byte held: receives what the system has for
    // us, or, when a receive is already on its way, waits for that one's bytes. Success means there
    // may be new input to try; the TCP end is stream_truncated.
    asio::awaitable<IoResult<void>> more_input();
    // Hands `message` to OpenSSL, which adds its records to the output buffer: one record when it
    // fits one, as a tunnel frame does. OpenSSL may first need the rest of a message from the
    // gateway; a failure leaves its reason queued in OpenSSL.
    enum class Encrypted { done, wants_input, failed };
    Encrypted encrypt(asio::const_buffer message);
    // Sends the output buffer whole, with what is added while it waits. Only the one writer sends so.
    asio::awaitable<IoResult<void>> send_output();
    // Makes OpenSSL write the answers a read leaves it owing the gateway (to a key update) and hands
    // them to the socket as far as it takes them at once.
    IoResult<void> send_answers();
    // Hands the output buffer to the socket as far as it takes it at once, without waiting, unless a
    // send is on its way, which takes it along. What stays is for the next write or flush.
    void send_without_waiting();
    // One send of the output buffer as it is now: straight away as far as the socket takes it, then
    // waiting.
    asio::awaitable<IoResult<void>> send_batch();

    // The transport OpenSSL is given: reads take from the input buffer, writes add to the output.
    static BIO* make_bio(TlsGatewayStream& owner);
    static int bio_read(BIO* bio, char* into, std::size_t size, std::size_t* taken);
    static int bio_write(BIO* bio, const char* from, std::size_t size, std::size_t* written);

    asio::ip::tcp::socket socket_;
    std::unique_ptr<SSL, SslFree> ssl_;
    std::vector<std::uint8_t> input_;
    std::size_t input_begin_ = 0;
    std::size_t input_end_ = 0;
    bool receiving_ = false;
    Broadcast input_arrived_;
    std::vector<std::uint8_t> output_;
    std::vector<std::uint8_t> sending_;
    bool send_on_its_way_ = false;
    // Why the session failed after a read had already produced bytes: the next read reports it, as
    // OpenSSL no longer names it then.
    std::optional<boost::system::error_code> read_failure_;
};

}  // namespace halvane::engine
