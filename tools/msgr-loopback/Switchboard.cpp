// The switchboard: the login with the cookie from the notification server, invitations
// (CAL) answered by the invited account's state, instant messages and leaving.
#include "Connection.h"

#include <iconv.h>

#include <cerrno>
#include <cstdlib>
#include <set>
#include <string>

namespace loopback {

namespace {

constexpr const char* kSessionId = "11752013";
constexpr std::size_t kMaxPayload = 65536;

struct Session {
    std::string email;
    // Accounts that joined this switchboard, each once per arrival: with --ring-again an account
    // invited while present joins again, and every message then reaches it once more.
    std::multiset<std::string> present;
    // Accounts rung on this switchboard, for --answer-once.
    std::set<std::string> rung;
};

// The offset of the first byte of aBody that is not part of valid UTF-8, or npos when it is
// all valid. The C library's converter does the checking, so the server does not share the
// client's own decoder: a fault there cannot hide itself here.
std::size_t FirstInvalidUtf8(const std::string& aBody) {
    iconv_t converter = iconv_open("UTF-32LE", "UTF-8");
    if (converter == reinterpret_cast<iconv_t>(-1)) return 0;
    char* input = const_cast<char*>(aBody.data());
    std::size_t inputLeft = aBody.size();
    std::string scratch(4096, '\0');
    std::size_t result = 0;
    while (inputLeft > 0) {
        char* output = scratch.data();
        std::size_t outputLeft = scratch.size();
        result = iconv(converter, &input, &inputLeft, &output, &outputLeft);
        if (result == static_cast<std::size_t>(-1) && errno != E2BIG) break;
    }
    iconv_close(converter);
    return inputLeft == 0 ? std::string::npos : static_cast<std::size_t>(input - aBody.data());
}

// A message as its recipients see it: the body, after the blank line that ends the MIME
// header, is read as UTF-8 whatever the header says, as the real service and its clients did.
// A body that is not valid UTF-8 is dropped without a word to the sender; the record log says
// why. Each recipient present on the switchboard gets the text: one "=" entry per recipient.
// Returns false when the message was refused.
bool Deliver(Connection& aConnection, const Session& aSession, const std::string& aPayload) {
    const std::size_t headerEnd = aPayload.find("\r\n\r\n");
    if (headerEnd == std::string::npos) {
        aConnection.Note("message refused: no blank line after its header");
        return false;
    }
    const std::string body = aPayload.substr(headerEnd + 4);
    const std::size_t invalid = FirstInvalidUtf8(body);
    if (invalid != std::string::npos) {
        aConnection.Note("message refused: body is not valid UTF-8 at byte " + std::to_string(invalid));
        return false;
    }
    for (const std::string& recipient : aSession.present) {
        if (recipient != aSession.email) aConnection.Delivered(recipient, body);
    }
    return true;
}

bool Invite(Connection& aConnection, Session& aSession, const Action& aAction, const std::string& aTrid,
            const std::string& aRecipient) {
    ServerContext& context = aConnection.Context();
    std::string ringing = "CAL " + aTrid + " RINGING " + kSessionId + "\r\n";
    std::string joined = "JOI " + aRecipient + " " + aRecipient + "\r\n";
    if (aAction.name == "ring") {
        aSession.rung.insert(aRecipient);
        return aConnection.Send(ringing);
    }
    if (aAction.name == "ring-joi") {
        aSession.rung.insert(aRecipient);
        if (!aConnection.Send(ringing)) return false;
        aConnection.Pause(context.pauseMs);
        aSession.present.insert(aRecipient);
        return aConnection.Send(joined);
    }
    if (aAction.name != "joi") {
        if (aRecipient.find('@') == std::string::npos) return aConnection.Send("208 " + aTrid + "\r\n");
        if (aSession.present.count(aRecipient) != 0 && !context.ringAgain)
            return aConnection.Send("215 " + aTrid + "\r\n");
        if (!context.accounts.IsOnline(aRecipient)) return aConnection.Send("217 " + aTrid + "\r\n");
    }
    // An account that answers only once hears a second ring and does not come.
    const bool bRungBefore = !aSession.rung.insert(aRecipient).second;
    if (bRungBefore && context.accounts.AnswersOnce(aRecipient)) return aConnection.Send(ringing);
    // Both lines go out in one write so that a client reads them together, whatever the
    // timing; "ring-joi" is there for the other case.
    aSession.present.insert(aRecipient);
    return aConnection.Send(ringing + joined);
}

// Returns false when the connection is to be closed.
bool Answer(Connection& aConnection, Session& aSession, const std::vector<std::string>& aTokens) {
    ServerContext& context = aConnection.Context();
    const std::string& command = aTokens[0];
    std::string trid = aTokens.size() > 1 ? aTokens[1] : "0";
    auto field = [&](std::size_t aIndex) { return aIndex < aTokens.size() ? aTokens[aIndex] : std::string(); };

    if (command == "MSG") {
        // The payload is read (and recorded) before anything is answered, so that a
        // scripted close still shows what the client sent.
        std::string lengthText = field(3);
        if (lengthText.empty() || lengthText.size() > 6 ||
            lengthText.find_first_not_of("0123456789") != std::string::npos ||
            std::strtoul(lengthText.c_str(), nullptr, 10) > kMaxPayload) {
            aConnection.Send("200 " + trid + "\r\n");
            aConnection.Note("closing: bad MSG length");
            return false;
        }
        std::string payload;
        ReadStatus status = aConnection.Reader().ReadExact(std::strtoul(lengthText.c_str(), nullptr, 10), payload);
        if (!payload.empty()) aConnection.Received(payload);
        if (status != ReadStatus::Done) {
            aConnection.NoteEnd(status);
            return false;
        }
        // A refused message gets no answer at all, whatever the rules say, as with the real
        // service; its rules are left for the next message.
        if (!Deliver(aConnection, aSession, payload)) return true;
        Action action = context.script.Next(Trigger::SbMsg);
        const Outcome outcome = ApplyCommonAction(aConnection, action, trid, aSession.email);
        if (outcome != Outcome::NotCommon) return outcome == Outcome::Handled;
        if (action.name == "nak") return aConnection.Send("NAK " + trid + "\r\n");
        if (action.name == "bye") {
            // The account leaves once the message has reached it, and the sender is told so.
            if (aSession.present.count(action.argument) == 0) return true;
            aSession.present.erase(action.argument);
            return aConnection.Send("BYE " + action.argument + "\r\n");
        }
        // "N" asks for an answer only when delivery fails; "A" and "D" always want one.
        if (action.name == "ack" || field(2) == "A" || field(2) == "D") return aConnection.Send("ACK " + trid + "\r\n");
        return true;
    }

    static const CommandTrigger kCommands[] = {
        {"USR", "", "", Trigger::SbUsr}, {"CAL", "", "", Trigger::SbCal}, {"OUT", "", "", Trigger::SbOut}};
    const std::optional<Trigger> known = TriggerOf(kCommands, aTokens);
    if (!known) return aConnection.Send("200 " + trid + "\r\n");
    const Trigger trigger = *known;
    Action action = context.script.Next(trigger);
    const Outcome outcome = ApplyCommonAction(aConnection, action, trid, aSession.email);
    if (outcome != Outcome::NotCommon) return outcome == Outcome::Handled;
    switch (trigger) {
        case Trigger::SbUsr: {
            std::optional<std::string> owner = context.accounts.CookieOwner(field(3));
            if (!owner || *owner != field(2)) return aConnection.Send("911 " + trid + "\r\n");
            aSession.email = *owner;
            return aConnection.Send("USR " + trid + " OK " + aSession.email + " " + aSession.email + "\r\n");
        }
        case Trigger::SbCal: return Invite(aConnection, aSession, action, trid, field(2));
        default: aConnection.Note("closing after OUT"); return false;
    }
}

}  // namespace

void ServeSwitchboard(Connection& aConnection) {
    ServeCommandLines<Session>(aConnection, Trigger::SbConnect, Answer);
}

}  // namespace loopback
