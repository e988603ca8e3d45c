#pragma once

#include <openssl/ssl.h>

#include <cstddef>
#include <cstdint>
#include <memory>
#include <span>
#include <string>
#include <vector>

namespace fast_gateway {

// The server's TLS context: its certificate chain and key.
using TlsContext = std::unique_ptr<SSL_CTX, decltype(&SSL_CTX_free)>;
TlsContext make_server_context(const std::string& cert_file, const std::string& key_file);

// TLS over one TCP socket, with the record layer kept in memory: ciphertext is moved between the
// socket and OpenSSL in large pieces, so that many records cost one system call. Owns the socket.
class TlsChannel {
public:
    TlsChannel(SSL_CTX* context, int socket);
    ~TlsChannel();
    TlsChannel(const TlsChannel&) = delete;
    TlsChannel& operator=(const TlsChannel&) = delete;

    [[nodiscard]] int socket() const { return socket_; }

    // Blocking steps, for the handshake and the login exchange. False when the peer went away or
    // the session failed.
    bool handshake();
    // Reads at least one byte of plaintext, appending it to `into`.
    bool read_some(std::string& into);
    bool write_all(std::span<const std::uint8_t> plaintext);

    // Non-blocking steps for the tunnel, once the socket is non-blocking: encrypts `plaintext` into
    // the pending ciphertext; sends what the socket takes; receives what the socket holds, appends
    // its plaintext to `into` and where each record's plaintext ends there to `record_ends`. False
    // when the connection ended or failed.
    bool queue(std::span<const std::uint8_t> plaintext);
    bool send_pending();
    [[nodiscard]] bool has_pending() const { return pending_sent_ < pending_.size(); }
    [[nodiscard]] std::size_t pending_size() const { return pending_.size() - pending_sent_; }
    bool receive(std::vector<std::uint8_t>& into, std::vector<std::size_t>& record_ends);

private:
    // Moves what OpenSSL wrote into the pending ciphertext.
    void collect_output();
    bool send_pending_blocking();
    // Gives the socket's bytes to OpenSSL; 0 at the peer's end, -1 on a failure or when nothing waits
    // (errno tells which).
    long feed_input();

    int socket_;
    SSL* ssl_;
    BIO* network_in_;   // owned by ssl_
    BIO* network_out_;  // owned by ssl_
    std::vector<std::uint8_t> pending_;
    std::size_t pending_sent_ = 0;
    std::vector<std::uint8_t> receive_area_;
};

}  // namespace fast_gateway
