/*
 * Drives platform::HttpsGet over real TLS connections to a loopback server that plays back a raw
 * response chosen by each test. Most tests start the server with Serve, call Get on a client, then
 * check the body it returns or the exception it throws, along with the status and header text the
 * client keeps. The server's handler also records each request head in the fixture, which is how
 * tests see what was actually sent. The later tests cover bad certificates, a refused connection,
 * a timeout and the limits on reply size.
 */
#include "platform/HttpsGet.h"

#include <gtest/gtest.h>

#include <mutex>
#include <string>
#include <vector>

#include "platform/PlatformException.h"
#include "support/CatchException.h"
#include "support/tls/TlsFixture.h"

namespace {

using namespace DRAVIX::TESTING;

class HttpsGetTest : public TlsFixture {
protected:
    // A server that records each request head and answers with the given raw response.
    std::unique_ptr<TlsTestServer> Serve(const Identity& identity, std::string response) {
        // The response is captured by value because the parameter is gone once Serve returns. The
        // fixture is captured by pointer, so a server must not outlive it; the tests hold theirs
        // in locals, which are destroyed first.
        return std::make_unique<TlsTestServer>(identity, [this, response](TlsServerConnection& connection) {
            // The head is read before the lock is taken, so Heads() never has to wait for a slow
            // client.
            std::vector<std::string> head = connection.ReadHead();
            {
                std::lock_guard<std::mutex> lock(mutex_);
                heads_.push_back(head);
            }
            // Sent byte for byte, so the caller's text must bring its own status line, blank line
            // and matching Content-Length.
            connection.Write(response);
            connection.CloseNotify();
        });
    }

    // Returns a copy made under the lock, so the caller can inspect it without holding the mutex.
    std::vector<std::vector<std::string>> Heads() {
        std::lock_guard<std::mutex> lock(mutex_);
        return heads_;
    }

    // The host is the literal address, so that is the name a certificate has to match.
    static std::string Url(const TlsTestServer& server) {
        return "https://127.0.0.1:" + std::to_string(server.Port()) + "/rdr/pprdr.asp";
    }

private:
    std::mutex mutex_;
    std::vector<std::vector<std::string>> heads_;
};

// Matches a whole line, not a part of one.
bool Contains(const std::vector<std::string>& lines, const std::string& wanted) {
    return std::find(lines.begin(), lines.end(), wanted) != lines.end();
}

TEST_F(HttpsGetTest, ReturnsHeaderTextStatusLineCodeAndBody) {
    auto server = Serve(LoopbackIdentity(),
                        "HTTP/1.1 200 OK\r\n"
                        "PassportURLs: DARealm=Passport.Net,DALogin=login.example/login2.srf,DAReg=x\r\n"
                        "Content-Length: 2\r\n"
                        "Connection: close\r\n"
                        "\r\n"
                        "ok");
    platform::HttpsGet client;
    client.ClearRequestHeaders();
    client.SetUserAgent("MSMSGS");
    // The user agent is kept apart from the added headers: it does not show here, yet it is in the
    // head the server received.
    EXPECT_EQ(client.RequestHeaderText(), "");
    EXPECT_EQ(client.Get(Url(*server)), "ok");
    // The status line is left out, and so are the line break after the last header and the blank
    // line.
    EXPECT_EQ(client.ResponseHeaderText(),
              "PassportURLs: DARealm=Passport.Net,DALogin=login.example/login2.srf,DAReg=x\r\n"
              "Content-Length: 2\r\n"
              "Connection: close");
    EXPECT_EQ(client.ResponseStatusText(), "HTTP/1.1 200 OK");
    EXPECT_EQ(client.ResponseCode(), 200);
    client.Disconnect();
    server.reset();
    const auto heads = Heads();
    ASSERT_EQ(heads.size(), 1u);
    ASSERT_FALSE(heads[0].empty());
    EXPECT_EQ(heads[0][0], "GET /rdr/pprdr.asp HTTP/1.1");
    EXPECT_TRUE(Contains(heads[0], "User-Agent: MSMSGS"));
}

TEST_F(HttpsGetTest, CustomHeadersAreSentUntilCleared) {
    // The handler reads one head per connection, so "Connection: close" makes the second Get open
    // a new one, giving two recorded heads.
    auto server = Serve(LoopbackIdentity(), "HTTP/1.1 200 OK\r\nContent-Length: 0\r\nConnection: close\r\n\r\n");
    platform::HttpsGet client;
    client.AddRequestHeader("X-Probe: one");
    client.AddRequestHeader("X-Other: two");
    EXPECT_EQ(client.RequestHeaderText(), "X-Probe: one\r\nX-Other: two");
    client.Get(Url(*server));
    client.ClearRequestHeaders();
    EXPECT_EQ(client.RequestHeaderText(), "");
    client.Get(Url(*server));
    server.reset();
    const auto heads = Heads();
    ASSERT_EQ(heads.size(), 2u);
    EXPECT_TRUE(Contains(heads[0], "X-Probe: one"));
    EXPECT_TRUE(Contains(heads[0], "X-Other: two"));
    EXPECT_FALSE(Contains(heads[1], "X-Probe: one"));
    EXPECT_FALSE(Contains(heads[1], "X-Other: two"));
}

TEST_F(HttpsGetTest, ErrorStatusIsReturnedNotThrown) {
    auto server =
        Serve(LoopbackIdentity(), "HTTP/1.1 404 Not Found\r\nContent-Length: 4\r\nConnection: close\r\n\r\ngone");
    platform::HttpsGet client;
    EXPECT_EQ(client.Get(Url(*server)), "gone");
    // Since a 404 does not throw, a caller learns of it only by checking the code or the status
    // line.
    EXPECT_EQ(client.ResponseCode(), 404);
    EXPECT_EQ(client.ResponseStatusText(), "HTTP/1.1 404 Not Found");
    EXPECT_EQ(client.ResponseHeaderText(), "Content-Length: 4\r\nConnection: close");
}

TEST_F(HttpsGetTest, InterimResponseHeadersAreNotKept) {
    // One reply holds two heads. The final status line has to discard what was collected for the
    // 100, or X-Interim would show up in the header text.
    auto server = Serve(LoopbackIdentity(),
                        "HTTP/1.1 100 Continue\r\nX-Interim: yes\r\n\r\n"
                        "HTTP/1.1 200 OK\r\nContent-Length: 0\r\nConnection: close\r\n\r\n");
    platform::HttpsGet client;
    client.Get(Url(*server));
    EXPECT_EQ(client.ResponseStatusText(), "HTTP/1.1 200 OK");
    EXPECT_EQ(client.ResponseHeaderText(), "Content-Length: 0\r\nConnection: close");
}

struct FailureCase {
    const char* name;
    // A function pointer, so the identity is made when the test runs and not while the parameters
    // are being registered.
    Identity (*identity)();
    // A part of the expected message, searched for in the whole text.
    const char* reason;
};

class HttpsGetFailure : public HttpsGetTest, public testing::WithParamInterface<FailureCase> {};

TEST_P(HttpsGetFailure, ThrowsPlatformExceptionWithCurlsMessage) {
    // The scripted reply is a valid 200, so a client that skipped the certificate check would
    // succeed and fail the test.
    auto server = Serve(GetParam().identity(), "HTTP/1.1 200 OK\r\nContent-Length: 0\r\n\r\n");
    platform::HttpsGet client;
    const CAUGHTEXCEPTION caught = CatchException<platform::Exception>([&] { client.Get(Url(*server)); });
    ASSERT_TRUE(caught.thrown);
    EXPECT_NE(caught.Text().find(GetParam().reason), std::string::npos) << caught.Text();
    EXPECT_EQ(client.ResponseCode(), 0);
    EXPECT_EQ(client.ResponseHeaderText(), "");
}

INSTANTIATE_TEST_SUITE_P(Certificates, HttpsGetFailure,
                         testing::Values(FailureCase{"UntrustedRoot", &TlsFixture::UntrustedIdentity,
                                                     "SSL certificate problem"},
                                         FailureCase{"WrongHostName", &TlsFixture::OtherHostIdentity, "127.0.0.1"}),
                         [](const testing::TestParamInfo<FailureCase>& info) { return std::string(info.param.name); });

TEST_F(HttpsGetTest, RefusedConnectionThrows) {
    platform::HttpsGet client;
    const ClosedPort closed;
    EXPECT_THROW(client.Get("https://127.0.0.1:" + std::to_string(closed.Number()) + "/rdr/pprdr.asp"),
                 platform::Exception);
}

TEST_F(HttpsGetTest, SilentServerMakesTheGetTimeOut) {
    // The handler never writes a reply, so the Get has to end by its own 300 ms limit.
    TlsTestServer server(LoopbackIdentity(), [](TlsServerConnection& connection) { connection.ReadAll(); });
    platform::HttpsGet client;
    client.SetTimeout(std::chrono::milliseconds(300));
    const CAUGHTEXCEPTION caught = CatchException<platform::Exception>(
        [&] { client.Get("https://127.0.0.1:" + std::to_string(server.Port()) + "/"); });
    ASSERT_TRUE(caught.thrown);
    EXPECT_NE(caught.Text().find("timed out"), std::string::npos) << caught.Text();
}

// A reply beyond any limit fails the GET with a message that says which, instead of being
// collected without bound.
TEST_F(HttpsGetTest, RefusesAReplyBeyondItsLimits) {
    std::string headers;
    // Counting from 0 to 1000 inclusive gives 1001 lines, one over the limit even before
    // Content-Length is added.
    for (int i = 0; i <= 1000; ++i) headers += "X-Filler: " + std::to_string(i) + "\r\n";
    const struct {
        const char* name;
        std::string response;
        std::string message;
    } kRows[] = {
        {"1001 header lines", "HTTP/1.1 200 OK\r\n" + headers + "Content-Length: 0\r\n\r\n",
         "More than 1000 header lines."},
        {"a header line of 70000 bytes",
         "HTTP/1.1 200 OK\r\nX-Long: " + std::string(70000, 'x') + "\r\nContent-Length: 0\r\n\r\n",
         "Header line longer than 65536 bytes."},
        {"a body of 2000 bytes", "HTTP/1.1 200 OK\r\nContent-Length: 2000\r\n\r\n" + std::string(2000, 'b'),
         "Body longer than 1000 bytes."},
    };
    for (const auto& row : kRows) {
        auto server = Serve(LoopbackIdentity(), row.response);
        platform::HttpsGet client;
        // Set for every row, but the first two declare empty bodies and so can only fail on their
        // headers.
        client.SetMaxBodySize(1000);
        EXPECT_EQ(CatchException<platform::Exception>([&] { client.Get(Url(*server)); }).Text(), row.message)
            << row.name;
        // The 200 status line came in before the limit was hit, yet a failed Get must not leave
        // its code behind.
        EXPECT_EQ(client.ResponseCode(), 0) << row.name;
    }
    // Exactly 1000 header lines (999 fillers and the length) and a body of the largest size pass.
    headers.erase(headers.rfind("X-Filler: 999"));
    // Erasing from "X-Filler: 999" to the end drops fillers 999 and 1000 and leaves 0 to 998,
    // which is 999 lines; Content-Length makes 1000. The status line does not count, and both
    // limits are inclusive.
    auto server = Serve(LoopbackIdentity(),
                        "HTTP/1.1 200 OK\r\n" + headers + "Content-Length: 1000\r\n\r\n" + std::string(1000, 'b'));
    platform::HttpsGet client;
    client.SetMaxBodySize(1000);
    EXPECT_EQ(client.Get(Url(*server)), std::string(1000, 'b'));
}

}  // namespace
