// The switchboard half of a session: asking the notification server for a switchboard, joining it
// with the cookie, inviting each recipient, sending each message, and logging out of both servers.
#include <chrono>

#include "platform/PlatformException.h"
#include "zorvant/MsmText.h"
#include "zorvant/MsnpReplies.h"
#include "zorvant/ZQMSMessenger.h"

namespace ZORVANT {

struct FAREWELLLINES {
    const char* sending;
    const char* sendFailed;
    const char* sent;
    const char* receiveFailed;
    const char* disconnected;
    const char* replied;
};

namespace {

// Empty waits after which a switchboard request or an invitation is given up.
constexpr int kMaxEmptyWaits = MSMLIMITS::kEmptyWaits;

const char* const kNoData = "NO DATA - CheckForSocketData returned: false";
// The same words end every wait that counts, the invitations' included.
const char* const kWaitExceeded = "Error attempting to receive XFR response, MAX attempts exceeded!";
const char* const kPayloadHeader = "MIME-Version: 1.0\r\nContent-Type: text/plain\r\n\r\n";
// Switchboards and clients read a message body as UTF-8 and drop one that is not valid UTF-8,
// without telling the sender; a text beyond ASCII is therefore sent as UTF-8 and says so.
const char* const kUtf8PayloadHeader = "MIME-Version: 1.0\r\nContent-Type: text/plain; charset=UTF-8\r\n\r\n";

// The header of a message: plain ASCII keeps the header it always had, so peers see no change.
const char* PayloadHeaderFor(const std::string& aMessage) {
    for (char c : aMessage) {
        if (static_cast<unsigned char>(c) >= 0x80) return kUtf8PayloadHeader;
    }
    return kPayloadHeader;
}

const FAREWELLLINES kLeaveSwitchboard = {
    "Sending Session OUT command ...",
    "Error sending Session OUT to Switchboard: ",
    "Session OUT command sent OK, bytes sent: ",
    "Error receiving Session OUT response: ",
    "Switchboard has disconnected us with NO OUT response.",
    "Received Session OUT response from Switchboard: ",
};

const FAREWELLLINES kLogOut = {
    "Sending Logout command ...",
    "Error sending OUT (Logoff) to server: ",
    "Logout command sent OK, bytes sent: ",
    "Error receiving Logoff response: ",
    "Server has disconnected us with NO logoff response.",
    "Received Logoff response from Server: ",
};

}  // namespace

void thrZQMSMessenger::SwitchboardPhase() {
    ++iTrId;
    if (SendText(iNSSocket, FormatText("XFR %d SB\r\n", iTrId)) < 1)
        Abort("Error sending Switchboard connect cmd: " + SocketError("Calling send()"));
    Log("SUCCESS sending Switchboard connect cmd.");
    Log("Waiting for XFR to switchboard response from recipient.");

    bool bArrived = false;
    COUNTEDWAIT wait = StartCountedWait();
    while (!bArrived && !Terminated()) {
        std::string reply;
        if (!AwaitReply(nsReader, iNSSocket, nsReadSet, wait, "Error attempting to receive XFR response: ", reply))
            continue;
        asSwitchboardReply = reply;
        bArrived = Contains(asSwitchboardReply, "XFR");
        // The cookie is hidden before the line that carries it is written.
        AddSecret(CookieOf(asSwitchboardReply));
        AddSecret(CookieShownIn(asSwitchboardReply));
        if (bArrived)
            Log("Received data: " + asSwitchboardReply);
        else
            PassOver(wait, "Received data: " + asSwitchboardReply);
    }
    if (!bArrived) return;

    Log("SUCCESS receiving XFR response.");
    Log("Authenticating connection to switchboard...");
    HandleSBXfer(asSwitchboardReply, iSBSocket);
    sbReader.Reset();
    if (iSBSocket < 1) {
        Log("FAILED to connect to MSM.");
        return;
    }
    SocketSetOnly(sbReadSet, iSBSocket);
    Log("SUCCESSFULLY connected to Switchboard on Socket: " + std::to_string(iSBSocket));

    if (!Contains(asSwitchboardReply, "CKI ")) Abort("Error parsing switchboard response: " + asSwitchboardReply);
    const std::string cookie = CookieOf(asSwitchboardReply);

    // A switchboard speaks only to answer until the session has joined it: its first line is
    // the answer.
    ++iTrId;
    Exchange(sbReader, iSBSocket, FormatText("USR %d %s %s\r\n", iTrId, asAccount.c_str(), cookie.c_str()),
             {nullptr, "Error sending authentication cookie to Switchboard: ",
              "SUCCESS sending authentication cookie to Switchboard.", "Error receiving cookie response: ",
              "SUCCESS receiving authentication cookie response from switchboard: "});

    Log("About to send: " + std::to_string(vecMessages.size()) + " MSM messages.");
    for (const std::string& message : vecMessages) {
        Log("About to send MSM msg :\r\n[" + message + "]");
        const std::vector<std::string> recipients = GetRecipients(asRecipients);
        Log("About to send MSM msg to: " + std::to_string(recipients.size()) + " recipients.");
        for (const std::string& recipient : recipients) {
            if (Terminated()) break;
            if (Invite(recipient)) Deliver(recipient, message);
        }
    }

    SayFarewell(sbReader, iSBSocket, kLeaveSwitchboard);
    SayFarewell(nsReader, iNSSocket, kLogOut);
}

bool thrZQMSMessenger::Invite(const std::string& aRecipient) {
    Log("Trying to send MSM msg to: " + aRecipient);
    ++iTrId;
    if (SendText(iSBSocket, FormatText("CAL %d %s\r\n", iTrId, aRecipient.c_str())) < 1)
        Abort("Error send CAL cmd: " + SocketError("Calling send()"));
    Log("SUCCESS sending CAL cmd to Switchboard.");
    Log("Waiting for JOIN/CANCEL response from Switchboard.");

    bool bJoined = false;
    bool bDone = false;
    COUNTEDWAIT wait = StartCountedWait();
    while (!bDone && !Terminated()) {
        std::string text;
        if (!AwaitReply(sbReader, iSBSocket, sbReadSet, wait, "Error receiving JOIN response: ", text)) continue;
        const std::string received = "Received Data from Switchboard: " + text;
        int iError = 0;
        const std::string name = GetMSMError(text, &iError);
        const bool bRinging = Contains(text, "CAL") && Contains(text, "RING");
        const bool bArrived = Contains(text, "JOI");
        // Before the ringing, an error number refuses the invitation, and so does an arrival that
        // did not ring. A line that is neither is one the switchboard sent of its own accord,
        // not an answer, and the wait goes on past it.
        if (!bJoined && iError != 215 && !bRinging && (iError != 0 || bArrived)) {
            Log(received);
            Log("Error receiving CAL RING response Data [" + text + "] err: " + SocketError("Calling recv()") + "\r\n" +
                name);
            bDone = true;
            continue;
        }
        if (bRinging || iError == 215) bJoined = true;
        if (bJoined && (bArrived || iError == 215)) {
            Log(received);
            bDone = true;
        } else {
            PassOver(wait, received);
        }
    }
    return bJoined;
}

thrZQMSMessenger::COUNTEDWAIT thrZQMSMessenger::StartCountedWait() const {
    COUNTEDWAIT wait;
    wait.tGiveUp = std::chrono::steady_clock::now() + kMaxEmptyWaits * timing.tWaitStep;
    return wait;
}

bool thrZQMSMessenger::AwaitReply(REPLYREADER& aReader, int aSocket, const SocketReadSet& aReadSet, COUNTEDWAIT& aWait,
                                  const char* aFailure, std::string& aReply) {
    const REPLYREADER::STATUS status = WaitForReply(aReader, aSocket, aReadSet, aReply);
    if (status == REPLYREADER::STATUS::Waiting) {
        Log(kNoData);
        if (++aWait.iEmptyWaits == kMaxEmptyWaits) Abort(kWaitExceeded);
        return false;
    }
    if (status != REPLYREADER::STATUS::Reply) Abort(aFailure + SocketError("Calling recv()"));
    return true;
}

void thrZQMSMessenger::PassOver(COUNTEDWAIT& aWait, const std::string& aLine) {
    LogPassedLine(aWait.iLinesPassed, aLine);
    // Only after a line: a wait that found nothing counts as one empty wait, so that a silent
    // server meets exactly kEmptyWaits of them however long each took.
    if (std::chrono::steady_clock::now() >= aWait.tGiveUp) Abort(kWaitExceeded);
}

void thrZQMSMessenger::Deliver(const std::string& aRecipient, const std::string& aMessage) {
    Log("SUCCESS receiving JOIN cmd.");
    const std::string payload = PayloadHeaderFor(aMessage) + aMessage;
    ++iTrId;
    const std::string command = FormatText("MSG %d N %d\r\n", iTrId, static_cast<int>(payload.size())) + payload;
    if (SendText(iSBSocket, command) < 1) Abort("Error sending MSG to recipient: " + SocketError("Calling send()"));
    Log("SUCCESS sending MSG to: " + aRecipient);
    Log("Waiting for Switchboard Negative-Acknowledgement-Only ...");

    // Silence is the good outcome: the switchboard answers only when delivery failed.
    const auto start = std::chrono::steady_clock::now();
    bool bDone = false;
    while (!bDone && !Terminated()) {
        std::string reply;
        const REPLYREADER::STATUS status = WaitForReply(sbReader, iSBSocket, sbReadSet, reply);
        if (status == REPLYREADER::STATUS::Reply) {
            Log("Received Data from Switchboard: " + reply);
            bDone = true;
        } else if (status != REPLYREADER::STATUS::Waiting) {
            Log("Error receiving Switchboard response: " + SocketError("Calling recv()"));
            bDone = true;
        } else {
            Log(kNoData);
            if (std::chrono::steady_clock::now() - start > timing.tAcknowledgeWait) {
                Log("Timeout attempting to receive Switchboard response, MAX attempts exceeded!");
                bDone = true;
            }
        }
    }
    bMessageSent = true;
}

void thrZQMSMessenger::SayFarewell(REPLYREADER& aReader, int aSocket, const FAREWELLLINES& aLines) {
    Log(aLines.sending);
    const int sent = SendText(aSocket, "OUT\r\n");
    if (sent < 1)
        Log(aLines.sendFailed + SocketError("Calling send()"));
    else
        Log(aLines.sent + std::to_string(sent));
    Log("Waiting to see if there is a response from the Server.");
    std::string reply;
    // Whatever comes back is the answer: OUT has none of its own.
    const int count = ReceiveReply(aReader, aSocket, nullptr, reply);
    if (count < 0)
        Log(aLines.receiveFailed + SocketError("Calling recv()"));
    else if (count == 0)
        Log(aLines.disconnected);
    else
        Log(aLines.replied + reply);
}

void thrZQMSMessenger::HandleSBXfer(std::string aReply, int& aSocket) {
    try {
        const MSNPADDRESS address = XfrAddress(aReply);
        aSocket = ConnectToHost(address.host, static_cast<std::uint16_t>(address.port));
    } catch (const platform::Exception& e) {
        ReportProblem("HandleSBXfer", e.Message());
    }
}

std::vector<std::string> thrZQMSMessenger::GetRecipients(const std::string& aRecipients) {
    std::vector<std::string> result;
    try {
        std::string rest = aRecipients;
        std::size_t at;
        while ((at = rest.find(';')) != std::string::npos && !Terminated()) {
            result.push_back(rest.substr(0, at));
            rest.erase(0, at + 1);
            if (rest.find(';') == std::string::npos && !rest.empty()) {
                result.push_back(rest);
                rest.clear();
            }
        }
        if (!rest.empty()) result.push_back(rest);
    } catch (const platform::Exception& e) {
        ReportProblem("GetRecipients", e.Message());
    }
    return result;
}

}  // namespace ZORVANT
