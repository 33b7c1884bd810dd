// An HTTP(S) client for single GET requests on libcurl, the stand-in for the platform's HTTP
// component: custom request headers, a user agent, and after the GET the response's header text,
// status line, status code and body.
//
// TLS: curl's OpenSSL with verification of the chain and the host name. The trust store is
// OpenSSL's default, with SSL_CERT_FILE and SSL_CERT_DIR honoured as OpenSSL honours them.
// Redirects are not followed; a 3xx reply is returned like any other.
//
// Limits: a reply may carry at most kMaxHeaderLines header lines of at most kMaxHeaderLineLength
// bytes each, and a body of at most MaxBodySize() bytes (1 MB unless changed); a reply beyond any
// of them fails the GET (as below) as soon as the limit is passed, so no server can make the
// client collect without bound.
//
// An HTTP status of 4xx or 5xx is NOT an error: the GET returns normally and the caller reads
// ResponseCode(). Failures of the connection, the TLS handshake or the HTTP exchange, including
// the time-out for the whole GET (30 seconds unless changed), throw platform::Exception with
// curl's message.
//
// Ownership: owns its CURL handle, which keeps a connection open between GETs until Disconnect
// or destruction. Not copyable. One thread at a time. Never raises SIGPIPE.
#pragma once

#include <chrono>
#include <string>
#include <vector>

#include "platform/TlsLineClient.h"  // DefaultNetworkTimeout

namespace platform {

class HttpsGet {
public:
    // Throws platform::Exception when curl cannot be initialised.
    HttpsGet();
    ~HttpsGet();

    HttpsGet(const HttpsGet&) = delete;
    HttpsGet& operator=(const HttpsGet&) = delete;

    static constexpr std::size_t kMaxHeaderLines = 1000;
    static constexpr std::size_t kMaxHeaderLineLength = 65536;
    static constexpr std::size_t kDefaultMaxBodySize = 1024 * 1024;

    void SetMaxBodySize(std::size_t size) noexcept { maxBodySize_ = size; }

    void SetTimeout(std::chrono::milliseconds timeout) noexcept { timeout_ = timeout; }
    std::chrono::milliseconds Timeout() const noexcept { return timeout_; }

    // Removes every custom request header.
    void ClearRequestHeaders() noexcept { requestHeaders_.clear(); }

    // Adds one request header line, e.g. "Accept: */*".
    void AddRequestHeader(std::string line) { requestHeaders_.push_back(std::move(line)); }

    // The custom request header lines joined by CR LF (empty when there are none).
    std::string RequestHeaderText() const;

    void SetUserAgent(std::string userAgent) { userAgent_ = std::move(userAgent); }
    const std::string& UserAgent() const noexcept { return userAgent_; }

    // Performs the GET and returns the body. Clears the previous response first.
    // Throws platform::Exception on failure (see above); a passed limit gives "More than 1000
    // header lines.", "Header line longer than 65536 bytes." or "Body longer than <n> bytes.".
    std::string Get(const std::string& url);

    // Header lines of the last response, without the status line, joined by CR LF
    // (e.g. "Content-Type: text/html\r\nPassportURLs: a=1,b=2"); empty before a GET.
    const std::string& ResponseHeaderText() const noexcept { return responseHeaders_; }

    // The status line of the last response without its line end, e.g. "HTTP/1.1 200 OK".
    const std::string& ResponseStatusText() const noexcept { return statusLine_; }

    // The numeric status of the last response; 0 before a GET or after a failed one.
    long ResponseCode() const noexcept { return statusCode_; }

    // Closes a connection kept from the last GET. Safe to call at any time.
    void Disconnect() noexcept;

private:
    static std::size_t OnHeader(char* data, std::size_t size, std::size_t count, void* self);
    static std::size_t OnBody(char* data, std::size_t size, std::size_t count, void* self);

    void* curl_;  // CURL*
    std::vector<std::string> requestHeaders_;
    std::string userAgent_;
    std::string responseHeaders_;
    std::string statusLine_;
    std::string body_;
    long statusCode_ = 0;
    std::size_t headerLines_ = 0;
    std::size_t maxBodySize_ = kDefaultMaxBodySize;
    // Why a callback stopped the transfer; empty when none did.
    std::string refusal_;
    std::chrono::milliseconds timeout_ = DefaultNetworkTimeout();
};

}  // namespace platform
