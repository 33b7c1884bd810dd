#include "platform/HttpsGet.h"

#include <curl/curl.h>
#include <openssl/x509.h>

#include <cstdlib>
#include <memory>
#include <mutex>

#include "platform/PlatformException.h"
#include "platform/SigpipeGuard.h"

namespace platform {
namespace {

void InitialiseCurlOnce() {
    // curl's global set-up is not thread-safe; do it exactly once, before the first handle.
    static std::once_flag once;
    std::call_once(once, [] { curl_global_init(CURL_GLOBAL_DEFAULT); });
}

CURL* NewHandle() {
    InitialiseCurlOnce();
    CURL* handle = curl_easy_init();
    if (handle == nullptr) {
        throw Exception("Could not create an HTTP client.");
    }
    return handle;
}

// The trust store that OpenSSL itself would use: the environment's choice when set, otherwise
// OpenSSL's compiled-in defaults. curl, unlike OpenSSL, does not read these variables itself.
std::string TrustFile() {
    const char* name = std::getenv(X509_get_default_cert_file_env());
    return name != nullptr ? name : X509_get_default_cert_file();
}

std::string TrustDirectory() {
    const char* name = std::getenv(X509_get_default_cert_dir_env());
    return name != nullptr ? name : X509_get_default_cert_dir();
}

struct HeaderListDeleter {
    void operator()(curl_slist* list) const noexcept { curl_slist_free_all(list); }
};

}  // namespace

HttpsGet::HttpsGet() : curl_(NewHandle()) {}

HttpsGet::~HttpsGet() {
    curl_easy_cleanup(static_cast<CURL*>(curl_));
}

std::string HttpsGet::RequestHeaderText() const {
    std::string text;
    for (const std::string& line : requestHeaders_) {
        if (!text.empty()) {
            text += "\r\n";
        }
        text += line;
    }
    return text;
}

std::size_t HttpsGet::OnHeader(char* data, std::size_t size, std::size_t count, void* self) {
    HttpsGet& client = *static_cast<HttpsGet*>(self);
    const std::size_t length = size * count;
    // curl hands over one whole header line per call; returning less than its length stops the
    // transfer.
    if (length > kMaxHeaderLineLength + 2) {
        client.refusal_ = "Header line longer than " + std::to_string(kMaxHeaderLineLength) + " bytes.";
        return 0;
    }
    std::string line(data, length);
    while (!line.empty() && (line.back() == '\n' || line.back() == '\r')) {
        line.pop_back();
    }
    if (line.rfind("HTTP/", 0) == 0) {
        // A new status line starts a new response (after "100 Continue", for example); only the
        // last response's headers are kept.
        client.statusLine_ = line;
        client.responseHeaders_.clear();
    } else if (!line.empty()) {
        // Counted over the whole GET, so that interim responses cannot add up without end.
        if (++client.headerLines_ > kMaxHeaderLines) {
            client.refusal_ = "More than " + std::to_string(kMaxHeaderLines) + " header lines.";
            return 0;
        }
        if (!client.responseHeaders_.empty()) {
            client.responseHeaders_ += "\r\n";
        }
        client.responseHeaders_ += line;
    }
    return length;
}

std::size_t HttpsGet::OnBody(char* data, std::size_t size, std::size_t count, void* self) {
    HttpsGet& client = *static_cast<HttpsGet*>(self);
    if (size * count > client.maxBodySize_ - client.body_.size()) {
        client.refusal_ = "Body longer than " + std::to_string(client.maxBodySize_) + " bytes.";
        return 0;
    }
    client.body_.append(data, size * count);
    return size * count;
}

std::string HttpsGet::Get(const std::string& url) {
    CURL* curl = static_cast<CURL*>(curl_);
    responseHeaders_.clear();
    statusLine_.clear();
    body_.clear();
    statusCode_ = 0;
    headerLines_ = 0;
    refusal_.clear();

    std::unique_ptr<curl_slist, HeaderListDeleter> headers;
    for (const std::string& line : requestHeaders_) {
        curl_slist* extended = curl_slist_append(headers.get(), line.c_str());
        if (extended == nullptr) {
            throw Exception("Out of memory building the request headers.");
        }
        // The list grew in place: its head, now extended, owns every entry.
        (void)headers.release();
        headers.reset(extended);
    }
    const std::string trustFile = TrustFile();
    const std::string trustDirectory = TrustDirectory();
    const long timeoutMs = static_cast<long>(timeout_.count());
    char errorText[CURL_ERROR_SIZE] = {};

    // Every option is set anew, so nothing of an earlier GET carries over except the connection.
    curl_easy_reset(curl);
    curl_easy_setopt(curl, CURLOPT_URL, url.c_str());
    curl_easy_setopt(curl, CURLOPT_HTTPGET, 1L);
    curl_easy_setopt(curl, CURLOPT_PROTOCOLS_STR, "http,https");
    curl_easy_setopt(curl, CURLOPT_FOLLOWLOCATION, 0L);
    // The platform component this stands in for knows no proxy unless told; neither do we.
    curl_easy_setopt(curl, CURLOPT_PROXY, "");
    curl_easy_setopt(curl, CURLOPT_USERAGENT, userAgent_.empty() ? nullptr : userAgent_.c_str());
    curl_easy_setopt(curl, CURLOPT_HTTPHEADER, headers.get());
    curl_easy_setopt(curl, CURLOPT_HEADERFUNCTION, &HttpsGet::OnHeader);
    curl_easy_setopt(curl, CURLOPT_HEADERDATA, this);
    curl_easy_setopt(curl, CURLOPT_WRITEFUNCTION, &HttpsGet::OnBody);
    curl_easy_setopt(curl, CURLOPT_WRITEDATA, this);
    curl_easy_setopt(curl, CURLOPT_ERRORBUFFER, errorText);
    // Signals are not usable for time-outs in a program with several threads.
    curl_easy_setopt(curl, CURLOPT_NOSIGNAL, 1L);
    curl_easy_setopt(curl, CURLOPT_CONNECTTIMEOUT_MS, timeoutMs);
    curl_easy_setopt(curl, CURLOPT_TIMEOUT_MS, timeoutMs);
    curl_easy_setopt(curl, CURLOPT_SSL_VERIFYPEER, 1L);
    curl_easy_setopt(curl, CURLOPT_SSL_VERIFYHOST, 2L);
    curl_easy_setopt(curl, CURLOPT_SSLVERSION, static_cast<long>(CURL_SSLVERSION_TLSv1_2));
    curl_easy_setopt(curl, CURLOPT_CAINFO, trustFile.c_str());
    curl_easy_setopt(curl, CURLOPT_CAPATH, trustDirectory.c_str());

    CURLcode result;
    {
        SigpipeGuard guard;
        result = curl_easy_perform(curl);
    }
    // The header list and the error buffer die with this call; curl must not keep pointers.
    curl_easy_setopt(curl, CURLOPT_HTTPHEADER, nullptr);
    curl_easy_setopt(curl, CURLOPT_ERRORBUFFER, nullptr);
    if (result != CURLE_OK) {
        responseHeaders_.clear();
        statusLine_.clear();
        body_.clear();
        if (!refusal_.empty()) throw Exception(refusal_);
        throw Exception(errorText[0] != '\0' ? std::string(errorText) : std::string(curl_easy_strerror(result)));
    }
    curl_easy_getinfo(curl, CURLINFO_RESPONSE_CODE, &statusCode_);
    std::string body;
    body.swap(body_);
    return body;
}

void HttpsGet::Disconnect() noexcept {
    // A fresh handle is the only way to drop a kept connection; every option is set per GET.
    CURL* fresh = curl_easy_init();
    if (fresh != nullptr) {
        curl_easy_cleanup(static_cast<CURL*>(curl_));
        curl_ = fresh;
    }
}

}  // namespace platform
