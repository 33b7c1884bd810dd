#include "zorvant/ReplyReader.h"

#include <algorithm>

namespace ZORVANT {

namespace {

constexpr int kTimedOut = 10060;        // "Connection timed out"
constexpr int kMessageTooLong = 10040;  // "Message too long"

// The commands whose line is followed by a payload of the byte count given as its last field.
bool CarriesPayload(const std::string& aLine) {
    for (const char* command : {"MSG ", "NOT ", "IPG "}) {
        if (aLine.compare(0, 4, command) == 0) return true;
    }
    return false;
}

// The payload length of a line ending at aLineEnd (the LF), or 0 when it has none. A count that
// is not a plain decimal number means no payload: such a line is taken as it stands.
// Returns false when the count is larger than the limit.
bool PayloadLength(const std::string& aBuffer, std::size_t aLineEnd, std::size_t& aLength) {
    aLength = 0;
    if (!CarriesPayload(aBuffer)) return true;
    std::size_t end = aLineEnd;
    if (end > 0 && aBuffer[end - 1] == '\r') --end;
    const std::size_t space = aBuffer.rfind(' ', end == 0 ? 0 : end - 1);
    if (space == std::string::npos || space + 1 >= end) return true;
    for (std::size_t i = space + 1; i < end; ++i) {
        if (aBuffer[i] < '0' || aBuffer[i] > '9') return true;
    }
    // Seven digits already pass any limit; more would overflow the sum below.
    if (end - space - 1 > 7) return false;
    std::size_t value = 0;
    for (std::size_t i = space + 1; i < end; ++i) value = value * 10 + static_cast<std::size_t>(aBuffer[i] - '0');
    if (value > REPLYREADER::kMaxPayload) return false;
    aLength = value;
    return true;
}

}  // namespace

REPLYREADER::STATUS REPLYREADER::Take(std::string& aReply) {
    aReply.clear();
    const std::size_t lineEnd = buffer_.find('\n');
    if (lineEnd == std::string::npos) {
        if (buffer_.size() < kMaxLine) return STATUS::Waiting;
        buffer_.clear();
        SetLastSocketError(kMessageTooLong);
        return STATUS::Failed;
    }
    std::size_t payload = 0;
    if (lineEnd + 1 > kMaxLine || !PayloadLength(buffer_, lineEnd, payload)) {
        buffer_.clear();
        SetLastSocketError(kMessageTooLong);
        return STATUS::Failed;
    }
    const std::size_t length = lineEnd + 1 + payload;
    if (buffer_.size() < length) return STATUS::Waiting;
    aReply.assign(buffer_, 0, length);
    buffer_.erase(0, length);
    return STATUS::Reply;
}

REPLYREADER::STATUS REPLYREADER::Read(int aSocket, const SocketReadSet* aReadSet,
                                      std::chrono::steady_clock::time_point aDeadline, std::string& aReply) {
    for (;;) {
        const STATUS taken = Take(aReply);
        if (taken != STATUS::Waiting) {
            if (taken == STATUS::Reply) SetLastSocketError(0);
            return taken;
        }
        if (aSocket > 0) {
            // One look at the socket is made even when the deadline has passed, so that a reply
            // that is already there is never missed.
            const auto left =
                std::max(std::chrono::microseconds(0),
                         std::chrono::ceil<std::chrono::microseconds>(aDeadline - std::chrono::steady_clock::now()));
            const SocketTimeout timeout{static_cast<long>(left.count() / 1000000),
                                        static_cast<long>(left.count() % 1000000)};
            if (!CheckForSocketData(aSocket, aReadSet, &timeout)) {
                SetLastSocketError(kTimedOut);
                return STATUS::Waiting;
            }
        }
        char chunk[kReceiveSize];
        const int count = SocketReceive(aSocket, chunk, static_cast<int>(sizeof chunk));
        if (count < 0) return STATUS::Failed;
        if (count == 0) {
            buffer_.clear();
            SetLastSocketError(0);
            return STATUS::Closed;
        }
        buffer_.append(chunk, static_cast<std::size_t>(count));
    }
}

}  // namespace ZORVANT
