// The switchboard: the login with the cookie from the notification server, invitations
// (CAL) answered by the invited account's state, instant messages and leaving.
#include "Connection.h"

#include <cstdlib>
#include <set>

namespace loopback {

namespace {

constexpr const char* kSessionId = "11752013";
constexpr std::size_t kMaxPayload = 65536;

struct Session {
    std::string email;
    std::set<std::string> present;  // accounts that joined this switchboard
};

bool Invite(Connection& aConnection, Session& aSession, const Action& aAction, const std::string& aTrid,
            const std::string& aRecipient) {
    ServerContext& context = aConnection.Context();
    std::string ringing = "CAL " + aTrid + " RINGING " + kSessionId + "\r\n";
    std::string joined = "JOI " + aRecipient + " " + aRecipient + "\r\n";
    if (aAction.name == "ring") return aConnection.Send(ringing);
    if (aAction.name == "ring-joi") {
        if (!aConnection.Send(ringing)) return false;
        aConnection.Pause(context.pauseMs);
        aSession.present.insert(aRecipient);
        return aConnection.Send(joined);
    }
    if (aAction.name != "joi") {
        if (aRecipient.find('@') == std::string::npos) return aConnection.Send("208 " + aTrid + "\r\n");
        if (aSession.present.count(aRecipient) != 0) return aConnection.Send("215 " + aTrid + "\r\n");
        if (!context.accounts.IsOnline(aRecipient)) return aConnection.Send("217 " + aTrid + "\r\n");
    }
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
        if (lengthText.empty() || lengthText.size() > 6 || lengthText.find_first_not_of("0123456789") != std::string::npos ||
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
        Action action = context.script.Next(Trigger::SbMsg);
        switch (ApplyCommonAction(aConnection, action, trid, aSession.email)) {
            case Outcome::Handled: return true;
            case Outcome::Close: return false;
            case Outcome::NotCommon: break;
        }
        if (action.name == "nak") return aConnection.Send("NAK " + trid + "\r\n");
        // "N" asks for an answer only when delivery fails; "A" and "D" always want one.
        if (action.name == "ack" || field(2) == "A" || field(2) == "D") return aConnection.Send("ACK " + trid + "\r\n");
        return true;
    }

    Trigger trigger;
    if (command == "USR") {
        trigger = Trigger::SbUsr;
    } else if (command == "CAL") {
        trigger = Trigger::SbCal;
    } else if (command == "OUT") {
        trigger = Trigger::SbOut;
    } else {
        return aConnection.Send("200 " + trid + "\r\n");
    }
    Action action = context.script.Next(trigger);
    switch (ApplyCommonAction(aConnection, action, trid, aSession.email)) {
        case Outcome::Handled: return true;
        case Outcome::Close: return false;
        case Outcome::NotCommon: break;
    }
    switch (trigger) {
        case Trigger::SbUsr: {
            std::optional<std::string> owner = context.accounts.CookieOwner(field(3));
            if (!owner || *owner != field(2)) return aConnection.Send("911 " + trid + "\r\n");
            aSession.email = *owner;
            return aConnection.Send("USR " + trid + " OK " + aSession.email + " " + aSession.email + "\r\n");
        }
        case Trigger::SbCal:
            return Invite(aConnection, aSession, action, trid, field(2));
        default:
            aConnection.Note("closing after OUT");
            return false;
    }
}

}  // namespace

void ServeSwitchboard(Connection& aConnection) {
    ServeCommandLines<Session>(aConnection, Trigger::SbConnect, Answer);
}

}  // namespace loopback
