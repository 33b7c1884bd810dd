/*
 * Carries replies from the protocol handlers to the peer and carries out the scripted actions and
 * faults that alter them. A reply enters through Send, which may draw a fault, and goes out
 * through Write, which records it and cuts it into pieces if asked. Flood and StreamLines write
 * their repeated text straight to the stream, past the faults and the record log. The free
 * functions split a command line, find its trigger, fill in scripted text and apply the actions
 * common to all commands. Throughout, a false result from a send tells the handler to close the
 * connection.
 */
#include "Connection.h"

#include <poll.h>

namespace loopback {

namespace {

constexpr std::size_t kMaxLine = 16384;

}  // namespace

Connection::Connection(ServerContext& aContext, std::string aService, const Endpoint& aLocal, unsigned aId,
                       Stream& aStream)
    : context_(aContext),
      service_(std::move(aService)),
      local_(aLocal),
      localText_(aLocal.Text()),
      id_(aId),
      stream_(aStream),
      reader_(aStream, aContext.stop, aContext.idleMs, kMaxLine),
      dice_(aContext.faults, aId) {}

bool Connection::Send(std::string_view aText) {
    // Reports success, so that the handler keeps reading and recording commands after a truncated
    // reply instead of closing.
    if (mute_) return true;
    if (std::optional<Fault> fault = dice_.Next(aText.size())) return SendWithFault(aText, *fault);
    return Write(aText);
}

bool Connection::Write(std::string_view aText, bool aDrawnPieces) {
    // The text is recorded once, whole and before the first write, so the entry is there even when
    // the peer takes only part of it.
    context_.log.Write(service_, localText_, id_, '>', aText);
    while (!aText.empty()) {
        std::size_t size = aDrawnPieces ? dice_.PieceSize() : static_cast<std::size_t>(pieceSize_);
        // Size 0 means the whole rest. With a size of 4, ten bytes go out as 4, 4 and 2, with a
        // pause after the first two pieces and none after the last.
        std::string_view piece = aText.substr(0, size == 0 ? aText.size() : size);
        if (!stream_.WriteAll(piece)) {
            Note("send failed");
            return false;
        }
        aText.remove_prefix(piece.size());
        if (aText.empty()) break;
        Pause(aDrawnPieces ? dice_.PiecePauseMs() : piecePauseMs_);
        if (context_.stop.Raised()) return false;
    }
    return true;
}

// Replaces one reply by its faulty form. It calls Write rather than Send, so no second fault is
// drawn for the same reply.
bool Connection::SendWithFault(std::string_view aText, const Fault& aFault) {
    Note(Describe(aFault));
    switch (aFault.kind) {
        case FaultKind::Delay: Pause(aFault.delayMs); return !context_.stop.Raised() && Write(aText);
        case FaultKind::Pieces: return Write(aText, true);
        // Write does not look at mute_, so the kept beginning still goes out; the flag silences
        // the sends that follow.
        case FaultKind::Truncate: mute_ = true; return Write(aText.substr(0, aFault.keep));
        case FaultKind::Oversize:
        case FaultKind::Garbage: return Write(aFault.text);
        case FaultKind::Close: return false;
        // Drops just this reply; unlike a truncated one, it leaves later replies unaffected.
        case FaultKind::Silence: return true;
    }
    return true;
}

void Connection::Pace(int aSize, int aPauseMs) {
    pieceSize_ = aSize;
    piecePauseMs_ = aPauseMs;
}

void Connection::EndPacing() {
    // Size 0 switches splitting off. ServeCommandLines calls this after each answer, so a "split"
    // does not carry over to the next command.
    Pace(0, 0);
}

void Connection::Flood(std::string_view aHead, std::string_view aRepeat) {
    Note("flooding");
    if (!Write(aHead)) return;
    // The repeated text is gathered into writes of a useful size, and not recorded one by one.
    std::string block;
    while (block.size() < 16384) block += aRepeat;
    // Counts the blocks written in full; the head and a block that failed part-way are not
    // included.
    unsigned long long sent = 0;
    while (!context_.stop.Raised() && stream_.WriteAll(block)) sent += block.size();
    Note("flood ended after " + std::to_string(sent) + " bytes");
}

void Connection::StreamLines(std::string_view aHead, std::string_view aLine, int aIntervalMs) {
    Note("streaming a line every " + std::to_string(aIntervalMs) + " ms");
    if (!aHead.empty() && !Write(aHead)) return;
    // The lines are not recorded one by one: a client may take thousands before it gives up.
    // A peer that has closed refuses the second write after its close at the latest.
    unsigned long long lines = 0;
    for (;;) {
        // The pause comes first, so the first line follows the head by one interval. It also ends
        // early on a stop, which is why the stop is tested before writing.
        Pause(aIntervalMs);
        if (context_.stop.Raised() || !stream_.WriteAll(aLine)) break;
        ++lines;
    }
    Note("stream ended after " + std::to_string(lines) + " lines");
}

void Connection::Received(std::string_view aText) {
    context_.log.Write(service_, localText_, id_, '<', aText);
}

void Connection::Delivered(std::string_view aRecipient, std::string_view aText) {
    std::string entry(aRecipient);
    entry += ' ';
    entry += aText;
    // The recipient and the text form one entry, separated by a space.
    context_.log.Write(service_, localText_, id_, '=', entry, EscapeMode::KeepUtf8);
}

void Connection::Note(std::string_view aEvent) {
    context_.log.Write(service_, localText_, id_, '*', aEvent);
}

void Connection::NoteEnd(ReadStatus aStatus) {
    switch (aStatus) {
        case ReadStatus::Done: break;
        case ReadStatus::Closed: Note("peer closed"); break;
        case ReadStatus::Stopped: Note("server stopping"); break;
        case ReadStatus::TimedOut: Note("idle time-out"); break;
        case ReadStatus::TooLong: Note("line too long"); break;
        case ReadStatus::Failed: Note("receive failed"); break;
    }
}

void Connection::Pause(int aMs) {
    // Waiting on the stop signal's descriptor lets a stop cut the pause short. The result is not
    // passed on, so callers that must not continue check the signal themselves.
    pollfd stop{context_.stop.WaitFd(), POLLIN, 0};
    ::poll(&stop, 1, aMs);
}

// Entries are tried in order, so one with specific fields has to stand before a general one for
// the same command. aTokens must not be empty; SplitCommand returns at least one token.
std::optional<Trigger> TriggerOf(std::span<const CommandTrigger> aCommands, const std::vector<std::string>& aTokens) {
    // An empty pattern matches even when the field is absent; any other needs the field to be
    // present and equal.
    auto matches = [&aTokens](std::size_t aIndex, const char* aText) {
        return *aText == '\0' || (aIndex < aTokens.size() && aTokens[aIndex] == aText);
    };
    for (const CommandTrigger& entry : aCommands) {
        if (aTokens[0] == entry.command && matches(2, entry.third) && matches(3, entry.fourth)) return entry.trigger;
    }
    return std::nullopt;
}

std::vector<std::string> SplitCommand(std::string_view aLine) {
    while (!aLine.empty() && (aLine.back() == '\n' || aLine.back() == '\r')) aLine.remove_suffix(1);
    std::vector<std::string> tokens;
    std::size_t start = 0;
    for (;;) {
        std::size_t space = aLine.find(' ', start);
        // Neighbouring spaces give an empty token: "A  B" becomes "A", "" and "B", so fields keep
        // their positions. An empty line gives a single empty token, which ServeCommandLines
        // skips.
        tokens.emplace_back(
            aLine.substr(start, space == std::string_view::npos ? std::string_view::npos : space - start));
        if (space == std::string_view::npos) break;
        start = space + 1;
    }
    return tokens;
}

std::string Substitute(std::string aText, const std::string& aTrid, const std::string& aEmail,
                       const Connection& aConnection) {
    const ServerContext& context = aConnection.Context();
    const std::pair<std::string, std::string> replacements[] = {
        {"{trid}", aTrid},
        {"{email}", aEmail},
        {"{ns}", context.notification.empty() ? "" : context.notification.front().Text()},
        {"{sb}", context.switchboard.empty() ? "" : context.switchboard.front().Text()},
    };
    for (const auto& [name, value] : replacements) {
        // The search resumes behind the inserted value, so a value that contains its own
        // placeholder cannot make the loop run forever.
        for (std::size_t at = aText.find(name); at != std::string::npos; at = aText.find(name, at + value.size())) {
            aText.replace(at, name.size(), value);
        }
    }
    return aText;
}

// Handled means the command is finished and the connection goes on, Close ends it, and NotCommon
// leaves the answer to the handler.
Outcome ApplyCommonAction(Connection& aConnection, const Action& aAction, const std::string& aTrid,
                          const std::string& aEmail) {
    if (aAction.name == "silent") return Outcome::Handled;
    if (aAction.name == "split") {
        // The normal answer, written in pieces: the handler goes on as for "ok".
        aConnection.Pace(aAction.number, aAction.pauseMs);
        return Outcome::NotCommon;
    }
    if (aAction.name == "flood") {
        aConnection.Flood(Substitute(aAction.argument, aTrid, aEmail, aConnection),
                          Substitute(aAction.repeat, aTrid, aEmail, aConnection));
        return Outcome::Close;
    }
    if (aAction.name == "stream") {
        aConnection.StreamLines(Substitute(aAction.argument, aTrid, aEmail, aConnection),
                                Substitute(aAction.repeat, aTrid, aEmail, aConnection), aAction.pauseMs);
        return Outcome::Close;
    }
    if (aAction.name == "close") {
        aConnection.Note("closing as scripted");
        return Outcome::Close;
    }
    if (aAction.name == "raw") {
        return aConnection.Send(Substitute(aAction.argument, aTrid, aEmail, aConnection)) ? Outcome::Handled
                                                                                          : Outcome::Close;
    }
    if (aAction.name == "error") {
        // With number 500 and transaction id 7 this sends "500 7" and a line end. Like "raw" it
        // goes through Send, so it can meet a fault too.
        return aConnection.Send(std::to_string(aAction.number) + " " + aTrid + "\r\n") ? Outcome::Handled
                                                                                       : Outcome::Close;
    }
    return Outcome::NotCommon;
}

Endpoint NextEndpoint(const std::vector<Endpoint>& aList, const Endpoint& aCurrent) {
    for (std::size_t i = 0; i < aList.size(); ++i) {
        // The remainder wraps round: after index 2 of three endpoints comes index 0, and a single
        // endpoint follows itself. An endpoint not in the list gets the first one, or itself if
        // the list is empty.
        if (aList[i].host == aCurrent.host && aList[i].port == aCurrent.port) return aList[(i + 1) % aList.size()];
    }
    return aList.empty() ? aCurrent : aList.front();
}

}  // namespace loopback
