// The switchboard half of a session: asking the notification server for a switchboard, joining it
// with the cookie, inviting each recipient, sending each message, and logging out of both servers.
#include <algorithm>
#include <cctype>
#include <chrono>

#include "platform/PlatformException.h"
#include "zorvant/MsmText.h"
#include "zorvant/MsnpReplies.h"
#include "zorvant/ZQMSMessenger.h"

namespace ZORVANT {

// SayFarewell logs "sending", then one of sendFailed and sent, then one of the last three.
// "sending" and "disconnected" are whole lines; the other four are prefixes that get an error
// text, a byte count or the reply appended. The type stays outside the unnamed namespace because
// the class's declaration of SayFarewell has to name it too.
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

// The same words end every wait that counts, the invitations' included.
const char* const kWaitExceeded = "Error attempting to receive XFR response, MAX attempts exceeded!";
// The empty line at the end separates the header from the message text and has to stay.
const char* const kPayloadHeader = "MIME-Version: 1.0\r\nContent-Type: text/plain\r\n\r\n";
// Switchboards and clients read a message body as UTF-8 and drop one that is not valid UTF-8,
// without telling the sender; a text beyond ASCII is therefore sent as UTF-8 and says so.
const char* const kUtf8PayloadHeader = "MIME-Version: 1.0\r\nContent-Type: text/plain; charset=UTF-8\r\n\r\n";

// The header of a message: plain ASCII keeps the header it always had, so peers see no change.
const char* PayloadHeaderFor(const std::string& aMessage) {
    for (char c : aMessage) {
        // The cast is needed where char is signed: the byte 0xC3 would be -61 there and never
        // reach 0x80. Only the header is chosen here; the text itself is not converted.
        if (static_cast<unsigned char>(c) >= 0x80) return kUtf8PayloadHeader;
    }
    return kPayloadHeader;
}

// Accounts are compared without regard to case, as the service compares them.
std::string AccountKey(std::string aAccount) {
    std::transform(aAccount.begin(), aAccount.end(), aAccount.begin(),
                   [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
    return aAccount;
}

// The texts are matched to the fields of FAREWELLLINES by position, so their order has to follow
// the struct.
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
    setInSession.clear();
    mapPartsReached.clear();
    bPartFailureLogged = false;
    for (std::size_t part = 0; part < vecMessages.size(); ++part) SendPart(part);

    SayFarewell(sbReader, iSBSocket, kLeaveSwitchboard);
    SayFarewell(nsReader, iNSSocket, kLogOut);
}

void thrZQMSMessenger::SendPart(std::size_t aPart) {
    Log("About to send MSM msg :\r\n[" + vecMessages[aPart] + "]");
    const std::vector<std::string> recipients = GetRecipients(asRecipients);
    Log("About to send MSM msg to: " + std::to_string(recipients.size()) + " recipients.");
    asPartProblem.clear();
    // Whether each recipient is on the switchboard for this part.
    std::vector<bool> joined(recipients.size(), false);
    auto invite = [&](std::size_t aIndex) {
        asStep = "inviting " + recipients[aIndex];
        joined[aIndex] = Invite(recipients[aIndex]);
        if (joined[aIndex]) Log("SUCCESS receiving JOIN cmd.");
    };
    auto deliver = [&](std::size_t aIndex) {
        asStep = "sending to " + recipients[aIndex];
        Deliver(recipients[aIndex], aPart, recipients);
    };
    try {
        if (aPart == 0) {
            // The first part goes out as a message of one part always did: each recipient is
            // invited and, once it has joined, sent the part.
            for (std::size_t i = 0; i < recipients.size() && !Terminated(); ++i) {
                invite(i);
                if (joined[i]) deliver(i);
            }
        } else {
            // A later part: a recipient still in the session is not invited again (a server may
            // ring it again, and it would join twice); the others are invited first, so that the
            // part, which the switchboard hands to everyone in the session, then reaches each
            // recipient once.
            for (std::size_t i = 0; i < recipients.size() && !Terminated(); ++i) {
                if (InSession(recipients[i])) {
                    Log("Not inviting again, still in the switchboard session: " + recipients[i]);
                    joined[i] = true;
                } else {
                    invite(i);
                }
            }
            for (std::size_t i = 0; i < recipients.size() && !Terminated(); ++i) {
                if (!joined[i]) continue;
                if (HasPart(recipients[i], aPart))
                    Log("Not sending again, this part already went out to: " + recipients[i]);
                else
                    deliver(i);
            }
        }
    } catch (const platform::EAbort&) {
        ReportPartFailure(aPart, true, asLastAbort);
        throw;
    } catch (const platform::Exception& e) {
        ReportPartFailure(aPart, true, e.Message());
        throw;
    }
    ReportPartFailure(aPart, false, asPartProblem);
}

void thrZQMSMessenger::ReportPartFailure(std::size_t aPart, bool aAborted, const std::string& aWhy) {
    const std::size_t parts = vecMessages.size();
    const std::size_t complete = PartsOfOneRecipient();
    // A message whose first part reached no one fails as a message of one part does, without
    // this line; a complete message needs none, and a failed one needs it once.
    if (bPartFailureLogged || complete == 0 || complete >= parts) return;
    if (!aAborted && complete > aPart) return;
    bPartFailureLogged = true;
    std::string line = "FAILED sending message part " + std::to_string(complete + 1) + " of " + std::to_string(parts);
    if (!aAborted) {
        line += ": " + (!aWhy.empty()  ? aWhy
                        : Terminated() ? std::string("the session was asked to stop")
                                       : std::string("it reached no recipient that has the parts before it"));
    } else if (complete == aPart) {
        line += " while " + asStep + ": " + aWhy;
    } else {
        // This part is complete, but the session ended before the next one.
        line += ": the session ended while " + asStep + " for part " + std::to_string(aPart + 1) + ": " + aWhy;
    }
    Log(line);
}

void thrZQMSMessenger::NoteParticipant(const std::string& aLine) {
    const std::string joined = ParticipantOf(aLine, "JOI");
    if (!joined.empty()) setInSession.insert(AccountKey(joined));
    const std::string left = ParticipantOf(aLine, "BYE");
    if (!left.empty()) setInSession.erase(AccountKey(left));
}

bool thrZQMSMessenger::InSession(const std::string& aRecipient) const {
    return setInSession.count(AccountKey(aRecipient)) != 0;
}

bool thrZQMSMessenger::HasPart(const std::string& aRecipient, std::size_t aPart) const {
    const auto reached = mapPartsReached.find(AccountKey(aRecipient));
    return reached != mapPartsReached.end() && reached->second.count(aPart) != 0;
}

std::size_t thrZQMSMessenger::PartsOfOneRecipient() const {
    std::size_t most = 0;
    for (const auto& [recipient, parts] : mapPartsReached) {
        std::size_t leading = 0;
        while (parts.count(leading) != 0) ++leading;
        most = std::max(most, leading);
    }
    return most;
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
        NoteParticipant(text);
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
            asPartProblem = aRecipient + (name.empty() ? " did not join" : " refused the invitation: " + name);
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
        Log(kNoDataLine);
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

void thrZQMSMessenger::Deliver(const std::string& aRecipient, std::size_t aPart,
                               const std::vector<std::string>& aRecipients) {
    const std::string& message = vecMessages[aPart];
    const std::string payload = PayloadHeaderFor(message) + message;
    ++iTrId;
    const std::string command = FormatText("MSG %d N %d\r\n", iTrId, static_cast<int>(payload.size())) + payload;
    if (SendText(iSBSocket, command) < 1) Abort("Error sending MSG to recipient: " + SocketError("Calling send()"));
    // The switchboard hands the message to everyone in its session.
    for (const std::string& recipient : aRecipients) {
        if (recipient == aRecipient || InSession(recipient)) mapPartsReached[AccountKey(recipient)].insert(aPart);
    }
    Log("SUCCESS sending MSG to: " + aRecipient);
    Log("Waiting for Switchboard Negative-Acknowledgement-Only ...");

    // Silence is the good outcome: the switchboard answers only when delivery failed.
    const auto start = std::chrono::steady_clock::now();
    bool bDone = false;
    while (!bDone && !Terminated()) {
        std::string reply;
        const REPLYREADER::STATUS status = WaitForReply(sbReader, iSBSocket, sbReadSet, reply);
        if (status == REPLYREADER::STATUS::Reply) {
            NoteParticipant(reply);
            Log("Received Data from Switchboard: " + reply);
            bDone = true;
        } else if (status != REPLYREADER::STATUS::Waiting) {
            Log("Error receiving Switchboard response: " + SocketError("Calling recv()"));
            bDone = true;
        } else {
            Log(kNoDataLine);
            if (std::chrono::steady_clock::now() - start > timing.tAcknowledgeWait) {
                Log("Timeout attempting to receive Switchboard response, MAX attempts exceeded!");
                bDone = true;
            }
        }
    }
    if (PartsOfOneRecipient() == vecMessages.size()) bMessageSent = true;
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

// A platform::Exception is reported and goes no further, so the caller learns the outcome from
// aSocket alone. A failed connect doesn't throw but stores -1 there.
void thrZQMSMessenger::HandleSBXfer(std::string aReply, int& aSocket) {
    try {
        const MSNPADDRESS address = XfrAddress(aReply);
        aSocket = ConnectToHost(address.host, static_cast<std::uint16_t>(address.port));
    } catch (const platform::Exception& e) {
        ReportProblem("HandleSBXfer", e.Message());
    }
}

// Splits at semicolons without trimming. "a;b;c" gives a, b and c, and "a;" gives only a, while
// "a;;b" gives three entries with an empty one in the middle.
std::vector<std::string> thrZQMSMessenger::GetRecipients(const std::string& aRecipients) {
    std::vector<std::string> result;
    try {
        std::string rest = aRecipients;
        std::size_t at;
        while ((at = rest.find(';')) != std::string::npos && !Terminated()) {
            result.push_back(rest.substr(0, at));
            rest.erase(0, at + 1);
            // After the last semicolon the remainder is the final entry. Clearing it keeps the
            // line after the loop from adding it twice.
            if (rest.find(';') == std::string::npos && !rest.empty()) {
                result.push_back(rest);
                rest.clear();
            }
        }
        // Handles a list without a semicolon, where the loop never runs: "a" gives one entry. An
        // empty list gives none.
        if (!rest.empty()) result.push_back(rest);
    } catch (const platform::Exception& e) {
        ReportProblem("GetRecipients", e.Message());
    }
    return result;
}

}  // namespace ZORVANT
