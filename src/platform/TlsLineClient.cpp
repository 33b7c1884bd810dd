/*
 * Runs a verified TLS connection over a non-blocking socket and exchanges text lines on it.
 * Connect opens the TCP socket, binds an SSL object to it and completes the handshake; WriteLine
 * and ReadLine then need that session and throw without it. The handshake, writes and reads go
 * through CallUntilDone, which repeats the OpenSSL call and polls the socket in between until one
 * fixed end time. Received bytes gather in buffer_, which can hold several lines between calls.
 * Disconnect returns the object to its unconnected state, so it can connect again.
 */
#include "platform/TlsLineClient.h"

#include <arpa/inet.h>
#include <netdb.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <openssl/err.h>
#include <openssl/ssl.h>
#include <openssl/x509v3.h>

#include <atomic>
#include <cerrno>
#include <cstring>

#include "platform/PlatformException.h"
#include "platform/SigpipeGuard.h"

namespace platform {
namespace {

using Clock = std::chrono::steady_clock;

// Drains OpenSSL's error queue of the calling thread into one text; this is the only place
// where OpenSSL errors become messages.
std::string OpenSslErrorText(SSL* ssl, int result, int sslError, int savedErrno) {
    std::string text;
    unsigned long code;
    // ERR_get_error removes the oldest entry on each call, so the loop leaves the queue empty and
    // lists the causes in the order they occurred.
    while ((code = ERR_get_error()) != 0) {
        char buffer[256];
        ERR_error_string_n(code, buffer, sizeof buffer);
        if (!text.empty()) {
            text += "; ";
        }
        text += buffer;
    }
    // The handshake failure passes its session here so that the certificate verdict joins the
    // text; the other callers pass null and get the queue's text alone.
    if (ssl != nullptr) {
        const long verify = SSL_get_verify_result(ssl);
        if (verify != X509_V_OK) {
            text += " (";
            text += X509_verify_cert_error_string(verify);
            text += ")";
        }
    }
    if (text.empty()) {
        // An empty queue leaves only the verdict and errno to go by. With SSL_ERROR_SYSCALL and
        // errno 0, a result of 0 reads "connection closed by peer" and a result of -1 "unexpected
        // end of connection".
        if (sslError == SSL_ERROR_ZERO_RETURN || (sslError == SSL_ERROR_SYSCALL && savedErrno == 0)) {
            text = result == 0 ? "connection closed by peer" : "unexpected end of connection";
        } else if (sslError == SSL_ERROR_SYSCALL) {
            text = std::strerror(savedErrno);
        } else {
            text = "TLS error " + std::to_string(sslError);
        }
    }
    return text;
}

SSL_CTX* NewClientContext() {
    SSL_CTX* context = SSL_CTX_new(TLS_client_method());
    if (context == nullptr) {
        throw Exception("Could not create a TLS context: " + OpenSslErrorText(nullptr, -1, SSL_ERROR_SSL, 0));
    }
    SSL_CTX_set_min_proto_version(context, TLS1_2_VERSION);
    // OpenSSL's default paths read SSL_CERT_FILE and SSL_CERT_DIR when they are set.
    SSL_CTX_set_default_verify_paths(context);
    // With no callback OpenSSL's own verdict stands, so a chain that does not verify makes
    // SSL_connect fail.
    SSL_CTX_set_verify(context, SSL_VERIFY_PEER, nullptr);
    // Partial writes let SSL_write return after sending only some of the data, which the loop in
    // WriteLine relies on to advance.
    SSL_CTX_set_mode(context, SSL_MODE_ENABLE_PARTIAL_WRITE | SSL_MODE_ACCEPT_MOVING_WRITE_BUFFER);
    // Loading the trust store can leave entries in this thread's queue; they would otherwise turn
    // up in the text of a later, unrelated error.
    ERR_clear_error();
    return context;
}

int MillisecondsUntil(Clock::time_point deadline) {
    const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - Clock::now());
    // A deadline that has passed must give 0, because poll takes a negative time-out as waiting
    // without end. Fractions are cut off, so 0.7 ms left also gives 0, a check without waiting.
    return left.count() <= 0 ? 0 : static_cast<int>(left.count());
}

// Waits for the events on the descriptor until the deadline. Returns false on time-out.
bool PollUntil(int socket, short events, Clock::time_point deadline) {
    for (;;) {
        pollfd entry{socket, events, 0};
        // The time left is worked out anew each round, so a signal that interrupts the wait does
        // not extend it.
        const int result = ::poll(&entry, 1, MillisecondsUntil(deadline));
        // An error or hang-up on the socket also counts as a result, so true means that the next
        // call will not block, not that it will succeed.
        if (result > 0) {
            return true;
        }
        if (result == 0) {
            return false;
        }
        if (errno != EINTR) {
            throw Exception(std::string("Waiting on the connection failed: ") + std::strerror(errno));
        }
    }
}

// Connects a non-blocking TCP socket to the first address of the host that accepts, within the
// deadline. Returns the socket; throws with the last failure's reason.
int ConnectTcp(const std::string& host, std::uint16_t port, Clock::time_point deadline) {
    addrinfo hints{};
    hints.ai_family = AF_UNSPEC;
    hints.ai_socktype = SOCK_STREAM;
    hints.ai_protocol = IPPROTO_TCP;
    addrinfo* addresses = nullptr;
    const std::string service = std::to_string(port);
    const std::string where = host + ":" + service;
    const int lookup = ::getaddrinfo(host.c_str(), service.c_str(), &hints, &addresses);
    if (lookup != 0) {
        throw Exception("Could not resolve host " + host + ": " + ::gai_strerror(lookup));
    }
    std::string reason = "no address";
    int connected = -1;
    // The addresses are tried in the resolver's order and share one deadline; it is not renewed
    // for each.
    for (addrinfo* address = addresses; address != nullptr && connected < 0; address = address->ai_next) {
        const int socket =
            ::socket(address->ai_family, address->ai_socktype | SOCK_NONBLOCK | SOCK_CLOEXEC, address->ai_protocol);
        if (socket < 0) {
            reason = std::strerror(errno);
            continue;
        }
        int error = 0;
        if (::connect(socket, address->ai_addr, address->ai_addrlen) != 0) {
            error = errno;
            if (error == EINPROGRESS) {
                if (!PollUntil(socket, POLLOUT, deadline)) {
                    error = ETIMEDOUT;
                } else {
                    // The socket turns writable when the attempt ends, whether it succeeded or
                    // not. SO_ERROR tells which: it stores 0 in error on success and the failure's
                    // code otherwise.
                    socklen_t length = sizeof error;
                    if (::getsockopt(socket, SOL_SOCKET, SO_ERROR, &error, &length) != 0) {
                        error = errno;
                    }
                }
            }
        }
        if (error == 0) {
            connected = socket;
        } else {
            reason = std::strerror(error);
            ::close(socket);
        }
    }
    ::freeaddrinfo(addresses);
    if (connected < 0) {
        throw Exception("Could not connect to " + where + ": " + reason);
    }
    return connected;
}

bool IsIpAddress(const std::string& host) {
    // Sized for the 16 bytes of an IPv6 address, which also holds the 4 bytes of an IPv4 one.
    unsigned char buffer[sizeof(in6_addr)];
    return ::inet_pton(AF_INET, host.c_str(), buffer) == 1 || ::inet_pton(AF_INET6, host.c_str(), buffer) == 1;
}

// Kept as a plain count so that it can be atomic. A client copies it into timeout_ when it is
// constructed.
std::atomic<std::chrono::milliseconds::rep> gDefaultTimeout{kDefaultNetworkTimeout.count()};

}  // namespace

void SetDefaultNetworkTimeout(std::chrono::milliseconds timeout) noexcept {
    gDefaultTimeout.store(timeout.count());
}

std::chrono::milliseconds DefaultNetworkTimeout() noexcept {
    return std::chrono::milliseconds(gDefaultTimeout.load());
}

TlsContext::TlsContext() : context_(NewClientContext()) {}

TlsContext::~TlsContext() {
    SSL_CTX_free(context_);
}

TlsLineClient::TlsLineClient() : context_(NewClientContext()) {}

TlsLineClient::TlsLineClient(const TlsContext& context) : context_(context.Native()) {
    // Balances the SSL_CTX_free in the destructor, which drops one reference whichever constructor
    // ran.
    SSL_CTX_up_ref(context_);
}

TlsLineClient::~TlsLineClient() {
    Disconnect();
    SSL_CTX_free(context_);
}

void TlsLineClient::WaitFor(int sslError, Clock::time_point deadline, const char* operation) {
    // The direction comes from OpenSSL's verdict, not from the operation: a read may have to wait
    // until it can write, and a write until it can read.
    const short events = sslError == SSL_ERROR_WANT_WRITE ? POLLOUT : POLLIN;
    if (!PollUntil(socket_, events, deadline)) {
        throw Exception(std::string(operation) + " timed out.");
    }
}

int TlsLineClient::CallUntilDone(const std::function<int()>& aCall, Clock::time_point aDeadline, const char* aOperation,
                                 int& aError, int& aSavedErrno) {
    for (;;) {
        // SSL_get_error also looks at the thread's error queue, so an entry left by earlier work
        // could make it misjudge this call.
        ERR_clear_error();
        int result;
        {
            // Reading too may write, to answer a renegotiation or key update.
            SigpipeGuard guard;
            result = aCall();
            // Taken at once, before SSL_get_error or the end of the guard can change errno.
            aSavedErrno = errno;
            aError = result > 0 ? SSL_ERROR_NONE : SSL_get_error(ssl_, result);
        }
        if (aError != SSL_ERROR_WANT_READ && aError != SSL_ERROR_WANT_WRITE) {
            return result;
        }
        WaitFor(aError, aDeadline, aOperation);
    }
}

// With a time-out of 30 s, a deadline 5 s away is returned itself, while one 90 s away gives now
// plus 30 s. A deadline already passed leaves a negative remainder and is returned too, so a wait
// on it ends at once.
Clock::time_point TlsLineClient::OperationEnd() const noexcept {
    const Clock::time_point now = Clock::now();
    // A deadline that is already near comes first; comparing the time left avoids adding the
    // time-out to a deadline of time_point::max().
    return deadline_ - now < timeout_ ? deadline_ : now + timeout_;
}

void TlsLineClient::Connect(const std::string& host, std::uint16_t port) {
    Disconnect();
    // Fixed once, so the TCP connection and the handshake draw on the same time.
    const Clock::time_point deadline = OperationEnd();
    socket_ = ConnectTcp(host, port, deadline);
    host_ = host;
    port_ = port;
    const std::string where = host + ":" + std::to_string(port);

    ERR_clear_error();
    ssl_ = SSL_new(context_);
    if (ssl_ == nullptr) {
        // The reason has to be read before Disconnect, which clears the error queue.
        const std::string reason = OpenSslErrorText(nullptr, -1, SSL_ERROR_SSL, 0);
        Disconnect();
        throw Exception("TLS set-up for " + where + " failed: " + reason);
    }
    SSL_set_fd(ssl_, socket_);
    bool named;
    if (IsIpAddress(host)) {
        // An address is matched against the certificate's IP entries. No server name is sent,
        // since that extension carries DNS names only.
        named = X509_VERIFY_PARAM_set1_ip_asc(SSL_get0_param(ssl_), host.c_str()) == 1;
    } else {
        // Both calls are needed: the first tells the server which name is wanted, so it can pick
        // its certificate, and the second makes verification compare the certificate with that
        // name.
        named = SSL_set_tlsext_host_name(ssl_, host.c_str()) == 1 && SSL_set1_host(ssl_, host.c_str()) == 1;
    }
    if (!named) {
        const std::string reason = OpenSslErrorText(nullptr, -1, SSL_ERROR_SSL, 0);
        Disconnect();
        throw Exception("TLS set-up for " + where + " failed: " + reason);
    }

    try {
        int error;
        int savedErrno;
        const int result =
            CallUntilDone([this] { return SSL_connect(ssl_); }, deadline, "TLS handshake", error, savedErrno);
        if (result <= 0) {
            throw Exception("TLS handshake with " + where +
                            " failed: " + OpenSslErrorText(ssl_, result, error, savedErrno));
        }
    } catch (...) {
        // No close notice after a failed handshake: the session never existed.
        SSL_free(ssl_);
        // Resetting both members makes Connected() false and keeps a later Disconnect from
        // releasing them twice.
        ssl_ = nullptr;
        ::close(socket_);
        socket_ = -1;
        throw;
    }
}

void TlsLineClient::WriteLine(const std::string& text) {
    if (ssl_ == nullptr) {
        throw Exception("Not connected.");
    }
    const std::string data = text + "\r\n";
    const Clock::time_point deadline = OperationEnd();
    std::size_t written = 0;
    while (written < data.size()) {
        int error;
        int savedErrno;
        const int result = CallUntilDone(
            [&] { return SSL_write(ssl_, data.data() + written, static_cast<int>(data.size() - written)); }, deadline,
            "Write", error, savedErrno);
        if (result <= 0) {
            throw Exception("Write to " + host_ + ":" + std::to_string(port_) +
                            " failed: " + OpenSslErrorText(nullptr, result, error, savedErrno));
        }
        // If 16384 bytes of a 20002-byte line are taken, the next call starts at offset 16384 with
        // 3618 left, still under the same deadline.
        written += static_cast<std::size_t>(result);
    }
}

std::string TlsLineClient::ReadLine() {
    if (ssl_ == nullptr) {
        throw Exception("Not connected.");
    }
    const Clock::time_point deadline = OperationEnd();
    if (Clock::now() >= deadline_) {
        // Lines already received count as late too: the exchange as a whole is over.
        throw Exception("Read timed out.");
    }
    // Marks the part already searched: after 5000 bytes without an LF, the next search starts at
    // 5000 instead of the front.
    std::size_t scanned = 0;
    for (;;) {
        const std::size_t end = buffer_.find('\n', scanned);
        if (end != std::string::npos) {
            std::size_t length = end;
            // For "OK\r\n" the LF is at 3 and the CR at 2, so the length drops to 2 and "OK" is
            // returned, while four bytes leave the buffer.
            if (length > 0 && buffer_[length - 1] == '\r') {
                --length;
            }
            // Checked here as well because a single chunk can bring both the excess bytes and the
            // LF.
            if (length > maxLineLength_) {
                RefuseLongLine();
            }
            std::string line = buffer_.substr(0, length);
            // Bytes after the LF stay for the next call, which may then return a line without
            // reading the socket.
            buffer_.erase(0, end + 1);
            return line;
        }
        scanned = buffer_.size();
        // With the limit at 65536, 65537 bytes may still be a full line and its CR, but 65538
        // cannot. As this is tested before each read, the buffer stays within 65537 + 16384 =
        // 81921 bytes.
        if (buffer_.size() > maxLineLength_ + 1) {
            // More than the limit without a line end (a CR may still stand before the LF).
            RefuseLongLine();
        }

        char chunk[16384];
        int error;
        int savedErrno;
        const int result =
            CallUntilDone([&] { return SSL_read(ssl_, chunk, sizeof chunk); }, deadline, "Read", error, savedErrno);
        if (result > 0) {
            buffer_.append(chunk, static_cast<std::size_t>(result));
            continue;
        }
        // The peer sent its close notice. An unfinished line is not returned; it stays in buffer_
        // until Disconnect.
        if (error == SSL_ERROR_ZERO_RETURN) {
            throw Exception("Connection closed gracefully.");
        }
        throw Exception("Read from " + host_ + ":" + std::to_string(port_) +
                        " failed: " + OpenSslErrorText(nullptr, result, error, savedErrno));
    }
}

void TlsLineClient::RefuseLongLine() {
    // The rest of the line is never read, so the connection cannot be used any more.
    Disconnect();
    throw Exception("Line longer than " + std::to_string(maxLineLength_) + " bytes.");
}

void TlsLineClient::Disconnect() noexcept {
    if (ssl_ != nullptr) {
        SigpipeGuard guard;
        // One attempt at a close notice; a peer that is gone or slow is not waited for.
        SSL_shutdown(ssl_);
        SSL_free(ssl_);
        ssl_ = nullptr;
    }
    if (socket_ >= 0) {
        ::close(socket_);
        socket_ = -1;
    }
    // Leftover bytes must not become the start of the first line read from the next connection.
    buffer_.clear();
    // The shutdown attempt may have queued errors of its own, which nobody will read.
    ERR_clear_error();
}

}  // namespace platform
