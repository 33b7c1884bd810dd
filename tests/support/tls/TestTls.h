// Test support for anything that speaks TLS or connects on loopback: a TLS server on 127.0.0.1
// that runs a scripted handler per connection, certificate roots and server identities, and a port
// that refuses connections. The certificates come from the loopback messenger server's certificate
// authority, and the server is built from its listeners and TLS streams, so that tests and that
// server make and serve certificates one way. It links OpenSSL, so it is a library of its own
// (dravix_test_tls) that only the messenger's tests link.
//
// Ownership: every class owns what it makes (sockets, its thread) and frees it in its destructor.
// None is copyable.
//
// Thread rule: TlsTestServer runs its handler on its own thread, one connection at a time; the
// rest is for the test's thread.
#pragma once

#include <atomic>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "msgr-loopback/Certificates.h"
#include "msgr-loopback/Socket.h"
#include "msgr-loopback/Tls.h"

namespace DRAVIX {
namespace TESTING {

using loopback::CertificateAuthority;
using loopback::Identity;

// A root named aCommonName; throws std::runtime_error when OpenSSL fails.
std::unique_ptr<CertificateAuthority> MakeRoot(const std::string& aCommonName);
// A server identity issued by aRoot for aNames; throws std::runtime_error when OpenSSL fails.
Identity IssueServerIdentity(const CertificateAuthority& aRoot, const std::vector<std::string>& aNames);

// A port on 127.0.0.1 where connections are refused: bound without listening and held until
// destroyed, so that no other socket takes the number while a test connects to it.
class ClosedPort {
public:
    ClosedPort();
    ClosedPort(const ClosedPort&) = delete;
    ClosedPort& operator=(const ClosedPort&) = delete;

    std::uint16_t Number() const noexcept { return port_; }

private:
    loopback::FileDescriptor socket_;
    std::uint16_t port_ = 0;
};

// One accepted and handshaken TLS connection, as the handler sees it. Reads give up after five
// seconds so a test that goes wrong cannot hang.
class TlsServerConnection {
public:
    explicit TlsServerConnection(loopback::TlsStream& stream) : stream_(stream) {}

    // The next line without its CR LF; nullopt when the peer closed or the read failed.
    std::optional<std::string> ReadLine();
    // Lines up to and excluding the first empty line (an HTTP request head).
    std::vector<std::string> ReadHead();
    // Whatever arrives until the peer closes (or the read times out).
    std::string ReadAll();
    bool Write(const std::string& data) { return stream_.WriteAll(data); }
    // Sends a TLS close notice.
    void CloseNotify() { stream_.CloseNotify(); }

private:
    loopback::TlsStream& stream_;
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

    std::uint16_t Port() const noexcept { return endpoint_.port; }
    int HandshakeFailures() const noexcept { return handshakeFailures_.load(); }
    int ConnectionsHandled() const noexcept { return handled_.load(); }

private:
    void Serve();

    loopback::TlsContext context_;
    loopback::Endpoint endpoint_;
    loopback::FileDescriptor listener_;
    Handler handler_;
    loopback::StopSignal stop_;
    std::atomic<int> handshakeFailures_{0};
    std::atomic<int> handled_{0};
    std::thread thread_;
};

}  // namespace TESTING
}  // namespace DRAVIX
