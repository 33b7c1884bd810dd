// The messenger session against the loopback messenger server: one table of scenarios, each run
// on a fresh server with its own script, comparing every log line of the session and every
// command the server received, and scanning every line for the ticket, the cookie and the password.
#include <gtest/gtest.h>
#include <signal.h>
#include <spawn.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <netinet/in.h>
#include <arpa/inet.h>
#include <fcntl.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <map>
#include <regex>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "platform/MessageWindow.h"
#include "platform/StringList.h"
#include "zorvant/ZQMSMessenger.h"

extern char** environ;

namespace {

using Lines = std::vector<std::string>;
using ZORVANT::thrZQMSMessenger;

const std::string kFrom = "alice@example.com";
const std::string kPassword = "s3cr,et=pw";  // sent unencoded, "," and "=" included
const std::string kBob = "bob@example.com";
const std::string kCarol = "carol@example.com";
const std::string kDave = "dave@example.com";  // exists, not online
const std::string kChallenge =
    "lc=1033,id=507,tw=40,fs=1,ru=http%3A%2F%2Fmessenger%2Emsn%2Ecom,ct=1062764229,kpp=1,kv=5,"
    "ver=2.1.0173.1,tpf=43f8a14c8df4a92b59a4b53c7f4b1f8b";
const std::string kTicketMask(42, '*');  // "t=" and 40 hexadecimal digits
const std::string kCookieMask(25, '*');  // "17262740.1050826919." and five digits
const char* const kNoData = "NO DATA - CheckForSocketData returned: false";

// A running msgr-loopback on its own ports; stopped in the destructor.
class LOOPBACK {
public:
    LOOPBACK(const std::string& aName, const Lines& aArguments) {
        dir = std::string(DRAVIX_BINARY_DIR) + "/test-output/session/" + aName;
        std::filesystem::remove_all(dir);
        std::filesystem::create_directories(dir);
        const std::string ready = dir + "/ready";
        Lines arguments = {std::string(DRAVIX_BINARY_DIR) + "/tools/msgr-loopback", "--dir", dir, "--log",
                           dir + "/log.txt", "--ready", ready, "--lifetime", "300"};
        arguments.insert(arguments.end(), aArguments.begin(), aArguments.end());
        std::vector<char*> argv;
        for (std::string& argument : arguments) argv.push_back(argument.data());
        argv.push_back(nullptr);
        posix_spawn_file_actions_t actions;
        posix_spawn_file_actions_init(&actions);
        posix_spawn_file_actions_addopen(&actions, 1, (dir + "/stdout.txt").c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
        const int spawned = posix_spawn(&pid, argv[0], &actions, nullptr, argv.data(), environ);
        posix_spawn_file_actions_destroy(&actions);
        if (spawned != 0) {
            pid = -1;
            return;
        }
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(30);
        while (std::chrono::steady_clock::now() < deadline) {
            std::ifstream file(ready);
            std::string line;
            if (std::getline(file, line) && line.rfind("READY", 0) == 0) {
                std::istringstream fields(line);
                std::string field;
                while (fields >> field) {
                    const std::size_t equals = field.find('=');
                    if (equals != std::string::npos) values[field.substr(0, equals)] = field.substr(equals + 1);
                }
                return;
            }
            int status = 0;
            if (waitpid(pid, &status, WNOHANG) == pid) {
                pid = -1;
                return;
            }
            std::this_thread::sleep_for(std::chrono::milliseconds(20));
        }
    }

    ~LOOPBACK() {
        if (pid <= 0) return;
        kill(pid, SIGTERM);
        int status = 0;
        for (int i = 0; i < 500 && waitpid(pid, &status, WNOHANG) == 0; ++i)
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
        if (waitpid(pid, &status, WNOHANG) == 0) {
            kill(pid, SIGKILL);
            waitpid(pid, &status, 0);
        }
    }

    bool Ready() const { return pid > 0 && values.count("ns") != 0; }

    // The n-th listener of a kind ("ns", "sb", "nexus", "login") as address:port.
    std::string Endpoint(const std::string& aKind, std::size_t aIndex = 0) const {
        std::stringstream list(values.at(aKind));
        std::string item;
        for (std::size_t i = 0; std::getline(list, item, ','); ++i)
            if (i == aIndex) return item;
        return "";
    }

    // What the server received, one entry per line as "SERVICE address:port text" (escaped as in
    // the record). Of the nexus exchange, which the HTTP library words, only the request line.
    Lines Received() const {
        Lines result;
        std::ifstream file(dir + "/log.txt");
        std::string line;
        static const std::regex entry(R"(^(\S+) (\S+) \d+ < (.*)$)");
        std::smatch match;
        while (std::getline(file, line)) {
            if (!std::regex_match(line, match, entry)) continue;
            if (match[1] == "NEXUS" && match[3].str().rfind("GET ", 0) != 0) continue;
            result.push_back(match[1].str() + " " + match[2].str() + " " + match[3].str());
        }
        return result;
    }

    // Everything the server sent, unescaped enough to find tickets and cookies in it.
    std::string Sent() const {
        std::ifstream file(dir + "/log.txt");
        std::stringstream text;
        text << file.rdbuf();
        return text.str();
    }

    std::string dir;
    pid_t pid = -1;
    std::map<std::string, std::string> values;
};

// A loopback port on which nothing listens: bound once to learn a free number, then released.
int RefusingPort() {
    int fd = socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(0x7f000009);  // 127.0.0.9
    bind(fd, reinterpret_cast<sockaddr*>(&address), sizeof address);
    socklen_t length = sizeof address;
    getsockname(fd, reinterpret_cast<sockaddr*>(&address), &length);
    close(fd);
    return ntohs(address.sin_port);
}

std::string HostOf(const std::string& aEndpoint) { return aEndpoint.substr(0, aEndpoint.find(':')); }
int PortOf(const std::string& aEndpoint) { return std::stoi(aEndpoint.substr(aEndpoint.find(':') + 1)); }

void Append(Lines& aLines, const Lines& aMore) { aLines.insert(aLines.end(), aMore.begin(), aMore.end()); }

// ---- Expected log lines, in the pieces every session is made of ----------------------------

struct EXPECT {
    const LOOPBACK& server;
    std::string Ns(std::size_t i = 0) const { return server.Endpoint("ns", i); }
    std::string Sb() const { return server.Endpoint("sb"); }
    std::string Nexus() const { return "https://" + server.Endpoint("nexus") + "/rdr/pprdr.asp"; }
};

Lines Start(const EXPECT& aE) {
    return {"======== STARTING [thrZQMSMessenger::Execute] ============",
            "In [thrZQMSMessenger::Execute] Attempting to Send an MSM Message on Host: " + HostOf(aE.Ns()) +
                " Port: " + std::to_string(PortOf(aE.Ns()))};
}

Lines Finish() {
    return {"Finished with operation, disconnected from MSM.",
            "======== ENDING [thrZQMSMessenger::Execute] ============"};
}

Lines Connect() {
    return {"In [thrZQMSMessenger::Execute] before ConnectToHost() iConnectCount: 1",
            "In [thrZQMSMessenger::Execute] after ConnectToHost() iConnectCount: 1",
            "In [thrZQMSMessenger::Execute] Opened socket to MSM: <fd>"};
}

// VER, CVR and the initial login from transaction number aTrId, up to the reply aReply.
Lines Handshake(int aTrId, const std::string& aReply) {
    return {"SUCCESS sending VER cmd.",
            "SUCCESS receiving VER cmd response: VER " + std::to_string(aTrId) + " MSNP10\r\n",
            "SUCCESS sending CVR cmd.",
            "SUCCESS receiving CVR cmd response: CVR " + std::to_string(aTrId + 1) +
                " 6.2.0208 6.2.0208 6.2.0208 http://download.microsoft.com/download/msnmessenger/install/6.2/"
                "w98nt42kmexp/en-us/setupdl.exe http://messenger.msn.com\r\n",
            "SUCCESS sending Initial Login cmd.",
            "SUCCESS receiving Initial Login cmd response: " + aReply};
}

std::string Challenge(int aTrId) { return "USR " + std::to_string(aTrId) + " TWN S " + kChallenge + "\r\n"; }

Lines Challenged(int aTrId) {
    return {"Got AuthResp: [" + Challenge(aTrId) + "]", "Parsed asChallengeString: [" + kChallenge + "]"};
}

std::string NexusHeaders(const LOOPBACK& aServer) {
    return "PassportURLs: DARealm=Passport.Net,DALogin=" + HostOf(aServer.Endpoint("login")) +
           "/login2.srf,DAReg=http://register.passport.net/uixpwiz.srf,"
           "Properties=https://register.passport.net/editprof.srf,"
           "Privacy=http://www.passport.com/consumer/privacypolicy.asp,"
           "GeneralRedir=http://nexusrdr.passport.com/redir.asp,"
           "Help=http://memberservices.passport.net/memberservice.srf,ConfigVersion=11\r\n"
           "Content-Length: 0\r\nConnection: close";
}

Lines Nexus(const EXPECT& aE, const std::string& aHeaders) {
    return {"About to connect to: " + aE.Nexus() + " with Raw headers: ",
            "Recieved headers: " + aHeaders + " Response text: HTTP/1.1 200 OK"};
}

Lines LoginRequest(const std::string& aHost) {
    return {"About to connect to Host: " + aHost + " URL: /login2.srf ChallengeString: " + kChallenge};
}

Lines TicketGranted() {
    return {"Server returned: [HTTP/1.1 200 OK]", "In response section #2",
            "More data from server: Content-Type: text/html",
            "More data from server: Authentication-Info: Passport1.4 da-status=success,tname=MSPAuth,tname=MSPProf,"
            "tname=MSPSec,from-PP='" +
                kTicketMask + "',ru=http://messenger.msn.com"};
}

// From "ClientTicket returned" to the reply of the secure login.
Lines SecureLogin(int aTrId, const std::string& aMask, const std::string& aReply) {
    return {"ClientTicket returned: [" + aMask + "]",
            "Sending secure login command [USR " + std::to_string(aTrId) + " TWN S " + aMask + "\r\n]",
            "SUCCESS sending Challenge string.", "SUCCESS receiving TWN response: " + aReply};
}

Lines Online(int aTrId) {
    return {"SUCCESS during Login.", "SUCCESS sending CHG cmd.",
            "SUCCESS receiving CHG cmd response: CHG " + std::to_string(aTrId) + " NLN 0\r\n"};
}

// A secure login refused with 911 and the retry it leads to.
Lines RefusedWith911() {
    return {"Invalid Login to MSM, msg: ERR_AUTHENTICATION_FAILED",
            "Close socket to MSM Notification Server: <fd> result: 1", "About to retry authentication ..."};
}

// A whole login without trouble, transaction numbers 0 to 4.
Lines PlainLogin(const EXPECT& aE) {
    Lines lines = Connect();
    Append(lines, Handshake(0, Challenge(2)));
    Append(lines, Challenged(2));
    Append(lines, Nexus(aE, NexusHeaders(aE.server)));
    Append(lines, LoginRequest(HostOf(aE.server.Endpoint("login"))));
    Append(lines, TicketGranted());
    Append(lines, SecureLogin(3, kTicketMask, "USR 3 OK " + kFrom + " 1 0\r\n"));
    Append(lines, Online(4));
    return lines;
}

Lines SwitchboardJoined(const EXPECT& aE, int aTrId, std::size_t aMessages) {
    return {"SUCCESS sending Switchboard connect cmd.",
            "Waiting for XFR to switchboard response from recipient.",
            "Received data: XFR " + std::to_string(aTrId) + " SB " + aE.Sb() + " CKI " + kCookieMask + "\r\n",
            "SUCCESS receiving XFR response.",
            "Authenticating connection to switchboard...",
            "SUCCESSFULLY connected to Switchboard on Socket: <fd>",
            "SUCCESS sending authentication cookie to Switchboard.",
            "SUCCESS receiving authentication cookie response from switchboard: USR " + std::to_string(aTrId + 1) +
                " OK " + kFrom + " " + kFrom + "\r\n",
            "About to send: " + std::to_string(aMessages) + " MSM messages."};
}

Lines MessageHeader(const std::string& aMessage, std::size_t aRecipients) {
    return {"About to send MSM msg :\r\n[" + aMessage + "]",
            "About to send MSM msg to: " + std::to_string(aRecipients) + " recipients."};
}

Lines Invited(const std::string& aWho, const std::string& aAnswer) {
    return {"Trying to send MSM msg to: " + aWho, "SUCCESS sending CAL cmd to Switchboard.",
            "Waiting for JOIN/CANCEL response from Switchboard.", "Received Data from Switchboard: " + aAnswer};
}

Lines Delivered(const std::string& aWho) {
    return {"SUCCESS receiving JOIN cmd.", "SUCCESS sending MSG to: " + aWho,
            "Waiting for Switchboard Negative-Acknowledgement-Only ...",
            "Timeout attempting to receive Switchboard response, MAX attempts exceeded!"};
}

// The ringing and the arrival are two lines, and each is a reply with a log line of its own,
// however the server wrote them.
Lines InviteAndDeliver(const std::string& aWho, int aTrId) {
    Lines lines = Invited(aWho, "CAL " + std::to_string(aTrId) + " RINGING 11752013\r\n");
    lines.push_back("Received Data from Switchboard: JOI " + aWho + " " + aWho + "\r\n");
    Append(lines, Delivered(aWho));
    return lines;
}

Lines LeaveAndLogOut() {
    return {"Sending Session OUT command ...",
            "Session OUT command sent OK, bytes sent: 5",
            "Waiting to see if there is a response from the Server.",
            "Switchboard has disconnected us with NO OUT response.",
            "Sending Logout command ...",
            "Logout command sent OK, bytes sent: 5",
            "Waiting to see if there is a response from the Server.",
            "Server has disconnected us with NO logoff response.",
            "Close socket to MSM Switchboard: <fd> result: 1",
            "Close socket to MSM Notification Server: <fd> result: 1"};
}

// One message "Hi" to one recipient from transaction number aTrId (the XFR) to the end.
Lines DeliverOne(const EXPECT& aE, int aTrId) {
    Lines lines = SwitchboardJoined(aE, aTrId, 1);
    Append(lines, MessageHeader("Hi", 1));
    Append(lines, InviteAndDeliver(kBob, aTrId + 2));
    Append(lines, LeaveAndLogOut());
    Append(lines, Finish());
    return lines;
}

Lines Aborted() { return {"MSM Internal error EABORT was caught (actual errors above this line)."}; }

// ---- Expected commands ----------------------------------------------------------------------

Lines NsHandshake(const std::string& aNs, int aTrId) {
    return {"NS " + aNs + " VER " + std::to_string(aTrId) + " MSNP10 CVRO\\r\\n",
            "NS " + aNs + " CVR " + std::to_string(aTrId + 1) + " 0x0413 winnt 5.1 i386 MSNMSGR 6.2.0137 MSMSGS " +
                kFrom + "\\r\\n",
            "NS " + aNs + " USR " + std::to_string(aTrId + 2) + " TWN I " + kFrom + "\\r\\n"};
}

Lines NexusGet(const LOOPBACK& aServer) { return {"NEXUS " + aServer.Endpoint("nexus") + " GET /rdr/pprdr.asp HTTP/1.1\\r\\n"}; }

Lines LoginGet(const LOOPBACK& aServer, std::size_t aListener, const std::string& aPassword = kPassword) {
    const std::string at = "LOGIN " + aServer.Endpoint("login", aListener) + " ";
    return {at + "GET /login2.srf HTTP/1.1\\r\\n",
            at + "Authorization: Passport1.4 OrgVerb=GET,OrgURL=http%3A%2F%2Fmessenger%2Emsn%2Ecom,"
                 "sign-in=alice%40example.com,pwd=" +
                aPassword + "," + kChallenge + "\\r\\n",
            at + "Host: " + HostOf(aServer.Endpoint("login", aListener)) + "\\r\\n",
            at + "User-Agent: MSMSGS\\r\\n",
            at + "Connection: Keep-Alive\\r\\n",
            at + "Cache-Control: no-cache\\r\\n",
            at + "\\r\\n"};
}

Lines NsSecure(const std::string& aNs, int aTrId, const std::string& aTicket) {
    return {"NS " + aNs + " USR " + std::to_string(aTrId) + " TWN S " + aTicket + "\\r\\n"};
}

// The commands of a whole login without trouble (0 to 4) with ticket placeholder <ticket>.
Lines NsPlainLogin(const LOOPBACK& aServer) {
    Lines lines = NsHandshake(aServer.Endpoint("ns"), 0);
    Append(lines, NexusGet(aServer));
    Append(lines, LoginGet(aServer, 0));
    Append(lines, NsSecure(aServer.Endpoint("ns"), 3, "<ticket>"));
    lines.push_back("NS " + aServer.Endpoint("ns") + " CHG 4 NLN\\r\\n");
    return lines;
}

Lines SbCommands(const LOOPBACK& aServer, int aTrId, const std::vector<std::pair<std::string, std::string>>& aSends,
                 const Lines& aUnanswered = {}) {
    const std::string sb = "SB " + aServer.Endpoint("sb") + " ";
    Lines lines = {"NS " + aServer.Endpoint("ns") + " XFR " + std::to_string(aTrId) + " SB\\r\\n",
                   sb + "USR " + std::to_string(aTrId + 1) + " " + kFrom + " <cookie>\\r\\n"};
    int trId = aTrId + 2;
    for (const std::string& who : aUnanswered) lines.push_back(sb + "CAL " + std::to_string(trId++) + " " + who + "\\r\\n");
    for (const auto& [who, message] : aSends) {
        lines.push_back(sb + "CAL " + std::to_string(trId++) + " " + who + "\\r\\n");
        const std::string payload = "MIME-Version: 1.0\\r\\nContent-Type: text/plain\\r\\n\\r\\n" + message;
        lines.push_back(sb + "MSG " + std::to_string(trId++) + " N " + std::to_string(47 + message.size()) + "\\r\\n");
        lines.push_back(sb + payload);
    }
    return lines;
}

Lines OutCommands(const LOOPBACK& aServer) {
    return {"SB " + aServer.Endpoint("sb") + " OUT\\r\\n", "NS " + aServer.Endpoint("ns") + " OUT\\r\\n"};
}

// ---- The scenarios --------------------------------------------------------------------------

struct OUTCOME {
    Lines log;
    Lines commands;
};

struct SCENARIO {
    SCENARIO(const char* aName, Lines aServerArguments, std::string aRecipients, Lines aMessages,
             std::function<OUTCOME(const LOOPBACK&)> aExpected, bool aMessageSent, int aLongestNoDataRun = -1,
             bool aRefusingServer = false, std::string aFatalMessage = "", Lines aProblems = {},
             std::string aPassword = kPassword, int aHttpsTimeoutMs = 0)
        : name(aName),
          serverArguments(std::move(aServerArguments)),
          recipients(std::move(aRecipients)),
          messages(std::move(aMessages)),
          expected(std::move(aExpected)),
          bMessageSent(aMessageSent),
          iLongestNoDataRun(aLongestNoDataRun),
          bRefusingServer(aRefusingServer),
          fatalMessage(std::move(aFatalMessage)),
          problems(std::move(aProblems)),
          password(std::move(aPassword)),
          iHttpsTimeoutMs(aHttpsTimeoutMs) {}

    const char* name;
    Lines serverArguments;  // rules, extra listeners, accounts beyond the standard ones
    std::string recipients;
    Lines messages;
    std::function<OUTCOME(const LOOPBACK&)> expected;
    bool bMessageSent;
    int iLongestNoDataRun;    // checked when not -1
    bool bRefusingServer;     // the session is pointed at a port where nothing listens
    std::string fatalMessage;      // the exception Execute lets out, if any
    Lines problems;                // problem reports to the main window
    std::string password;          // the sender's password
    int iHttpsTimeoutMs;           // when not 0, the limit of each HTTPS exchange
};

std::ostream& operator<<(std::ostream& aStream, const SCENARIO& aScenario) { return aStream << aScenario.name; }

ZORVANT::MSMTIMING FastTiming() {
    ZORVANT::MSMTIMING timing;
    timing.tWaitStep = std::chrono::milliseconds(100);
    timing.tReceiveTimeout = std::chrono::milliseconds(2000);
    timing.tLoginReplyWait = std::chrono::milliseconds(400);
    timing.tAcknowledgeWait = std::chrono::milliseconds(150);
    timing.tConnectPause = std::chrono::milliseconds(10);
    timing.tRetryPause = std::chrono::milliseconds(10);
    timing.tHttpsTimeout = std::chrono::milliseconds(10000);
    return timing;
}

Lines AttemptToSecureLogin() {
    Lines lines = Connect();
    Append(lines, Handshake(0, Challenge(2)));
    Append(lines, Challenged(2));
    return lines;
}

// A run without trouble: "Hi" to Bob.
OUTCOME PlainRun(const LOOPBACK& aServer) {
    EXPECT e{aServer};
    Lines log = Start(e);
    Append(log, PlainLogin(e));
    Append(log, DeliverOne(e, 5));
    Lines commands = NsPlainLogin(aServer);
    Append(commands, SbCommands(aServer, 5, {{kBob, "Hi"}}));
    Append(commands, OutCommands(aServer));
    return OUTCOME{log, commands};
}

// A run without trouble: "Hi" to Bob and Carol.
OUTCOME PlainRunToBobAndCarol(const LOOPBACK& aServer) {
    EXPECT e{aServer};
    Lines log = Start(e);
    Append(log, PlainLogin(e));
    Append(log, SwitchboardJoined(e, 5, 1));
    Append(log, MessageHeader("Hi", 2));
    Append(log, InviteAndDeliver(kBob, 7));
    Append(log, InviteAndDeliver(kCarol, 9));
    Append(log, LeaveAndLogOut());
    Append(log, Finish());
    Lines commands = NsPlainLogin(aServer);
    Append(commands, SbCommands(aServer, 5, {{kBob, "Hi"}, {kCarol, "Hi"}}));
    Append(commands, OutCommands(aServer));
    return OUTCOME{log, commands};
}

// A first login exchange that ends with aExchange (the lines after the request), the secure
// login refused with 911 (with the ticket when aTicket, else for want of one), and a second
// attempt that goes through.
OUTCOME SecureLoginRefusedThenRetry(const LOOPBACK& aServer, const Lines& aExchange, bool aTicket) {
    EXPECT e{aServer};
    Lines log = Start(e);
    Append(log, AttemptToSecureLogin());
    Append(log, Nexus(e, NexusHeaders(aServer)));
    Append(log, LoginRequest(HostOf(aServer.Endpoint("login"))));
    Append(log, aExchange);
    Append(log, SecureLogin(3, aTicket ? kTicketMask : "", "911 3\r\n"));
    Append(log, RefusedWith911());
    Append(log, PlainLogin(e));
    Append(log, DeliverOne(e, 5));
    Lines commands = NsHandshake(e.Ns(), 0);
    Append(commands, NexusGet(aServer));
    Append(commands, LoginGet(aServer, 0));
    Append(commands, NsSecure(e.Ns(), 3, aTicket ? "<ticket>" : ""));
    Append(commands, NsPlainLogin(aServer));
    Append(commands, SbCommands(aServer, 5, {{kBob, "Hi"}}));
    Append(commands, OutCommands(aServer));
    return OUTCOME{log, commands};
}

// The same when the login exchange failed and gave no ticket.
OUTCOME FailedLoginExchangeThenRetry(const LOOPBACK& aServer, const Lines& aFailure) {
    return SecureLoginRefusedThenRetry(aServer, aFailure, false);
}

const SCENARIO kScenarios[] = {
    {"LoginWithoutRedirect", {}, kBob, {"Hi"},
     PlainRun,
     true},
    {"LoginWithOneRedirect", {"--ns", "127.0.0.1:0", "--ns", "127.0.0.2:0", "--rule", "ns.usr-i=xfr*1"}, kBob, {"Hi"},
     [](const LOOPBACK& s) {
         EXPECT e{s};
         Lines log = Start(e);
         Append(log, Connect());
         const std::string xfr = "XFR 2 NS " + e.Ns(1) + " 0 " + e.Ns(1) + "\r\n";
         Append(log, Handshake(0, xfr));
         Append(log, {"Detected a login XFR, attempting authentication on XFR Server.",
                      "Opened NEW socket to MSM for XFR: <fd>"});
         Append(log, Handshake(2, Challenge(4)));
         Append(log, Challenged(4));
         Append(log, Nexus(e, NexusHeaders(s)));
         Append(log, LoginRequest(HostOf(s.Endpoint("login"))));
         Append(log, TicketGranted());
         Append(log, SecureLogin(5, kTicketMask, "USR 5 OK " + kFrom + " 1 0\r\n"));
         Append(log, Online(6));
         Append(log, DeliverOne(e, 7));
         Lines commands = NsHandshake(e.Ns(0), 0);
         Append(commands, NsHandshake(e.Ns(1), 2));
         Append(commands, NexusGet(s));
         Append(commands, LoginGet(s, 0));
         Append(commands, NsSecure(e.Ns(1), 5, "<ticket>"));
         commands.push_back("NS " + e.Ns(1) + " CHG 6 NLN\\r\\n");
         commands.push_back("NS " + e.Ns(1) + " XFR 7 SB\\r\\n");
         const std::string sb = "SB " + s.Endpoint("sb") + " ";
         Append(commands, {sb + "USR 8 " + kFrom + " <cookie>\\r\\n", sb + "CAL 9 " + kBob + "\\r\\n",
                           sb + "MSG 10 N 49\\r\\n", sb + "MIME-Version: 1.0\\r\\nContent-Type: text/plain\\r\\n\\r\\nHi",
                           sb + "OUT\\r\\n", "NS " + e.Ns(1) + " OUT\\r\\n"});
         return OUTCOME{log, commands};
     },
     true},
    {"RefusedConnectionsFourAttempts", {}, kBob, {"Hi"},
     [](const LOOPBACK&) {
         Lines log = {"======== STARTING [thrZQMSMessenger::Execute] ============",
                      "In [thrZQMSMessenger::Execute] Attempting to Send an MSM Message on Host: 127.0.0.9 Port: <port>"};
         for (int i = 1; i <= 4; ++i) {
             const std::string n = std::to_string(i);
             Append(log, {"In [thrZQMSMessenger::Execute] before ConnectToHost() iConnectCount: " + n,
                          "In [thrZQMSMessenger::Execute] after ConnectToHost() iConnectCount: " + n,
                          "Error during attempt#" + n +
                              " establishing a connection with MSM: Calling ConnectToHost(): Connection refused (10061)"});
         }
         Append(log, Aborted());
         Append(log, Finish());
         return OUTCOME{log, {}};
     },
     false, -1, true},
    {"NotSetUp", {}, "", {"Hi"},
     [](const LOOPBACK&) {
         return OUTCOME{{"======== STARTING [thrZQMSMessenger::Execute] ============",
                         "In [thrZQMSMessenger::Execute] thread ERROR - not properly setup!",
                         "======== ENDING [thrZQMSMessenger::Execute] ============"},
                        {}};
     },
     false, -1, false, "You must call this threads Setup method FIRST before resuming execution!"},
    {"InitialLogin911ThreeTimes", {"--rule", "ns.usr-i=911*3"}, kBob, {"Hi"},
     [](const LOOPBACK& s) {
         EXPECT e{s};
         Lines log = Start(e);
         Lines commands;
         for (int trId = 0; trId <= 4; trId += 2) {
             Append(log, Connect());
             Append(log, Handshake(trId, "911 " + std::to_string(trId + 2) + "\r\n"));
             Append(log, {"Got AuthResp: [911 " + std::to_string(trId + 2) + "\r\n]",
                          "(Authentication error *May retry authentication attempt again*) Error receiving Initial "
                          "Login cmd response: ERR_AUTHENTICATION_FAILED"});
             Append(commands, NsHandshake(e.Ns(), trId));
         }
         Append(log, {"MAX Authentication attempts exceeded!"});
         Append(log, Aborted());
         Append(log, {"Close socket to MSM Notification Server: <fd> result: 1"});
         Append(log, Finish());
         return OUTCOME{log, commands};
     },
     false},
    {"SecureLogin911ThenRetry", {"--rule", "ns.usr-s=911*1"}, kBob, {"Hi"},
     [](const LOOPBACK& s) { return SecureLoginRefusedThenRetry(s, TicketGranted(), true); }, true},
    {"SecureLoginOtherError", {"--rule", "ns.usr-s=500"}, kBob, {"Hi"},
     [](const LOOPBACK& s) {
         EXPECT e{s};
         Lines log = Start(e);
         Append(log, AttemptToSecureLogin());
         Append(log, Nexus(e, NexusHeaders(s)));
         Append(log, LoginRequest(HostOf(s.Endpoint("login"))));
         Append(log, TicketGranted());
         Append(log, SecureLogin(3, kTicketMask, "500 3\r\n"));
         Append(log, {"Invalid Login to MSM, msg: ERR_INTERNAL_SERVER",
                      "Close socket to MSM Notification Server: <fd> result: 1"});
         Append(log, Finish());
         Lines commands = NsHandshake(e.Ns(), 0);
         Append(commands, NexusGet(s));
         Append(commands, LoginGet(s, 0));
         Append(commands, NsSecure(e.Ns(), 3, "<ticket>"));
         return OUTCOME{log, commands};
     },
     false},
    {"LoginReplyWithFourFields", {"--rule", "ns.usr-i=fields4"}, kBob, {"Hi"},
     [](const LOOPBACK& s) {
         EXPECT e{s};
         Lines log = Start(e);
         Append(log, Connect());
         Append(log, Handshake(0, "USR 2 TWN S\r\n"));
         Append(log, {"Got AuthResp: [USR 2 TWN S\r\n]", "MSM Internal error: Error paring Challenge Auth Key!",
                      "Close socket to MSM Notification Server: <fd> result: 1"});
         Append(log, Finish());
         return OUTCOME{log, NsHandshake(e.Ns(), 0)};
     },
     false},
    {"NexusWithoutValues", {"--rule", "nexus.get=none"}, kBob, {"Hi"},
     [](const LOOPBACK& s) {
         EXPECT e{s};
         Lines log = Start(e);
         Lines commands;
         for (int attempt = 1; attempt <= 3; ++attempt) {
             Append(log, AttemptToSecureLogin());
             Append(log, Nexus(e, "Content-Length: 0\r\nConnection: close"));
             Append(log, {"Error: the Passport nexus did not name a login server in [thrZQMSMessenger::GetClientTicket]"});
             Append(log, SecureLogin(3, "", "911 3\r\n"));
             Append(log, RefusedWith911());
             Append(commands, NsHandshake(e.Ns(), 0));
             Append(commands, NexusGet(s));
             Append(commands, NsSecure(e.Ns(), 3, ""));
         }
         Append(log, Finish());
         return OUTCOME{log, commands};
     },
     false},
    {"LoginServer400ThenRetry", {"--rule", "login.get=400*1"}, kBob, {"Hi"},
     [](const LOOPBACK& s) {
         return FailedLoginExchangeThenRetry(
             s, {"Server returned: [HTTP/1.1 400 Bad Request]", "In response section #3",
                 "More data from server: Content-Type: text/html", "More data from server: Content-Length: 0",
                 "More data from server: "});
     },
     true},
    // The password is hidden in every line, wherever it stands: here the login server echoes it,
    // and as "NLN" it also stands in the CHG reply, which is masked all the same.
    {"PasswordMaskedInEveryLine",
     {"--rule", "login.get=raw*1:HTTP/1.1 400 Bad Request\\r\\nX-Echo: pwd=NLN\\r\\n\\r\\n"}, kBob, {"Hi"},
     [](const LOOPBACK& s) {
         EXPECT e{s};
         Lines log = Start(e);
         Append(log, AttemptToSecureLogin());
         Append(log, Nexus(e, NexusHeaders(s)));
         Append(log, LoginRequest(HostOf(s.Endpoint("login"))));
         Append(log, {"Server returned: [HTTP/1.1 400 Bad Request]", "In response section #3",
                      "More data from server: X-Echo: pwd=***", "More data from server: "});
         Append(log, SecureLogin(3, "", "911 3\r\n"));
         Append(log, RefusedWith911());
         Append(log, PlainLogin(e));
         Append(log, DeliverOne(e, 5));
         for (std::string& line : log) {
             for (std::size_t at = line.find("NLN"); at != std::string::npos; at = line.find("NLN", at)) line.replace(at, 3, "***");
         }
         Lines commands = NsHandshake(e.Ns(), 0);
         Append(commands, NexusGet(s));
         Append(commands, LoginGet(s, 0, "NLN"));
         Append(commands, NsSecure(e.Ns(), 3, ""));
         Append(commands, NsHandshake(e.Ns(), 0));
         Append(commands, NexusGet(s));
         Append(commands, LoginGet(s, 0, "NLN"));
         Append(commands, NsSecure(e.Ns(), 3, "<ticket>"));
         commands.push_back("NS " + e.Ns() + " CHG 4 NLN\\r\\n");
         Append(commands, SbCommands(s, 5, {{kBob, "Hi"}}));
         Append(commands, OutCommands(s));
         return OUTCOME{log, commands};
     },
     true, -1, false, "", {}, "NLN"},
    // Servers that echo the password in a login reply, an invitation's ringing and its arrival.
    {"PasswordEchoedByTheServers",
     {"--rule", "ns.usr-s=raw*1:USR {trid} OK " + kFrom + " " + kPassword + "\\r\\n", "--rule",
      "sb.cal=raw*1:CAL {trid} RINGING " + kPassword + "\\r\\nJOI " + kBob + " " + kPassword + "\\r\\n"},
     kBob, {"Hi"},
     [](const LOOPBACK& s) {
         EXPECT e{s};
         const std::string hidden(kPassword.size(), '*');
         Lines log = Start(e);
         Append(log, AttemptToSecureLogin());
         Append(log, Nexus(e, NexusHeaders(s)));
         Append(log, LoginRequest(HostOf(s.Endpoint("login"))));
         Append(log, TicketGranted());
         Append(log, SecureLogin(3, kTicketMask, "USR 3 OK " + kFrom + " " + hidden + "\r\n"));
         Append(log, Online(4));
         Append(log, SwitchboardJoined(e, 5, 1));
         Append(log, MessageHeader("Hi", 1));
         Append(log, Invited(kBob, "CAL 7 RINGING " + hidden + "\r\n"));
         Append(log, {"Received Data from Switchboard: JOI " + kBob + " " + hidden + "\r\n"});
         Append(log, Delivered(kBob));
         Append(log, LeaveAndLogOut());
         Append(log, Finish());
         Lines commands = NsPlainLogin(s);
         Append(commands, SbCommands(s, 5, {{kBob, "Hi"}}));
         Append(commands, OutCommands(s));
         return OUTCOME{log, commands};
     },
     true},
    // Login servers that would keep a row busy and the memory growing: header lines without
    // end, one line without end, and a reply trickling in a byte at a time. Each fails the login
    // exchange with its "Error: " line; the secure login is then refused and the retry succeeds.
    {"LoginServerSendsHeaderLinesWithoutEnd",
     {"--rule", "login.get=flood*1:HTTP/1.1 200 OK\\r\\n|X-Filler: 0123456789\\r\\n"}, kBob, {"Hi"},
     [](const LOOPBACK& s) {
         Lines failure = {"Server returned: [HTTP/1.1 200 OK]", "In response section #2"};
         for (int i = 0; i < 1000; ++i) failure.push_back("More data from server: X-Filler: 0123456789");
         failure.push_back("Error: More than 1000 header lines. in [thrZQMSMessenger::GetClientTicket]");
         return FailedLoginExchangeThenRetry(s, failure);
     },
     true},
    {"LoginServerSendsOneLineWithoutEnd",
     {"--rule", "login.get=flood*1:HTTP/1.1 200 OK\\r\\nX-Endless: |xxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxx"}, kBob, {"Hi"},
     [](const LOOPBACK& s) {
         return FailedLoginExchangeThenRetry(
             s, {"Server returned: [HTTP/1.1 200 OK]", "In response section #2",
                 "Error: Line longer than 65536 bytes. in [thrZQMSMessenger::GetClientTicket]"});
     },
     true},
    // A byte every 400 ms: every single wait is short, the exchange as a whole is not.
    {"LoginServerTricklesItsReply", {"--rule", "login.get=split*1:1:400"}, kBob, {"Hi"},
     [](const LOOPBACK& s) {
         return FailedLoginExchangeThenRetry(s, {"Error: Read timed out. in [thrZQMSMessenger::GetClientTicket]"});
     },
     true, -1, false, "", {}, kPassword, 1500},
    {"LoginServer401", {"--rule", "login.get=401"}, kBob, {"Hi"},
     [](const LOOPBACK& s) {
         EXPECT e{s};
         Lines log = Start(e);
         Append(log, AttemptToSecureLogin());
         Append(log, Nexus(e, NexusHeaders(s)));
         Append(log, LoginRequest(HostOf(s.Endpoint("login"))));
         Append(log, {"Server returned: [HTTP/1.1 401 Unauthorized]", "In response section #4",
                      "ClientTicket returned: [***]", "MSM Internal error: SSL Authenitcation returned: 401",
                      "Close socket to MSM Notification Server: <fd> result: 1"});
         Append(log, Finish());
         Lines commands = NsHandshake(e.Ns(), 0);
         Append(commands, NexusGet(s));
         Append(commands, LoginGet(s, 0));
         return OUTCOME{log, commands};
     },
     false},
    {"LoginServer302ToAnotherHost", {"--login", "127.0.0.1:0", "--login", "127.0.0.2:0", "--rule", "login.get=302*1"},
     kBob, {"Hi"},
     [](const LOOPBACK& s) {
         EXPECT e{s};
         Lines log = Start(e);
         Append(log, AttemptToSecureLogin());
         Append(log, Nexus(e, NexusHeaders(s)));
         Append(log, LoginRequest("127.0.0.1"));
         Append(log, {"Server returned: [HTTP/1.1 302 Found]", "In response section #1",
                      "More data from server: Location: https://127.0.0.2/login2.srf"});
         Append(log, LoginRequest("127.0.0.2"));
         Append(log, TicketGranted());
         Append(log, SecureLogin(3, kTicketMask, "USR 3 OK " + kFrom + " 1 0\r\n"));
         Append(log, Online(4));
         Append(log, DeliverOne(e, 5));
         Lines commands = NsHandshake(e.Ns(), 0);
         Append(commands, NexusGet(s));
         Append(commands, LoginGet(s, 0));
         Append(commands, LoginGet(s, 1));
         Append(commands, NsSecure(e.Ns(), 3, "<ticket>"));
         commands.push_back("NS " + e.Ns() + " CHG 4 NLN\\r\\n");
         Append(commands, SbCommands(s, 5, {{kBob, "Hi"}}));
         Append(commands, OutCommands(s));
         return OUTCOME{log, commands};
     },
     true},
    {"LoginServerHttp10RepeatsThenGivesUp", {"--rule", "login.get=http10*4"}, kBob, {"Hi"},
     [](const LOOPBACK& s) {
         EXPECT e{s};
         Lines log = Start(e);
         Append(log, AttemptToSecureLogin());
         Append(log, Nexus(e, NexusHeaders(s)));
         Lines commands = NsHandshake(e.Ns(), 0);
         Append(commands, NexusGet(s));
         for (int i = 0; i < 4; ++i) {
             Append(log, LoginRequest(HostOf(s.Endpoint("login"))));
             Append(log, {"Server returned: [HTTP/1.0 200 OK]", "In response section #5"});
             Append(commands, LoginGet(s, 0));
         }
         Append(log, {"Error: MAX login server repeats exceeded in [thrZQMSMessenger::GetClientTicket]"});
         Append(log, SecureLogin(3, "", "911 3\r\n"));
         Append(log, RefusedWith911());
         Append(log, PlainLogin(e));
         Append(log, DeliverOne(e, 5));
         Append(commands, NsSecure(e.Ns(), 3, ""));
         Append(commands, NsPlainLogin(s));
         Append(commands, SbCommands(s, 5, {{kBob, "Hi"}}));
         Append(commands, OutCommands(s));
         return OUTCOME{log, commands};
     },
     true},
    // The bounds that keep a misbehaving server from holding a session for ever.
    {"NotificationRedirectsBounded", {"--ns", "127.0.0.1:0", "--ns", "127.0.0.2:0", "--rule", "ns.usr-i=xfr"}, kBob, {"Hi"},
     [](const LOOPBACK& s) {
         EXPECT e{s};
         Lines log = Start(e);
         Append(log, Connect());
         Lines commands;
         for (int redirect = 0; redirect <= 5; ++redirect) {
             const std::string to = e.Ns((redirect + 1) % 2);
             Append(log, Handshake(2 * redirect, "XFR " + std::to_string(2 * redirect + 2) + " NS " + to + " 0 " + to + "\r\n"));
             if (redirect < 5) {
                 Append(log, {"Detected a login XFR, attempting authentication on XFR Server.",
                              "Opened NEW socket to MSM for XFR: <fd>"});
             }
             Append(commands, NsHandshake(e.Ns(redirect % 2), 2 * redirect));
         }
         Append(log, {"Error following XFR to another server, MAX redirects exceeded!"});
         Append(log, Aborted());
         Append(log, {"Close socket to MSM Notification Server: <fd> result: 1"});
         Append(log, Finish());
         return OUTCOME{log, commands};
     },
     false},
    {"InitialLoginSilenceBounded", {"--rule", "ns.usr-i=silent"}, kBob, {"Hi"},
     [](const LOOPBACK& s) {
         EXPECT e{s};
         Lines log = Start(e);
         Append(log, Connect());
         Lines commands;
         for (int trId = 0; trId <= 6; trId += 2) {
             Lines handshake = Handshake(trId, "");
             handshake.pop_back();
             Append(log, handshake);
             Append(commands, NsHandshake(e.Ns(), trId));
         }
         Append(log, {"Error receiving Initial Login cmd response, MAX attempts exceeded!"});
         Append(log, Aborted());
         Append(log, {"Close socket to MSM Notification Server: <fd> result: 1"});
         Append(log, Finish());
         return OUTCOME{log, commands};
     },
     false},
    {"PlainReceiveTimesOut", {"--rule", "ns.cvr=silent"}, kBob, {"Hi"},
     [](const LOOPBACK& s) {
         EXPECT e{s};
         Lines log = Start(e);
         Append(log, Connect());
         Lines handshake = Handshake(0, "");
         handshake.resize(3);
         Append(log, handshake);
         Append(log, {"Error receiving CVR cmd response: Calling recv(): Connection timed out (10060)"});
         Append(log, Aborted());
         Append(log, {"Close socket to MSM Notification Server: <fd> result: 1"});
         Append(log, Finish());
         Lines commands = NsHandshake(e.Ns(), 0);
         commands.resize(2);
         return OUTCOME{log, commands};
     },
     false},
    {"LoginServerRedirectsBounded", {"--login", "127.0.0.1:0", "--login", "127.0.0.2:0", "--rule", "login.get=302"},
     kBob, {"Hi"},
     [](const LOOPBACK& s) {
         EXPECT e{s};
         Lines log = Start(e);
         Lines commands;
         for (int attempt = 1; attempt <= 3; ++attempt) {
             Append(log, AttemptToSecureLogin());
             Append(log, Nexus(e, NexusHeaders(s)));
             Append(commands, NsHandshake(e.Ns(), 0));
             Append(commands, NexusGet(s));
             for (int request = 0; request <= 5; ++request) {
                 Append(log, LoginRequest(request % 2 == 0 ? "127.0.0.1" : "127.0.0.2"));
                 Append(log, {"Server returned: [HTTP/1.1 302 Found]", "In response section #1",
                              std::string("More data from server: Location: https://") +
                                  (request % 2 == 0 ? "127.0.0.2" : "127.0.0.1") + "/login2.srf"});
                 Append(commands, LoginGet(s, request % 2));
             }
             Append(log, {"Error: MAX login server redirects exceeded in [thrZQMSMessenger::GetClientTicket]"});
             Append(log, SecureLogin(3, "", "911 3\r\n"));
             Append(log, RefusedWith911());
             Append(commands, NsSecure(e.Ns(), 3, ""));
         }
         Append(log, Finish());
         return OUTCOME{log, commands};
     },
     false},
    {"OneMessageToTwoRecipients", {}, kBob + ";" + kCarol, {"Hi"},
     PlainRunToBobAndCarol,
     true},
    {"TwoMessagesToOneRecipient", {}, kBob, {"Hi", "Bye now"},
     [](const LOOPBACK& s) {
         EXPECT e{s};
         Lines log = Start(e);
         Append(log, PlainLogin(e));
         Append(log, SwitchboardJoined(e, 5, 2));
         Append(log, MessageHeader("Hi", 1));
         Append(log, InviteAndDeliver(kBob, 7));
         Append(log, MessageHeader("Bye now", 1));
         // The recipient is already on this switchboard: 215 counts as joined.
         Append(log, Invited(kBob, "215 9\r\n"));
         Append(log, Delivered(kBob));
         Append(log, LeaveAndLogOut());
         Append(log, Finish());
         Lines commands = NsPlainLogin(s);
         Append(commands, SbCommands(s, 5, {{kBob, "Hi"}, {kBob, "Bye now"}}));
         Append(commands, OutCommands(s));
         return OUTCOME{log, commands};
     },
     true},
    {"NotOnline217Skipped", {"--account", kDave + ":pw", "--offline", kDave}, kDave + ";" + kBob, {"Hi"},
     [](const LOOPBACK& s) {
         EXPECT e{s};
         Lines log = Start(e);
         Append(log, PlainLogin(e));
         Append(log, SwitchboardJoined(e, 5, 1));
         Append(log, MessageHeader("Hi", 2));
         Append(log, Invited(kDave, "217 7\r\n"));
         Append(log, {"Error receiving CAL RING response Data [217 7\r\n] err: Calling recv(): No error (0)\r\n"
                      "ERR_NOT_ONLINE_OR_AVAILABLE"});
         Append(log, InviteAndDeliver(kBob, 8));
         Append(log, LeaveAndLogOut());
         Append(log, Finish());
         Lines commands = NsPlainLogin(s);
         Append(commands, SbCommands(s, 5, {{kBob, "Hi"}}, {kDave}));
         Append(commands, OutCommands(s));
         return OUTCOME{log, commands};
     },
     true},
    {"Joined215", {"--rule", "sb.cal=215*1"}, kBob, {"Hi"},
     [](const LOOPBACK& s) {
         EXPECT e{s};
         Lines log = Start(e);
         Append(log, PlainLogin(e));
         Append(log, SwitchboardJoined(e, 5, 1));
         Append(log, MessageHeader("Hi", 1));
         Append(log, Invited(kBob, "215 7\r\n"));
         Append(log, Delivered(kBob));
         Append(log, LeaveAndLogOut());
         Append(log, Finish());
         Lines commands = NsPlainLogin(s);
         Append(commands, SbCommands(s, 5, {{kBob, "Hi"}}));
         Append(commands, OutCommands(s));
         return OUTCOME{log, commands};
     },
     true},
    {"RingingThenSilence", {"--rule", "sb.cal=ring"}, kBob, {"Hi"},
     [](const LOOPBACK& s) {
         EXPECT e{s};
         Lines log = Start(e);
         Append(log, PlainLogin(e));
         Append(log, SwitchboardJoined(e, 5, 1));
         Append(log, MessageHeader("Hi", 1));
         Append(log, Invited(kBob, "CAL 7 RINGING 11752013\r\n"));
         Append(log, {"Error attempting to receive XFR response, MAX attempts exceeded!"});
         Append(log, Aborted());
         Append(log, {"Close socket to MSM Switchboard: <fd> result: 1",
                      "Close socket to MSM Notification Server: <fd> result: 1"});
         Append(log, Finish());
         Lines commands = NsPlainLogin(s);
         Append(commands, SbCommands(s, 5, {}, {kBob}));
         return OUTCOME{log, commands};
     },
     false, 30},
    {"SwitchboardReplyWithoutCki", {"--rule", "ns.xfr-sb=nocki"}, kBob, {"Hi"},
     [](const LOOPBACK& s) {
         EXPECT e{s};
         Lines log = Start(e);
         Append(log, PlainLogin(e));
         // The cookie stands where it always does, only its keyword differs: it is masked all the same.
         const std::string reply = "XFR 5 SB " + e.Sb() + " CK " + kCookieMask + "\r\n";
         Append(log, {"SUCCESS sending Switchboard connect cmd.",
                      "Waiting for XFR to switchboard response from recipient.", "Received data: " + reply,
                      "SUCCESS receiving XFR response.", "Authenticating connection to switchboard...",
                      "SUCCESSFULLY connected to Switchboard on Socket: <fd>",
                      "Error parsing switchboard response: " + reply});
         Append(log, Aborted());
         Append(log, {"Close socket to MSM Switchboard: <fd> result: 1",
                      "Close socket to MSM Notification Server: <fd> result: 1"});
         Append(log, Finish());
         Lines commands = NsPlainLogin(s);
         commands.push_back("NS " + e.Ns() + " XFR 5 SB\\r\\n");
         return OUTCOME{log, commands};
     },
     false},
    // A reply that never brings its line end is never taken: neither a part of its cookie in a
    // log line nor an empty cookie on the switchboard, only the empty waits and their end.
    {"SwitchboardReplyCutBeforeItsLineEnd",
     {"--rule", "ns.xfr-sb=raw:XFR {trid} SB {sb} CKI 17262740.1050826919.32308"}, kBob, {"Hi"},
     [](const LOOPBACK& s) {
         EXPECT e{s};
         Lines log = Start(e);
         Append(log, PlainLogin(e));
         Append(log, {"SUCCESS sending Switchboard connect cmd.", "Waiting for XFR to switchboard response from recipient.",
                      "Error attempting to receive XFR response, MAX attempts exceeded!"});
         Append(log, Aborted());
         Append(log, {"Close socket to MSM Notification Server: <fd> result: 1"});
         Append(log, Finish());
         Lines commands = NsPlainLogin(s);
         commands.push_back("NS " + e.Ns() + " XFR 5 SB\\r\\n");
         return OUTCOME{log, commands};
     },
     false, 30},
    // The same reply cut inside its cookie, the rest following a moment later: it is taken once
    // whole, so the cookie is masked whole and sent whole.
    {"SwitchboardReplyCutInsideItsCookie", {"--rule", "ns.xfr-sb=split:31:150"}, kBob, {"Hi"},
     PlainRun,
     true},
    // Every reply of both servers, and both HTTPS replies, in pieces of three bytes: every step
    // sees whole lines and logs each once, exactly as when it came in one piece.
    {"EveryReplyInThreeBytePieces",
     {"--rule", "ns.ver=split:3:5", "--rule", "ns.cvr=split:3:5", "--rule", "ns.usr-i=split:3:5", "--rule",
      "ns.usr-s=split:3:5", "--rule", "ns.chg=split:3:5", "--rule", "ns.xfr-sb=split:3:5", "--rule",
      "sb.usr=split:3:5", "--rule", "sb.cal=split:3:5", "--rule", "nexus.get=split:3:5", "--rule",
      "login.get=split:3:5"},
     kBob + ";" + kCarol, {"Hi"},
     PlainRunToBobAndCarol,
     true},
    {"SwitchboardAddressWithoutSpace", {"--rule", "ns.xfr-sb=nospace"}, kBob, {"Hi"},
     [](const LOOPBACK& s) {
         EXPECT e{s};
         Lines log = Start(e);
         Append(log, PlainLogin(e));
         Append(log, {"SUCCESS sending Switchboard connect cmd.",
                      "Waiting for XFR to switchboard response from recipient.",
                      "Received data: XFR 5 SB " + e.Sb() + "\r\n", "SUCCESS receiving XFR response.",
                      "Authenticating connection to switchboard...", "FAILED to connect to MSM.",
                      "Close socket to MSM Notification Server: <fd> result: 1"});
         Append(log, Finish());
         Lines commands = NsPlainLogin(s);
         commands.push_back("NS " + e.Ns() + " XFR 5 SB\\r\\n");
         return OUTCOME{log, commands};
     },
     false, -1, false, "", {"Problem in [thrZQMSMessenger::HandleSBXfer] msg: '' is not a valid integer value"}},
};

class SessionTest : public ::testing::TestWithParam<SCENARIO> {};

// Socket handles differ from run to run; everything else of a line is compared.
std::string WithoutHandles(const std::string& aLine) {
    static const std::regex handle(
        R"(^(In \[thrZQMSMessenger::Execute\] Opened socket to MSM: |Opened NEW socket to MSM for XFR: |)"
        R"(SUCCESSFULLY connected to Switchboard on Socket: |Close socket to MSM Switchboard: |)"
        R"(Close socket to MSM Notification Server: )\d+)");
    return std::regex_replace(aLine, handle, "$1<fd>");
}

TEST_P(SessionTest, LogAndCommands) {
    const SCENARIO& scenario = GetParam();
    Lines arguments = {"--account", kFrom + ":" + scenario.password, "--account", kBob + ":bobpw", "--account",
                       kCarol + ":carolpw"};
    Append(arguments, scenario.serverArguments);
    LOOPBACK server(scenario.name, arguments);
    ASSERT_TRUE(server.Ready()) << "msgr-loopback did not start; is it built (target msgr-loopback)?";

    std::string nsHost = HostOf(server.Endpoint("ns"));
    int nsPort = PortOf(server.Endpoint("ns"));
    if (scenario.bRefusingServer) {
        nsHost = "127.0.0.9";
        nsPort = RefusingPort();
    }
    setenv("MSM_PASSPORT_NEXUS", ("https://" + server.Endpoint("nexus") + "/rdr/pprdr.asp").c_str(), 1);
    setenv("MSM_PASSPORT_PORT", std::to_string(PortOf(server.Endpoint("login"))).c_str(), 1);
    setenv("SSL_CERT_FILE", server.values["ca"].c_str(), 1);

    Lines log;
    Lines problems;
    platform::MessageWindow window([&log](platform::WindowMessage& aMessage) {
        if (aMessage.number == thrZQMSMessenger::WM_MSM_NOTIFY) log.emplace_back(reinterpret_cast<const char*>(aMessage.wParam));
    });
    platform::MessageWindow mainWindow([&problems](platform::WindowMessage& aMessage) {
        if (aMessage.number == thrZQMSMessenger::WM_MSM_PROBLEM)
            problems.emplace_back(reinterpret_cast<const char*>(aMessage.wParam));
    });
    thrZQMSMessenger::SetMainWindow(mainWindow.Handle());

    bool bMessageSent = true;
    std::string fatal;
    {
        thrZQMSMessenger session(true);
        ZORVANT::MSMTIMING timing = FastTiming();
        if (scenario.iHttpsTimeoutMs != 0) timing.tHttpsTimeout = std::chrono::milliseconds(scenario.iHttpsTimeoutMs);
        session.SetTiming(timing);
        platform::StringList messages;
        for (const std::string& message : scenario.messages) messages.Add(message);
        session.Setup(nsHost, nsPort, kFrom, scenario.password, scenario.recipients, messages, 4, window.Handle(),
                      thrZQMSMessenger::WM_MSM_NOTIFY);
        session.Resume();
        while (session.bInProgress) {
            platform::ProcessMessages();
            std::this_thread::sleep_for(std::chrono::milliseconds(2));
        }
        session.WaitFor();
        bMessageSent = session.bMessageSent;
        fatal = session.FatalMessage();
    }
    thrZQMSMessenger::SetMainWindow(0);

    EXPECT_EQ(bMessageSent, scenario.bMessageSent);
    EXPECT_EQ(fatal, scenario.fatalMessage);
    EXPECT_EQ(problems, scenario.problems);

    // The credentials the server handed out, and the password: none of them in any line.
    const std::string sent = server.Sent();
    // A password that is also protocol text is checked by the exact lines instead.
    Lines secrets;
    if (scenario.password == kPassword) secrets.push_back(kPassword);
    static const std::regex ticket(R"(from-PP='(t=[0-9a-f]{40})')");
    static const std::regex cookie(R"( CKI? ([0-9]{8}\.[0-9]{10}\.[0-9]{5}))");
    for (std::sregex_iterator it(sent.begin(), sent.end(), ticket), end; it != end; ++it) secrets.push_back((*it)[1]);
    for (std::sregex_iterator it(sent.begin(), sent.end(), cookie), end; it != end; ++it) secrets.push_back((*it)[1]);
    for (const std::string& line : log)
        for (const std::string& secret : secrets) EXPECT_EQ(line.find(secret), std::string::npos) << line;
    for (const std::string& line : problems)
        for (const std::string& secret : secrets) EXPECT_EQ(line.find(secret), std::string::npos) << line;

    // The waits' "NO DATA" lines depend on timing, so they are compared only as the longest run
    // and by where they may stand: inside a waiting loop (after the line that starts it or after
    // data it took in), never after the single pause that follows a connect. The lines that end
    // a wait for lack of data come right after an empty wait.
    static const std::regex waiting(
        R"(^(SUCCESS sending Initial Login cmd\.|SUCCESS receiving Initial Login cmd response: [\s\S]*|)"
        R"(Waiting for XFR to switchboard response from recipient\.|Received data: [\s\S]*|)"
        R"(Waiting for JOIN/CANCEL response from Switchboard\.|Received Data from Switchboard: [\s\S]*|)"
        R"(Waiting for Switchboard Negative-Acknowledgement-Only \.\.\.)$)");
    static const std::regex endsAWait(
        R"(^(Timeout attempting to receive Switchboard response|Error attempting to receive XFR response|)"
        R"(Error receiving Initial Login cmd response), MAX attempts exceeded!$)");
    Lines actual;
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
            EXPECT_GT(run, 0) << line;
        }
        run = 0;
        lastOther = line;
        actual.push_back(WithoutHandles(line));
    }
    if (scenario.iLongestNoDataRun != -1) {
        EXPECT_EQ(longestRun, scenario.iLongestNoDataRun);
    }

    OUTCOME expected = scenario.expected(server);
    if (scenario.bRefusingServer) {
        for (std::string& line : expected.log) {
            const std::size_t at = line.find("<port>");
            if (at != std::string::npos) line.replace(at, 6, std::to_string(nsPort));
        }
    }
    // Tickets and cookies in the commands are those the server issued, in order of issue.
    Lines commands = server.Received();
    static const std::regex issuedTicket(R"( TWN S (t=[0-9a-f]{40})\\r\\n$)");
    static const std::regex issuedCookie(R"(^(SB \S+ USR \d+ \S+ )([0-9]{8}\.[0-9]{10}\.[0-9]{5})(\\r\\n)$)");
    for (std::string& command : commands) {
        command = std::regex_replace(command, issuedTicket, " TWN S <ticket>\\r\\n");
        command = std::regex_replace(command, issuedCookie, "$1<cookie>$3");
    }

    EXPECT_EQ(actual, expected.log);
    EXPECT_EQ(commands, expected.commands);
}

// Destroying a running session asks it to stop: the waits give up at once, the session still
// leaves the switchboard, logs out, closes and writes its ENDING line.
TEST(Session, DestructorEndsARunningSession) {
    LOOPBACK server("DestructorEndsARunningSession", {"--account", kFrom + ":" + kPassword, "--account",
                                                       kBob + ":bobpw", "--rule", "sb.cal=ring"});
    ASSERT_TRUE(server.Ready());
    setenv("MSM_PASSPORT_NEXUS", ("https://" + server.Endpoint("nexus") + "/rdr/pprdr.asp").c_str(), 1);
    setenv("MSM_PASSPORT_PORT", std::to_string(PortOf(server.Endpoint("login"))).c_str(), 1);
    setenv("SSL_CERT_FILE", server.values["ca"].c_str(), 1);

    Lines log;
    platform::MessageWindow window([&log](platform::WindowMessage& aMessage) {
        if (aMessage.number == thrZQMSMessenger::WM_MSM_NOTIFY) log.emplace_back(reinterpret_cast<const char*>(aMessage.wParam));
    });
    {
        // Production waits: without the stop request this invitation would wait 30 seconds.
        thrZQMSMessenger session(true);
        session.Setup(HostOf(server.Endpoint("ns")), PortOf(server.Endpoint("ns")), kFrom, kPassword, kBob, "Hi", 4,
                      window.Handle(), thrZQMSMessenger::WM_MSM_NOTIFY);
        session.Resume();
        while (log.empty() || log.back() != "Waiting for JOIN/CANCEL response from Switchboard.") {
            ASSERT_TRUE(session.bInProgress);
            platform::ProcessMessages();
            std::this_thread::sleep_for(std::chrono::milliseconds(2));
        }
    }
    // Whether the ringing reply is read before the stop request depends on timing.
    Lines tail;
    for (const std::string& line : log)
        if (line != kNoData && line.rfind("Received Data from Switchboard: ", 0) != 0) tail.push_back(WithoutHandles(line));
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
        {"a;b", {"a", "b"}},   {"a;;b", {"a", "", "b"}}, {";a", {"", "a"}}, {"a;", {"a"}},
        {"", {}},              {"a", {"a"}},             {" a ; b", {" a ", " b"}},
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

INSTANTIATE_TEST_SUITE_P(Loopback, SessionTest, ::testing::ValuesIn(kScenarios),
                         [](const ::testing::TestParamInfo<SCENARIO>& aInfo) { return std::string(aInfo.param.name); });

}  // namespace
