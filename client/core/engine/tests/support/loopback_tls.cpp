#include "loopback_tls.hpp"

#include <boost/asio/ssl/host_name_verification.hpp>

#include <openssl/evp.h>
#include <openssl/x509.h>
#include <openssl/x509v3.h>

#include <memory>
#include <stdexcept>
#include <thread>

namespace halvane::engine::test {

namespace {

using KeyPtr = std::unique_ptr<EVP_PKEY, decltype(&EVP_PKEY_free)>;
using CertPtr = std::unique_ptr<X509, decltype(&X509_free)>;
using ExtensionPtr = std::unique_ptr<X509_EXTENSION, decltype(&X509_EXTENSION_free)>;

void require(bool ok, const char* what)
{
    if (!ok) {
        throw std::runtime_error(what);
    }
}

CertPtr make_certificate(EVP_PKEY* key)
{
    CertPtr cert(X509_new(), X509_free);
    require(cert != nullptr, "X509_new");
    require(X509_set_version(cert.get(), X509_VERSION_3) == 1, "X509_set_version");
    require(ASN1_INTEGER_set(X509_get_serialNumber(cert.get()), 1) == 1, "serial number");
    require(X509_gmtime_adj(X509_getm_notBefore(cert.get()), -3600) != nullptr, "not before");
    require(X509_gmtime_adj(X509_getm_notAfter(cert.get()), 24 * 3600) != nullptr, "not after");
    require(X509_set_pubkey(cert.get(), key) == 1, "X509_set_pubkey");
    auto* name = X509_get_subject_name(cert.get());
    require(X509_NAME_add_entry_by_txt(name, "CN", MBSTRING_ASC, reinterpret_cast<const unsigned char*>("localhost"),
                                       -1, -1, 0) == 1,
            "subject");
    require(X509_set_issuer_name(cert.get(), name) == 1, "issuer");
    ExtensionPtr alt_name(X509V3_EXT_conf_nid(nullptr, nullptr, NID_subject_alt_name, "DNS:localhost"),
                          X509_EXTENSION_free);
    require(alt_name != nullptr && X509_add_ext(cert.get(), alt_name.get(), -1) == 1, "subjectAltName");
    require(X509_sign(cert.get(), key, EVP_sha256()) > 0, "X509_sign");
    return cert;
}

}  // namespace

LoopbackTls::LoopbackTls()
    : server_context_(asio::ssl::context::tls_server), client_context_(asio::ssl::context::tls_client)
{
    KeyPtr key(EVP_EC_gen("P-256"), EVP_PKEY_free);
    require(key != nullptr, "EVP_EC_gen");
    const auto cert = make_certificate(key.get());
    require(SSL_CTX_use_certificate(server_context_.native_handle(), cert.get()) == 1, "use_certificate");
    require(SSL_CTX_use_PrivateKey(server_context_.native_handle(), key.get()) == 1, "use_PrivateKey");
    require(X509_STORE_add_cert(SSL_CTX_get_cert_store(client_context_.native_handle()), cert.get()) == 1,
            "trust certificate");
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
    require(SSL_set_tlsext_host_name(client.native_handle(), "localhost") == 1, "SNI");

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
