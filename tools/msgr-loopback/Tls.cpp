/*
 * Runs the server side of TLS over OpenSSL: one context holds the certificate and key, and each
 * connection gets its own stream from it. Create must succeed before MakeTlsStream, and Accept
 * must succeed before bytes are read or written. Failures in setup and handshake are reported
 * through OpenSSL's per-thread error queue, which TlsErrorText drains, while reads and writes
 * clear it and report only by return value.
 */
#include "Tls.h"

#include <openssl/bio.h>
#include <openssl/err.h>
#include <openssl/pem.h>

namespace loopback {

TlsContext::~TlsContext() {
    if (context_ != nullptr) SSL_CTX_free(context_);
}

bool TlsContext::Create(const Identity& aIdentity, std::string& aError) {
    BIO* certificateText =
        BIO_new_mem_buf(aIdentity.certificatePem.data(), static_cast<int>(aIdentity.certificatePem.size()));
    X509* certificate = PEM_read_bio_X509(certificateText, nullptr, nullptr, nullptr);
    BIO_free(certificateText);
    BIO* keyText = BIO_new_mem_buf(aIdentity.keyPem.data(), static_cast<int>(aIdentity.keyPem.size()));
    EVP_PKEY* key = PEM_read_bio_PrivateKey(keyText, nullptr, nullptr, nullptr);
    BIO_free(keyText);
    context_ = SSL_CTX_new(TLS_server_method());
    // Clients that close the socket without a close_notify are common; treat that as an
    // ordinary end of the connection.
    if (context_ != nullptr) SSL_CTX_set_options(context_, SSL_OP_IGNORE_UNEXPECTED_EOF);
    // The null checks come first, so a PEM text that did not parse stops the chain before OpenSSL
    // is handed a null pointer.
    const bool ready = context_ != nullptr && certificate != nullptr && key != nullptr &&
                       SSL_CTX_set_min_proto_version(context_, TLS1_2_VERSION) == 1 &&
                       SSL_CTX_use_certificate(context_, certificate) == 1 &&
                       SSL_CTX_use_PrivateKey(context_, key) == 1 && SSL_CTX_check_private_key(context_) == 1;
    // The context holds its own references to both, so these are released on success and failure
    // alike; freeing null does nothing.
    X509_free(certificate);
    EVP_PKEY_free(key);
    if (!ready) aError = TlsErrorText("cannot set up the TLS server context");
    return ready;
}

std::string TlsErrorText(const std::string& aFallback) {
    std::string text;
    // Oldest error first; a code of 0 means the queue is empty.
    while (unsigned long code = ERR_get_error()) {
        char buffer[256];
        ERR_error_string_n(code, buffer, sizeof buffer);
        if (!text.empty()) text += "; ";
        text += buffer;
    }
    return text.empty() ? aFallback : text;
}

TlsStream::~TlsStream() {
    // A quiet shutdown: the peer may be gone already, and nothing waits for its answer.
    SSL_set_quiet_shutdown(ssl_, 1);
    SSL_shutdown(ssl_);
    // fd_ is destroyed only after this body, so the SSL goes before its descriptor.
    SSL_free(ssl_);
}

long TlsStream::ReadSome(char* aBuffer, std::size_t aSize) {
    int count = SSL_read(ssl_, aBuffer, static_cast<int>(aSize > 16384 ? 16384 : aSize));
    if (count > 0) return count;
    // Must precede the clearing, because SSL_get_error also looks at the error queue.
    int error = SSL_get_error(ssl_, count);
    ERR_clear_error();
    // A peer that just closes its socket without a close_notify is treated as a close too:
    // HTTP clients commonly do that.
    if (error == SSL_ERROR_ZERO_RETURN || (error == SSL_ERROR_SYSCALL && count == 0)) return 0;
    return -1;
}

bool TlsStream::WriteAll(std::string_view aBytes) {
    while (!aBytes.empty()) {
        // 40000 bytes go out as 16384, 16384 and 7232.
        int count = SSL_write(ssl_, aBytes.data(), static_cast<int>(aBytes.size() > 16384 ? 16384 : aBytes.size()));
        if (count <= 0) {
            ERR_clear_error();
            return false;
        }
        aBytes.remove_prefix(static_cast<std::size_t>(count));
    }
    return true;
}

std::unique_ptr<TlsStream> MakeTlsStream(const TlsContext& aContext, FileDescriptor& aFd, std::string& aError) {
    SSL* ssl = SSL_new(aContext.Get());
    if (ssl == nullptr || SSL_set_fd(ssl, aFd.Get()) != 1) {
        if (ssl != nullptr) SSL_free(ssl);
        aError = TlsErrorText("cannot set up a TLS connection");
        return nullptr;
    }
    // The move comes last, so both failure paths leave aFd with the caller.
    return std::make_unique<TlsStream>(ssl, std::move(aFd));
}

void TlsStream::CloseNotify() {
    // Called once, this sends the notice without waiting for the peer's.
    SSL_shutdown(ssl_);
}

bool TlsStream::Accept(std::string& aError) {
    if (SSL_accept(ssl_) == 1) return true;
    aError = "TLS handshake failed: " + TlsErrorText("connection closed");
    return false;
}

}  // namespace loopback
