/*
 * Runs an OpenSSL server session over two memory BIOs: what feed_once reads from the socket goes
 * into one, and every record the session writes lands in the other, where take_records cuts it
 * into whole records for the test to send, alter or hold. handshake, read and absorb alternate
 * between calling the session and feed_once whenever it wants more input; seal only produces
 * records and never sends them.
 */
#include "held_records_tls_server.hpp"

#include <boost/asio/use_awaitable.hpp>
#include <boost/asio/write.hpp>

#include <openssl/err.h>

#include <array>
#include <stdexcept>
#include <string>

namespace halvane::engine::test {

namespace {

// TLS record header: type, two version bytes and a two-byte big-endian length.
constexpr std::size_t kRecordHeaderSize = 5;

// Appends the earliest queued OpenSSL error to the message.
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
    // The session takes ownership of both BIOs and frees them with itself.
    SSL_set_bio(ssl_.get(), from_client_, to_client_);
    SSL_set_accept_state(ssl_.get());
}

asio::awaitable<void> HeldRecordsTlsServer::handshake()
{
    for (;;) {
        const int done = SSL_do_handshake(ssl_.get());
        // Records from this step go out before the result is judged, so a final flight still
        // reaches the client.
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

std::vector<HeldRecordsTlsServer::Bytes> HeldRecordsTlsServer::take_records()
{
    std::vector<Bytes> records;
    const std::uint8_t* data = nullptr;
    const auto size = static_cast<std::size_t>(BIO_get_mem_data(to_client_, &data));
    for (std::size_t at = 0; at + kRecordHeaderSize <= size;) {
        // For example, length bytes 0x01 0x00 give 5 + 256 = 261 bytes in all.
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
    if (SSL_write_ex(ssl_.get(), plaintext.data(), plaintext.size(), &written) != 1) {
        fail("server write");
    }
    Bytes sealed;
    // Joins every pending record, so anything queued before this write goes out first.
    for (const auto& record : take_records()) {
        sealed.insert(sealed.end(), record.begin(), record.end());
    }
    return sealed;
}

asio::awaitable<void> HeldRecordsTlsServer::send(std::span<const std::uint8_t> bytes)
{
    co_await asio::async_write(socket_, asio::buffer(bytes.data(), bytes.size()), asio::use_awaitable);
}

asio::awaitable<HeldRecordsTlsServer::Bytes> HeldRecordsTlsServer::read(std::size_t size)
{
    Bytes plaintext(size);
    std::size_t at = 0;
    for (;;) {
        std::size_t n = 0;
        // Drains plaintext the session already holds before asking the socket for more.
        while (at < size && SSL_read_ex(ssl_.get(), plaintext.data() + at, size - at, &n) == 1) {
            at += n;
        }
        if (at == size) {
            co_return plaintext;
        }
        // Any error other than a wish for more input ends the test with OpenSSL's reason.
        if (SSL_get_error(ssl_.get(), 0) != SSL_ERROR_WANT_READ) {
            fail("server read");
        }
        co_await feed_once();
    }
}

asio::awaitable<void> HeldRecordsTlsServer::absorb()
{
    co_await feed_once();
    std::array<std::uint8_t, 1> plaintext{};
    std::size_t n = 0;
    // One byte of room is enough: any plaintext at all is a failure.
    if (SSL_read_ex(ssl_.get(), plaintext.data(), plaintext.size(), &n) == 1) {
        throw std::runtime_error("the client sent plaintext");
    }
    if (SSL_get_error(ssl_.get(), 0) != SSL_ERROR_WANT_READ) {
        fail("server read");
    }
}

asio::awaitable<void> HeldRecordsTlsServer::feed_once()
{
    std::array<std::uint8_t, 16 * 1024> received{};
    const auto n = co_await socket_.async_read_some(asio::buffer(received), asio::use_awaitable);
    // The BIO must take every byte, or the session would see a gap in the stream.
    if (BIO_write(from_client_, received.data(), static_cast<int>(n)) != static_cast<int>(n)) {
        fail("server input");
    }
}

}  // namespace halvane::engine::test
