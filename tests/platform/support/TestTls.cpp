/*
 * Makes short-lived certificates in memory and serves TLS on the loopback with them. A root signs
 * a server certificate, the pair of certificate and key travels as PEM text in an Identity, and
 * the server loads it into its context. One thread then accepts connections in turn, does the
 * handshake and hands the connection to the test's handler. The directory and environment helpers
 * undo their changes when destroyed, so a test can point OpenSSL at its own root for a while.
 * Failures that are detected during set-up are thrown as std::runtime_error.
 */
#include "platform/support/TestTls.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <pthread.h>
#include <signal.h>
#include <sys/socket.h>
#include <sys/time.h>
#include <unistd.h>

#include <openssl/bio.h>
#include <openssl/err.h>
#include <openssl/evp.h>
#include <openssl/pem.h>
#include <openssl/ssl.h>
#include <openssl/x509.h>
#include <openssl/x509v3.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <stdexcept>

namespace testtls {
namespace {

// Reports the oldest entry of OpenSSL's error queue and then empties the queue, so that leftovers
// do not turn up in a later message. With nothing queued the text ends in "no OpenSSL error".
[[noreturn]] void Fail(const std::string& what) {
    char reason[256] = "no OpenSSL error";
    const unsigned long code = ERR_get_error();
    if (code != 0) {
        ERR_error_string_n(code, reason, sizeof reason);
    }
    ERR_clear_error();
    throw std::runtime_error(what + ": " + reason);
}

// Takes over the BIO and frees it. The text is copied first, because the data pointer leads into
// the BIO's own memory.
std::string BioText(BIO* bio) {
    char* data = nullptr;
    const long length = BIO_get_mem_data(bio, &data);
    std::string text(data, static_cast<std::size_t>(length));
    BIO_free(bio);
    return text;
}

EVP_PKEY* NewKey() {
    EVP_PKEY* key = EVP_EC_gen("P-256");
    if (key == nullptr) {
        Fail("EC key generation");
    }
    return key;
}

// The context gives OpenSSL both certificates, from which it works out values such as "hash" and
// "keyid". The subject's public key must therefore be set already, and for "keyid" the issuer
// needs its subject key identifier. X509_add_ext stores a copy, so the extension is freed on
// either path; freeing null does nothing.
void AddExtension(X509* certificate, X509* issuer, int nid, const char* value) {
    X509V3_CTX context;
    X509V3_set_ctx(&context, issuer, certificate, nullptr, nullptr, 0);
    X509_EXTENSION* extension = X509V3_EXT_conf_nid(nullptr, &context, nid, value);
    if (extension == nullptr || X509_add_ext(certificate, extension, -1) != 1) {
        X509_EXTENSION_free(extension);
        Fail(std::string("certificate extension ") + value);
    }
    X509_EXTENSION_free(extension);
}

// Returns an unsigned certificate that the caller owns. The issuer, the extensions and, last of
// all, the signature are left to the caller, since the signature covers everything else.
X509* NewCertificate(EVP_PKEY* key, const std::string& commonName, long serial) {
    X509* certificate = X509_new();
    // Versions count from zero, so 2 means X.509 v3, the one that may carry extensions.
    X509_set_version(certificate, 2);
    ASN1_INTEGER_set(X509_get_serialNumber(certificate), serial);
    // Valid from an hour ago, which leaves room for small clock differences, until a week from
    // now.
    X509_gmtime_adj(X509_getm_notBefore(certificate), -3600);
    X509_gmtime_adj(X509_getm_notAfter(certificate), 7 * 24 * 3600);
    X509_set_pubkey(certificate, key);
    // This is the certificate's own name object, not a copy: the entry added below changes the
    // certificate directly, and the name must not be freed.
    X509_NAME* name = X509_get_subject_name(certificate);
    X509_NAME_add_entry_by_txt(name, "CN", MBSTRING_ASC,
                               reinterpret_cast<const unsigned char*>(commonName.c_str()), -1, -1, 0);
    return certificate;
}

bool IsIpAddress(const std::string& text) {
    unsigned char buffer[sizeof(in6_addr)];
    return inet_pton(AF_INET, text.c_str(), buffer) == 1 || inet_pton(AF_INET6, text.c_str(), buffer) == 1;
}

}  // namespace

TemporaryDirectory::TemporaryDirectory() {
    std::string pattern = (std::filesystem::temp_directory_path() / "dravix-test-XXXXXX").string();
    // mkdtemp replaces the X's in place and creates the directory, so it needs the writable
    // buffer, and the final name is known only afterwards.
    if (mkdtemp(pattern.data()) == nullptr) {
        throw std::runtime_error("mkdtemp failed");
    }
    path_ = pattern;
}

TemporaryDirectory::~TemporaryDirectory() {
    std::error_code ignored;
    // The overload with an error code keeps a failed removal from throwing out of the destructor.
    std::filesystem::remove_all(path_, ignored);
}

std::string TemporaryDirectory::WriteFile(const std::string& name, const std::string& content) const {
    const std::string fileName = path_ + "/" + name;
    std::ofstream out(fileName, std::ios::binary);
    out << content;
    if (!out) {
        throw std::runtime_error("cannot write " + fileName);
    }
    return fileName;
}

// Sets the variable, or removes it when no value is given. The old value is copied before the
// change, as getenv's pointer may not outlive it. An empty old_ means the variable was not set,
// and the destructor then unsets it again. Scopes on the same variable must end in reverse order
// to restore it properly.
ScopedEnvironment::ScopedEnvironment(std::string name, const std::optional<std::string>& value)
    : name_(std::move(name)) {
    if (const char* old = std::getenv(name_.c_str())) {
        old_ = old;
    }
    if (value) {
        setenv(name_.c_str(), value->c_str(), 1);
    } else {
        unsetenv(name_.c_str());
    }
}

ScopedEnvironment::~ScopedEnvironment() {
    if (old_) {
        setenv(name_.c_str(), old_->c_str(), 1);
    } else {
        unsetenv(name_.c_str());
    }
}

// Members are initialised in the order of their declaration, so key_ has to be declared before
// certificate_, which is built from it. The root names itself as issuer and signs with its own
// key.
TestCertificateAuthority::TestCertificateAuthority(const std::string& commonName)
    : key_(NewKey()), certificate_(NewCertificate(key_, commonName, 1)) {
    X509_set_issuer_name(certificate_, X509_get_subject_name(certificate_));
    AddExtension(certificate_, certificate_, NID_basic_constraints, "critical,CA:TRUE");
    AddExtension(certificate_, certificate_, NID_key_usage, "critical,keyCertSign,cRLSign");
    AddExtension(certificate_, certificate_, NID_subject_key_identifier, "hash");
    if (X509_sign(certificate_, key_, EVP_sha256()) == 0) {
        Fail("signing the root");
    }
}

TestCertificateAuthority::~TestCertificateAuthority() {
    X509_free(certificate_);
    EVP_PKEY_free(key_);
}

std::string TestCertificateAuthority::CertificatePem() const {
    BIO* bio = BIO_new(BIO_s_mem());
    PEM_write_bio_X509(bio, certificate_);
    return BioText(bio);
}

// The result is plain PEM text, so it stays usable after this authority is gone.
Identity TestCertificateAuthority::IssueServerIdentity(const std::vector<std::string>& names) const {
    // Shared by all authorities and atomic, so issued serials do not repeat within the process;
    // they start well above the root's 1.
    static std::atomic<long> serial{100};
    EVP_PKEY* key = NewKey();
    X509* certificate = NewCertificate(key, names.empty() ? "server" : names.front(), serial++);
    X509_set_issuer_name(certificate, X509_get_subject_name(certificate_));
    AddExtension(certificate, certificate_, NID_basic_constraints, "critical,CA:FALSE");
    AddExtension(certificate, certificate_, NID_key_usage, "critical,digitalSignature");
    AddExtension(certificate, certificate_, NID_ext_key_usage, "serverAuth");
    AddExtension(certificate, certificate_, NID_authority_key_identifier, "keyid");
    std::string alternatives;
    for (const std::string& name : names) {
        if (!alternatives.empty()) {
            alternatives += ",";
        }
        alternatives += (IsIpAddress(name) ? "IP:" : "DNS:") + name;
    }
    if (!alternatives.empty()) {
        AddExtension(certificate, certificate_, NID_subject_alt_name, alternatives.c_str());
    }
    // Signed with the root's key_, not with the new key, whose public half is already in the
    // certificate.
    if (X509_sign(certificate, key_, EVP_sha256()) == 0) {
        Fail("signing a server certificate");
    }
    Identity identity;
    BIO* certificateBio = BIO_new(BIO_s_mem());
    PEM_write_bio_X509(certificateBio, certificate);
    identity.certificatePem = BioText(certificateBio);
    BIO* keyBio = BIO_new(BIO_s_mem());
    PEM_write_bio_PrivateKey(keyBio, key, nullptr, nullptr, 0, nullptr, nullptr);
    identity.keyPem = BioText(keyBio);
    X509_free(certificate);
    EVP_PKEY_free(key);
    return identity;
}

// Serves lines from buffer_ first and reads more only when it holds no LF. After "a\r\nb" arrives
// it returns "a" and keeps "b". A close, an error or the receive limit gives nullopt, and an
// unfinished line then stays in buffer_.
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
        const int count = SSL_read(ssl_, chunk, sizeof chunk);
        if (count <= 0) {
            return std::nullopt;
        }
        buffer_.append(chunk, static_cast<std::size_t>(count));
    }
}

// The empty line that ends the head is consumed but not returned. Bytes after it remain in buffer_
// for the next read.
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

// Starts with what ReadLine left over, then reads until the peer closes or a read fails. Handlers
// also use it just to keep a connection open.
std::string TlsServerConnection::ReadAll() {
    std::string all;
    all.swap(buffer_);
    char chunk[4096];
    int count;
    while ((count = SSL_read(ssl_, chunk, sizeof chunk)) > 0) {
        all.append(chunk, static_cast<std::size_t>(count));
    }
    return all;
}

bool TlsServerConnection::Write(const std::string& data) {
    // Empty data counts as written without calling SSL_write, whose 0 means failure.
    return data.empty() || SSL_write(ssl_, data.data(), static_cast<int>(data.size())) == static_cast<int>(data.size());
}

// Sends the close notification without waiting for the peer's; Serve closes the socket afterwards.
void TlsServerConnection::CloseNotify() { SSL_shutdown(ssl_); }

TlsTestServer::TlsTestServer(const Identity& identity, Handler handler)
    : context_(SSL_CTX_new(TLS_server_method())), handler_(std::move(handler)) {
    if (context_ == nullptr) {
        Fail("server context");
    }
    BIO* certificateBio = BIO_new_mem_buf(identity.certificatePem.data(), static_cast<int>(identity.certificatePem.size()));
    X509* certificate = PEM_read_bio_X509(certificateBio, nullptr, nullptr, nullptr);
    BIO_free(certificateBio);
    BIO* keyBio = BIO_new_mem_buf(identity.keyPem.data(), static_cast<int>(identity.keyPem.size()));
    EVP_PKEY* key = PEM_read_bio_PrivateKey(keyBio, nullptr, nullptr, nullptr);
    BIO_free(keyBio);
    // The context takes its own references, so both objects are freed below whatever the outcome.
    const bool loaded = certificate != nullptr && key != nullptr && SSL_CTX_use_certificate(context_, certificate) == 1 &&
                        SSL_CTX_use_PrivateKey(context_, key) == 1;
    X509_free(certificate);
    EVP_PKEY_free(key);
    if (!loaded) {
        SSL_CTX_free(context_);
        Fail("loading the server identity");
    }

    listener_ = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    socklen_t length = sizeof address;
    // Port 0 lets the kernel pick a free port, which getsockname then reads back. A destructor
    // does not run for a constructor that throws, so the failure paths release things by hand.
    if (listener_ < 0 || ::bind(listener_, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0 ||
        ::listen(listener_, 8) != 0 || ::getsockname(listener_, reinterpret_cast<sockaddr*>(&address), &length) != 0) {
        if (listener_ >= 0) {
            ::close(listener_);
        }
        SSL_CTX_free(context_);
        throw std::runtime_error("cannot listen on 127.0.0.1");
    }
    port_ = ntohs(address.sin_port);
    // Started last, because Serve uses the listener and the context at once. A client may connect
    // even before the first accept: the kernel queues it.
    thread_ = std::thread([this] { Serve(); });
}

TlsTestServer::~TlsTestServer() {
    // The order matters: the thread must have ended before the listener and context it uses are
    // released. The join also waits for a handler still running.
    stop_.store(true);
    thread_.join();
    ::close(listener_);
    SSL_CTX_free(context_);
}

void TlsTestServer::Serve() {
    // A client that gives up early must not kill the test process when the handler writes.
    sigset_t block;
    // The mask holds for this thread alone, which also runs the handler. An exception must not
    // escape the handler, as that would end the process.
    sigemptyset(&block);
    sigaddset(&block, SIGPIPE);
    pthread_sigmask(SIG_BLOCK, &block, nullptr);

    while (!stop_.load()) {
        pollfd entry{listener_, POLLIN, 0};
        // Waking every 20 ms is what lets an idle server notice stop_.
        if (::poll(&entry, 1, 20) <= 0) {
            continue;
        }
        const int socket = ::accept4(listener_, nullptr, nullptr, SOCK_CLOEXEC);
        if (socket < 0) {
            continue;
        }
        // Limits each blocking receive and send, those of the handshake included, to 5 seconds, so
        // a silent client cannot hold up the join forever.
        timeval limit{5, 0};
        ::setsockopt(socket, SOL_SOCKET, SO_RCVTIMEO, &limit, sizeof limit);
        ::setsockopt(socket, SOL_SOCKET, SO_SNDTIMEO, &limit, sizeof limit);
        SSL* ssl = SSL_new(context_);
        SSL_set_fd(ssl, socket);
        if (SSL_accept(ssl) == 1) {
            TlsServerConnection connection(ssl, socket);
            handler_(connection);
            // Counted once the handler has returned but before the socket is closed.
            handled_++;
        } else {
            handshakeFailures_++;
        }
        ERR_clear_error();
        // SSL_set_fd leaves the descriptor with the caller, so freeing the SSL object does not
        // close the socket.
        SSL_free(ssl);
        ::close(socket);
    }
}

}  // namespace testtls
