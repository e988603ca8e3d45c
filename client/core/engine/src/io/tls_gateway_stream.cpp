#include "io/tls_gateway_stream.hpp"

#include "io/cancellation.hpp"

#include <eager_write.hpp>

#include <boost/asio/as_tuple.hpp>
#include <boost/asio/error.hpp>
#include <boost/asio/ip/address.hpp>
#include <boost/asio/ssl/error.hpp>
#include <boost/asio/use_awaitable.hpp>

#include <openssl/err.h>
#include <openssl/x509v3.h>

#include <algorithm>
#include <cstring>

namespace halvane::engine {

namespace {

constexpr auto as_result = asio::as_tuple(asio::use_awaitable);

// Large enough for everything a fast gateway has queued between two of our reads.
constexpr std::size_t kInputBufferSize = 256 * 1024;

// What OpenSSL reported for a failed call, as an error code that names it.
boost::system::error_code failure_of(int kind)
{
    if (kind == SSL_ERROR_SSL || kind == SSL_ERROR_SYSCALL) {
        if (const unsigned long queued = ERR_get_error(); queued != 0) {
            return {static_cast<int>(queued), asio::error::get_ssl_category()};
        }
    }
    return asio::ssl::error::unexpected_result;
}

struct BioMethodFree {
    void operator()(BIO_METHOD* method) const { BIO_meth_free(method); }
};

}  // namespace

BIO* TlsGatewayStream::make_bio(TlsGatewayStream& owner)
{
    static const std::unique_ptr<BIO_METHOD, BioMethodFree> method = [] {
        std::unique_ptr<BIO_METHOD, BioMethodFree> made(
            BIO_meth_new(BIO_get_new_index() | BIO_TYPE_SOURCE_SINK, "gateway stream buffers"));
        if (made) {
            BIO_meth_set_read_ex(made.get(), &TlsGatewayStream::bio_read);
            BIO_meth_set_write_ex(made.get(), &TlsGatewayStream::bio_write);
            // OpenSSL flushes after each handshake flight: the records are already in our buffer.
            BIO_meth_set_ctrl(made.get(), [](BIO*, int command, long, void*) -> long {
                return command == BIO_CTRL_FLUSH ? 1 : 0;
            });
        }
        return made;
    }();
    if (!method) {
        return nullptr;
    }
    BIO* bio = BIO_new(method.get());
    if (bio != nullptr) {
        BIO_set_data(bio, &owner);
        BIO_set_init(bio, 1);
    }
    return bio;
}

int TlsGatewayStream::bio_read(BIO* bio, char* into, std::size_t size, std::size_t* taken)
{
    auto& self = *static_cast<TlsGatewayStream*>(BIO_get_data(bio));
    BIO_clear_retry_flags(bio);
    const std::size_t available = self.input_end_ - self.input_begin_;
    if (available == 0) {
        // Not the end of the stream: the stream's reader receives more and lets OpenSSL try again.
        BIO_set_retry_read(bio);
        return 0;
    }
    const std::size_t n = std::min(size, available);
    std::memcpy(into, self.input_.data() + self.input_begin_, n);
    self.input_begin_ += n;
    *taken = n;
    return 1;
}

int TlsGatewayStream::bio_write(BIO* bio, const char* from, std::size_t size, std::size_t* written)
{
    auto& self = *static_cast<TlsGatewayStream*>(BIO_get_data(bio));
    BIO_clear_retry_flags(bio);
    self.output_.insert(self.output_.end(), from, from + size);
    *written = size;
    return 1;
}

TlsGatewayStream::TlsGatewayStream(asio::ip::tcp::socket socket, std::unique_ptr<SSL, SslFree> ssl)
    : socket_(std::move(socket)),
      ssl_(std::move(ssl)),
      input_(kInputBufferSize),
      input_arrived_(socket_.get_executor())
{
}

TlsGatewayStream::~TlsGatewayStream() = default;

asio::awaitable<TlsGatewayStream::Handshake> TlsGatewayStream::handshake(asio::ip::tcp::socket socket,
                                                                         asio::ssl::context& context,
                                                                         std::string server_name)
{
    ERR_clear_error();
    std::unique_ptr<SSL, SslFree> ssl(SSL_new(context.native_handle()));
    if (!ssl) {
        co_return std::unexpected(failure_of(SSL_ERROR_SSL));
    }
    // The name is checked by OpenSSL during the handshake, as an address when it is one.
    boost::system::error_code not_address;
    asio::ip::make_address(server_name, not_address);
    const bool named = not_address ? SSL_set1_host(ssl.get(), server_name.c_str()) == 1
                                   : X509_VERIFY_PARAM_set1_ip_asc(SSL_get0_param(ssl.get()), server_name.c_str()) == 1;
    if (!named || SSL_set_tlsext_host_name(ssl.get(), server_name.c_str()) != 1) {
        co_return std::unexpected(failure_of(SSL_ERROR_SSL));
    }
    // Reads and writes of application data are never retried with other buffers in between, but a
    // renegotiation would hold writes back for a whole handshake; the gateway is refused one instead.
    SSL_set_options(ssl.get(), SSL_OP_NO_RENEGOTIATION);

    boost::system::error_code error;
    socket.non_blocking(true, error);
    if (error) {
        co_return std::unexpected(error);
    }
    std::unique_ptr<TlsGatewayStream> stream(new TlsGatewayStream(std::move(socket), std::move(ssl)));
    BIO* bio = make_bio(*stream);
    if (bio == nullptr) {
        co_return std::unexpected(failure_of(SSL_ERROR_SSL));
    }
    SSL_set_bio(stream->ssl_.get(), bio, bio);  // the same BIO both ways: SSL takes its one reference

    for (;;) {
        ERR_clear_error();
        const int done = SSL_connect(stream->ssl_.get());
        const int kind = done == 1 ? SSL_ERROR_NONE : SSL_get_error(stream->ssl_.get(), done);
        // A failed handshake may still have an alert to send, which tells the gateway why.
        const auto sent = co_await stream->send_output();
        if (kind == SSL_ERROR_NONE) {
            if (!sent) {
                co_return std::unexpected(sent.error());
            }
            co_return stream;
        }
        if (kind != SSL_ERROR_WANT_READ) {
            co_return std::unexpected(failure_of(kind));
        }
        if (!sent) {
            co_return std::unexpected(sent.error());
        }
        const auto more = co_await stream->more_input();
        if (!more) {
            co_return std::unexpected(more.error());
        }
    }
}

asio::awaitable<IoResult<std::size_t>> TlsGatewayStream::read_some(asio::mutable_buffer into)
{
    if (read_failure_) {
        co_return std::unexpected(*read_failure_);
    }
    // OpenSSL gives one record's plaintext per call; all that has already arrived goes out together.
    auto* const area = static_cast<std::uint8_t*>(into.data());
    std::size_t total = 0;
    // SSL_get_error needs a queue that held nothing before the call; a call that succeeds adds
    // nothing, so the queue is cleared only where another coroutine may have run meanwhile, not for
    // every record.
    ERR_clear_error();
    while (total < into.size()) {
        std::size_t n = 0;
        const int done = SSL_read_ex(ssl_.get(), area + total, into.size() - total, &n);
        if (done == 1) {
            total += n;
            continue;
        }
        const int kind = SSL_get_error(ssl_.get(), done);
        if (kind != SSL_ERROR_WANT_READ) {
            // Only the gateway's closing alert is an end. A TCP end without it (stream_truncated) stays
            // an error: the gateway's side of the session died, which is what reconnecting is for, and
            // a truncated stream may also have lost data on the way. A TCP end never gets here: it
            // comes from more_input, and nothing is sent after it.
            const auto failure = kind == SSL_ERROR_ZERO_RETURN ? boost::system::error_code(asio::error::eof)
                                                               : failure_of(kind);
            if (kind != SSL_ERROR_ZERO_RETURN) {
                // OpenSSL has written the alert that names the failure: it tells the gateway why we
                // leave, if the socket takes it now.
                send_without_waiting();
            }
            if (total == 0) {
                co_return std::unexpected(failure);
            }
            // These bytes are used first; the next read reports the failure, which OpenSSL would no
            // longer name then.
            read_failure_ = failure;
            co_return total;
        }
        if (total > 0) {
            break;
        }
        // Answers leave before the wait: a client that only reads may wait long.
        if (auto answered = send_answers(); !answered) {
            co_return std::unexpected(answered.error());
        }
        const auto more = co_await more_input();
        if (!more) {
            co_return std::unexpected(more.error());
        }
        ERR_clear_error();
    }
    if (auto answered = send_answers(); !answered) {
        read_failure_ = answered.error();
    }
    co_return total;
}

asio::awaitable<IoResult<void>> TlsGatewayStream::write_messages(std::span<const asio::const_buffer> messages)
{
    ERR_clear_error();
    for (const auto& message : messages) {
        if (message.size() == 0) {
            continue;
        }
        // Encrypting is synchronous; only a message that OpenSSL cannot take yet costs a wait.
        for (auto encrypted = encrypt(message); encrypted != Encrypted::done; encrypted = encrypt(message)) {
            if (encrypted == Encrypted::failed) {
                co_return std::unexpected(failure_of(SSL_ERROR_SSL));
            }
            // A message after the handshake (a large ticket, say) has come in part: OpenSSL writes
            // once it has the rest. Whatever the gateway may be waiting for leaves first, and the
            // retry passes the same bytes, as OpenSSL requires.
            const auto sent = co_await send_output();
            if (!sent) {
                co_return sent;
            }
            const auto more = co_await more_input();
            if (!more) {
                co_return more;
            }
            ERR_clear_error();
        }
    }
    co_return co_await send_output();
}

asio::awaitable<IoResult<void>> TlsGatewayStream::flush()
{
    auto sent = co_await send_output();
    co_return sent;
}

TlsGatewayStream::Encrypted TlsGatewayStream::encrypt(asio::const_buffer message)
{
    // One call makes one record of up to 16 KiB (OpenSSL's largest fragment); a larger message is
    // cut into several. The caller clears OpenSSL's error queue, once for a whole batch.
    std::size_t written = 0;
    const int done = SSL_write_ex(ssl_.get(), message.data(), message.size(), &written);
    if (done == 1) {
        return Encrypted::done;
    }
    return SSL_get_error(ssl_.get(), done) == SSL_ERROR_WANT_READ ? Encrypted::wants_input : Encrypted::failed;
}

asio::awaitable<IoResult<void>> TlsGatewayStream::more_input()
{
    if (receiving_) {
        co_return co_await input_arrived_.wait();
    }
    if (auto go_on = co_await not_cancelled(); !go_on) {
        co_return go_on;
    }
    // OpenSSL asks for more only once it has taken every byte held, so the buffer starts over.
    input_begin_ = 0;
    input_end_ = 0;
    receiving_ = true;
    const auto [error, n] = co_await socket_.async_read_some(asio::buffer(input_), as_result);
    receiving_ = false;
    input_end_ = n;
    input_arrived_.notify();
    if (error == asio::error::eof) {
        co_return std::unexpected(asio::ssl::error::stream_truncated);
    }
    if (error) {
        co_return std::unexpected(error);
    }
    co_return IoResult<void>{};
}

asio::awaitable<IoResult<void>> TlsGatewayStream::send_output()
{
    while (!output_.empty()) {
        const auto sent = co_await send_batch();
        if (!sent) {
            co_return sent;
        }
    }
    co_return IoResult<void>{};
}

IoResult<void> TlsGatewayStream::send_answers()
{
    // OpenSSL answers a gateway's key update only with the next write, which a client that just
    // reads may not make for long. Asking for the same update it owes makes it write that now.
    if (SSL_get_key_update_type(ssl_.get()) != SSL_KEY_UPDATE_NONE && SSL_is_init_finished(ssl_.get())) {
        ERR_clear_error();
        if (SSL_key_update(ssl_.get(), SSL_KEY_UPDATE_NOT_REQUESTED) != 1 || SSL_do_handshake(ssl_.get()) != 1) {
            return std::unexpected(failure_of(SSL_ERROR_SSL));
        }
    }
    send_without_waiting();
    return {};
}

void TlsGatewayStream::send_without_waiting()
{
    if (send_on_its_way_ || output_.empty()) {
        return;
    }
    // A socket that takes nothing now, or has failed, leaves the bytes to the next write or flush,
    // which waits for them under its own bound or reports the failure.
    boost::system::error_code ignored;
    const auto sent = socket_.write_some(asio::buffer(output_), ignored);
    output_.erase(output_.begin(), output_.begin() + static_cast<std::ptrdiff_t>(sent));
}

asio::awaitable<IoResult<void>> TlsGatewayStream::send_batch()
{
    if (auto go_on = co_await not_cancelled(); !go_on) {
        co_return go_on;
    }
    // OpenSSL may add records while this send waits (the answers of a read), so the bytes on their
    // way are kept apart from the buffer it writes to.
    send_on_its_way_ = true;
    sending_.swap(output_);
    output_.clear();
    const auto error = co_await system::write_eagerly(socket_, asio::buffer(sending_));
    sending_.clear();
    send_on_its_way_ = false;
    if (error) {
        co_return std::unexpected(error);
    }
    co_return IoResult<void>{};
}

}  // namespace halvane::engine
