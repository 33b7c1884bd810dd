// TLS for the nexus and the login server: the certificate authority and server
// certificate made at start-up, the server context, and the TLS stream of one connection.
// TlsContext owns its SSL_CTX and is shared read-only by all connection threads once made
// (OpenSSL allows SSL_new from several threads on one context). TlsStream owns its SSL
// and socket and is used by one thread. Neither is copyable.
#pragma once

#include "Stream.h"

#include <openssl/ssl.h>

#include <memory>
#include <string>
#include <vector>

namespace loopback {

class TlsContext {
public:
    TlsContext() = default;
    TlsContext(const TlsContext&) = delete;
    TlsContext& operator=(const TlsContext&) = delete;
    ~TlsContext();

    // Makes a new certificate authority and a server certificate for aAddresses (IPv4
    // texts) and "localhost", writes "ca.pem", "server.pem" and "server-key.pem" into
    // aDirectory (created when missing), and sets up the server context.
    bool Create(const std::string& aDirectory, const std::vector<std::string>& aAddresses, std::string& aError);
    SSL_CTX* Get() const { return context_; }
    const std::string& CaPath() const { return caPath_; }

private:
    SSL_CTX* context_ = nullptr;
    std::string caPath_;
};

class TlsStream final : public Stream {
public:
    // Takes ownership of aSsl (already bound to aFd) and aFd.
    TlsStream(SSL* aSsl, FileDescriptor aFd) : ssl_(aSsl), fd_(std::move(aFd)) {}
    ~TlsStream() override;
    TlsStream(const TlsStream&) = delete;
    TlsStream& operator=(const TlsStream&) = delete;

    // Runs the server side of the handshake; false with aError when it fails.
    bool Accept(std::string& aError);
    long ReadSome(char* aBuffer, std::size_t aSize) override;
    bool WriteAll(std::string_view aBytes) override;
    bool HasBuffered() const override { return SSL_pending(ssl_) > 0; }
    int Fd() const override { return fd_.Get(); }

private:
    SSL* ssl_;
    FileDescriptor fd_;
};

// A stream over aFd (taken over only on success); nothing with aError when OpenSSL fails.
std::unique_ptr<TlsStream> MakeTlsStream(const TlsContext& aContext, FileDescriptor& aFd, std::string& aError);

// The text of OpenSSL's error queue (emptied), or aFallback when it holds nothing.
std::string TlsErrorText(const std::string& aFallback);

}  // namespace loopback
