/*
 * Checks the line-based TLS client against a TLS server that runs in the same process on
 * 127.0.0.1. The server's handler is a lambda run on the server's own thread, and it plays the far
 * side of an exchange: send lines, stay silent, trickle or hang up. Data that a handler fills in
 * is compared after the block holding the server has closed, since the server's destructor joins
 * that thread. The client is declared after the server, so it is destroyed first and a handler
 * still waiting on it can end. Failures are checked by the text of the caught exception.
 */
#include "platform/TlsLineClient.h"

#include <gtest/gtest.h>

#include <chrono>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "platform/PlatformException.h"
#include "support/CatchException.h"
#include "support/tls/TlsFixture.h"

namespace {

using namespace DRAVIX::TESTING;

class TlsLineClientTest : public TlsFixture {};

// The reply mixes line ends: CR LF, a lone LF, and a CR within a line. ReadLine has to strip
// either end but keep the inner CR.
TEST_F(TlsLineClientTest, WritesAndReadsLinesOverAVerifiedConnection) {
    const std::vector<std::string> request = {
        "GET /login2.srf HTTP/1.1",
        "Authorization: Passport1.4 OrgVerb=GET,sign-in=alice%40example.com,pwd=a,b=c,lc=1033",
        "Host: 127.0.0.1",
        "",
    };
    std::vector<std::string> received;
    std::vector<std::string> replies;
    std::string afterLastLine;
    {
        TlsTestServer server(LoopbackIdentity(), [&](TlsServerConnection& connection) {
            received = connection.ReadHead();
            connection.Write(
                "HTTP/1.1 200 OK\r\n"
                "Authentication-Info: Passport1.4 da-status=success,from-PP='t=abc&p=def'\n"
                "bare CR stays\r in the middle\r\n"
                "\r\n");
            connection.CloseNotify();
        });
        platform::TlsLineClient client;
        client.Connect("127.0.0.1", server.Port());
        EXPECT_TRUE(client.Connected());
        for (const std::string& line : request) {
            client.WriteLine(line);
        }
        for (int i = 0; i < 4; ++i) {
            replies.push_back(client.ReadLine());
        }
        // The four reads above use up the reply, so the fifth meets the close notification and has
        // to throw instead of returning an empty line.
        afterLastLine = CatchException<platform::Exception>([&] { client.ReadLine(); }).Text();
    }
    // ReadHead stops at the empty line and leaves it out, so the last element of the request is
    // not expected here.
    EXPECT_EQ(received, std::vector<std::string>(request.begin(), request.end() - 1));
    EXPECT_EQ(replies,
              (std::vector<std::string>{"HTTP/1.1 200 OK",
                                        "Authentication-Info: Passport1.4 da-status=success,from-PP='t=abc&p=def'",
                                        "bare CR stays\r in the middle", ""}));
    EXPECT_EQ(afterLastLine, "Connection closed gracefully.");
}

// A line may be as long as the limit; a longer one, or one that never ends, is refused once the
// limit is passed instead of being collected without bound.
TEST_F(TlsLineClientTest, RefusesALineLongerThanTheLimit) {
    const std::string longest(platform::TlsLineClient::kDefaultMaxLineLength, 'x');
    std::string line;
    std::string tooLong;
    std::string endless;
    {
        TlsTestServer server(LoopbackIdentity(), [&](TlsServerConnection& connection) {
            // The first line fills the limit of 65536 bytes exactly and passes; the second has one
            // 'y' more, 65537 bytes, and is refused.
            connection.Write(longest + "\r\n" + longest + "y\r\n");
            // Holds the connection open until the client goes, so the refusal can come only from
            // the length and not from a close.
            connection.ReadAll();
        });
        platform::TlsLineClient client;
        client.Connect("127.0.0.1", server.Port());
        line = client.ReadLine();
        tooLong = CatchException<platform::Exception>([&] { client.ReadLine(); }).Text();
        EXPECT_FALSE(client.Connected());
    }
    {
        // Writes until the client goes away.
        TlsTestServer server(LoopbackIdentity(), [&](TlsServerConnection& connection) {
            const std::string chunk(4096, 'z');
            // No line end is ever sent. Write returns false once the client has closed, which ends
            // the loop and lets the server's thread be joined.
            while (connection.Write(chunk)) {
            }
        });
        platform::TlsLineClient client;
        client.SetMaxLineLength(100);
        client.Connect("127.0.0.1", server.Port());
        endless = CatchException<platform::Exception>([&] { client.ReadLine(); }).Text();
    }
    EXPECT_EQ(line, longest);
    EXPECT_EQ(tooLong, "Line longer than 65536 bytes.");
    EXPECT_EQ(endless, "Line longer than 100 bytes.");
}

// The time-out of a line counts from the start of the read: a server that sends it a byte at a
// time, each well within the time-out, does not stretch it.
TEST_F(TlsLineClientTest, ALineThatTricklesInTimesOutAsAWhole) {
    std::string message;
    {
        // Sixty bytes 50 ms apart, three seconds in all, then the line end.
        TlsTestServer server(LoopbackIdentity(), [&](TlsServerConnection& connection) {
            for (int i = 0; i < 60 && connection.Write("a"); ++i) {
                std::this_thread::sleep_for(std::chrono::milliseconds(50));
            }
            connection.Write("\r\n");
            connection.ReadAll();
        });
        platform::TlsLineClient client;
        // About ten bytes have come when the 500 ms are over. If each byte restarted the time-out,
        // the read would return sixty characters after three seconds and nothing would be thrown.
        client.SetTimeout(std::chrono::milliseconds(500));
        client.Connect("127.0.0.1", server.Port());
        message = CatchException<platform::Exception>([&] { client.ReadLine(); }).Text();
        // Makes the handler's writes fail, so the server's destructor need not sit out the rest of
        // the three seconds.
        client.Disconnect();
    }
    EXPECT_EQ(message, "Read timed out.");
}

// The deadline ends an exchange of many lines, each of which comes well within its time-out.
TEST_F(TlsLineClientTest, TheDeadlineEndsAnExchangeOfManyLines) {
    int lines = 0;
    std::string message;
    {
        // A header line every 50 ms for three seconds.
        TlsTestServer server(LoopbackIdentity(), [&](TlsServerConnection& connection) {
            for (int i = 0; i < 60 && connection.Write("X-Filler: 1\r\n"); ++i) {
                std::this_thread::sleep_for(std::chrono::milliseconds(50));
            }
        });
        platform::TlsLineClient client;
        // Twenty times the gap between two lines, so the time-out of a single read cannot be what
        // ends the loop below.
        client.SetTimeout(std::chrono::milliseconds(1000));
        // This is a fixed point in time set before Connect, so the handshake uses up part of the
        // 500 ms as well.
        client.SetDeadline(std::chrono::steady_clock::now() + std::chrono::milliseconds(500));
        client.Connect("127.0.0.1", server.Port());
        message = CatchException<platform::Exception>([&] {
                      for (;;) {
                          client.ReadLine();
                          ++lines;
                      }
                  }).Text();
        client.Disconnect();
    }
    EXPECT_EQ(message, "Read timed out.");
    // At one line per 50 ms about ten arrive within 500 ms. More than none shows that the exchange
    // was under way, fewer than 60 that it was cut short.
    EXPECT_GT(lines, 0);
    EXPECT_LT(lines, 60);
}

struct RefusedCase {
    const char* name;
    // A function instead of a ready Identity, because gtest builds the parameters before the
    // suite's set-up has made the roots that sign one.
    Identity (*identity)();
    const char* reason;
};

// Takes WithParamInterface and not TestWithParam, since the latter would bring in testing::Test a
// second time beside the fixture's.
class TlsLineClientRefusal : public TlsFixture, public testing::WithParamInterface<RefusedCase> {};

TEST_P(TlsLineClientRefusal, HandshakeFailsWithOpenSslReason) {
    int handshakeFailures = 0;
    std::string message;
    {
        TlsTestServer server(GetParam().identity(), [](TlsServerConnection&) {});
        platform::TlsLineClient client;
        message = CatchException<platform::Exception>([&] { client.Connect("127.0.0.1", server.Port()); }).Text();
        EXPECT_FALSE(client.Connected());
        // The client must be gone before the server stops waiting for the handshake to end.
        client.Disconnect();
        // The server counts the failure on its own thread, a little after Connect has thrown. The
        // count must be read while the server exists, so this polls for up to 5 seconds (500 times
        // 10 ms).
        for (int i = 0; i < 500 && server.HandshakeFailures() == 0; ++i) {
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
        }
        handshakeFailures = server.HandshakeFailures();
    }
    EXPECT_NE(message.find("TLS handshake with 127.0.0.1:"), std::string::npos) << message;
    EXPECT_NE(message.find("certificate verify failed"), std::string::npos) << message;
    EXPECT_NE(message.find(GetParam().reason), std::string::npos) << message;
    EXPECT_EQ(handshakeFailures, 1);
}

INSTANTIATE_TEST_SUITE_P(Certificates, TlsLineClientRefusal,
                         testing::Values(
                             // A root that is not in SSL_CERT_FILE.
                             RefusedCase{"UntrustedRoot", &TlsFixture::UntrustedIdentity,
                                         "unable to get local issuer certificate"},
                             // A trusted chain for another name than the address connected to.
                             RefusedCase{"WrongHostName", &TlsFixture::OtherHostIdentity, "IP address mismatch"}),
                         [](const testing::TestParamInfo<RefusedCase>& info) { return std::string(info.param.name); });

TEST_F(TlsLineClientTest, RefusedConnectionNamesTheSystemReason) {
    platform::TlsLineClient client;
    const ClosedPort closed;
    const std::uint16_t port = closed.Number();
    EXPECT_EQ(CatchException<platform::Exception>([&] { client.Connect("127.0.0.1", port); }).Text(),
              "Could not connect to 127.0.0.1:" + std::to_string(port) + ": Connection refused");
}

TEST_F(TlsLineClientTest, SilentServerMakesTheReadTimeOut) {
    TlsTestServer server(LoopbackIdentity(), [](TlsServerConnection& connection) { connection.ReadAll(); });
    platform::TlsLineClient client;
    // Far below the 5 seconds after which the server's own receive limit would end ReadAll and
    // close the connection, so the client's time-out comes first.
    client.SetTimeout(std::chrono::milliseconds(200));
    client.Connect("127.0.0.1", server.Port());
    EXPECT_EQ(CatchException<platform::Exception>([&] { client.ReadLine(); }).Text(), "Read timed out.");
}

TEST_F(TlsLineClientTest, WritingToAClosedPeerThrowsInsteadOfRaisingSigpipe) {
    TlsTestServer server(LoopbackIdentity(), [](TlsServerConnection&) {});
    platform::TlsLineClient client;
    client.Connect("127.0.0.1", server.Port());
    // The empty handler returns at once and the server then closes the socket. Waiting for the
    // count makes sure the connection was served before the writes start.
    for (int i = 0; i < 500 && server.ConnectionsHandled() == 0; ++i) {
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    const std::string chunk(16384, 'p');
    CAUGHTEXCEPTION caught;
    // The first writes after the close may still succeed, because the kernel takes the data before
    // the peer's reset arrives. Hence the repeated writes, up to 200 of 16 KB, until one throws.
    for (int i = 0; i < 200 && !caught.thrown; ++i) {
        caught = CatchException<platform::Exception>([&] { client.WriteLine(chunk); });
    }
    ASSERT_TRUE(caught.thrown);
    EXPECT_EQ(caught.Text().rfind("Write to 127.0.0.1:", 0), 0u) << caught.Text();
}

TEST_F(TlsLineClientTest, SharedContextMayBeReleasedBeforeTheClient) {
    TlsTestServer server(LoopbackIdentity(), [](TlsServerConnection& connection) {
        if (auto line = connection.ReadLine()) {
            connection.Write(*line + " back\r\n");
        }
    });
    auto context = std::make_unique<platform::TlsContext>();
    platform::TlsLineClient client(*context);
    // Released before Connect, so both the handshake and the exchange have to work from what the
    // client itself keeps alive.
    context.reset();
    client.Connect("127.0.0.1", server.Port());
    client.WriteLine("ping");
    EXPECT_EQ(client.ReadLine(), "ping back");
}

TEST_F(TlsLineClientTest, UseWithoutConnectionThrows) {
    platform::TlsLineClient client;
    EXPECT_EQ(CatchException<platform::Exception>([&] { client.WriteLine("x"); }).Text(), "Not connected.");
    EXPECT_EQ(CatchException<platform::Exception>([&] { client.ReadLine(); }).Text(), "Not connected.");
    // Disconnecting a client that never connected must be harmless; an exception here would fail
    // the test.
    client.Disconnect();
    EXPECT_FALSE(client.Connected());
}

}  // namespace

namespace {

TEST(NetworkTimeout, NewClientsTakeTheDefaultInForceWhenCreated) {
    EXPECT_EQ(platform::DefaultNetworkTimeout(), std::chrono::milliseconds(30000));
    platform::TlsLineClient before;
    platform::SetDefaultNetworkTimeout(std::chrono::milliseconds(250));
    platform::TlsLineClient after;
    // The default is shared by the whole process, so it is put back before anything is checked. It
    // also shows that a client keeps its value: "after" still reports 250 ms although the default
    // is 30000 again.
    platform::SetDefaultNetworkTimeout(platform::kDefaultNetworkTimeout);
    EXPECT_EQ(before.Timeout(), std::chrono::milliseconds(30000));
    EXPECT_EQ(after.Timeout(), std::chrono::milliseconds(250));
}

}  // namespace
