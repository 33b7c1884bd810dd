// Making the certificate authority and the server certificate at start-up. Every run gets
// fresh keys, so nothing secret is kept in the source tree and a stale CA file can never
// match a running server.
#include "Tls.h"

#include <openssl/err.h>
#include <openssl/evp.h>
#include <openssl/pem.h>
#include <openssl/rand.h>
#include <openssl/x509v3.h>

#include <sys/stat.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <set>

namespace loopback {

namespace {

struct KeyFree {
    void operator()(EVP_PKEY* aKey) const { EVP_PKEY_free(aKey); }
};
struct CertificateFree {
    void operator()(X509* aCertificate) const { X509_free(aCertificate); }
};
using KeyPtr = std::unique_ptr<EVP_PKEY, KeyFree>;
using CertificatePtr = std::unique_ptr<X509, CertificateFree>;

KeyPtr MakeKey() { return KeyPtr(EVP_EC_gen("P-256")); }

bool AddExtension(X509* aIssuer, X509* aSubject, int aNid, const char* aValue) {
    X509V3_CTX context;
    X509V3_set_ctx_nodb(&context);
    X509V3_set_ctx(&context, aIssuer, aSubject, nullptr, nullptr, 0);
    X509_EXTENSION* extension = X509V3_EXT_conf_nid(nullptr, &context, aNid, aValue);
    if (extension == nullptr) return false;
    bool added = X509_add_ext(aSubject, extension, -1) == 1;
    X509_EXTENSION_free(extension);
    return added;
}

// A certificate for aKey named aCommonName, valid from an hour ago for a week; the caller
// adds extensions and signs it.
CertificatePtr MakeCertificate(EVP_PKEY* aKey, const char* aCommonName, X509_NAME* aIssuerName) {
    CertificatePtr certificate(X509_new());
    if (!certificate) return nullptr;
    X509_set_version(certificate.get(), 2);
    unsigned char serial[16];
    RAND_bytes(serial, sizeof serial);
    serial[0] &= 0x7f;  // serial numbers are positive
    BIGNUM* number = BN_bin2bn(serial, sizeof serial, nullptr);
    BN_to_ASN1_INTEGER(number, X509_get_serialNumber(certificate.get()));
    BN_free(number);
    X509_gmtime_adj(X509_getm_notBefore(certificate.get()), -3600);
    X509_gmtime_adj(X509_getm_notAfter(certificate.get()), 7L * 24 * 3600);
    X509_set_pubkey(certificate.get(), aKey);
    X509_NAME* name = X509_get_subject_name(certificate.get());
    X509_NAME_add_entry_by_txt(name, "O", MBSTRING_ASC, reinterpret_cast<const unsigned char*>("msgr-loopback"), -1, -1, 0);
    X509_NAME_add_entry_by_txt(name, "CN", MBSTRING_ASC, reinterpret_cast<const unsigned char*>(aCommonName), -1, -1, 0);
    X509_set_issuer_name(certificate.get(), aIssuerName != nullptr ? aIssuerName : name);
    return certificate;
}

bool WritePem(const std::string& aPath, X509* aCertificate, EVP_PKEY* aKey, std::string& aError) {
    std::FILE* file = std::fopen(aPath.c_str(), "wb");
    if (file == nullptr) {
        aError = "cannot write " + aPath + ": " + std::strerror(errno);
        return false;
    }
    bool written = aCertificate != nullptr ? PEM_write_X509(file, aCertificate) == 1
                                           : PEM_write_PrivateKey(file, aKey, nullptr, nullptr, 0, nullptr, nullptr) == 1;
    written = std::fclose(file) == 0 && written;
    if (!written) aError = "cannot write " + aPath;
    return written;
}

}  // namespace

bool TlsContext::Create(const std::string& aDirectory, const std::vector<std::string>& aAddresses, std::string& aError) {
    if (::mkdir(aDirectory.c_str(), 0700) != 0 && errno != EEXIST) {
        aError = "cannot create " + aDirectory + ": " + std::strerror(errno);
        return false;
    }
    KeyPtr caKey = MakeKey();
    KeyPtr serverKey = MakeKey();
    if (!caKey || !serverKey) {
        aError = TlsErrorText("key generation failed");
        return false;
    }
    CertificatePtr ca = MakeCertificate(caKey.get(), "msgr-loopback test CA", nullptr);
    if (!ca || !AddExtension(ca.get(), ca.get(), NID_basic_constraints, "critical,CA:TRUE") ||
        !AddExtension(ca.get(), ca.get(), NID_key_usage, "critical,keyCertSign,cRLSign") ||
        !AddExtension(ca.get(), ca.get(), NID_subject_key_identifier, "hash") ||
        X509_sign(ca.get(), caKey.get(), EVP_sha256()) == 0) {
        aError = TlsErrorText("cannot make the CA certificate");
        return false;
    }

    std::string alternativeNames = "DNS:localhost";
    for (const std::string& address : std::set<std::string>(aAddresses.begin(), aAddresses.end())) {
        alternativeNames += ",IP:" + address;
    }
    CertificatePtr server = MakeCertificate(serverKey.get(), "localhost", X509_get_subject_name(ca.get()));
    if (!server || !AddExtension(ca.get(), server.get(), NID_basic_constraints, "critical,CA:FALSE") ||
        !AddExtension(ca.get(), server.get(), NID_key_usage, "critical,digitalSignature,keyEncipherment") ||
        !AddExtension(ca.get(), server.get(), NID_ext_key_usage, "serverAuth") ||
        !AddExtension(ca.get(), server.get(), NID_subject_key_identifier, "hash") ||
        !AddExtension(ca.get(), server.get(), NID_authority_key_identifier, "keyid:always") ||
        !AddExtension(ca.get(), server.get(), NID_subject_alt_name, alternativeNames.c_str()) ||
        X509_sign(server.get(), caKey.get(), EVP_sha256()) == 0) {
        aError = TlsErrorText("cannot make the server certificate");
        return false;
    }

    caPath_ = aDirectory + "/ca.pem";
    if (!WritePem(caPath_, ca.get(), nullptr, aError) || !WritePem(aDirectory + "/server.pem", server.get(), nullptr, aError) ||
        !WritePem(aDirectory + "/server-key.pem", nullptr, serverKey.get(), aError)) {
        return false;
    }

    context_ = SSL_CTX_new(TLS_server_method());
    // Clients that close the socket without a close_notify are common; treat that as an
    // ordinary end of the connection.
    if (context_ != nullptr) SSL_CTX_set_options(context_, SSL_OP_IGNORE_UNEXPECTED_EOF);
    if (context_ == nullptr || SSL_CTX_set_min_proto_version(context_, TLS1_2_VERSION) != 1 ||
        SSL_CTX_use_certificate(context_, server.get()) != 1 || SSL_CTX_use_PrivateKey(context_, serverKey.get()) != 1 ||
        SSL_CTX_check_private_key(context_) != 1 || SSL_CTX_add1_chain_cert(context_, ca.get()) != 1) {
        aError = TlsErrorText("cannot set up the TLS server context");
        return false;
    }
    return true;
}

}  // namespace loopback
