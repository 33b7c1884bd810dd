// The self-check runs the real server code in this process and talks to it over real
// loopback sockets with a small client of its own: plain lines for the notification
// server and switchboard, TLS with full certificate verification against the freshly
// made CA for the nexus and the login server.
#include "SelfTest.h"

#include "Server.h"

#include <arpa/inet.h>
#include <openssl/err.h>
#include <openssl/ssl.h>
#include <openssl/x509v3.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <functional>
#include <sstream>

namespace loopback {

namespace {

// Prints one result per check and counts the failures. A failed check does not stop the run, so
// one run reports as many problems as it can.
class Checker {
public:
    void Check(bool aPassed, const std::string& aWhat) {
        std::printf("%s - %s\n", aPassed ? "ok" : "FAILED", aWhat.c_str());
        if (!aPassed) ++failures_;
    }
    bool Passed() const { return failures_ == 0; }

private:
    int failures_ = 0;
};

// Returns an empty descriptor when the socket cannot be made or connected. The timeouts keep a
// server that stays silent from blocking the self-test for good.
FileDescriptor ConnectTo(const Endpoint& aEndpoint) {
    FileDescriptor fd(::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0));
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_port = htons(aEndpoint.port);
    address.sin_addr = aEndpoint.address;
    if (!fd.Valid() || ::connect(fd.Get(), reinterpret_cast<sockaddr*>(&address), sizeof address) != 0) return {};
    SetSocketTimeouts(fd.Get(), 10);
    return fd;
}

// One plain line-protocol connection: writes a command, reads what arrives in one go.
class LineClient {
public:
    explicit LineClient(const Endpoint& aEndpoint) : fd_(ConnectTo(aEndpoint)) {}
    bool Connected() const { return fd_.Valid(); }
    std::string Ask(const std::string& aCommand) {
        if (::send(fd_.Get(), aCommand.data(), aCommand.size(), MSG_NOSIGNAL) != static_cast<ssize_t>(aCommand.size()))
            return "";
        char buffer[5000];
        ssize_t count = ::recv(fd_.Get(), buffer, sizeof buffer, 0);
        return count > 0 ? std::string(buffer, static_cast<std::size_t>(count)) : std::string();
    }
    // Sends aCommand and reports whether the server then closed the connection.
    bool ClosesAfter(const std::string& aCommand) { return Ask(aCommand).empty(); }

private:
    FileDescriptor fd_;
};

// One HTTPS request with certificate and host verification; the response head, or "".
std::string HttpsGet(const std::string& aCaPath, const Endpoint& aEndpoint, const std::string& aRequest) {
    FileDescriptor fd = ConnectTo(aEndpoint);
    if (!fd.Valid()) return "";
    SSL_CTX* context = SSL_CTX_new(TLS_client_method());
    std::string response;
    if (context != nullptr && SSL_CTX_load_verify_locations(context, aCaPath.c_str(), nullptr) == 1) {
        // Makes the handshake itself fail when the certificate does not lead to the CA loaded
        // above.
        SSL_CTX_set_verify(context, SSL_VERIFY_PEER, nullptr);
        SSL* ssl = SSL_new(context);
        // The listeners are reached by address, not by name, so the certificate has to list this
        // IP address. One issued for another address fails the handshake.
        X509_VERIFY_PARAM_set1_ip_asc(SSL_get0_param(ssl), aEndpoint.host.c_str());
        SSL_set_fd(ssl, fd.Get());
        if (SSL_connect(ssl) == 1 && SSL_get_verify_result(ssl) == X509_V_OK &&
            SSL_write(ssl, aRequest.data(), static_cast<int>(aRequest.size())) > 0) {
            char buffer[4096];
            // Reads until the blank line that ends the head. Part of a body may come along with
            // the last block, and a connection that ends early leaves what had arrived.
            while (response.find("\r\n\r\n") == std::string::npos) {
                int count = SSL_read(ssl, buffer, sizeof buffer);
                if (count <= 0) break;
                response.append(buffer, static_cast<std::size_t>(count));
            }
        }
        // SSL_free does not close a socket given through SSL_set_fd; the FileDescriptor still owns
        // it and does that on return.
        SSL_free(ssl);
    }
    if (context != nullptr) SSL_CTX_free(context);
    // OpenSSL keeps its errors in a queue per thread. Emptying it stops a failure here from
    // colouring a later call on this thread.
    ERR_clear_error();
    return response;
}

std::string LoginRequest(const std::string& aHost, const std::string& aPassword) {
    return "GET /login2.srf HTTP/1.1\r\nAuthorization: Passport1.4 "
           "OrgVerb=GET,OrgURL=http%3A%2F%2Fmessenger%2Emsn%2Ecom,"
           "sign-in=alice%40example.com,pwd=" +
           aPassword + "," + LoginChallenge() + "\r\nHost: " + aHost +
           "\r\nUser-Agent: MSMSGS\r\nConnection: Keep-Alive\r\nCache-Control: no-cache\r\n\r\n";
}

// Gives the text after the first aStart up to the next aEnd: "XFR 7 SB HOST CKI abc\r\n" with "
// CKI " and "\r\n" gives abc. Without aStart the result is empty, without aEnd it is the whole
// rest.
std::string Between(const std::string& aText, const std::string& aStart, const std::string& aEnd) {
    std::size_t start = aText.find(aStart);
    if (start == std::string::npos) return "";
    start += aStart.size();
    std::size_t end = aText.find(aEnd, start);
    return aText.substr(start, end == std::string::npos ? std::string::npos : end - start);
}

void CheckRefusals(Checker& aChecker) {
    std::string error;
    const char* refused[] = {"0.0.0.0:0",     "10.0.0.1:1863", "192.168.1.1:443",
                             "example.com:1", "127.1:5",       "127.0.0.1:70000"};
    for (const char* text : refused) {
        aChecker.Check(!ParseLoopbackEndpoint(text, error), std::string("refuses to serve on ") + text);
    }
    aChecker.Check(ParseLoopbackEndpoint("127.255.0.9:0", error).has_value(), "serves on 127.255.0.9");
    Script script;
    aChecker.Check(!script.AddRule("ns.usr-i=xfr:10.1.1.1:1863", error), "refuses a redirect beyond loopback");
    aChecker.Check(!script.AddRule("login.get=302:example.com", error), "refuses a login redirect beyond loopback");
    aChecker.Check(!script.AddRule("ns.usr-i=raw:XFR {trid} NS 192.0.2.1:1863 0 x\\r\\n", error),
                   "refuses a raw reply naming an address beyond loopback");
    aChecker.Check(!script.AddRule("sb.cal=xfr", error), "refuses an action the trigger does not take");
    aChecker.Check(!script.AddRule("ns.chg=stream:0:|CHL 0 1\\r\\n", error) &&
                       !script.AddRule("ns.chg=stream:10:CHG {trid} NLN 0\\r\\n|", error),
                   "refuses a stream without a pace or without a line to repeat");
    aChecker.Check(!script.AddRule("sb.msg=bye", error) && !script.AddRule("sb.cal=bye:bob@example.com", error),
                   "refuses a leave without its account, and one at another command than MSG");

    // Rules of one trigger apply in order, each for its count; then the normal reply.
    Script sequence;
    bool added = sequence.AddRule("ns.usr-i=xfr*2", error) && sequence.AddRule("ns.usr-i=error:911*1", error) &&
                 sequence.AddRule("login.get=302:127.0.0.2*1", error) &&
                 sequence.AddRule("sb.cal=raw*1:A\\r\\n", error) &&
                 sequence.AddRule("ns.chg=stream*1:10:CHG {trid} NLN 0\\r\\n|CHL 0 1\\r\\n", error) &&
                 sequence.AddRule("sb.msg=bye:bob@example.com*1", error);
    std::string order;
    for (int i = 0; i < 4; ++i) order += sequence.Next(Trigger::NsUsrI).name + " ";
    Action redirect = sequence.Next(Trigger::LoginGet);
    Action raw = sequence.Next(Trigger::SbCal);
    Action stream = sequence.Next(Trigger::NsChg);
    Action leave = sequence.Next(Trigger::SbMsg);
    aChecker.Check(added && order == "xfr xfr error ok " && redirect.number == 302 &&
                       redirect.argument == "127.0.0.2" && sequence.Next(Trigger::LoginGet).name == "ok" &&
                       raw.argument == "A\r\n" && sequence.Next(Trigger::SbCal).name == "ok" &&
                       stream.name == "stream" && stream.pauseMs == 10 && stream.argument == "CHG {trid} NLN 0\r\n" &&
                       stream.repeat == "CHL 0 1\r\n" && sequence.Next(Trigger::NsChg).name == "ok" &&
                       leave.name == "bye" && leave.argument == "bob@example.com" &&
                       sequence.Next(Trigger::SbMsg).name == "ok",
                   "scripted rules apply in order and for their counts");
}

}  // namespace

bool RunSelfTest() {
    Checker checker;
    CheckRefusals(checker);

    char folderTemplate[] = "/tmp/msgr-loopback-selftest-XXXXXX";
    if (::mkdtemp(folderTemplate) == nullptr) {
        std::printf("FAILED - cannot make a temporary folder\n");
        return false;
    }
    std::string folder = folderTemplate;
    Options options;
    options.certificateDir = folder + "/certs";
    options.logPath = folder + "/log.txt";
    options.login = {"127.0.0.1:0", "127.0.0.2:0"};
    options.accounts = {"alice@example.com:se,cret", "bob@example.com:pw", "carol@example.com:pw"};
    options.offline = {"carol@example.com"};
    options.rules = {"login.get=302*1", "ns.usr-i=xfr*1"};
    options.idleSeconds = 20;

    std::string ticket;
    {
        Server server;
        std::string error;
        bool started = server.Start(options, error);
        checker.Check(started, "server starts" + (started ? std::string() : ": " + error));
        if (!started) return false;
        ServerContext& context = server.Context();
        std::string ca = options.certificateDir + "/ca.pem";

        std::string nexus = HttpsGet(ca, context.nexus.front(), "GET /rdr/pprdr.asp HTTP/1.1\r\nHost: x\r\n\r\n");
        checker.Check(nexus.rfind("HTTP/1.1 200 OK\r\n", 0) == 0 &&
                          nexus.find(",DALogin=127.0.0.1/login2.srf,") != std::string::npos,
                      "nexus answers over verified TLS with the DALogin value");

        std::string redirect = HttpsGet(ca, context.login[0], LoginRequest("127.0.0.1", "se,cret"));
        checker.Check(redirect.find("HTTP/1.1 302 Found\r\nLocation: https://127.0.0.2/login2.srf\r\n") == 0,
                      "scripted 302 names the second login listener");
        std::string login = HttpsGet(ca, context.login[1], LoginRequest("127.0.0.2", "se,cret"));
        ticket = Between(login, "from-PP='", "'");
        checker.Check(login.rfind("HTTP/1.1 200 OK\r\n", 0) == 0 && ticket.size() == 42,
                      "login server on 127.0.0.2 issues a ticket for the right password");
        std::string refused = HttpsGet(ca, context.login[0], LoginRequest("127.0.0.1", "wrong"));
        checker.Check(refused.rfind("HTTP/1.1 401 Unauthorized\r\n", 0) == 0, "a wrong password gets 401");

        LineClient first(context.notification.front());
        checker.Check(first.Ask("VER 0 MSNP10 CVRO\r\n") == "VER 0 MSNP10\r\n", "VER answered with MSNP10");
        checker.Check(
            first.Ask("CVR 1 0x0413 winnt 5.1 i386 MSNMSGR 6.2.0137 MSMSGS alice@example.com\r\n").rfind("CVR 1 ", 0) ==
                0,
            "CVR answered");
        std::string self = context.notification.front().Text();
        checker.Check(first.Ask("USR 2 TWN I alice@example.com\r\n") == "XFR 2 NS " + self + " 0 " + self + "\r\n",
                      "scripted redirect to the notification server itself");

        LineClient ns(context.notification.front());
        ns.Ask("VER 2 MSNP10 CVRO\r\n");
        ns.Ask("CVR 3 0x0413 winnt 5.1 i386 MSNMSGR 6.2.0137 MSMSGS alice@example.com\r\n");
        checker.Check(
            ns.Ask("USR 4 TWN I alice@example.com\r\n") == std::string("USR 4 TWN S ") + LoginChallenge() + "\r\n",
            "initial login answered with the challenge");
        checker.Check(ns.Ask("USR 5 TWN S t=0000\r\n") == "911 5\r\n", "an unknown ticket gets 911");
        checker.Check(ns.Ask("USR 5 TWN S " + ticket + "\r\n") == "USR 5 OK alice@example.com 1 0\r\n",
                      "the issued ticket logs in");
        checker.Check(ns.Ask("CHG 6 NLN\r\n") == "CHG 6 NLN 0\r\n", "CHG answered");
        std::string transfer = ns.Ask("XFR 7 SB\r\n");
        std::string cookie = Between(transfer, " CKI ", "\r\n");
        checker.Check(transfer == "XFR 7 SB " + context.switchboard.front().Text() + " CKI " + cookie + "\r\n" &&
                          cookie.size() == 25,
                      "switchboard request answered with address and cookie");

        LineClient sb(context.switchboard.front());
        checker.Check(
            sb.Ask("USR 8 alice@example.com " + cookie + "\r\n") == "USR 8 OK alice@example.com alice@example.com\r\n",
            "switchboard login with the cookie");
        checker.Check(
            sb.Ask("CAL 9 bob@example.com\r\n") == "CAL 9 RINGING 11752013\r\nJOI bob@example.com bob@example.com\r\n",
            "an online account rings and joins in one reply");
        checker.Check(sb.Ask("CAL 10 carol@example.com\r\n") == "217 10\r\n", "an offline account gets 217");
        checker.Check(sb.Ask("CAL 11 bob@example.com\r\n") == "215 11\r\n", "a second invitation gets 215");
        std::string payload = "MIME-Version: 1.0\r\nContent-Type: text/plain\r\n\r\nHi";
        checker.Check(sb.Ask("MSG 12 A " + std::to_string(payload.size()) + "\r\n" + payload) == "ACK 12\r\n",
                      "a message with acknowledgement type A is acknowledged");
        // A body that is not UTF-8 is dropped without an answer: the reply to both messages
        // sent together is the acknowledgement of the second alone.
        std::string latin1 = "MIME-Version: 1.0\r\nContent-Type: text/plain\r\n\r\ncaf\xe9";
        std::string utf8 = "MIME-Version: 1.0\r\nContent-Type: text/plain; charset=UTF-8\r\n\r\ncaf\xc3\xa9";
        checker.Check(sb.Ask("MSG 13 N " + std::to_string(latin1.size()) + "\r\n" + latin1 + "MSG 14 A " +
                             std::to_string(utf8.size()) + "\r\n" + utf8) == "ACK 14\r\n",
                      "a message that is not UTF-8 gets no answer");
        checker.Check(sb.ClosesAfter("OUT\r\n"), "switchboard closes after OUT");
        checker.Check(ns.ClosesAfter("OUT\r\n"), "notification server closes after OUT");
        server.Stop();
    }

    std::ifstream logFile(options.logPath);
    std::stringstream logText;
    logText << logFile.rdbuf();
    std::string log = logText.str();
    auto logged = [&](const std::string& aEntry) { return log.find(aEntry) != std::string::npos; };
    checker.Check(logged(" < USR 2 TWN I alice@example.com\\r\\n\n"), "log records the first connection's login");
    checker.Check(logged(" < USR 5 TWN S " + ticket + "\\r\\n\n"), "log records the secure login");
    checker.Check(logged(" < MIME-Version: 1.0\\r\\nContent-Type: text/plain\\r\\n\\r\\nHi\n"),
                  "log records the payload");
    checker.Check(logged(" < Cache-Control: no-cache\\r\\n\n"), "log records the login request lines");
    checker.Check(logged(" = bob@example.com Hi\n"), "log records the text the recipient was handed");
    checker.Check(
        logged(" * message refused: body is not valid UTF-8 at byte 3\n") && !logged(" = bob@example.com caf\\xe9"),
        "log records why a message that is not UTF-8 was refused");
    checker.Check(logged(" = bob@example.com caf\xc3\xa9\n"), "log keeps a delivered text's UTF-8 characters");

    for (const char* name : {"/certs/ca.pem", "/certs/server.pem", "/certs/server-key.pem", "/log.txt"}) {
        std::remove((folder + name).c_str());
    }
    ::rmdir((folder + "/certs").c_str());
    ::rmdir(folder.c_str());
    std::printf("%s\n", checker.Passed() ? "self-test passed" : "self-test FAILED");
    return checker.Passed();
}

}  // namespace loopback
