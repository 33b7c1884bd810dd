// A certificate authority made at run time and the server certificates it issues. Every run
// gets fresh keys, so nothing secret is kept in the source tree and a stale CA file can never
// match a running server. The loopback server makes one at start-up; the TLS tests of the
// platform layer make theirs (a trusted and an untrusted root) the same way.
//
// Ownership: a CertificateAuthority owns its key and its certificate and frees them; not
// copyable. Once created it is only read, so Issue may run on several threads at once.
#pragma once

#include <string>
#include <vector>

typedef struct evp_pkey_st EVP_PKEY;
typedef struct x509_st X509;

namespace loopback {

// A certificate and its private key, both PEM text.
struct Identity {
    std::string certificatePem;
    std::string keyPem;
};

class CertificateAuthority {
public:
    CertificateAuthority() = default;
    ~CertificateAuthority();
    CertificateAuthority(const CertificateAuthority&) = delete;
    CertificateAuthority& operator=(const CertificateAuthority&) = delete;

    // Makes a self-signed root named aCommonName with a new P-256 key, valid from an hour ago
    // for a week. False with aError when OpenSSL fails.
    // REQUIRES: not created yet.
    bool Create(const std::string& aCommonName, std::string& aError);
    // REQUIRES: created.
    std::string CertificatePem() const;
    // A server certificate signed by this root. Each name becomes a subject alternative name:
    // an IP address entry when it parses as an IPv4 or IPv6 address, a DNS entry otherwise.
    // REQUIRES: created; aNames not empty.
    bool Issue(const std::vector<std::string>& aNames, Identity& aIdentity, std::string& aError) const;

private:
    EVP_PKEY* key_ = nullptr;
    X509* certificate_ = nullptr;
};

}  // namespace loopback
