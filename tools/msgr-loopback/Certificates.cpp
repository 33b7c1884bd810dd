/*
 * Makes a self-signed root and server certificates signed by it, and returns them as PEM text.
 * Create and Issue follow the same path: a new P-256 key, a certificate from MakeCertificate, the
 * issuer name, the extensions and, last, the signature. Smart pointers hold the key and
 * certificate on the way, so a failing step frees them. Create has to succeed before Issue or
 * CertificatePem is called, because both read the root it stores.
 */
#include "Certificates.h"

#include "Tls.h"

#include <arpa/inet.h>
#include <netinet/in.h>

#include <openssl/bio.h>
#include <openssl/evp.h>
#include <openssl/pem.h>
#include <openssl/rand.h>
#include <openssl/x509v3.h>

#include <memory>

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

// Builds the extension from its text form and appends it to aSubject. Some values are computed
// from the certificates in the context: "hash" uses the subject's public key, which must be set by
// then, and "keyid" uses the issuer's subject key identifier.
bool AddExtension(X509* aIssuer, X509* aSubject, int aNid, const char* aValue) {
    X509V3_CTX context;
    X509V3_set_ctx_nodb(&context);
    X509V3_set_ctx(&context, aIssuer, aSubject, nullptr, nullptr, 0);
    X509_EXTENSION* extension = X509V3_EXT_conf_nid(nullptr, &context, aNid, aValue);
    if (extension == nullptr) return false;
    bool added = X509_add_ext(aSubject, extension, -1) == 1;
    // X509_add_ext stores a copy, so the extension made here is freed whether or not it was added.
    X509_EXTENSION_free(extension);
    return added;
}

// A certificate for aKey named aCommonName, valid from an hour ago for a week, with a random
// serial number; the caller sets the issuer, adds extensions and signs it.
CertificatePtr MakeCertificate(EVP_PKEY* aKey, const std::string& aCommonName) {
    CertificatePtr certificate(X509_new());
    if (!certificate) return nullptr;
    // The version field counts from zero: 2 means X.509 version 3, the one that allows extensions.
    X509_set_version(certificate.get(), 2);
    unsigned char serial[16];
    RAND_bytes(serial, sizeof serial);
    serial[0] &= 0x7f;  // serial numbers are positive
    BIGNUM* number = BN_bin2bn(serial, sizeof serial, nullptr);
    // Converts in place, into the serial number the certificate already owns.
    BN_to_ASN1_INTEGER(number, X509_get_serialNumber(certificate.get()));
    BN_free(number);
    // Starting an hour back lets a client whose clock is up to an hour slow accept the certificate
    // at once.
    X509_gmtime_adj(X509_getm_notBefore(certificate.get()), -3600);
    X509_gmtime_adj(X509_getm_notAfter(certificate.get()), 7L * 24 * 3600);
    X509_set_pubkey(certificate.get(), aKey);
    X509_NAME_add_entry_by_txt(X509_get_subject_name(certificate.get()), "CN", MBSTRING_ASC,
                               reinterpret_cast<const unsigned char*>(aCommonName.c_str()), -1, -1, 0);
    return certificate;
}

std::string CertificateText(X509* aCertificate) {
    BIO* bio = BIO_new(BIO_s_mem());
    PEM_write_bio_X509(bio, aCertificate);
    char* data = nullptr;
    const long length = BIO_get_mem_data(bio, &data);
    // BIO_get_mem_data gives a pointer into the BIO's own buffer, so the text is copied before the
    // BIO is freed.
    std::string text(data, static_cast<std::size_t>(length));
    BIO_free(bio);
    return text;
}

std::string KeyText(EVP_PKEY* aKey) {
    BIO* bio = BIO_new(BIO_s_mem());
    // With no cipher given, the key is written as unencrypted PEM and needs no passphrase to load.
    PEM_write_bio_PrivateKey(bio, aKey, nullptr, nullptr, 0, nullptr, nullptr);
    char* data = nullptr;
    const long length = BIO_get_mem_data(bio, &data);
    std::string text(data, static_cast<std::size_t>(length));
    BIO_free(bio);
    return text;
}

bool IsIpAddress(const std::string& aText) {
    // Sized for the larger IPv6 form. Only the success of the parse matters; the bytes are
    // discarded.
    unsigned char buffer[sizeof(in6_addr)];
    return inet_pton(AF_INET, aText.c_str(), buffer) == 1 || inet_pton(AF_INET6, aText.c_str(), buffer) == 1;
}

}  // namespace

CertificateAuthority::~CertificateAuthority() {
    // Both free functions accept null, so an authority that was never created, or whose creation
    // failed, is destroyed without trouble.
    X509_free(certificate_);
    EVP_PKEY_free(key_);
}

bool CertificateAuthority::Create(const std::string& aCommonName, std::string& aError) {
    KeyPtr key(EVP_EC_gen("P-256"));
    CertificatePtr certificate = key ? MakeCertificate(key.get(), aCommonName) : nullptr;
    // The first failing step ends the chain. Issuer and subject are the same certificate here,
    // which makes it a root. Signing comes last because the signature covers the name and
    // extensions; a later change would invalidate it. X509_sign returns the signature's length,
    // and 0 on failure.
    if (!certificate || X509_set_issuer_name(certificate.get(), X509_get_subject_name(certificate.get())) != 1 ||
        !AddExtension(certificate.get(), certificate.get(), NID_basic_constraints, "critical,CA:TRUE") ||
        !AddExtension(certificate.get(), certificate.get(), NID_key_usage, "critical,keyCertSign,cRLSign") ||
        !AddExtension(certificate.get(), certificate.get(), NID_subject_key_identifier, "hash") ||
        X509_sign(certificate.get(), key.get(), EVP_sha256()) == 0) {
        aError = TlsErrorText("cannot make the CA certificate");
        return false;
    }
    // The members take ownership only once everything has succeeded, so after a failure they are
    // still null.
    key_ = key.release();
    certificate_ = certificate.release();
    return true;
}

std::string CertificateAuthority::CertificatePem() const {
    return CertificateText(certificate_);
}

bool CertificateAuthority::Issue(const std::vector<std::string>& aNames, Identity& aIdentity,
                                 std::string& aError) const {
    std::string alternativeNames;
    for (const std::string& name : aNames) {
        alternativeNames +=
            (alternativeNames.empty() ? "" : ",") + std::string(IsIpAddress(name) ? "IP:" : "DNS:") + name;
    }
    KeyPtr key(EVP_EC_gen("P-256"));
    // The first name also serves as the common name, which is why aNames must not be empty.
    CertificatePtr certificate = key ? MakeCertificate(key.get(), aNames.front()) : nullptr;
    // The issuer name must equal the root's subject name for a client to build the chain. The
    // authority key identifier is taken from the subject key identifier that Create put into the
    // root.
    if (!certificate || X509_set_issuer_name(certificate.get(), X509_get_subject_name(certificate_)) != 1 ||
        !AddExtension(certificate_, certificate.get(), NID_basic_constraints, "critical,CA:FALSE") ||
        !AddExtension(certificate_, certificate.get(), NID_key_usage, "critical,digitalSignature") ||
        !AddExtension(certificate_, certificate.get(), NID_ext_key_usage, "serverAuth") ||
        !AddExtension(certificate_, certificate.get(), NID_subject_key_identifier, "hash") ||
        !AddExtension(certificate_, certificate.get(), NID_authority_key_identifier, "keyid:always") ||
        !AddExtension(certificate_, certificate.get(), NID_subject_alt_name, alternativeNames.c_str()) ||
        X509_sign(certificate.get(), key_, EVP_sha256()) == 0) {
        aError = TlsErrorText("cannot make the server certificate");
        return false;
    }
    // aIdentity is written only on success; a failure leaves the caller's value as it was.
    aIdentity.certificatePem = CertificateText(certificate.get());
    aIdentity.keyPem = KeyText(key.get());
    return true;
}

}  // namespace loopback
