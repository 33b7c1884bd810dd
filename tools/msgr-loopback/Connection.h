// What a protocol handler works with for one accepted connection: its stream and line
// reader, the record log entries it writes, and the state all connections share
// (accounts, script, listeners).
// A Connection is used by the one thread that serves it; ServerContext is shared by all
// threads (its members are thread-safe or read-only once the server runs). Neither is
// copyable.
#pragma once

#include "Accounts.h"
#include "Address.h"
#include "RecordLog.h"
#include "Script.h"
#include "Stream.h"

#include <string>
#include <string_view>
#include <vector>

namespace loopback {

struct ServerContext {
    Accounts accounts;
    Script script;
    RecordLog log;
    StopSignal stop;
    // Listening endpoints with their final ports; read-only once the server runs.
    std::vector<Endpoint> notification;
    std::vector<Endpoint> switchboard;
    std::vector<Endpoint> nexus;
    std::vector<Endpoint> login;
    std::string daLogin;   // the DALogin value of the nexus reply
    int idleMs = 180000;   // a connection that stays silent this long is closed
    int pauseMs = 300;     // the gap between RINGING and JOI of "ring-joi"
};

class Connection {
public:
    Connection(ServerContext& aContext, std::string aService, const Endpoint& aLocal, unsigned aId,
               Stream& aStream);
    Connection(const Connection&) = delete;
    Connection& operator=(const Connection&) = delete;

    ServerContext& Context() { return context_; }
    const ServerContext& Context() const { return context_; }
    const Endpoint& Local() const { return local_; }
    LineReader& Reader() { return reader_; }

    // Records and writes aText; false when the peer is gone.
    bool Send(std::string_view aText);
    void Received(std::string_view aText);
    // Records that aRecipient was handed the message text aText (valid UTF-8).
    void Delivered(std::string_view aRecipient, std::string_view aText);
    void Note(std::string_view aEvent);
    // Records why reading stopped, for every status other than Done.
    void NoteEnd(ReadStatus aStatus);
    // Sleeps aMs unless the server stops first.
    void Pause(int aMs);

private:
    ServerContext& context_;
    std::string service_;
    Endpoint local_;
    std::string localText_;
    unsigned id_;
    Stream& stream_;
    LineReader reader_;
};

enum class Outcome { Handled, Close, NotCommon };

// Carries out the actions every command trigger takes: "silent" (no reply), "close",
// "raw" (the scripted text) and "error" (the number and the transaction id). Anything
// else is NotCommon and left to the handler.
Outcome ApplyCommonAction(Connection& aConnection, const Action& aAction, const std::string& aTrid,
                          const std::string& aEmail);

// Splits a command line (its CR LF removed) at single spaces.
std::vector<std::string> SplitCommand(std::string_view aLine);

// Replaces {trid}, {email}, {ns}, {sb} in a scripted raw text.
std::string Substitute(std::string aText, const std::string& aTrid, const std::string& aEmail,
                       const Connection& aConnection);

// Serves one command-per-line connection of the notification server or the switchboard:
// applies the scripted greeting of aGreeting ("close", "silent", "raw", "error"), then reads
// lines until the peer leaves, records each, and hands every non-empty command to aAnswer
// (Connection&, SESSION&, tokens) -> bool, which returns false to close the connection.
// A "silent" greeting keeps recording lines but answers none.
template <typename SESSION, typename ANSWER>
void ServeCommandLines(Connection& aConnection, Trigger aGreeting, ANSWER aAnswer) {
    Action greeting = aConnection.Context().script.Next(aGreeting);
    if (greeting.name == "close") {
        aConnection.Note("closing as scripted");
        return;
    }
    bool mute = greeting.name == "silent";
    if (greeting.name == "raw" && !aConnection.Send(Substitute(greeting.argument, "0", "", aConnection))) return;
    if (greeting.name == "error" && !aConnection.Send(std::to_string(greeting.number) + " 0\r\n")) return;

    SESSION session;
    std::string line;
    for (;;) {
        ReadStatus status = aConnection.Reader().ReadLine(line);
        if (status != ReadStatus::Done) {
            aConnection.NoteEnd(status);
            return;
        }
        aConnection.Received(line);
        if (mute) continue;
        std::vector<std::string> tokens = SplitCommand(line);
        if (tokens[0].empty()) continue;
        if (!aAnswer(aConnection, session, tokens)) return;
    }
}

// The endpoint after aCurrent in aList (cyclic), aCurrent itself when it stands alone.
Endpoint NextEndpoint(const std::vector<Endpoint>& aList, const Endpoint& aCurrent);

// The challenge the notification server sends with every initial login.
const char* LoginChallenge();

void ServeNotification(Connection& aConnection);
void ServeSwitchboard(Connection& aConnection);
void ServeNexus(Connection& aConnection);
void ServeLogin(Connection& aConnection);

}  // namespace loopback
