// The reader that hands a session only whole replies: first its framing, fed in pieces as a
// network would cut them, then its reading from a real loopback connection with a deadline.
#include "zorvant/ReplyReader.h"

#include <arpa/inet.h>
#include <gtest/gtest.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <chrono>
#include <string>
#include <thread>
#include <vector>

namespace {

using ZORVANT::REPLYREADER;
using STATUS = REPLYREADER::STATUS;

struct FRAMING {
    const char* name;
    std::vector<std::string> pieces;   // fed one after the other
    std::vector<std::string> replies;  // taken after all pieces, in order
    STATUS last;                       // what Take says after the last reply
};

const std::string k4998(4998, 'x');

class ReplyFraming : public ::testing::TestWithParam<FRAMING> {};

TEST_P(ReplyFraming, HandsOverWholeRepliesOnly) {
    const FRAMING& row = GetParam();
    REPLYREADER reader;
    std::vector<std::string> replies;
    std::string reply;
    STATUS status = STATUS::Waiting;
    for (const std::string& piece : row.pieces) {
        reader.Append(piece.data(), piece.size());
        while ((status = reader.Take(reply)) == STATUS::Reply) replies.push_back(reply);
    }
    EXPECT_EQ(replies, row.replies);
    EXPECT_EQ(status, row.last);
    EXPECT_EQ(reply, "");
    if (row.last == STATUS::Failed) {
        EXPECT_EQ(ZORVANT::GetLastSocketError(), 10040);
        EXPECT_EQ(reader.Buffered(), 0u);
    }
}

INSTANTIATE_TEST_SUITE_P(
    Replies, ReplyFraming,
    ::testing::Values(
        // A login reply cut into three-byte pieces is one reply, handed over once it is whole.
        FRAMING{"InThreeBytePieces",
                {"USR", " 2 ", "TWN", " S ", "lc=", "1\r", "\n"},
                {"USR 2 TWN S lc=1\r\n"},
                STATUS::Waiting},
        // Two lines in one piece are two replies; a third that has begun waits for its end.
        FRAMING{"TwoAndAHalfInOnePiece",
                {"CAL 7 RINGING 1\r\nJOI b b\r\nOU"},
                {"CAL 7 RINGING 1\r\n", "JOI b b\r\n"},
                STATUS::Waiting},
        // A cookie cut in two arrives whole.
        FRAMING{"CookieCutInTwo",
                {"XFR 5 SB 127.0.0.1:1863 CKI 1726", "2740.1050826919.32308\r\n"},
                {"XFR 5 SB 127.0.0.1:1863 CKI 17262740.1050826919.32308\r\n"},
                STATUS::Waiting},
        // A bare LF ends a line too.
        FRAMING{"BareLineFeed", {"VER 0 MSNP10\n"}, {"VER 0 MSNP10\n"}, STATUS::Waiting},
        // A message comes with its payload, whose lines are not replies of their own.
        FRAMING{"MessageWithItsPayload",
                {"MSG bob bob 12\r\nTyping\r\n", "\r\nab", "CHG 4 NLN 0\r\n"},
                {"MSG bob bob 12\r\nTyping\r\n\r\nab", "CHG 4 NLN 0\r\n"},
                STATUS::Waiting},
        FRAMING{
            "NotificationWithItsPayload", {"NOT 3\r\n<a>IPG 0\r\n"}, {"NOT 3\r\n<a>", "IPG 0\r\n"}, STATUS::Waiting},
        // A count that is not a number is no payload.
        FRAMING{
            "MessageWithoutACount", {"MSG 8 N x\r\nJOI b b\r\n"}, {"MSG 8 N x\r\n", "JOI b b\r\n"}, STATUS::Waiting},
        // The longest line (5000 bytes with its CR LF) passes; one byte more fails, as does a
        // line that has not ended by then and a payload over 64 KB.
        FRAMING{"LongestLine", {k4998 + "\r\n"}, {k4998 + "\r\n"}, STATUS::Waiting},
        FRAMING{"LineTooLong", {k4998 + "y\r\n"}, {}, STATUS::Failed},
        FRAMING{"LineWithoutEndTooLong", {k4998, "yz"}, {}, STATUS::Failed},
        FRAMING{"PayloadTooLong", {"MSG a a 65537\r\n"}, {}, STATUS::Failed},
        FRAMING{"LargestPayloadIsAwaited", {"MSG a a 65536\r\n", std::string(1000, 'p')}, {}, STATUS::Waiting},
        FRAMING{"CountOfManyDigits", {"MSG a a 123456789012345678901234\r\n"}, {}, STATUS::Failed}),
    [](const ::testing::TestParamInfo<FRAMING>& aInfo) { return std::string(aInfo.param.name); });

// A connected pair of TCP sockets on 127.0.0.1.
struct SOCKETPAIR {
    SOCKETPAIR() {
        const int listener = ::socket(AF_INET, SOCK_STREAM, 0);
        sockaddr_in address{};
        address.sin_family = AF_INET;
        address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        socklen_t length = sizeof address;
        ::bind(listener, reinterpret_cast<sockaddr*>(&address), sizeof address);
        ::listen(listener, 1);
        ::getsockname(listener, reinterpret_cast<sockaddr*>(&address), &length);
        client = ::socket(AF_INET, SOCK_STREAM, 0);
        ::connect(client, reinterpret_cast<sockaddr*>(&address), sizeof address);
        server = ::accept(listener, nullptr, nullptr);
        ::close(listener);
    }
    ~SOCKETPAIR() {
        if (client >= 0) ::close(client);
        if (server >= 0) ::close(server);
    }
    void Send(const std::string& aText) const { ::send(server, aText.data(), aText.size(), MSG_NOSIGNAL); }
    void CloseServer() {
        ::close(server);
        server = -1;
    }

    int client = -1;
    int server = -1;
};

std::chrono::steady_clock::time_point In(int aMilliseconds) {
    return std::chrono::steady_clock::now() + std::chrono::milliseconds(aMilliseconds);
}

TEST(ReplyReader, ReadsAReplyThatArrivesInPiecesOverTime) {
    SOCKETPAIR pair;
    ASSERT_GT(pair.client, 0);
    std::thread writer([&pair] {
        for (const char* piece : {"USR", " 2 T", "WN S", " lc=1\r", "\nVER"}) {
            pair.Send(piece);
            std::this_thread::sleep_for(std::chrono::milliseconds(30));
        }
    });
    REPLYREADER reader;
    std::string reply;
    EXPECT_EQ(reader.Read(pair.client, nullptr, In(5000), reply), STATUS::Reply);
    writer.join();
    EXPECT_EQ(reply, "USR 2 TWN S lc=1\r\n");
    EXPECT_EQ(ZORVANT::GetLastSocketError(), 0);
    EXPECT_EQ(reader.Buffered(), 3u);
}

TEST(ReplyReader, TheDeadlineLeavesAnUnfinishedReplyForLater) {
    SOCKETPAIR pair;
    pair.Send("CAL 7 RIN");
    REPLYREADER reader;
    std::string reply;
    EXPECT_EQ(reader.Read(pair.client, nullptr, In(100), reply), STATUS::Waiting);
    EXPECT_EQ(ZORVANT::GetLastSocketError(), 10060);
    EXPECT_EQ(reply, "");
    pair.Send("GING 1\r\n");
    EXPECT_EQ(reader.Read(pair.client, nullptr, In(5000), reply), STATUS::Reply);
    EXPECT_EQ(reply, "CAL 7 RINGING 1\r\n");
}

// A peer that closes in the middle of a line: the piece is dropped, never handed over.
TEST(ReplyReader, AClosedConnectionDropsAnUnfinishedReply) {
    SOCKETPAIR pair;
    pair.Send("JOI b b\r\nXFR 5 SB 127.0.0.1:1863 CKI 1726");
    pair.CloseServer();
    REPLYREADER reader;
    std::string reply;
    EXPECT_EQ(reader.Read(pair.client, nullptr, In(5000), reply), STATUS::Reply);
    EXPECT_EQ(reply, "JOI b b\r\n");
    EXPECT_EQ(reader.Read(pair.client, nullptr, In(5000), reply), STATUS::Closed);
    EXPECT_EQ(reply, "");
    EXPECT_EQ(ZORVANT::GetLastSocketError(), 0);
    EXPECT_EQ(reader.Buffered(), 0u);
}

// Without a connection the receive is made at once and fails with the system's reason.
TEST(ReplyReader, NoConnectionFailsAtOnce) {
    REPLYREADER reader;
    std::string reply;
    EXPECT_EQ(reader.Read(-1, nullptr, In(5000), reply), STATUS::Failed);
    EXPECT_EQ(ZORVANT::GetLastSocketError(), 10009);
}

}  // namespace
