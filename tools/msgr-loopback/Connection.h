// What a protocol handler works with for one accepted connection: its stream and line
// reader, the record log entries it writes, and the state all connections share
// (accounts, script, listeners).
// A Connection is used by the one thread that serves it; ServerContext is shared by all
// threads (its members are thread-safe or read-only once the server runs). Neither is
// copyable.
#pragma once

#include "Accounts.h"
#include "Address.h"
#include "Faults.h"
#include "RecordLog.h"
#include "Script.h"
#include "Stream.h"

#include <optional>
#include <span>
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
    std::string daLogin;     // the DALogin value of the nexus reply
    int idleMs = 180000;     // a connection that stays silent this long is closed
    int pauseMs = 300;       // the gap between RINGING and JOI of "ring-joi"
    bool ringAgain = false;  // an invitation of an account already present rings it again (--ring-again)
    FaultSettings faults;    // the fault mode (off unless --faults)
};

class Connection {
public:
    Connection(ServerContext& aContext, std::string aService, const Endpoint& aLocal, unsigned aId, Stream& aStream);
    Connection(const Connection&) = delete;
    Connection& operator=(const Connection&) = delete;

    ServerContext& Context() { return context_; }
    const ServerContext& Context() const { return context_; }
    const Endpoint& Local() const { return local_; }
    LineReader& Reader() { return reader_; }

    // Records and writes aText; false when the peer is gone (or the connection is to be closed).
    // In the fault mode the reply may meet a fault instead (see Faults.h); the record log notes
    // each one. After a truncated reply the connection sends nothing more.
    bool Send(std::string_view aText);
    // The sends of the current answer go out in pieces of aSize bytes, aPauseMs apart, until
    // EndPacing() ("split").
    void Pace(int aSize, int aPauseMs);
    void EndPacing();
    // Writes aHead, then aRepeat again and again until the peer stops taking it, a write times
    // out or the server stops ("flood"). Records the head and, at the end, how much was sent.
    void Flood(std::string_view aHead, std::string_view aRepeat);
    // Writes aHead (when not empty), then aLine every aIntervalMs until the peer is gone, a write
    // times out or the server stops ("stream"), as a server does that keeps sending lines of its
    // own. Nothing is read meanwhile. Records the head and, at the end, how many lines went out.
    void StreamLines(std::string_view aHead, std::string_view aLine, int aIntervalMs);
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
    // Records aText as one entry and writes it, in pieces as Pace asked, or in pieces of drawn
    // sizes for the "pieces" fault; false when the peer is gone or the server stops.
    bool Write(std::string_view aText, bool aDrawnPieces = false);
    bool SendWithFault(std::string_view aText, const Fault& aFault);

    Stream& stream_;
    LineReader reader_;
    FaultDice dice_;
    bool mute_ = false;  // a truncated reply left the connection silent
    int pieceSize_ = 0;  // 0: whole
    int piecePauseMs_ = 0;
};

enum class Outcome { Handled, Close, NotCommon };

// Carries out the actions every command trigger takes: "silent" (no reply), "close",
// "raw" (the scripted text), "error" (the number and the transaction id), "flood" and "stream"; "split"
// sets the pacing of the answer and, like anything else, is NotCommon and left to the handler.
Outcome ApplyCommonAction(Connection& aConnection, const Action& aAction, const std::string& aTrid,
                          const std::string& aEmail);

// A command a server understands and the trigger whose rules answer it: the command's name and,
// where not empty, the fields that must follow its transaction id.
struct CommandTrigger {
    const char* command;
    const char* third;   // the third field ("" for any)
    const char* fourth;  // the fourth field ("" for any)
    Trigger trigger;
};

// The trigger of the first entry of aCommands that the command aTokens matches; none for a
// command the server does not understand.
std::optional<Trigger> TriggerOf(std::span<const CommandTrigger> aCommands, const std::vector<std::string>& aTokens);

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
        bool goOn = aAnswer(aConnection, session, tokens);
        aConnection.EndPacing();
        if (!goOn) return;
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
