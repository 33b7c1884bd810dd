// Test support for anything that speaks TLS: a certificate authority made at test time with the
// OpenSSL API, server certificates it issues, a TLS server on 127.0.0.1 that runs a scripted
// handler per connection, and a scoped environment variable (for SSL_CERT_FILE/SSL_CERT_DIR).
//
// Ownership: every class owns what it makes (keys, certificates, sockets, its thread, the
// temporary directory) and frees it in its destructor. None is copyable.
//
// Thread rule: TlsTestServer runs its handler on its own thread, one connection at a time; the
// rest is for the test's thread. ScopedEnvironment changes the process environment, so tests that
// use it must not run TLS clients on other threads at the same moment.
#pragma once

#include <atomic>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <thread>
#include <vector>

typedef struct evp_pkey_st EVP_PKEY;
typedef struct x509_st X509;
typedef struct ssl_ctx_st SSL_CTX;
typedef struct ssl_st SSL;

namespace testtls {

// A fresh directory under the system's temporary folder, removed with its content at the end.
class TemporaryDirectory {
public:
    TemporaryDirectory();
    ~TemporaryDirectory();
    TemporaryDirectory(const TemporaryDirectory&) = delete;
    TemporaryDirectory& operator=(const TemporaryDirectory&) = delete;

    const std::string& Path() const noexcept { return path_; }
    // Writes the content to Path()/name and returns the full file name.
    std::string WriteFile(const std::string& name, const std::string& content) const;

private:
    std::string path_;
};

// Sets (or, with nullopt, removes) an environment variable and restores the old state at the end.
class ScopedEnvironment {
public:
    ScopedEnvironment(std::string name, const std::optional<std::string>& value);
    ~ScopedEnvironment();
    ScopedEnvironment(const ScopedEnvironment&) = delete;
    ScopedEnvironment& operator=(const ScopedEnvironment&) = delete;

private:
    std::string name_;
    std::optional<std::string> old_;
};

// A certificate and its private key, both PEM.
struct Identity {
    std::string certificatePem;
    std::string keyPem;
};

// A self-signed root made with a new EC key.
class TestCertificateAuthority {
public:
    explicit TestCertificateAuthority(const std::string& commonName = "Dravix Test Root");
    ~TestCertificateAuthority();
    TestCertificateAuthority(const TestCertificateAuthority&) = delete;
    TestCertificateAuthority& operator=(const TestCertificateAuthority&) = delete;

    std::string CertificatePem() const;

    // A server certificate signed by this root. Each name becomes a subject alternative name:
    // an IP address entry when it parses as one, a DNS entry otherwise.
    Identity IssueServerIdentity(const std::vector<std::string>& names) const;

private:
    EVP_PKEY* key_;
    X509* certificate_;
};

// One accepted and handshaken TLS connection, as the handler sees it. Reads give up after five
// seconds so a test that goes wrong cannot hang.
class TlsServerConnection {
public:
    TlsServerConnection(SSL* ssl, int socket) : ssl_(ssl), socket_(socket) {}

    // The next line without its CR LF; nullopt when the peer closed or the read failed.
    std::optional<std::string> ReadLine();
    // Lines up to and excluding the first empty line (an HTTP request head).
    std::vector<std::string> ReadHead();
    // Whatever arrives until the peer closes (or the read times out).
    std::string ReadAll();
    bool Write(const std::string& data);
    // Sends a TLS close notice.
    void CloseNotify();

private:
    SSL* ssl_;
    int socket_;
    std::string buffer_;
};

// A TLS server on 127.0.0.1 with a port chosen by the system. Each accepted connection is
// handshaken and given to the handler; when the handler returns the connection is closed.
// A failed handshake (the client refused the certificate) is counted and skipped.
class TlsTestServer {
public:
    using Handler = std::function<void(TlsServerConnection&)>;

    TlsTestServer(const Identity& identity, Handler handler);
    ~TlsTestServer();
    TlsTestServer(const TlsTestServer&) = delete;
    TlsTestServer& operator=(const TlsTestServer&) = delete;

    std::uint16_t Port() const noexcept { return port_; }
    int HandshakeFailures() const noexcept { return handshakeFailures_.load(); }
    int ConnectionsHandled() const noexcept { return handled_.load(); }

private:
    void Serve();

    SSL_CTX* context_;
    int listener_ = -1;
    std::uint16_t port_ = 0;
    Handler handler_;
    std::atomic<bool> stop_{false};
    std::atomic<int> handshakeFailures_{0};
    std::atomic<int> handled_{0};
    std::thread thread_;
};

}  // namespace testtls
