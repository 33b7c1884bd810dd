#include "Connection.h"

#include <poll.h>

namespace loopback {

namespace {

constexpr std::size_t kMaxLine = 16384;

}  // namespace

Connection::Connection(ServerContext& aContext, std::string aService, const Endpoint& aLocal,
                       unsigned aId, Stream& aStream)
    : context_(aContext),
      service_(std::move(aService)),
      local_(aLocal),
      localText_(aLocal.Text()),
      id_(aId),
      stream_(aStream),
      reader_(aStream, aContext.stop, aContext.idleMs, kMaxLine) {}

bool Connection::Send(std::string_view aText) {
    context_.log.Write(service_, localText_, id_, '>', aText);
    if (stream_.WriteAll(aText)) return true;
    Note("send failed");
    return false;
}

void Connection::Received(std::string_view aText) { context_.log.Write(service_, localText_, id_, '<', aText); }

void Connection::Delivered(std::string_view aRecipient, std::string_view aText) {
    std::string entry(aRecipient);
    entry += ' ';
    entry += aText;
    context_.log.Write(service_, localText_, id_, '=', entry, EscapeMode::KeepUtf8);
}

void Connection::Note(std::string_view aEvent) { context_.log.Write(service_, localText_, id_, '*', aEvent); }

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
    pollfd stop{context_.stop.WaitFd(), POLLIN, 0};
    ::poll(&stop, 1, aMs);
}

std::vector<std::string> SplitCommand(std::string_view aLine) {
    while (!aLine.empty() && (aLine.back() == '\n' || aLine.back() == '\r')) aLine.remove_suffix(1);
    std::vector<std::string> tokens;
    std::size_t start = 0;
    for (;;) {
        std::size_t space = aLine.find(' ', start);
        tokens.emplace_back(aLine.substr(start, space == std::string_view::npos ? std::string_view::npos : space - start));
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
        for (std::size_t at = aText.find(name); at != std::string::npos; at = aText.find(name, at + value.size())) {
            aText.replace(at, name.size(), value);
        }
    }
    return aText;
}

Outcome ApplyCommonAction(Connection& aConnection, const Action& aAction, const std::string& aTrid,
                          const std::string& aEmail) {
    if (aAction.name == "silent") return Outcome::Handled;
    if (aAction.name == "close") {
        aConnection.Note("closing as scripted");
        return Outcome::Close;
    }
    if (aAction.name == "raw") {
        return aConnection.Send(Substitute(aAction.argument, aTrid, aEmail, aConnection)) ? Outcome::Handled
                                                                                          : Outcome::Close;
    }
    if (aAction.name == "error") {
        return aConnection.Send(std::to_string(aAction.number) + " " + aTrid + "\r\n") ? Outcome::Handled
                                                                                        : Outcome::Close;
    }
    return Outcome::NotCommon;
}

Endpoint NextEndpoint(const std::vector<Endpoint>& aList, const Endpoint& aCurrent) {
    for (std::size_t i = 0; i < aList.size(); ++i) {
        if (aList[i].host == aCurrent.host && aList[i].port == aCurrent.port) return aList[(i + 1) % aList.size()];
    }
    return aList.empty() ? aCurrent : aList.front();
}

}  // namespace loopback
