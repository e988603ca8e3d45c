/*
 * Runs a server-side OpenSSL session over two memory BIOs, so nothing the session produces reaches
 * the socket until a test sends it. Input from the client enters through feed_unless_closed, which
 * writes one socket receive into from_client_. Output piles up in to_client_, and take_records
 * cuts it into whole records and empties it. handshake, read, absorb and read_failure each
 * alternate between driving the session and feeding it. connect_held_records builds the client
 * stream and this server on loopback and runs both handshakes on one io_context.
 */
#include "held_records_tls_server.hpp"

#include <boost/asio/as_tuple.hpp>
#include <boost/asio/co_spawn.hpp>
#include <boost/asio/use_awaitable.hpp>
#include <boost/asio/use_future.hpp>
#include <boost/asio/write.hpp>

#include <openssl/err.h>

#include <sys/ioctl.h>

#include <array>
#include <stdexcept>
#include <string>
#include <thread>

namespace halvane::engine::test {

namespace {

// A TLS record header is 5 bytes: a type, a 2-byte version, then the 2-byte big-endian length that
// take_records reads.
constexpr std::size_t kRecordHeaderSize = 5;
constexpr std::size_t kTicketDataSize = 3000;
constexpr std::size_t kSplitRecordSize = 512;

// Appends the text of the oldest queued OpenSSL error to `what`.
[[noreturn]] void fail(const char* what)
{
    throw std::runtime_error(std::string(what) + ": " + ERR_error_string(ERR_get_error(), nullptr));
}

}  // namespace

HeldRecordsTlsServer::HeldRecordsTlsServer(asio::ip::tcp::socket socket, asio::ssl::context& context)
    : socket_(std::move(socket)), ssl_(SSL_new(context.native_handle())),
      from_client_(BIO_new(BIO_s_mem())), to_client_(BIO_new(BIO_s_mem()))
{
    if (!ssl_ || from_client_ == nullptr || to_client_ == nullptr) {
        fail("server session");
    }
    SSL_set_bio(ssl_.get(), from_client_, to_client_);
    SSL_set_accept_state(ssl_.get());
}

asio::awaitable<void> HeldRecordsTlsServer::handshake()
{
    for (;;) {
        // Records the session wrote are sent before the result is checked, so a final flight (done
        // == 1) still reaches the client. WANT_READ means the session waits on client input; any
        // other result is fatal.
        const int done = SSL_do_handshake(ssl_.get());
        for (const auto& record : take_records()) {
            co_await send(record);
        }
        if (done == 1) {
            co_return;
        }
        if (SSL_get_error(ssl_.get(), done) != SSL_ERROR_WANT_READ) {
            fail("server handshake");
        }
        co_await feed_once();
    }
}

void HeldRecordsTlsServer::split_tickets(asio::ssl::context& context)
{
    SSL_CTX* native = context.native_handle();
    // With zero automatic tickets, no ticket follows the handshake; issue_ticket asks for each
    // one.
    SSL_CTX_set_num_tickets(native, 0);
    SSL_CTX_set_max_send_fragment(native, kSplitRecordSize);
    SSL_CTX_set_session_ticket_cb(
        native,
        [](SSL* ssl, void*) {
            // The app data is stored in the session and so travels in the ticket. This makes the
            // ticket larger than one 512-byte fragment.
            const Bytes data(kTicketDataSize, 0x5a);
            return SSL_SESSION_set1_ticket_appdata(SSL_get0_session(ssl), data.data(), data.size());
        },
        nullptr, nullptr);
}

std::vector<HeldRecordsTlsServer::Bytes> HeldRecordsTlsServer::issue_ticket()
{
    // SSL_new_session_ticket only queues the ticket; the SSL_do_handshake that follows writes it
    // into to_client_.
    if (SSL_new_session_ticket(ssl_.get()) != 1 || SSL_do_handshake(ssl_.get()) != 1) {
        fail("ticket");
    }
    return take_records();
}

std::vector<HeldRecordsTlsServer::Bytes> HeldRecordsTlsServer::take_records()
{
    std::vector<Bytes> records;
    const std::uint8_t* data = nullptr;
    const auto size = static_cast<std::size_t>(BIO_get_mem_data(to_client_, &data));
    // Walks the buffered bytes header by header, and a trailing partial header stops the walk.
    // Example: 517 buffered bytes whose length field reads 512 give one record of 5 + 512 bytes.
    for (std::size_t at = 0; at + kRecordHeaderSize <= size;) {
        const std::size_t length = kRecordHeaderSize + (std::size_t{data[at + 3]} << 8 | data[at + 4]);
        records.emplace_back(data + at, data + at + length);
        at += length;
    }
    (void)BIO_reset(to_client_);
    return records;
}

HeldRecordsTlsServer::Bytes HeldRecordsTlsServer::seal(std::span<const std::uint8_t> plaintext)
{
    std::size_t written = 0;
    // SSL_write_ex writes every byte or fails. Under split_tickets, a plaintext of more than 512
    // bytes therefore comes back as several records joined together.
    if (SSL_write_ex(ssl_.get(), plaintext.data(), plaintext.size(), &written) != 1) {
        fail("server write");
    }
    Bytes sealed;
    for (const auto& record : take_records()) {
        sealed.insert(sealed.end(), record.begin(), record.end());
    }
    return sealed;
}

asio::awaitable<void> HeldRecordsTlsServer::send(std::span<const std::uint8_t> bytes)
{
    co_await asio::async_write(socket_, asio::buffer(bytes.data(), bytes.size()), asio::use_awaitable);
}

void HeldRecordsTlsServer::send_now(std::span<const std::uint8_t> bytes)
{
    asio::write(socket_, asio::buffer(bytes.data(), bytes.size()));
}

asio::awaitable<HeldRecordsTlsServer::Bytes> HeldRecordsTlsServer::read(std::size_t size)
{
    Bytes plaintext(size);
    std::size_t at = 0;
    for (;;) {
        std::size_t n = 0;
        // Drains all plaintext already decrypted before feeding more. A record can yield less than
        // was asked for, so `at` accumulates across reads.
        while (at < size && SSL_read_ex(ssl_.get(), plaintext.data() + at, size - at, &n) == 1) {
            at += n;
        }
        if (at == size) {
            co_return plaintext;
        }
        if (SSL_get_error(ssl_.get(), 0) != SSL_ERROR_WANT_READ) {
            fail("server read");
        }
        co_await feed_once();
    }
}

asio::awaitable<void> HeldRecordsTlsServer::absorb()
{
    co_await feed_once();
    if (const auto failure = take_without_plaintext()) {
        throw std::runtime_error("server read: " + *failure);
    }
}

asio::awaitable<std::string> HeldRecordsTlsServer::read_failure()
{
    for (;;) {
        // Receives that the session takes without error, such as records sent before an alert, are
        // absorbed, and the loop goes on.
        const bool fed = co_await feed_unless_closed();
        if (!fed) {
            co_return "";
        }
        if (auto failure = take_without_plaintext()) {
            co_return std::move(*failure);
        }
    }
}

std::optional<std::string> HeldRecordsTlsServer::take_without_plaintext()
{
    std::array<std::uint8_t, 1> plaintext{};
    std::size_t n = 0;
    // Cleared first so that the reason read below belongs to this SSL_read_ex and not to an
    // earlier error.
    ERR_clear_error();
    const int done = SSL_read_ex(ssl_.get(), plaintext.data(), plaintext.size(), &n);
    if (done == 1) {
        throw std::runtime_error("the client sent plaintext");
    }
    if (SSL_get_error(ssl_.get(), done) == SSL_ERROR_WANT_READ) {
        return std::nullopt;
    }
    const char* reason = ERR_reason_error_string(ERR_get_error());
    // An empty error queue gives no reason string, hence the fixed text.
    return reason != nullptr ? reason : "unnamed failure";
}

asio::awaitable<void> HeldRecordsTlsServer::feed_once()
{
    const bool fed = co_await feed_unless_closed();
    if (!fed) {
        throw std::runtime_error("the client closed the connection");
    }
}

asio::awaitable<bool> HeldRecordsTlsServer::feed_unless_closed()
{
    std::array<std::uint8_t, 16 * 1024> received{};
    const auto [error, n] =
        co_await socket_.async_read_some(asio::buffer(received), asio::as_tuple(asio::use_awaitable));
    if (error == asio::error::eof) {
        co_return false;
    }
    if (error) {
        throw boost::system::system_error(error);
    }
    if (BIO_write(from_client_, received.data(), static_cast<int>(n)) != static_cast<int>(n)) {
        fail("server input");
    }
    co_return true;
}

HeldRecordsConnection connect_held_records(asio::io_context& io, LoopbackTls& tls,
                                           const std::function<void(asio::ip::tcp::socket&)>& prepare_client,
                                           const std::function<void(asio::ip::tcp::acceptor&)>& prepare_listener)
{
    using tcp = asio::ip::tcp;
    tcp::acceptor acceptor(io);
    acceptor.open(tcp::v4());
    if (prepare_listener) {
        prepare_listener(acceptor);
    }
    acceptor.bind(tcp::endpoint(asio::ip::address_v4::loopback(), 0));
    acceptor.listen();
    tcp::socket client_socket(io);
    client_socket.open(tcp::v4());
    // dup gives a second descriptor for the same socket, which the caller can still inspect after
    // the stream has taken client_socket.
    system::UniqueFd same_socket(::dup(client_socket.native_handle()));
    if (!same_socket.valid()) {
        throw std::runtime_error("dup of the client's socket failed");
    }
    if (prepare_client) {
        prepare_client(client_socket);
    }
    client_socket.connect(acceptor.local_endpoint());
    auto server = std::make_unique<HeldRecordsTlsServer>(acceptor.accept(), tls.server_context());
    // Both handshakes run concurrently on the one io_context, since each waits on the other's
    // records. run_for bounds the wait at 20 seconds, and get rethrows a server failure.
    auto served = asio::co_spawn(io, server->handshake(), asio::use_future);
    auto shaken = asio::co_spawn(
        io, TlsGatewayStream::handshake(std::move(client_socket), tls.client_context(), "localhost"),
        asio::use_future);
    io.restart();
    io.run_for(std::chrono::seconds(20));
    io.restart();
    served.get();
    auto stream = shaken.get();
    if (!stream) {
        throw std::runtime_error("client handshake: " + stream.error().message());
    }
    return {std::move(*stream), std::move(server), std::move(same_socket)};
}

void HeldRecordsConnection::deliver(std::span<const std::uint8_t> bytes) const
{
    server->send_now(bytes);
    const auto size = bytes.size();
    const auto give_up = std::chrono::steady_clock::now() + std::chrono::seconds(5);
    for (;;) {
        int arrived = 0;
        // FIONREAD gives the bytes received but not yet read on the client's socket. The loop
        // checks every millisecond for up to 5 seconds.
        if (::ioctl(client_socket.get(), FIONREAD, &arrived) != 0) {
            throw std::runtime_error("FIONREAD on the client's socket failed");
        }
        if (static_cast<std::size_t>(arrived) >= size) {
            return;
        }
        if (std::chrono::steady_clock::now() > give_up) {
            throw std::runtime_error("the bytes did not arrive at the client");
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
}

}  // namespace halvane::engine::test
