// Reading the servers' replies: addresses, the challenge, the cookie, and masking.
#include "zorvant/MsnpReplies.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "platform/PlatformException.h"
#include "support/CatchException.h"

namespace {

using namespace ZORVANT;
using DRAVIX::TESTING::CatchException;

TEST(MsnpReplies, AddressOfARedirectOrASwitchboardReply) {
    const struct {
        std::string reply;
        std::string host;
        int port;
        std::string failure;
    } kRows[] = {
        {"XFR 2 NS 192.0.2.10:1864 0 192.0.2.11:1863\r\n", "192.0.2.10", 1864, ""},
        {"XFR 5 SB 127.0.0.1:4000 CKI 1.2.3\r\n", "127.0.0.1", 4000, ""},
        // The reply is read from its "XFR" on, so a ":" before it does not count: a redirect of
        // the notification server was once read from the reply's first ":" (here host "a" and
        // port "b", which failed), unlike a switchboard reply.
        {"a:b XFR 2 NS 192.0.2.10:1864 0 192.0.2.11:1863\r\n", "192.0.2.10", 1864, ""},
        {"a:b XFR 5 SB 127.0.0.1:4000 CKI 1.2.3\r\n", "127.0.0.1", 4000, ""},
        // Without ":" an empty host on the default port.
        {"XFR 2 NS nowhere\r\n", "", 1863, ""},
        // A port that no blank follows is empty, and no number.
        {"XFR 2 NS 192.0.2.10:1864\r\n", "", 0, "'' is not a valid integer value"},
        {"XFR 2 NS h:x1 0\r\n", "", 0, "'x1' is not a valid integer value"},
    };
    for (const auto& row : kRows) {
        MSNPADDRESS address;
        EXPECT_EQ(row.failure, CatchException<platform::Exception>([&] { address = XfrAddress(row.reply); }).Text())
            << row.reply;
        if (!row.failure.empty()) continue;
        EXPECT_EQ(row.host, address.host) << row.reply;
        EXPECT_EQ(row.port, address.port) << row.reply;
    }
}

TEST(MsnpReplies, ChallengeIsTheFifthFieldBeforeItsCr) {
    EXPECT_EQ("lc=1033,id=507", ChallengeOf("USR 2 TWN S lc=1033,id=507\r\n"));
    EXPECT_EQ("", ChallengeOf("USR 2 TWN S \r\n"));
    EXPECT_EQ("Error paring Challenge Auth Key!",
              CatchException<platform::Exception>([] { ChallengeOf("USR 2 TWN S\r\n"); }).Text());
}

TEST(MsnpReplies, CookieAndWhereAReplyShowsIt) {
    const struct {
        std::string reply;
        std::string cookie;
        std::string shown;
    } kRows[] = {
        {"XFR 5 SB 127.0.0.1:4000 CKI 17262740.1050826919.32308\r\n", "17262740.1050826919.32308",
         "17262740.1050826919.32308"},
        // A bare LF ends the cookie too.
        {"XFR 5 SB 127.0.0.1:4000 CKI 1726.5\n", "1726.5", "1726.5"},
        // Without a line end there is no cookie to send, but there is one to hide.
        {"XFR 5 SB 127.0.0.1:4000 CKI 1726", "", "1726"},
        // Another keyword: nothing to send, the sixth field to hide.
        {"XFR 5 SB 127.0.0.1:4000 CK 1726.5\r\n", "", "1726.5"},
        {"XFR 5 NS 127.0.0.1:4000 CK 1726.5\r\n", "", ""},
        {"CHG 4 NLN 0\r\n", "", ""},
    };
    for (const auto& row : kRows) {
        EXPECT_EQ(row.cookie, CookieOf(row.reply)) << row.reply;
        EXPECT_EQ(row.shown, CookieShownIn(row.reply)) << row.reply;
    }
}

// A step takes as its answer only a line of its command or an error number; whatever else a
// server sends in between is not the answer.
TEST(MsnpReplies, AnswerIsALineOfTheCommandOrAnErrorNumber) {
    const struct {
        std::string reply;
        const char* command;
        bool answers;
    } kRows[] = {
        {"CHG 4 NLN 0\r\n", "CHG", true},
        {"USR 3 OK alice@example.com 1 0\r\n", "USR", true},
        {"911 3\r\n", "USR", true},
        {"500\r\n", "CHG", true},
        // Lines the server sends of its own accord.
        {"CHL 0 29409134351025259292\r\n", "CHG", false},
        {"NOT 0\r\n", "USR", false},
        {"CHGX 4 NLN 0\r\n", "CHG", false},
        {" CHG 4 NLN 0\r\n", "CHG", false},
        // An error number is three digits, and only three.
        {"9110 3\r\n", "USR", false},
        {"91 3\r\n", "USR", false},
        {"9a1 3\r\n", "USR", false},
        {"\r\n", "CHG", false},
    };
    for (const auto& row : kRows) EXPECT_EQ(row.answers, Answers(row.reply, row.command)) << row.reply;
}

// Who a switchboard says has joined or left its session.
TEST(MsnpReplies, ParticipantOfAnArrivalOrADeparture) {
    const struct {
        std::string reply;
        const char* command;
        std::string participant;
    } kRows[] = {
        {"JOI bob@example.com Bob\r\n", "JOI", "bob@example.com"},
        {"BYE bob@example.com\r\n", "BYE", "bob@example.com"},
        {"BYE bob@example.com 1\r\n", "BYE", "bob@example.com"},
        {"BYE bob@example.com\n", "BYE", "bob@example.com"},
        // Another command, or the command's name only inside the line, names no one.
        {"JOI bob@example.com Bob\r\n", "BYE", ""},
        {"CAL 7 RINGING 11752013\r\n", "JOI", ""},
        {"MSG alice JOI 2\r\nhi", "JOI", ""},
        {"JOI\r\n", "JOI", ""},
    };
    for (const auto& row : kRows) EXPECT_EQ(row.participant, ParticipantOf(row.reply, row.command)) << row.reply;
}

TEST(MsnpReplies, MaskingCoversEveryOccurrenceOfEverySecret) {
    const struct {
        std::string text;
        std::vector<std::string> secrets;
        std::string masked;
    } kRows[] = {
        {"USR 3 OK a pw pw\r\n", {"pw"}, "USR 3 OK a ** **\r\n"},
        // Overlapping secrets and overlapping occurrences are all covered, whatever the order.
        {"abcd", {"bc", "ab"}, "***d"},
        {"aaa", {"aa"}, "***"},
        {"text", {"", "zz"}, "text"},
    };
    for (const auto& row : kRows) EXPECT_EQ(row.masked, MaskSecrets(row.text, row.secrets)) << row.text;
}

}  // namespace
