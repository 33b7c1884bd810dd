// The messenger session against the loopback messenger server, one scenario per transcript in
// session-transcripts/ (README.md there gives the format). Each scenario runs on a fresh server
// with its own flags and script; every log line of the session and every command the server
// received is compared with the transcript, and every line is scanned for the tickets and
// cookies the server issued and for the password. With DRAVIX_UPDATE_GOLDEN=1 a [log] or
// [commands] section that differs is rewritten from the run instead (support/GoldenFile.h).
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <map>
#include <regex>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "msgr-loopback/Launcher.h"
#include "msgr-loopback/RecordLog.h"
#include "platform/MessageWindow.h"
#include "platform/StringList.h"
#include "support/FileContents.h"
#include "support/GoldenFile.h"
#include "support/messenger/SessionTimings.h"
#include "zorvant/ZQMSMessenger.h"

namespace {

using Lines = std::vector<std::string>;
using ZORVANT::thrZQMSMessenger;

const std::string kFrom = "alice@example.com";
const std::string kPassword = "s3cr,et=pw";  // sent unencoded, "," and "=" included
const char* const kNoData = "NO DATA - CheckForSocketData returned: false";
const std::string kTranscripts = std::string(DRAVIX_SOURCE_DIR) + "/tests/zorvant/session-transcripts";

// One line of a transcript section: as the session must write it, as the file states it, and
// where it stands in the file.
struct LINE {
    std::string text;
    std::string source;
    int iLine;
};

// A transcript as read from its file. Log and command lines stay in the file's escaped form,
// with the placeholders of the ports and the "\*N " repeats still in them.
struct TRANSCRIPT {
    std::string name;
    std::string path;
    std::map<std::string, Lines> session;  // [session] values by key, in order
    Lines serverFlags;                     // [server] lines: a flag and its value
    Lines script;                          // [script] lines: the server's rules
    std::vector<LINE> log;
    std::vector<LINE> commands;
    // What the switchboard handed each recipient; checked only when the section is there.
    bool bHasDelivered = false;
    std::vector<LINE> delivered;

    std::string Value(const std::string& aKey, const std::string& aDefault = "") const {
        const auto found = session.find(aKey);
        return found == session.end() ? aDefault : found->second.back();
    }
};

std::ostream& operator<<(std::ostream& aStream, const TRANSCRIPT& aTranscript) {
    return aStream << aTranscript.name;
}

// Reads a transcript; a line outside the known sections and keys fails the test that reads it.
TRANSCRIPT ReadTranscript(const std::filesystem::path& aPath) {
    static const Lines kKeys = {"to",   "message",         "password",       "connect", "waits",  "https-timeout-ms",
                                "sent", "longest-no-data", "ends-within-ms", "fatal",   "problem"};
    TRANSCRIPT transcript;
    transcript.name = aPath.stem().string();
    transcript.path = aPath.string();
    std::ifstream file(aPath);
    std::string line;
    std::string section;
    for (int number = 1; std::getline(file, line); ++number) {
        if (line.empty() || line[0] == '#') continue;
        if (line.front() == '[' && line.back() == ']') {
            section = line.substr(1, line.size() - 2);
            if (section == "delivered") transcript.bHasDelivered = true;
            continue;
        }
        if (section == "session") {
            const std::size_t colon = line.find(':');
            const std::string key = line.substr(0, colon);
            EXPECT_TRUE(colon != std::string::npos && std::count(kKeys.begin(), kKeys.end(), key) == 1)
                << aPath.string() << ":" << number << ": not a session setting: " << line;
            const std::string value = line.substr(std::min(line.size(), colon + 1));
            transcript.session[key].push_back(value.empty() || value[0] != ' ' ? value : value.substr(1));
        } else if (section == "server") {
            transcript.serverFlags.push_back(line);
        } else if (section == "script") {
            transcript.script.push_back(line);
        } else if (section == "log") {
            transcript.log.push_back({line, line, number});
        } else if (section == "commands") {
            transcript.commands.push_back({line, line, number});
        } else if (section == "delivered") {
            transcript.delivered.push_back({line, line, number});
        } else {
            ADD_FAILURE() << aPath.string() << ":" << number << ": outside a known section: " << line;
        }
    }
    return transcript;
}

std::vector<TRANSCRIPT> AllTranscripts() {
    std::vector<std::filesystem::path> paths;
    for (const auto& entry : std::filesystem::directory_iterator(kTranscripts)) {
        if (entry.path().extension() == ".txt") paths.push_back(entry.path());
    }
    std::sort(paths.begin(), paths.end());
    std::vector<TRANSCRIPT> transcripts;
    for (const auto& path : paths) transcripts.push_back(ReadTranscript(path));
    return transcripts;
}

// An escaped line with a blank at its end written as \s, so that an editor that strips trailing
// blanks cannot change what it means.
std::string WithVisibleEnd(std::string aText) {
    if (!aText.empty() && aText.back() == ' ') aText.replace(aText.size() - 1, 1, "\\s");
    return aText;
}

// A line as a transcript writes it: escaped as the server's record escapes.
std::string TranscriptForm(const std::string& aLine) {
    return WithVisibleEnd(loopback::Escape(aLine));
}

// The ports of this run by their placeholder names: <ns-port>, <ns2-port>, <sb-port>,
// <nexus-port>, <login-port> (the login listeners share one port) and <closed-port>.
std::map<std::string, std::string> Ports(const loopback::Launcher& aServer) {
    std::map<std::string, std::string> ports;
    const std::pair<const char*, std::string> kinds[] = {
        {"<ns-port>", aServer.Endpoint("ns", 0)},    {"<ns2-port>", aServer.Endpoint("ns", 1)},
        {"<sb-port>", aServer.Endpoint("sb")},       {"<nexus-port>", aServer.Endpoint("nexus")},
        {"<login-port>", aServer.Endpoint("login")}, {"<closed-port>", aServer.Endpoint("closed")},
    };
    for (const auto& [name, endpoint] : kinds) {
        if (!endpoint.empty()) ports[name] = std::to_string(loopback::PortOf(endpoint));
    }
    return ports;
}

// The expected lines with the ports put in and the repeats written out, each with the number
// of the file line it comes from.
std::vector<LINE> Expand(const std::vector<LINE>& aLines, const std::map<std::string, std::string>& aPorts) {
    static const std::regex repeat(R"(^\\\*([0-9]+) )");
    std::vector<LINE> expanded;
    for (const LINE& line : aLines) {
        std::string text = line.text;
        int copies = 1;
        std::smatch match;
        if (std::regex_search(text, match, repeat)) {
            copies = std::stoi(match[1]);
            text = match.suffix();
        }
        for (const auto& [name, port] : aPorts) {
            for (std::size_t at = text.find(name); at != std::string::npos; at = text.find(name, at))
                text.replace(at, name.size(), port);
        }
        expanded.insert(expanded.end(), copies, LINE{text, line.source, line.iLine});
    }
    return expanded;
}

// A line with the ports of this run turned back into their placeholders, and whole sections so,
// for messages that show what the session did in the transcript's own terms.
std::string WithPlaceholders(std::string aLine, const std::map<std::string, std::string>& aPorts) {
    for (const auto& [name, port] : aPorts) {
        aLine = std::regex_replace(aLine, std::regex("(^|[^0-9])" + port + "(?=[^0-9]|$)"), "$1" + name);
    }
    return aLine;
}

// A section as a transcript writes it: the ports as their placeholders, and more than three equal
// lines in a row as one "\*N " line.
Lines AsTranscript(const Lines& aLines, const std::map<std::string, std::string>& aPorts) {
    Lines lines;
    for (std::size_t at = 0, next = 0; at < aLines.size(); at = next) {
        while (next < aLines.size() && aLines[next] == aLines[at]) ++next;
        if (next - at <= 3) next = at + 1;
        const std::string repeat = next - at > 1 ? "\\*" + std::to_string(next - at) + " " : "";
        lines.push_back(repeat + WithPlaceholders(aLines[at], aPorts));
    }
    return lines;
}

// Whether a section's lines are exactly the expected ones.
bool SameLines(const std::vector<LINE>& aExpected, const Lines& aActual) {
    return std::equal(aExpected.begin(), aExpected.end(), aActual.begin(), aActual.end(),
                      [](const LINE& aLine, const std::string& aText) { return aLine.text == aText; });
}

// Compares a section line by line and names the first line that differs, missing or extra.
void ExpectSection(const TRANSCRIPT& aTranscript, const char* aSection, const std::vector<LINE>& aExpected,
                   const Lines& aActual, const std::map<std::string, std::string>& aPorts) {
    const std::size_t common = std::min(aExpected.size(), aActual.size());
    std::size_t at = 0;
    while (at < common && aExpected[at].text == aActual[at]) ++at;
    if (at == aExpected.size() && at == aActual.size()) return;
    std::ostringstream message;
    if (at < common) {
        message << aTranscript.path << ":" << aExpected[at].iLine << ": [" << aSection << "] line " << at + 1
                << " differs\n  expected: " << aExpected[at].source
                << "\n  actual:   " << WithPlaceholders(aActual[at], aPorts) << "\n";
    } else if (at < aExpected.size()) {
        message << aTranscript.path << ":" << aExpected[at].iLine << ": [" << aSection << "] line " << at + 1
                << " is missing: " << aExpected[at].source << "\n";
    } else {
        message << aTranscript.path << ": [" << aSection << "] line " << at + 1
                << " is not in the transcript: " << WithPlaceholders(aActual[at], aPorts) << "\n";
    }
    message << "The whole section as the session wrote it:\n";
    for (const std::string& line : AsTranscript(aActual, aPorts)) message << "    " << line << "\n";
    ADD_FAILURE() << message.str();
}

// The transcript aText with the lines of the section aSection replaced by aLines. Comment
// lines at the section's start and the blank and comment lines that end it (before the next
// section) stay; the set-up sections and the other sections stay as they are.
std::string WithSection(const std::string& aText, const std::string& aSection, const Lines& aLines) {
    Lines file;
    std::istringstream in(aText);
    for (std::string line; std::getline(in, line);) file.push_back(line);
    const auto isHeader = [](const std::string& aLine) {
        return !aLine.empty() && aLine.front() == '[' && aLine.back() == ']';
    };
    const auto isNote = [](const std::string& aLine) { return aLine.empty() || aLine[0] == '#'; };
    const auto header = std::find(file.begin(), file.end(), "[" + aSection + "]");
    if (header == file.end()) {
        ADD_FAILURE() << "no [" << aSection << "] section to rewrite";
        return aText;
    }
    auto first = header + 1;
    while (first != file.end() && !first->empty() && (*first)[0] == '#') ++first;
    auto end = std::find_if(first, file.end(), isHeader);
    while (end != first && isNote(*(end - 1))) --end;
    file.insert(file.erase(first, end), aLines.begin(), aLines.end());
    std::string text;
    for (const std::string& line : file) text += line + "\n";
    return text;
}

// Starts a server for a test in its own folder below the build folder, kept after the run, with
// aScript (rules, one per line) as its script file when there is one.
void StartServer(loopback::Launcher& aServer, const std::string& aName, Lines aFlags, const Lines& aScript = {}) {
    const std::string folder = std::string(DRAVIX_BINARY_DIR) + "/test-output/session/" + aName;
    std::filesystem::remove_all(folder);
    std::filesystem::create_directories(folder);
    if (!aScript.empty()) {
        std::ofstream script(folder + "/script.txt");
        for (const std::string& rule : aScript) script << rule << "\n";
        aFlags.insert(aFlags.end(), {"--script", folder + "/script.txt"});
    }
    std::string error;
    ASSERT_TRUE(aServer.Start(std::string(DRAVIX_BINARY_DIR) + "/tools/msgr-loopback", folder, aFlags, 300, error))
        << error;
    setenv("MSM_PASSPORT_NEXUS", ("https://" + aServer.Endpoint("nexus") + "/rdr/pprdr.asp").c_str(), 1);
    setenv("MSM_PASSPORT_PORT", std::to_string(loopback::PortOf(aServer.Endpoint("login"))).c_str(), 1);
    setenv("SSL_CERT_FILE", aServer.Field("ca").c_str(), 1);
}

// Socket handles differ from run to run; everything else of a line is compared.
std::string WithoutHandles(const std::string& aLine) {
    static const std::regex handle(
        R"(^(In \[thrZQMSMessenger::Execute\] Opened socket to MSM: |Opened NEW socket to MSM for XFR: |)"
        R"(SUCCESSFULLY connected to Switchboard on Socket: |Close socket to MSM Switchboard: |)"
        R"(Close socket to MSM Notification Server: )\d+)");
    return std::regex_replace(aLine, handle, "$1<fd>");
}

class SessionTest : public ::testing::TestWithParam<TRANSCRIPT> {};

TEST_P(SessionTest, LogAndCommands) {
    const TRANSCRIPT& transcript = GetParam();
    const std::string password = transcript.Value("password", kPassword);
    Lines flags = {"--account", kFrom + ":" + password,     "--account", "bob@example.com:bobpw",
                   "--account", "carol@example.com:carolpw"};
    for (const std::string& line : transcript.serverFlags) {
        const std::size_t space = line.find(' ');
        flags.push_back(line.substr(0, space));
        if (space != std::string::npos) flags.push_back(line.substr(space + 1));
    }
    loopback::Launcher server;
    StartServer(server, transcript.name, flags, transcript.script);
    if (HasFatalFailure()) return;

    // "connect: closed" points the session at a port of the server's where connecting is refused.
    const std::string target = server.Endpoint(transcript.Value("connect") == "closed" ? "closed" : "ns");
    const std::string messageSent = transcript.Value("sent");
    ASSERT_TRUE(messageSent == "true" || messageSent == "false") << transcript.path << ": sent: must be true or false";
    const std::string waits = transcript.Value("waits", "short");
    ASSERT_TRUE(waits == "short" || waits == "production") << transcript.path << ": waits: must be short or production";

    Lines log;
    Lines problems;
    platform::MessageWindow window([&log](platform::WindowMessage& aMessage) {
        if (aMessage.number == thrZQMSMessenger::WM_MSM_NOTIFY)
            log.emplace_back(reinterpret_cast<const char*>(aMessage.wParam));
    });
    platform::MessageWindow mainWindow([&problems](platform::WindowMessage& aMessage) {
        if (aMessage.number == thrZQMSMessenger::WM_MSM_PROBLEM)
            problems.emplace_back(reinterpret_cast<const char*>(aMessage.wParam));
    });
    thrZQMSMessenger::SetMainWindow(mainWindow.Handle());

    bool bMessageSent = true;
    std::string fatal;
    std::chrono::milliseconds runTime{0};
    {
        thrZQMSMessenger session(true);
        ZORVANT::MSMTIMING timing = waits == "production" ? ZORVANT::MSMTIMING() : DRAVIX::TESTING::TranscriptTiming();
        const std::string httpsTimeout = transcript.Value("https-timeout-ms");
        if (!httpsTimeout.empty()) timing.tHttpsTimeout = std::chrono::milliseconds(std::stoi(httpsTimeout));
        session.SetTiming(timing);
        platform::StringList messages;
        const auto found = transcript.session.find("message");
        if (found != transcript.session.end())
            for (const std::string& message : found->second) messages.Add(message);
        session.Setup(loopback::HostOf(target), loopback::PortOf(target), kFrom, password, transcript.Value("to"),
                      messages, 4, window.Handle(), thrZQMSMessenger::WM_MSM_NOTIFY);
        const auto started = std::chrono::steady_clock::now();
        session.Resume();
        while (session.bInProgress) {
            platform::ProcessMessages();
            std::this_thread::sleep_for(std::chrono::milliseconds(2));
        }
        runTime = std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now() - started);
        session.WaitFor();
        bMessageSent = session.bMessageSent;
        fatal = session.FatalMessage();
    }
    thrZQMSMessenger::SetMainWindow(0);

    EXPECT_EQ(bMessageSent, messageSent == "true");
    const std::string endsWithin = transcript.Value("ends-within-ms");
    if (!endsWithin.empty()) {
        EXPECT_LE(runTime.count(), std::stoi(endsWithin)) << "the run took " << runTime.count() << " ms";
    }
    EXPECT_EQ(fatal, transcript.Value("fatal"));
    const auto expectedProblems = transcript.session.find("problem");
    EXPECT_EQ(problems, expectedProblems == transcript.session.end() ? Lines{} : expectedProblems->second);

    // The credentials the server handed out, and the password: none of them in any line. A
    // password of the scenario's own may also be protocol text ("NLN"); its transcript's exact
    // lines check it instead.
    const std::vector<loopback::Record> records = server.Records();
    Lines secrets;
    if (password == kPassword) secrets.push_back(kPassword);
    static const std::regex ticket(R"(from-PP='(t=[0-9a-f]{40})')");
    static const std::regex cookie(R"( CKI? ([0-9]{8}\.[0-9]{10}\.[0-9]{5}))");
    for (const loopback::Record& record : records) {
        for (const std::regex* pattern : {&ticket, &cookie}) {
            for (std::sregex_iterator it(record.text.begin(), record.text.end(), *pattern), end; it != end; ++it)
                secrets.push_back((*it)[1]);
        }
    }
    for (const Lines* lines : {&log, &problems}) {
        for (const std::string& line : *lines)
            for (const std::string& secret : secrets) EXPECT_EQ(line.find(secret), std::string::npos) << line;
    }

    // The waits' "NO DATA" lines depend on timing, so they are compared only as the longest run
    // and by where they may stand: inside a waiting loop (after the line that starts it or after
    // data it took in), never after the single pause that follows a connect. The lines that end
    // a wait for lack of data come right after an empty wait, or after the lines that did not end
    // it when such lines kept coming.
    static const std::regex passedOver(R"(^(Received data: [\s\S]*|Received Data from Switchboard: [\s\S]*|)"
                                       R"(Further lines that do not answer the command are not logged\.)$)");
    static const std::regex waiting(
        R"(^(SUCCESS sending Initial Login cmd\.|SUCCESS receiving Initial Login cmd response: [\s\S]*|)"
        R"(Waiting for XFR to switchboard response from recipient\.|Received data: [\s\S]*|)"
        R"(Waiting for JOIN/CANCEL response from Switchboard\.|Received Data from Switchboard: [\s\S]*|)"
        R"(Further lines that do not answer the command are not logged\.|)"
        R"(Waiting for Switchboard Negative-Acknowledgement-Only \.\.\.)$)");
    static const std::regex endsAWait(
        R"(^(Timeout attempting to receive Switchboard response|Error attempting to receive XFR response|)"
        R"(Error receiving Initial Login cmd response), MAX attempts exceeded!$)");
    Lines actualLog;
    int longestRun = 0;
    int run = 0;
    std::string lastOther;
    for (const std::string& line : log) {
        if (line == kNoData) {
            longestRun = std::max(longestRun, ++run);
            EXPECT_TRUE(std::regex_match(lastOther, waiting)) << "NO DATA after: " << lastOther;
            continue;
        }
        if (std::regex_match(line, endsAWait)) {
            EXPECT_TRUE(run > 0 || std::regex_match(lastOther, passedOver)) << line << " after: " << lastOther;
        }
        run = 0;
        lastOther = line;
        actualLog.push_back(TranscriptForm(WithoutHandles(line)));
    }
    const std::string longest = transcript.Value("longest-no-data");
    if (!longest.empty()) {
        EXPECT_EQ(longestRun, std::stoi(longest));
    }

    // What the servers received, as "SERVICE address:port text". Of the nexus exchange, which
    // the HTTP library words, only the request line. Tickets and cookies are those the server
    // issued.
    Lines commands;
    Lines delivered;
    static const std::regex issuedTicket(R"( TWN S (t=[0-9a-f]{40})\\r\\n$)");
    static const std::regex issuedCookie(R"(^(SB \S+ USR \d+ \S+ )([0-9]{8}\.[0-9]{10}\.[0-9]{5})(\\r\\n)$)");
    for (const loopback::Record& record : records) {
        if (record.direction == "=") delivered.push_back(WithVisibleEnd(record.text));
        if (record.direction != "<" || (record.service == "NEXUS" && record.text.rfind("GET ", 0) != 0)) continue;
        std::string command = record.service + " " + record.endpoint + " " + record.text;
        command = std::regex_replace(command, issuedTicket, " TWN S <ticket>\\r\\n");
        command = std::regex_replace(command, issuedCookie, "$1<cookie>$3");
        commands.push_back(WithVisibleEnd(command));
    }

    const std::map<std::string, std::string> ports = Ports(server);
    const std::vector<LINE> expectedLog = Expand(transcript.log, ports);
    const std::vector<LINE> expectedCommands = Expand(transcript.commands, ports);
    if (DRAVIX::TESTING::UpdatingGoldenFiles()) {
        // Only a section that differs is written again, so an unchanged transcript keeps its own
        // way of writing repeats.
        std::string text = DRAVIX::TESTING::ReadWholeFile(transcript.path);
        if (!SameLines(expectedLog, actualLog)) text = WithSection(text, "log", AsTranscript(actualLog, ports));
        if (!SameLines(expectedCommands, commands)) text = WithSection(text, "commands", AsTranscript(commands, ports));
        DRAVIX::TESTING::RewriteGoldenFile(transcript.path, text);
    } else {
        ExpectSection(transcript, "log", expectedLog, actualLog, ports);
        ExpectSection(transcript, "commands", expectedCommands, commands, ports);
    }
    if (transcript.bHasDelivered) ExpectSection(transcript, "delivered", transcript.delivered, delivered, ports);
}

INSTANTIATE_TEST_SUITE_P(Loopback, SessionTest, ::testing::ValuesIn(AllTranscripts()),
                         [](const ::testing::TestParamInfo<TRANSCRIPT>& aInfo) { return aInfo.param.name; });

// Destroying a running session asks it to stop: the waits give up at once, the session still
// leaves the switchboard, logs out, closes and writes its ENDING line.
TEST(Session, DestructorEndsARunningSession) {
    loopback::Launcher server;
    StartServer(
        server, "DestructorEndsARunningSession",
        {"--account", kFrom + ":" + kPassword, "--account", "bob@example.com:bobpw", "--rule", "sb.cal=silent"});
    if (HasFatalFailure()) return;

    Lines log;
    platform::MessageWindow window([&log](platform::WindowMessage& aMessage) {
        if (aMessage.number == thrZQMSMessenger::WM_MSM_NOTIFY)
            log.emplace_back(reinterpret_cast<const char*>(aMessage.wParam));
    });
    {
        // Production waits: without the stop request this invitation would wait 30 seconds.
        thrZQMSMessenger session(true);
        session.Setup(server.Host(), server.Port(), kFrom, kPassword, "bob@example.com", "Hi", 4, window.Handle(),
                      thrZQMSMessenger::WM_MSM_NOTIFY);
        session.Resume();
        while (log.empty() || log.back() != "Waiting for JOIN/CANCEL response from Switchboard.") {
            ASSERT_TRUE(session.bInProgress);
            platform::ProcessMessages();
            std::this_thread::sleep_for(std::chrono::milliseconds(2));
        }
    }
    // The invitation gets no answer, so nothing is left unread when the stop request comes: a
    // ringing reply read or not read by then would change the switchboard's farewell line.
    Lines tail;
    for (const std::string& line : log)
        if (line != kNoData) tail.push_back(WithoutHandles(line));
    ASSERT_GE(tail.size(), 12u);
    tail.erase(tail.begin(), tail.end() - 12);
    const Lines expected = {"Sending Session OUT command ...",
                            "Session OUT command sent OK, bytes sent: 5",
                            "Waiting to see if there is a response from the Server.",
                            "Switchboard has disconnected us with NO OUT response.",
                            "Sending Logout command ...",
                            "Logout command sent OK, bytes sent: 5",
                            "Waiting to see if there is a response from the Server.",
                            "Server has disconnected us with NO logoff response.",
                            "Close socket to MSM Switchboard: <fd> result: 1",
                            "Close socket to MSM Notification Server: <fd> result: 1",
                            "Finished with operation, disconnected from MSM.",
                            "======== ENDING [thrZQMSMessenger::Execute] ============"};
    EXPECT_EQ(tail, expected);
}

// Recipients are split at ";" without trimming; only a trailing ";" adds no empty recipient.
TEST(Session, GetRecipientsSplitsAtSemicolons) {
    const struct {
        const char* text;
        Lines recipients;
    } kRows[] = {
        {"a;b", {"a", "b"}}, {"a;;b", {"a", "", "b"}},  {";a", {"", "a"}}, {"a;", {"a"}}, {"", {}},
        {"a", {"a"}},        {" a ; b", {" a ", " b"}},
    };
    thrZQMSMessenger session(true);
    for (const auto& row : kRows) EXPECT_EQ(session.GetRecipients(row.text), row.recipients) << row.text;
}

// The Passport settings come from the environment; unset, empty or unusable values keep the defaults.
TEST(Session, PassportSettingsFromEnvironment) {
    const struct {
        const char* nexus;
        const char* service;
        const char* port;
        std::string expectedNexus;
        std::string expectedService;
        int expectedPort;
    } kRows[] = {
        {nullptr, nullptr, nullptr, "https://nexus.passport.com/rdr/pprdr.asp", "http://messenger.msn.com", 443},
        {"", "", "", "https://nexus.passport.com/rdr/pprdr.asp", "http://messenger.msn.com", 443},
        {"https://127.0.0.5:8443/rdr/pprdr.asp", "http://example.test", "8443", "https://127.0.0.5:8443/rdr/pprdr.asp",
         "http://example.test", 8443},
        {nullptr, nullptr, "70000", "https://nexus.passport.com/rdr/pprdr.asp", "http://messenger.msn.com", 443},
        {nullptr, nullptr, "44x", "https://nexus.passport.com/rdr/pprdr.asp", "http://messenger.msn.com", 443},
    };
    auto set = [](const char* aName, const char* aValue) {
        if (aValue == nullptr)
            unsetenv(aName);
        else
            setenv(aName, aValue, 1);
    };
    for (const auto& row : kRows) {
        set("MSM_PASSPORT_NEXUS", row.nexus);
        set("MSM_SERVICE_URL", row.service);
        set("MSM_PASSPORT_PORT", row.port);
        const ZORVANT::MSMPASSPORTSETTINGS settings = ZORVANT::MSMPASSPORTSETTINGS::FromEnvironment();
        EXPECT_EQ(settings.asNexusUrl, row.expectedNexus);
        EXPECT_EQ(settings.asServiceUrl, row.expectedService);
        EXPECT_EQ(settings.iLoginPort, row.expectedPort);
    }
    unsetenv("MSM_PASSPORT_NEXUS");
    unsetenv("MSM_SERVICE_URL");
    unsetenv("MSM_PASSPORT_PORT");
}

}  // namespace
