/*
 * Runs a server-side TLS session whose record layer works through two memory BIOs. feed_input
 * fills network_in_ from the socket, up to 256 KiB per recv, and collect_output moves what OpenSSL
 * wrote to network_out_ into pending_. send_pending then pushes pending_ to the socket, with
 * pending_sent_ marking how much the socket has already taken. The blocking helpers loop on one
 * OpenSSL call: after each call they flush output, and they feed input only when OpenSSL wants to
 * read. queue, send_pending and receive split the same work so that a poll loop can drive it.
 */
#include "tls_channel.hpp"

#include <openssl/err.h>

#include <sys/socket.h>
#include <unistd.h>

#include <cerrno>
#include <stdexcept>

namespace fast_gateway {

namespace {

constexpr std::size_t kReceiveArea = 256 * 1024;
// The most plaintext a TLS record carries.
constexpr std::size_t kLargestRecord = 16384;

}  // namespace

TlsContext make_server_context(const std::string& cert_file, const std::string& key_file)
{
    TlsContext context(SSL_CTX_new(TLS_server_method()), &SSL_CTX_free);
    // Any failure throws; the unique_ptr frees the context as the exception leaves.
    if (!context || SSL_CTX_use_certificate_chain_file(context.get(), cert_file.c_str()) != 1 ||
        SSL_CTX_use_PrivateKey_file(context.get(), key_file.c_str(), SSL_FILETYPE_PEM) != 1) {
        throw std::runtime_error("cannot load the certificate or key");
    }
    return context;
}

TlsChannel::TlsChannel(SSL_CTX* context, int socket)
    : socket_(socket), ssl_(SSL_new(context)), network_in_(BIO_new(BIO_s_mem())), network_out_(BIO_new(BIO_s_mem())),
      receive_area_(kReceiveArea)
{
    // An empty memory BIO reports "retry" rather than the end, as a socket without data would.
    BIO_set_mem_eof_return(network_in_, -1);
    // ssl_ takes ownership of both BIOs, and SSL_free releases them with it.
    SSL_set_bio(ssl_, network_in_, network_out_);
    // Server side: the handshake proceeds as a ClientHello arrives.
    SSL_set_accept_state(ssl_);
}

TlsChannel::~TlsChannel()
{
    SSL_free(ssl_);
    ::close(socket_);
}

void TlsChannel::collect_output()
{
    char* data = nullptr;
    // BIO_get_mem_data yields a pointer to the buffered ciphertext and its length. The reset below
    // empties the BIO, so the same bytes are never appended twice.
    const long size = BIO_get_mem_data(network_out_, &data);
    if (size > 0) {
        pending_.insert(pending_.end(), data, data + size);
        (void)BIO_reset(network_out_);
    }
}

bool TlsChannel::send_pending()
{
    while (has_pending()) {
        // MSG_NOSIGNAL makes a closed peer an EPIPE error instead of a SIGPIPE.
        const auto n = ::send(socket_, pending_.data() + pending_sent_, pending_.size() - pending_sent_, MSG_NOSIGNAL);
        if (n < 0) {
            if (errno == EINTR) {
                continue;
            }
            // EAGAIN means the socket is full: the rest stays pending and the call still succeeds.
            return errno == EAGAIN;
        }
        pending_sent_ += static_cast<std::size_t>(n);
    }
    // Reached only after everything was sent, so the buffer does not keep growing.
    pending_.clear();
    pending_sent_ = 0;
    return true;
}

bool TlsChannel::send_pending_blocking()
{
    collect_output();
    // True only when every pending byte went out.
    return send_pending() && !has_pending();
}

long TlsChannel::feed_input()
{
    for (;;) {
        const auto n = ::recv(socket_, receive_area_.data(), receive_area_.size(), 0);
        if (n < 0 && errno == EINTR) {
            continue;
        }
        if (n > 0) {
            // n is 0 when the peer closed, and -1 with errno set on failure.
            BIO_write(network_in_, receive_area_.data(), static_cast<int>(n));
        }
        return n;
    }
}

bool TlsChannel::handshake()
{
    for (;;) {
        // Emptied so that SSL_get_error judges only this call.
        ERR_clear_error();
        const int done = SSL_do_handshake(ssl_);
        // Flight messages such as ServerHello must go out even before the handshake is done, since
        // the client waits for them.
        if (!send_pending_blocking()) {
            return false;
        }
        if (done == 1) {
            return true;
        }
        if (SSL_get_error(ssl_, done) != SSL_ERROR_WANT_READ || feed_input() <= 0) {
            return false;
        }
    }
}

bool TlsChannel::read_some(std::string& into)
{
    char area[16384];
    for (;;) {
        ERR_clear_error();
        const int n = SSL_read(ssl_, area, sizeof area);
        // Reading can also produce ciphertext to send, which goes out before returning.
        if (!send_pending_blocking()) {
            return false;
        }
        if (n > 0) {
            into.append(area, static_cast<std::size_t>(n));
            return true;
        }
        if (SSL_get_error(ssl_, n) != SSL_ERROR_WANT_READ || feed_input() <= 0) {
            return false;
        }
    }
}

bool TlsChannel::write_all(std::span<const std::uint8_t> plaintext)
{
    return queue(plaintext) && send_pending_blocking();
}

bool TlsChannel::queue(std::span<const std::uint8_t> plaintext)
{
    if (plaintext.empty()) {
        return true;
    }
    ERR_clear_error();
    // A memory BIO takes everything, so the write is never partial.
    const int n = SSL_write(ssl_, plaintext.data(), static_cast<int>(plaintext.size()));
    collect_output();
    // True only when the whole plaintext was encrypted.
    return n == static_cast<int>(plaintext.size());
}

bool TlsChannel::receive(std::vector<std::uint8_t>& into, std::vector<std::size_t>& record_ends)
{
    const auto fed = feed_input();
    // A result of -1 with EAGAIN means the socket had nothing new. OpenSSL may still hold buffered
    // records, so reading goes on.
    if (fed == 0 || (fed < 0 && errno != EAGAIN)) {
        return false;
    }
    for (;;) {
        // One SSL_read gives at most one record's plaintext, and this much room takes any record
        // whole, so each read that gives bytes is exactly one record.
        const auto at = into.size();
        // The buffer grows by one record's room and shrinks back to what was read. E.g. 100 bytes
        // held plus a 1400-byte record gives 1500, which is pushed as that record's end.
        into.resize(at + kLargestRecord);
        ERR_clear_error();
        const int n = SSL_read(ssl_, into.data() + at, static_cast<int>(kLargestRecord));
        into.resize(at + static_cast<std::size_t>(n > 0 ? n : 0));
        if (n > 0) {
            record_ends.push_back(into.size());
        } else {
            // Output written while reading, such as an alert, is kept for sending.
            collect_output();
            const int error = SSL_get_error(ssl_, n);
            // WANT_READ means the input is used up and the session lives; a close or any error
            // ends it.
            return error == SSL_ERROR_WANT_READ;
        }
    }
}

}  // namespace fast_gateway
