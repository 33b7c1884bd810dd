#include "support/tls/TestTls.h"

#include <pthread.h>
#include <signal.h>
#include <sys/socket.h>

#include <stdexcept>

namespace DRAVIX {
namespace TESTING {

std::unique_ptr<CertificateAuthority> MakeRoot(const std::string& aCommonName) {
    auto root = std::make_unique<CertificateAuthority>();
    std::string error;
    if (!root->Create(aCommonName, error)) {
        throw std::runtime_error(error);
    }
    return root;
}

Identity IssueServerIdentity(const CertificateAuthority& aRoot, const std::vector<std::string>& aNames) {
    Identity identity;
    std::string error;
    if (!aRoot.Issue(aNames, identity, error)) {
        throw std::runtime_error(error);
    }
    return identity;
}

ClosedPort::ClosedPort() {
    std::string error;
    std::optional<loopback::Endpoint> endpoint = loopback::ParseLoopbackEndpoint("127.0.0.1:0", error);
    socket_ = loopback::Bind(*endpoint, error);
    if (!socket_.Valid()) {
        throw std::runtime_error(error);
    }
    port_ = endpoint->port;
}

std::optional<std::string> TlsServerConnection::ReadLine() {
    for (;;) {
        const std::size_t end = buffer_.find('\n');
        if (end != std::string::npos) {
            std::string line = buffer_.substr(0, end);
            buffer_.erase(0, end + 1);
            if (!line.empty() && line.back() == '\r') {
                line.pop_back();
            }
            return line;
        }
        char chunk[4096];
        const long count = stream_.ReadSome(chunk, sizeof chunk);
        if (count <= 0) {
            return std::nullopt;
        }
        buffer_.append(chunk, static_cast<std::size_t>(count));
    }
}

std::vector<std::string> TlsServerConnection::ReadHead() {
    std::vector<std::string> lines;
    while (std::optional<std::string> line = ReadLine()) {
        if (line->empty()) {
            break;
        }
        lines.push_back(*line);
    }
    return lines;
}

std::string TlsServerConnection::ReadAll() {
    std::string all;
    all.swap(buffer_);
    char chunk[4096];
    long count;
    while ((count = stream_.ReadSome(chunk, sizeof chunk)) > 0) {
        all.append(chunk, static_cast<std::size_t>(count));
    }
    return all;
}

TlsTestServer::TlsTestServer(const Identity& identity, Handler handler) : handler_(std::move(handler)) {
    std::string error;
    endpoint_ = *loopback::ParseLoopbackEndpoint("127.0.0.1:0", error);
    if (!context_.Create(identity, error) || !(listener_ = loopback::Listen(endpoint_, error)).Valid()) {
        throw std::runtime_error(error);
    }
    thread_ = std::thread([this] { Serve(); });
}

TlsTestServer::~TlsTestServer() {
    stop_.Raise();
    thread_.join();
}

void TlsTestServer::Serve() {
    // A client that gives up early must not kill the test process when the handler writes.
    sigset_t block;
    sigemptyset(&block);
    sigaddset(&block, SIGPIPE);
    pthread_sigmask(SIG_BLOCK, &block, nullptr);

    for (;;) {
        const loopback::WaitResult wait = loopback::WaitReadable(listener_.Get(), stop_, 1000);
        if (wait == loopback::WaitResult::Stopped || wait == loopback::WaitResult::Failed) {
            return;
        }
        if (wait != loopback::WaitResult::Ready) {
            continue;
        }
        loopback::FileDescriptor socket(::accept4(listener_.Get(), nullptr, nullptr, SOCK_CLOEXEC));
        if (!socket.Valid()) {
            continue;
        }
        // Reads give up after five seconds, so a test that goes wrong cannot hang.
        loopback::SetSocketTimeouts(socket.Get(), 5);
        std::string error;
        std::unique_ptr<loopback::TlsStream> stream = loopback::MakeTlsStream(context_, socket, error);
        if (stream && stream->Accept(error)) {
            TlsServerConnection connection(*stream);
            handler_(connection);
            handled_++;
        } else {
            handshakeFailures_++;
        }
    }
}

}  // namespace TESTING
}  // namespace DRAVIX
