// The notification server: version handshake, Passport (TWN) login with its challenge,
// redirects, going online, switchboard requests and logging out, answered the way the
// messenger service answered MSNP10 clients.
#include "Connection.h"

namespace loopback {

namespace {

// A fixed challenge, so that the client's log lines (which show it) are the same on
// every run. The login server recognises it at the end of the Authorization header.
constexpr const char* kChallenge =
    "lc=1033,id=507,tw=40,fs=1,ru=http%3A%2F%2Fmessenger%2Emsn%2Ecom,ct=1062764229,kpp=1,kv=5,"
    "ver=2.1.0173.1,tpf=43f8a14c8df4a92b59a4b53c7f4b1f8b";

constexpr const char* kClientVersionReply =
    " 6.2.0208 6.2.0208 6.2.0208 http://download.microsoft.com/download/msnmessenger/install/6.2/"
    "w98nt42kmexp/en-us/setupdl.exe http://messenger.msn.com\r\n";

struct Session {
    std::string email;  // from the initial login, confirmed by the ticket
};

bool HasToken(const std::vector<std::string>& aTokens, const char* aToken) {
    for (std::size_t i = 2; i < aTokens.size(); ++i) {
        if (aTokens[i] == aToken) return true;
    }
    return false;
}

// Returns false when the connection is to be closed.
bool Answer(Connection& aConnection, Session& aSession, const std::vector<std::string>& aTokens) {
    ServerContext& context = aConnection.Context();
    std::string trid = aTokens.size() > 1 ? aTokens[1] : "0";
    auto field = [&](std::size_t aIndex) { return aIndex < aTokens.size() ? aTokens[aIndex] : std::string(); };

    static const CommandTrigger kCommands[] = {
        {"VER", "", "", Trigger::NsVer},      {"CVR", "", "", Trigger::NsCvr}, {"USR", "TWN", "I", Trigger::NsUsrI},
        {"USR", "TWN", "S", Trigger::NsUsrS}, {"CHG", "", "", Trigger::NsChg}, {"XFR", "SB", "", Trigger::NsXfrSb},
        {"OUT", "", "", Trigger::NsOut},
    };
    const std::optional<Trigger> known = TriggerOf(kCommands, aTokens);
    // The service answered commands it did not understand with a syntax error.
    if (!known) return aConnection.Send("200 " + trid + "\r\n");
    const Trigger trigger = *known;
    if (trigger == Trigger::NsUsrI) aSession.email = field(4);

    Action action = context.script.Next(trigger);
    const Outcome outcome = ApplyCommonAction(aConnection, action, trid, aSession.email);
    if (outcome != Outcome::NotCommon) return outcome == Outcome::Handled;

    switch (trigger) {
        case Trigger::NsVer:
            return aConnection.Send("VER " + trid + (HasToken(aTokens, "MSNP10") ? " MSNP10\r\n" : " 0\r\n"));
        case Trigger::NsCvr: return aConnection.Send("CVR " + trid + kClientVersionReply);
        case Trigger::NsUsrI:
            if (action.name == "xfr") {
                std::string target = action.argument.empty()
                                         ? NextEndpoint(context.notification, aConnection.Local()).Text()
                                         : action.argument;
                return aConnection.Send("XFR " + trid + " NS " + target + " 0 " + target + "\r\n");
            }
            if (action.name == "fields4") return aConnection.Send("USR " + trid + " TWN S\r\n");
            return aConnection.Send("USR " + trid + " TWN S " + kChallenge + "\r\n");
        case Trigger::NsUsrS: {
            std::optional<std::string> owner = context.accounts.TicketOwner(field(4));
            if (!owner || (!aSession.email.empty() && *owner != aSession.email)) {
                return aConnection.Send("911 " + trid + "\r\n");
            }
            aSession.email = *owner;
            return aConnection.Send("USR " + trid + " OK " + aSession.email + " 1 0\r\n");
        }
        case Trigger::NsChg:
            return aConnection.Send("CHG " + trid + " " + (field(2).empty() ? "NLN" : field(2)) + " 0\r\n");
        case Trigger::NsXfrSb: {
            std::string cookie = context.accounts.IssueCookie(aSession.email);
            std::string address = context.switchboard.empty() ? "" : context.switchboard.front().Text();
            if (action.name == "nocki")
                return aConnection.Send("XFR " + trid + " SB " + address + " CK " + cookie + "\r\n");
            if (action.name == "nospace") return aConnection.Send("XFR " + trid + " SB " + address + "\r\n");
            return aConnection.Send("XFR " + trid + " SB " + address + " CKI " + cookie + "\r\n");
        }
        case Trigger::NsOut:
            // The service closed the connection on OUT without a reply.
            aConnection.Note("closing after OUT");
            return false;
        default: return true;
    }
}

}  // namespace

const char* LoginChallenge() {
    return kChallenge;
}

void ServeNotification(Connection& aConnection) {
    ServeCommandLines<Session>(aConnection, Trigger::NsConnect, Answer);
}

}  // namespace loopback
