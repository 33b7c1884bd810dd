// TLS for the nexus and the login server (and the TLS test server of the platform tests): the
// server context that presents one identity, and the TLS stream of one connection.
// TlsContext owns its SSL_CTX and is shared read-only by all connection threads once made
// (OpenSSL allows SSL_new from several threads on one context). TlsStream owns its SSL
// and socket and is used by one thread. Neither is copyable.
#pragma once

#include "Certificates.h"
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

    // Sets up a server context (TLS 1.2 and later) that presents aIdentity.
    // REQUIRES: not created yet.
    bool Create(const Identity& aIdentity, std::string& aError);
    SSL_CTX* Get() const { return context_; }

private:
    SSL_CTX* context_ = nullptr;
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
    // Sends a TLS close notice, for peers that wait for one before they take a reply as whole.
    void CloseNotify();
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
