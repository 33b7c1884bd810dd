// The message fixture end to end: documents with zorvant.fixture_msm tables run through the built
// zedozov against the loopback messenger server. Checked are the marks of the SendMsg() cells, the
// tally, the order of the lines on standard error (the fixture's own lines around each session's,
// rows never interleaved), what the servers received, what the recipients were handed, and that
// no line shows a credential.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <algorithm>
#include <string>
#include <vector>

#include "support/FileContents.h"
#include "support/messenger/LoopbackServer.h"
#include "support/messenger/MessageRun.h"

namespace {

using namespace DRAVIX::TESTING;

const char* const kRight = "#cfffcf";
const char* const kWrong = "#ffcfcf";
const char* const kError = "#ffffcf";
const char* const kStarting = "======== STARTING [thrZQMSMessenger::Execute] ============";
const char* const kEnding = "======== ENDING [thrZQMSMessenger::Execute] ============";
const std::string kPassword = "Pw-Zq81x";
const std::string kHeader = "MIME-Version: 1.0\\r\\nContent-Type: text/plain\\r\\n\\r\\n";
const std::string kUtf8Header = "MIME-Version: 1.0\\r\\nContent-Type: text/plain; charset=UTF-8\\r\\n\\r\\n";

// A document with one message table per entry of aTables; each row lists its seven input cells
// and the expected SendMsg() result.
std::string Document(const LOOPBACKSERVER& aServer, const std::vector<std::vector<std::vector<std::string>>>& aTables,
                     const std::string& aHead = "") {
    std::string document = "<html>" + aHead + "<body>\n";
    for (const auto& table : aTables) {
        document +=
            "<table>\n<tr><td>zorvant.fixture_msm</td></tr>\n<tr><td>Host</td><td>Port</td><td>From</td>"
            "<td>Password</td><td>To</td><td>Msg</td><td>MsgFileName</td><td>SendMsg()</td></tr>\n";
        for (const auto& cells : table) {
            document += "<tr><td>" + aServer.host + "</td><td>" + std::to_string(aServer.port) + "</td>";
            for (const std::string& cell : cells) document += "<td>" + cell + "</td>";
            document += "</tr>\n";
        }
        document += "</table>\n";
    }
    return document + "</body></html>\n";
}

// The received lines of every connection of aService, one list per connection in order.
std::vector<std::vector<std::string>> PerConnection(const LOOPBACKSERVER& aServer, const std::string& aService) {
    std::vector<std::string> order;
    std::vector<std::vector<std::string>> received;
    for (const RECORD& record : aServer.Records()) {
        if (record.service != aService || record.direction != "<") continue;
        auto found = std::find(order.begin(), order.end(), record.connection);
        if (found == order.end()) {
            order.push_back(record.connection);
            received.emplace_back();
            found = order.end() - 1;
        }
        received[found - order.begin()].push_back(record.text);
    }
    return received;
}

// The lines of aText that belong to the fixture, plus the session's first and last lines, so
// that the order of rows and of the fixture's lines around each session shows.
std::vector<std::string> Skeleton(const std::string& aText) {
    std::vector<std::string> skeleton;
    for (const std::string& line : Lines(aText)) {
        if (line == kStarting || line == kEnding || line.rfind("returning: ", 0) == 0 ||
            line.rfind("Adding Message part [", 0) == 0 || line.rfind("Split message into ", 0) == 0 ||
            line.rfind("Using message in message file [", 0) == 0) {
            skeleton.push_back(line);
        }
    }
    return skeleton;
}

bool HasLine(const std::string& aText, const std::string& aLine) {
    const std::vector<std::string> lines = Lines(aText);
    return std::find(lines.begin(), lines.end(), aLine) != lines.end();
}

// Each received line starts with the expected text at its place, and nothing more was received.
void ExpectPrefixes(const std::vector<std::string>& aExpected, const std::vector<std::string>& aReceived) {
    ASSERT_EQ(aExpected.size(), aReceived.size()) << ::testing::PrintToString(aReceived);
    for (std::size_t i = 0; i < aExpected.size(); ++i) {
        EXPECT_EQ(aExpected[i], aReceived[i].substr(0, aExpected[i].size())) << "line " << i;
    }
}

class FixtureMsmEndToEnd : public ::testing::Test {
protected:
    static std::vector<std::string> Accounts() {
        return {"--account", "alice@loop.test:" + kPassword,
                "--account", "bob@loop.test:b0b",
                "--account", "carol@loop.test:c4rol",
                "--account", "dave@loop.test:d4ve",
                "--offline", "dave@loop.test"};
    }
};

// Deliveries: two recipients, a long message in three parts to one recipient, an offline
// recipient before an online one, an offline recipient alone, a message file and a missing one.
// The switchboard acknowledges every message, so no row waits for the acknowledgement time-out.
TEST_F(FixtureMsmEndToEnd, DeliversRowByRowAndReportsInOrder) {
    std::vector<std::string> flags = Accounts();
    flags.insert(flags.end(), {"--rule", "sb.msg=ack"});
    LOOPBACKSERVER server(flags);
    const std::string a(400, 'a'), b(400, 'b'), c(200, 'c');
    const std::string file = server.scratch / "message.txt";
    const std::string missing = server.scratch / "no-such-message.txt";
    WriteWholeFile(file, "hi\n");
    const std::string from = "alice@loop.test";

    const RUN run =
        RunZedozov(server, Document(server, {{
                                                 {from, kPassword, "bob@loop.test;carol@loop.test", "Hi", "", "true"},
                                                 {from, kPassword, "bob@loop.test", a + b + c, "", "true"},
                                                 {from, kPassword, "dave@loop.test;bob@loop.test", "Hi", "", "true"},
                                                 {from, kPassword, "dave@loop.test", "Hi", "", "true"},
                                             },
                                             {
                                                 {from, kPassword, "bob@loop.test", "not this text", file, "true"},
                                                 {from, kPassword, "bob@loop.test", "Hi", missing, "true"},
                                             }}));

    EXPECT_EQ((std::vector<std::string>{kRight, kRight, kRight, kWrong, kRight, kError}), LastCellColours(run.output));
    EXPECT_NE(std::string::npos, run.output.find("Could not find message filename [" + missing + "]!</pre>"));
    EXPECT_EQ((std::vector<std::string>{
                  "An unhandled exception occurred:  Could not find message filename [" + missing + "]!",
                  "4 right, 1 wrong, 0 ignored, 1 exceptions", ""}),
              Lines(run.out));

    EXPECT_EQ((std::vector<std::string>{kStarting,
                                        kEnding,
                                        "returning: 1",
                                        "Adding Message part [" + a + "] ...",
                                        "Adding Message part [" + b + "] ...",
                                        "Adding Message part [" + c + "] ...",
                                        "Split message into 3 parts.",
                                        kStarting,
                                        kEnding,
                                        "returning: 1",
                                        kStarting,
                                        kEnding,
                                        "returning: 1",
                                        kStarting,
                                        kEnding,
                                        "returning: 0",
                                        "Using message in message file [" + file + "]...",
                                        kStarting,
                                        kEnding,
                                        "returning: 1"}),
              Skeleton(run.err));
    // Each session's lines stand together: nothing comes between its end and the row's result.
    const std::vector<std::string> lines = Lines(run.err);
    for (std::size_t i = 0; i < lines.size(); ++i) {
        if (lines[i] == kEnding) {
            ASSERT_LT(i + 1, lines.size());
            EXPECT_EQ(0u, lines[i + 1].rfind("returning: ", 0));
        }
    }
    EXPECT_TRUE(HasLine(run.err, "ERR_NOT_ONLINE_OR_AVAILABLE"));

    // The missing file started no session.
    const auto ns = PerConnection(server, "NS");
    ASSERT_EQ(5u, ns.size());
    ExpectPrefixes({"VER 0 ", "CVR 1 ", "USR 2 TWN I " + from, "USR 3 TWN S ", "CHG 4 NLN", "XFR 5 SB", "OUT\\r\\n"},
                   ns[0]);

    const std::string hi = kHeader + "Hi";
    const auto sb = PerConnection(server, "SB");
    ASSERT_EQ(5u, sb.size());
    ExpectPrefixes({"USR 6 " + from + " ", "CAL 7 bob@loop.test\\r\\n", "MSG 8 N 49\\r\\n", hi,
                    "CAL 9 carol@loop.test\\r\\n", "MSG 10 N 49\\r\\n", hi, "OUT\\r\\n"},
                   sb[0]);
    // Each part is a message of its own; the recipient is invited for the first and, having
    // joined and not left, not again for the others.
    ExpectPrefixes({"USR 6 " + from + " ", "CAL 7 bob@loop.test\\r\\n", "MSG 8 N 447\\r\\n", kHeader + a,
                    "MSG 9 N 447\\r\\n", kHeader + b, "MSG 10 N 247\\r\\n", kHeader + c, "OUT\\r\\n"},
                   sb[1]);
    ExpectPrefixes({"USR 6 " + from + " ", "CAL 7 dave@loop.test\\r\\n", "CAL 8 bob@loop.test\\r\\n",
                    "MSG 9 N 49\\r\\n", hi, "OUT\\r\\n"},
                   sb[2]);
    ExpectPrefixes({"USR 6 " + from + " ", "CAL 7 dave@loop.test\\r\\n", "OUT\\r\\n"}, sb[3]);
    ExpectPrefixes(
        {"USR 6 " + from + " ", "CAL 7 bob@loop.test\\r\\n", "MSG 8 N 51\\r\\n", kHeader + "hi\\r\\n", "OUT\\r\\n"},
        sb[4]);
    for (const auto& session : sb) {
        for (const std::string& line : session) EXPECT_NE(line, kHeader) << "no empty part is sent";
    }

    // Credentials: the password, every ticket the login server issued and every cookie the
    // switchboard was shown stay out of the progress lines.
    std::vector<std::string> secrets = {kPassword};
    for (const RECORD& record : server.Records()) {
        const std::size_t ticket = record.text.find("from-PP='t=");
        if (record.service == "LOGIN" && record.direction == ">" && ticket != std::string::npos) {
            secrets.push_back(record.text.substr(ticket + 11, 40));
        }
        if (record.service == "SB" && record.direction == "<" && record.text.rfind("USR ", 0) == 0) {
            const std::string cookie = record.text.substr(record.text.rfind(' ') + 1);
            secrets.push_back(cookie.substr(0, cookie.find('\\')));
        }
    }
    EXPECT_EQ(1u + 5u + 5u, secrets.size());
    for (const std::string& secret : secrets) {
        ASSERT_FALSE(secret.empty());
        EXPECT_EQ(std::string::npos, run.err.find(secret)) << secret;
    }
}

// Message files that cannot be read whole are refused before any of them is read, with an error
// in the row's SendMsg() cell that says why: a device that never ends, a FIFO without a writer
// (which would have blocked the run), and a file of 2 MB. No session starts for them.
TEST_F(FixtureMsmEndToEnd, MessageFilesThatCannotBeReadWholeAreRefused) {
    LOOPBACKSERVER server(Accounts());
    const std::string fifo = server.scratch / "fifo";
    ASSERT_EQ(0, ::mkfifo(fifo.c_str(), 0600));
    const std::string large = server.scratch / "large.txt";
    WriteWholeFile(large, std::string(2 * 1024 * 1024, 'x'));
    const std::string from = "alice@loop.test";

    const RUN run =
        RunZedozov(server, Document(server, {{
                                                {from, kPassword, "bob@loop.test", "Hi", "/dev/zero", "true"},
                                                {from, kPassword, "bob@loop.test", "Hi", fifo, "true"},
                                                {from, kPassword, "bob@loop.test", "Hi", large, "true"},
                                            }}));

    EXPECT_EQ((std::vector<std::string>{kError, kError, kError}), LastCellColours(run.output));
    for (const std::string& reason :
         {std::string("Cannot read file \"/dev/zero\": it is a character device, not a regular file."),
          "Cannot read file \"" + fifo + "\": it is a FIFO, not a regular file.",
          "Cannot read file \"" + large + "\": it holds 2097152 bytes, more than the 1048576 allowed."}) {
        EXPECT_NE(std::string::npos, run.output.find(reason + "</pre>")) << reason;
    }
    const std::vector<std::string> out = Lines(run.out);
    EXPECT_NE(out.end(), std::find(out.begin(), out.end(), "0 right, 0 wrong, 0 ignored, 3 exceptions"));
    EXPECT_EQ((std::vector<std::string>{"Using message in message file [/dev/zero]...",
                                        "Using message in message file [" + fifo + "]...",
                                        "Using message in message file [" + large + "]..."}),
              Skeleton(run.err));
    EXPECT_EQ(0, server.Connections("NS"));
}

// Switchboard trouble, one row each: a switchboard reply without "CKI ", one without a space
// after the port, and an invitation that only rings (about thirty seconds of empty waits). None
// sends a message, none logs out, and each row is marked wrong.
TEST_F(FixtureMsmEndToEnd, SwitchboardFailuresMarkTheRowWrong) {
    std::vector<std::string> flags = Accounts();
    flags.insert(flags.end(),
                 {"--rule", "ns.xfr-sb=nocki*1", "--rule", "ns.xfr-sb=nospace*1", "--rule", "sb.cal=ring"});
    LOOPBACKSERVER server(flags);
    const std::string from = "alice@loop.test";

    const RUN run = RunZedozov(server, Document(server, {{
                                                            {from, kPassword, "bob@loop.test", "Hi", "", "true"},
                                                            {from, kPassword, "bob@loop.test", "Hi", "", "true"},
                                                            {from, kPassword, "bob@loop.test", "Hi", "", "true"},
                                                        }}));

    EXPECT_EQ((std::vector<std::string>{kWrong, kWrong, kWrong}), LastCellColours(run.output));
    EXPECT_EQ((std::vector<std::string>{"0 right, 3 wrong, 0 ignored, 0 exceptions", ""}), Lines(run.out));
    EXPECT_EQ((std::vector<std::string>{kStarting, kEnding, "returning: 0", kStarting, kEnding, "returning: 0",
                                        kStarting, kEnding, "returning: 0"}),
              Skeleton(run.err));

    const std::vector<std::string> lines = Lines(run.err);
    auto line = [&lines](const std::string& aPrefix) {
        return std::find_if(lines.begin(), lines.end(),
                            [&aPrefix](const std::string& l) { return l.rfind(aPrefix, 0) == 0; }) -
               lines.begin();
    };
    const auto parsing = line("Error parsing switchboard response: XFR 5 SB ");
    const auto failed = line("FAILED to connect to MSM.");
    const auto exceeded = line("Error attempting to receive XFR response, MAX attempts exceeded!");
    EXPECT_LT(parsing, failed);
    EXPECT_LT(failed, exceeded);
    ASSERT_LT(exceeded, static_cast<long>(lines.size()));
    // The ringing invitation gives up after thirty empty waits.
    const auto inviting = std::find(lines.rbegin(), lines.rend(), "Waiting for JOIN/CANCEL response from Switchboard.");
    ASSERT_NE(lines.rend(), inviting);
    EXPECT_EQ(30,
              std::count(inviting.base(), lines.begin() + exceeded, "NO DATA - CheckForSocketData returned: false"));

    for (const auto& session : PerConnection(server, "NS")) {
        EXPECT_EQ(0u, session.back().rfind("XFR 5 SB", 0)) << "no logout after a switchboard failure";
    }
    // The reply without "CKI " is seen only after the switchboard connection exists; the one
    // without a port end never connects; the ringing invitation gets no message.
    const auto sb = PerConnection(server, "SB");
    ASSERT_EQ(1u, sb.size());
    ExpectPrefixes({"USR 6 " + from + " ", "CAL 7 bob@loop.test\\r\\n"}, sb[0]);
    EXPECT_EQ(2, server.Connections("SB"));
}

// Text beyond ASCII arrives as the characters it was: from a windows-1252 document's cell, from a
// windows-1252 message file and from a UTF-8 message file. A message of 401 characters whose
// 400th takes three bytes goes out as two valid parts that rejoin to the text, and an ASCII
// message still goes out byte for byte as before. The switchboard drops any body that is not
// valid UTF-8, so what it delivered is what a recipient would read.
TEST_F(FixtureMsmEndToEnd, NonAsciiTextArrivesIntact) {
    std::vector<std::string> flags = Accounts();
    flags.insert(flags.end(), {"--rule", "sb.msg=ack"});
    LOOPBACKSERVER server(flags);
    const std::string from = "alice@loop.test";
    const std::string to = "bob@loop.test";
    const std::string latin = server.scratch / "latin.txt";
    const std::string utf8 = server.scratch / "utf8.txt";
    WriteWholeFile(latin, "caf\xe9 na\xefve 5\x80 \x93quoted\x94\n");
    WriteWholeFile(utf8, "caf\xc3\xa9 5\xe2\x82\xac \xe6\x97\xa5\xe6\x9c\xac\n");
    // 399 characters, the euro sign (byte 0x80 in this windows-1252 document) and one more.
    const std::string a399(399, 'a');

    const RUN run = RunZedozov(
        server,
        Document(server, {{
                             {from, kPassword, to, "caf\xe9 na\xefve 5\x80 \x93quoted\x94", "", "true"},
                             {from, kPassword, to, a399 + "\x80" + "z", "", "true"},
                             {from, kPassword, to, "Hi", "", "true"},
                             // A blank file name cell would keep the file of the row above, so the files come last.
                             {from, kPassword, to, "", latin, "true"},
                             {from, kPassword, to, "", utf8, "true"},
                         }}));

    EXPECT_EQ((std::vector<std::string>{kRight, kRight, kRight, kRight, kRight}), LastCellColours(run.output));
    EXPECT_EQ((std::vector<std::string>{
                  // Cell text folds typographic quotes into plain ones before the fixture sees it.
                  to + " caf\xc3\xa9 na\xc3\xafve 5\xe2\x82\xac \"quoted\"",
                  to + " " + a399 + "\xe2\x82\xac",
                  to + " z",
                  to + " Hi",
                  to + " caf\xc3\xa9 na\xc3\xafve 5\xe2\x82\xac \xe2\x80\x9cquoted\xe2\x80\x9d\\r\\n",
                  to + " caf\xc3\xa9 5\xe2\x82\xac \xe6\x97\xa5\xe6\x9c\xac\\r\\n",
              }),
              server.Delivered());

    // The MSG length counts bytes: 62 header bytes, then the UTF-8 text. Each part is a message
    // of its own, so a part that is plain ASCII keeps the plain header; the recipient, still on
    // the switchboard, is not invited again for it.
    const auto sb = PerConnection(server, "SB");
    ASSERT_EQ(5u, sb.size());
    ExpectPrefixes({"USR 6 " + from + " ", "CAL 7 " + to + "\\r\\n", "MSG 8 N 88\\r\\n",
                    kUtf8Header + "caf\\xc3\\xa9 na\\xc3\\xafve 5\\xe2\\x82\\xac \"quoted\"", "OUT\\r\\n"},
                   sb[0]);
    ExpectPrefixes({"USR 6 " + from + " ", "CAL 7 " + to + "\\r\\n", "MSG 8 N 464\\r\\n",
                    kUtf8Header + a399 + "\\xe2\\x82\\xac", "MSG 9 N 48\\r\\n", kHeader + "z", "OUT\\r\\n"},
                   sb[1]);
    // Plain ASCII: the payload it always had.
    ExpectPrefixes({"USR 6 " + from + " ", "CAL 7 " + to + "\\r\\n", "MSG 8 N 49\\r\\n", kHeader + "Hi", "OUT\\r\\n"},
                   sb[2]);
    EXPECT_EQ(std::string::npos, ReadWholeFile(server.scratch / "record.log").find("message refused"));

    // The fixture's lines, and the session's lines that show a message, show the text in the
    // document's encoding, windows-1252 here.
    const std::vector<std::string> lines = Lines(run.err);
    EXPECT_NE(lines.end(), std::find(lines.begin(), lines.end(), "[caf\xe9 na\xefve 5\x80 \"quoted\"]"));
    EXPECT_NE(lines.end(), std::find(lines.begin(), lines.end(), "Adding Message part [" + a399 + "\x80] ..."));
    EXPECT_NE(lines.end(), std::find(lines.begin(), lines.end(), "Adding Message part [z] ..."));
}

// From a UTF-8 document any character arrives, also one given as a reference, and the
// progress lines show the text in UTF-8, the document's encoding.
TEST_F(FixtureMsmEndToEnd, Utf8DocumentTextArrivesIntact) {
    std::vector<std::string> flags = Accounts();
    flags.insert(flags.end(), {"--rule", "sb.msg=ack"});
    LOOPBACKSERVER server(flags);
    const std::string from = "alice@loop.test";
    const std::string to = "bob@loop.test";
    const std::string text = "caf\xc3\xa9 5\xe2\x82\xac \xe6\x97\xa5\xe6\x9c\xac";
    const std::string long400 = std::string(399, 'a') + "\xe6\x97\xa5";

    const RUN run = RunZedozov(server, Document(server,
                                                {{
                                                    {from, kPassword, to, text, "", "true"},
                                                    {from, kPassword, to, "&ldquo;quoted&rdquo; &#x1F600;", "", "true"},
                                                    {from, kPassword, to, long400 + "\xe6\x9c\xac", "", "true"},
                                                }},
                                                "<head><meta charset=\"utf-8\"></head>"));

    EXPECT_EQ((std::vector<std::string>{kRight, kRight, kRight}), LastCellColours(run.output));
    EXPECT_EQ((std::vector<std::string>{to + " " + text, to + " \xe2\x80\x9cquoted\xe2\x80\x9d \xf0\x9f\x98\x80",
                                        to + " " + long400, to + " \xe6\x9c\xac"}),
              server.Delivered());
    const std::vector<std::string> lines = Lines(run.err);
    // The session's line "About to send MSM msg :", CR LF, then the message in brackets.
    EXPECT_NE(lines.end(), std::find(lines.begin(), lines.end(), "[" + text + "]"));
    EXPECT_NE(lines.end(), std::find(lines.begin(), lines.end(), "Adding Message part [" + long400 + "] ..."));
}

}  // namespace
