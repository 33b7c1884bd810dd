// The notification-server half of a session: connecting, the version handshake with its redirects,
// the challenge, the secure login with the Passport ticket, and going online.
#include <chrono>

#include "platform/PlatformException.h"
#include "zorvant/MsmText.h"
#include "zorvant/MsnpReplies.h"
#include "zorvant/ZQMSMessenger.h"

namespace ZORVANT {

namespace {

// A server that keeps redirecting or never answers the initial login would otherwise hold the
// session forever; these bounds end such an attempt with a line of its own.
constexpr int kMaxLoginTries = MSMLIMITS::kLoginTries;
constexpr int kMaxHandshakeRestarts = MSMLIMITS::kHandshakeRestarts;
constexpr int kMaxRedirects = MSMLIMITS::kRedirects;

}  // namespace

bool thrZQMSMessenger::Login(bool& aRetry) {
    bool bChallenged = false;
    for (int iTry = 1; iTry <= kMaxLoginTries && !Terminated(); ++iTry) {
        if (iTry > 1) {
            ShutdownSocket(iNSSocket);
            iNSSocket = -1;
        }
        ConnectToNotificationServer();
        if (!Handshake()) return false;

        Log("Got AuthResp: [" + asLoginReply + "]");
        if (Contains(asLoginReply, "USR")) {
            bChallenged = true;
            break;
        }
        int iError = 0;
        const std::string name = GetMSMError(asLoginReply, &iError);
        if (iError != 911) Abort("(Authentication error) Error receiving Initial Login cmd response: " + name);
        Log("(Authentication error *May retry authentication attempt again*) Error receiving Initial Login cmd "
            "response: " +
            name);
        if (iTry == kMaxLoginTries) Abort("MAX Authentication attempts exceeded!");
    }
    if (!bChallenged) return false;

    asChallengeString = ChallengeOf(asLoginReply);
    Log("Parsed asChallengeString: [" + asChallengeString + "]");

    const std::string ticket = GetClientTicket(asPassword, asAccount, asChallengeString);
    Log("ClientTicket returned: [" + std::string(ticket.size(), '*') + "]");
    if (ticket == "401") throw platform::Exception("SSL Authenitcation returned: " + ticket);
    // A secure login without a ticket cannot succeed, and a server need not answer it at all: the
    // attempt ends here rather than wait for an answer that may never come.
    if (ticket.empty()) {
        Log("No Passport ticket to log in with: the secure login is not sent, and the attempt ends.");
        return false;
    }
    AddSecret(ticket);
    ++iTrId;
    const std::string secureLogin = FormatText("USR %d TWN S %s\r\n", iTrId, ticket.c_str());
    Log("Sending secure login command [" + secureLogin + "]");
    const std::string loginResult =
        Exchange(nsReader, iNSSocket, secureLogin,
                 {"USR", "Error sending Challenge string: ", "SUCCESS sending Challenge string.",
                  "Error receiving TWN response: ", "SUCCESS receiving TWN response: "});
    if (!Contains(loginResult, "OK")) {
        int iError = 0;
        const std::string name = GetMSMError(loginResult, &iError);
        Log("Invalid Login to MSM, msg: " + name);
        if (iError == 911) {
            CloseConnections();
            Pause(timing.tRetryPause);
            aRetry = true;
            Log("About to retry authentication ...");
        }
        return false;
    }

    Log("SUCCESS during Login.");
    ++iTrId;
    Exchange(nsReader, iNSSocket, FormatText("CHG %d NLN\r\n", iTrId),
             {"CHG", "Error sending CHG cmd: ", "SUCCESS sending CHG cmd.",
              "Error receiving CHG cmd response: ", "SUCCESS receiving CHG cmd response: "});
    return true;
}

// Tries up to iMaxConnectAttempts times, pausing after each failure. The last failure also pauses
// and then throws EAbort, so with a limit of 3 the third failure ends the login.
void thrZQMSMessenger::ConnectToNotificationServer() {
    for (int iConnectCount = 1; iConnectCount <= iMaxConnectAttempts && !Terminated(); ++iConnectCount) {
        Log("In [thrZQMSMessenger::Execute] before ConnectToHost() iConnectCount: " + std::to_string(iConnectCount));
        iNSSocket = ConnectToHost(asHost, static_cast<std::uint16_t>(iPort));
        nsReader.Reset();
        // Read before the next Log and Pause, whose own calls might replace the error number.
        const int iError = GetLastSocketError();
        Log("In [thrZQMSMessenger::Execute] after ConnectToHost() iConnectCount: " + std::to_string(iConnectCount));
        if (iNSSocket >= 0) break;
        Log("Error during attempt#" + std::to_string(iConnectCount) +
            " establishing a connection with MSM: " + GetSocketErrorText("Calling ConnectToHost()", iError));
        Pause(timing.tConnectPause);
        if (iConnectCount == iMaxConnectAttempts) throw platform::EAbort();
    }
    Log("In [thrZQMSMessenger::Execute] Opened socket to MSM: " + std::to_string(iNSSocket));
    SocketSetOnly(nsReadSet, iNSSocket);
    // A pause of at most one wait before speaking; whatever it finds is read with the first reply.
    WaitForData(iNSSocket, nsReadSet);
}

bool thrZQMSMessenger::Handshake() {
    int iRestarts = 0;
    int iRedirects = 0;
    std::string reply;
    while (!Terminated()) {
        // Until the login, a server speaks only to answer, so the first line is taken as the
        // answer whatever it says, as the reply to the initial login is.
        Exchange(nsReader, iNSSocket, FormatText("VER %d MSNP10 CVRO\r\n", iTrId),
                 {nullptr, "Error sending VER cmd: ", "SUCCESS sending VER cmd.",
                  "Error reading VER cmd response: ", "SUCCESS receiving VER cmd response: "});

        ++iTrId;
        Exchange(nsReader, iNSSocket,
                 FormatText("CVR %d 0x0413 winnt 5.1 i386 MSNMSGR 6.2.0137 MSMSGS %s\r\n", iTrId, asAccount.c_str()),
                 {nullptr, "Error sending CVR cmd: ", "SUCCESS sending CVR cmd.",
                  "Error receiving CVR cmd response: ", "SUCCESS receiving CVR cmd response: "});

        ++iTrId;
        const std::string initialLogin = FormatText("USR %d %s I %s\r\n", iTrId, "TWN", asAccount.c_str());
        if (SendText(iNSSocket, initialLogin) < 1)
            Abort("Error sending Initial Login cmd: " + SocketError("Calling send()"));
        Log("SUCCESS sending Initial Login cmd.");

        // The reply may come in pieces; the reader hands it over once its line is whole, and each
        // wait that ends without a whole line is an empty one.
        const auto start = std::chrono::steady_clock::now();
        bool bComplete = false;
        bool bRedirected = false;
        while (!Terminated()) {
            if (std::chrono::steady_clock::now() - start > timing.tLoginReplyWait) break;
            const REPLYREADER::STATUS status = WaitForReply(nsReader, iNSSocket, nsReadSet, reply);
            if (status == REPLYREADER::STATUS::Waiting) {
                Log(kNoDataLine);
                continue;
            }
            if (status != REPLYREADER::STATUS::Reply) {
                Abort("Error receiving Initial Login cmd response: [" + SocketError("Calling recv()") + "] OrigCmd: [" +
                      initialLogin + "]");
            }
            Log("SUCCESS receiving Initial Login cmd response: " + reply);
            if (Contains(reply, "XFR")) {
                if (iRedirects == kMaxRedirects)
                    Abort("Error following XFR to another server, MAX redirects exceeded!");
                ++iRedirects;
                Log("Detected a login XFR, attempting authentication on XFR Server.");
                HandleXfer(reply, iNSSocket);
                nsReader.Reset();
                SocketSetOnly(nsReadSet, iNSSocket);
                Log("Opened NEW socket to MSM for XFR: " + std::to_string(iNSSocket));
                bRedirected = true;
                break;
            }
            asLoginReply = reply;
            bComplete = true;
            break;
        }
        if (bComplete) return true;
        if (!bRedirected && !Terminated() && ++iRestarts > kMaxHandshakeRestarts)
            Abort("Error receiving Initial Login cmd response, MAX attempts exceeded!");
    }
    return false;
}

// Replaces the connection behind aSocket with one to the server that the reply names. The address
// is read first, so a reply with a malformed port leaves the old socket open and aSocket
// unchanged.
void thrZQMSMessenger::HandleXfer(std::string aReply, int& aSocket) {
    try {
        const MSNPADDRESS address = XfrAddress(aReply);
        if (aSocket > 0) {
            ShutdownSocket(aSocket);
            aSocket = -1;
        }
        aSocket = ConnectToHost(address.host, static_cast<std::uint16_t>(address.port));
    } catch (const platform::Exception& e) {
        // A platform::Exception ends here as a reported problem, so the caller's flow continues
        // after the call.
        ReportProblem("HandleXfer", e.Message());
    }
}

}  // namespace ZORVANT
