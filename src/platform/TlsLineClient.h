// A line-oriented TLS client on OpenSSL, the stand-in for a TCP client with a TLS IO handler:
// connect to a host and port, write lines, read lines, close.
//
// TlsContext holds the OpenSSL client settings that several connections share: the trust store
// (OpenSSL's default paths, which honour the SSL_CERT_FILE and SSL_CERT_DIR environment
// variables), verification of the server's certificate chain, TLS 1.2 or later, no client
// certificate. Each connection also verifies that the certificate names the host it connected to
// (a DNS name, or an IP address when the host is written as one).
//
// Ownership: TlsContext owns an SSL_CTX; TlsLineClient owns its socket and SSL object and keeps its
// own reference on the context it was made with, so it may outlive the TlsContext object. Neither
// is copyable. Destroying a TlsLineClient closes its connection.
//
// Time-outs: connecting (including the handshake), reading one line and writing one line each
// give up after Timeout() (30 seconds unless changed, see SetDefaultNetworkTimeout) with a
// platform::Exception, so a silent server cannot hang the caller; a line's time counts from the
// start of the ReadLine call, so a server that sends it a byte at a time cannot stretch it. On
// top, SetDeadline gives a whole exchange of several operations one end: every operation also
// gives up when that moment has passed.
//
// Memory: a line longer than MaxLineLength() (64 KB unless changed) is refused with an exception
// instead of being collected, so no server can make the client grow without bound.
//
// Signals: a write to a peer that has gone away fails with an exception; it never raises SIGPIPE.
//
// Thread rule: one thread at a time per object; different objects may be used on different
// threads at once.
//
// Every failure is reported as platform::Exception whose message names the step and carries
// OpenSSL's or the system's reason, e.g. "TLS handshake with localhost:443 failed: certificate
// verify failed (unable to get local issuer certificate)".
#pragma once

#include <chrono>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <string>

typedef struct ssl_ctx_st SSL_CTX;
typedef struct ssl_st SSL;

namespace platform {

// The time-out that new TLS clients and HTTP GETs start with, until SetDefaultNetworkTimeout
// changes it.
inline constexpr std::chrono::milliseconds kDefaultNetworkTimeout{30000};

// The time-out given to TLS clients and HTTP GETs created from now on (objects that exist keep
// theirs). Meant for tests that drive code which creates its own clients. Any thread.
void SetDefaultNetworkTimeout(std::chrono::milliseconds timeout) noexcept;
std::chrono::milliseconds DefaultNetworkTimeout() noexcept;

class TlsContext {
public:
    // Throws platform::Exception when OpenSSL cannot create the context.
    TlsContext();
    ~TlsContext();

    TlsContext(const TlsContext&) = delete;
    TlsContext& operator=(const TlsContext&) = delete;

    // Borrowed pointer; valid while this object lives.
    SSL_CTX* Native() const noexcept { return context_; }

private:
    SSL_CTX* context_;
};

class TlsLineClient {
public:
    // Uses a context of its own.
    TlsLineClient();
    // Shares the given context's settings (takes its own reference on them).
    explicit TlsLineClient(const TlsContext& context);
    ~TlsLineClient();

    TlsLineClient(const TlsLineClient&) = delete;
    TlsLineClient& operator=(const TlsLineClient&) = delete;

    // The longest line ReadLine accepts, without its line end.
    static constexpr std::size_t kDefaultMaxLineLength = 65536;

    void SetTimeout(std::chrono::milliseconds timeout) noexcept { timeout_ = timeout; }
    std::chrono::milliseconds Timeout() const noexcept { return timeout_; }

    // Every operation from now on gives up (with "<operation> timed out.") once this moment has
    // passed, even when its own time-out has not. time_point::max() (the default) sets no end.
    void SetDeadline(std::chrono::steady_clock::time_point deadline) noexcept { deadline_ = deadline; }

    void SetMaxLineLength(std::size_t length) noexcept { maxLineLength_ = length; }
    std::size_t MaxLineLength() const noexcept { return maxLineLength_; }

    // Resolves the host, connects over TCP and completes the TLS handshake with verification.
    // An earlier connection of this object is closed first. Throws platform::Exception.
    void Connect(const std::string& host, std::uint16_t port);

    // Writes the text followed by CR LF. Throws platform::Exception when not connected, when the
    // connection is lost or when the write times out.
    void WriteLine(const std::string& text);

    // Reads up to the next LF and returns the text before it, without the LF and without a CR just
    // before it. Throws platform::Exception when the peer closes the connection before a full line
    // ("Connection closed gracefully."), when the connection fails, when the line is not complete
    // within the time-out or by the deadline ("Read timed out."), or when more than
    // MaxLineLength() bytes arrive without a line end ("Line longer than <n> bytes."; the
    // connection is then closed).
    std::string ReadLine();

    // Closes the connection (sending a TLS close notice when possible). Safe to call repeatedly.
    void Disconnect() noexcept;

    bool Connected() const noexcept { return ssl_ != nullptr; }

private:
    // Waits until the socket is ready for the direction OpenSSL asked for; throws
    // "<operation> timed out." when the deadline passes first.
    void WaitFor(int sslError, std::chrono::steady_clock::time_point deadline, const char* operation);
    // Runs aCall (SSL_connect, SSL_read or SSL_write on ssl_) until it no longer waits for the
    // socket, waiting with WaitFor in between, and returns its last result: above 0 on success,
    // otherwise with OpenSSL's verdict in aError and errno as the call left it in aSavedErrno.
    int CallUntilDone(const std::function<int()>& aCall, std::chrono::steady_clock::time_point aDeadline,
                      const char* aOperation, int& aError, int& aSavedErrno);
    [[noreturn]] void RefuseLongLine();
    // The end of an operation that starts now: the time-out from now, or the deadline when earlier.
    std::chrono::steady_clock::time_point OperationEnd() const noexcept;

    SSL_CTX* context_;
    SSL* ssl_ = nullptr;
    int socket_ = -1;
    std::string host_;
    std::uint16_t port_ = 0;
    std::string buffer_;
    std::chrono::milliseconds timeout_ = DefaultNetworkTimeout();
    std::chrono::steady_clock::time_point deadline_ = std::chrono::steady_clock::time_point::max();
    std::size_t maxLineLength_ = kDefaultMaxLineLength;
};

}  // namespace platform
