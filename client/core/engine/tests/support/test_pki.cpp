/*
 * Builds a throwaway PKI with OpenSSL: a self-signed P-256 CA certificate and a server certificate
 * for localhost signed by the CA key, returned as PEM text. OpenSSL objects live in unique_ptr
 * aliases whose deleter calls the matching free function, so each is freed on every path. The
 * checked steps that fail throw std::runtime_error from check() instead of returning a partial
 * result.
 */
#include "test_pki.hpp"

#include <openssl/bio.h>
#include <openssl/evp.h>
#include <openssl/pem.h>
#include <openssl/x509.h>
#include <openssl/x509v3.h>

#include <memory>
#include <stdexcept>

namespace halvane::engine::test {
namespace {

// Takes the free function as a template argument, so the deleter holds no pointer of its own.
template <class T, void (*Free)(T*)>
struct Deleter {
    void operator()(T* p) const { Free(p); }
};
using Key = std::unique_ptr<EVP_PKEY, Deleter<EVP_PKEY, EVP_PKEY_free>>;
using Certificate = std::unique_ptr<X509, Deleter<X509, X509_free>>;
using Bio = std::unique_ptr<BIO, Deleter<BIO, BIO_free_all>>;
using Extension = std::unique_ptr<X509_EXTENSION, Deleter<X509_EXTENSION, X509_EXTENSION_free>>;

void check(bool ok, const char* what)
{
    if (!ok) {
        throw std::runtime_error(std::string("test PKI: ") + what);
    }
}

Key make_key()
{
    // Null when the key cannot be generated, which check turns into an exception.
    Key key(EVP_EC_gen("P-256"));
    check(key != nullptr, "key generation");
    return key;
}

void add_extension(X509* certificate, X509* issuer, int nid, const char* value)
{
    X509V3_CTX context;
    // No configuration database is attached, so extension values cannot refer to configuration
    // sections.
    X509V3_set_ctx_nodb(&context);
    X509V3_set_ctx(&context, issuer, certificate, nullptr, nullptr, 0);
    Extension extension(X509V3_EXT_conf_nid(nullptr, &context, nid, value));
    // One check covers both a value that could not be parsed and an extension that could not be
    // added.
    check(extension != nullptr && X509_add_ext(certificate, extension.get(), -1) == 1, "extension");
}

// A certificate for `key` named `common_name`, signed by `issuer_key` (itself when `issuer` is null).
Certificate make_certificate(EVP_PKEY* key, const char* common_name, X509* issuer, EVP_PKEY* issuer_key, long serial)
{
    Certificate certificate(X509_new());
    check(certificate != nullptr, "certificate");
    X509* cert = certificate.get();
    X509_set_version(cert, X509_VERSION_3);
    ASN1_INTEGER_set(X509_get_serialNumber(cert), serial);
    // Valid from an hour before now to a day after, so small clock differences do not make the
    // certificate not yet valid.
    X509_gmtime_adj(X509_getm_notBefore(cert), -3600);
    X509_gmtime_adj(X509_getm_notAfter(cert), 24 * 3600);
    X509_set_pubkey(cert, key);
    X509_NAME* name = X509_get_subject_name(cert);
    X509_NAME_add_entry_by_txt(name, "CN", MBSTRING_ASC, reinterpret_cast<const unsigned char*>(common_name), -1, -1, 0);
    // With no issuer the certificate names itself as issuer and is signed by its own key.
    X509* signer = issuer != nullptr ? issuer : cert;
    X509_set_issuer_name(cert, X509_get_subject_name(signer));
    if (issuer == nullptr) {
        // The CA is marked as one in critical basic constraints and may only sign certificates and
        // revocation lists.
        add_extension(cert, signer, NID_basic_constraints, "critical,CA:TRUE");
        add_extension(cert, signer, NID_key_usage, "critical,keyCertSign,cRLSign");
    } else {
        add_extension(cert, signer, NID_basic_constraints, "critical,CA:FALSE");
        add_extension(cert, signer, NID_ext_key_usage, "serverAuth");
        // Both names are listed so a client connecting by either passes the host name check.
        add_extension(cert, signer, NID_subject_alt_name, "DNS:localhost,IP:127.0.0.1");
    }
    // Signing comes last, since the signature covers every field and extension set above.
    check(X509_sign(cert, issuer_key, EVP_sha256()) > 0, "signing");
    return certificate;
}

template <class Write>
std::string to_pem(Write write)
{
    Bio bio(BIO_new(BIO_s_mem()));
    check(bio != nullptr && write(bio.get()) == 1, "PEM encoding");
    char* data = nullptr;
    // The pointer refers into the BIO's own buffer, so the text is copied out before the BIO is
    // freed at return.
    const long size = BIO_get_mem_data(bio.get(), &data);
    return std::string(data, static_cast<std::size_t>(size));
}

}  // namespace

TestPki make_test_pki()
{
    const auto ca_key = make_key();
    // Serials 1 and 2 keep the two certificates from the same issuer distinct.
    const auto ca = make_certificate(ca_key.get(), "Halvane test CA", nullptr, ca_key.get(), 1);
    const auto server_key = make_key();
    const auto server = make_certificate(server_key.get(), "localhost", ca.get(), ca_key.get(), 2);
    // The order matches TestPki's fields: CA certificate, server certificate, server key.
    return {
        to_pem([&](BIO* bio) { return PEM_write_bio_X509(bio, ca.get()); }),
        to_pem([&](BIO* bio) { return PEM_write_bio_X509(bio, server.get()); }),
        to_pem([&](BIO* bio) {
            // The key is written unencrypted: no cipher and no passphrase.
            return PEM_write_bio_PrivateKey(bio, server_key.get(), nullptr, nullptr, 0, nullptr, nullptr);
        }),
    };
}

}  // namespace halvane::engine::test
