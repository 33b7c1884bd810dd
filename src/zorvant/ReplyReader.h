// REPLYREADER: reads a messenger server's replies from one connection, each one whole.
//
// A server answers a command with one line ending in CR LF, but TCP hands the line over in
// whatever pieces the network made of it: one receive may hold half a line, or a line and the
// start of the next. A session that acted on what one receive returned would read a challenge, a
// cookie or an error number cut in two, and would log part of a secret that masking cannot
// recognise. The reader therefore gives out only whole replies and keeps whatever arrived beyond
// the reply it gives out for the next call.
//
// A reply is one line up to and including its LF (the CR before it, as servers send it, is part
// of the line): the text is handed over exactly as the server sent it, "USR 2 TWN S ...\r\n".
// A line whose command carries a payload (MSG, NOT or IPG, with the payload's byte count as the
// last field) is handed over together with that payload, so that the payload's lines are never
// taken for replies of their own.
//
// Deadlines: every Read is given the time by which its reply must be whole; waiting is done with
// CheckForSocketData on the given read set, in one piece up to the deadline. A reply that is not
// whole by then stays buffered for the next Read (Waiting).
//
// Outcomes, and the last socket error (GetLastSocketError, the Windows numbering) each leaves for
// the caller's log line:
//   Reply    a whole reply; the last socket error is 0.
//   Waiting  the deadline passed first; the last socket error is set to 10060 ("Connection timed
//            out") for callers that treat this as a failed receive.
//   Closed   the peer closed the connection (a receive returned 0); an unfinished reply is
//            dropped, never handed over; the last socket error is 0 ("No error").
//   Failed   a receive failed (its own error number), or a reply grew past its limit: a line of
//            more than kMaxLine bytes, or a payload of more than kMaxPayload bytes, gives 10040
//            ("Message too long") and the buffered bytes are dropped.
// A wait that itself fails throws platform::Exception, as CheckForSocketData does. A handle of 0
// or less is not waited on: the receive is made at once and fails with the system's reason.
//
// Memory: the buffer never holds more than kMaxLine + kMaxPayload + one receive (5000 bytes).
//
// Ownership: borrows the socket handle passed to each call; owns its buffer. Not copyable. One
// thread at a time (the session's worker).
#pragma once

#include <chrono>
#include <cstddef>
#include <string>

#include "zorvant/Sockets.h"

namespace ZORVANT {

class REPLYREADER {
public:
    // The longest line: the receive buffer of the protocol's clients held 5000 bytes.
    static constexpr std::size_t kMaxLine = 5000;
    // The longest payload of a MSG, NOT or IPG reply.
    static constexpr std::size_t kMaxPayload = 65536;
    // The most one receive takes.
    static constexpr std::size_t kReceiveSize = 5000;

    enum class STATUS { Reply, Waiting, Closed, Failed };

    REPLYREADER() = default;
    REPLYREADER(const REPLYREADER&) = delete;
    REPLYREADER& operator=(const REPLYREADER&) = delete;

    // Forgets everything received. Call whenever the connection it reads changes.
    void Reset() noexcept { buffer_.clear(); }

    // Reads from aSocket (waiting on aReadSet, or on the handle alone when it is null) until a
    // whole reply is there or aDeadline has passed. aReply receives the reply for Reply and is
    // emptied otherwise.
    STATUS Read(int aSocket, const SocketReadSet* aReadSet, std::chrono::steady_clock::time_point aDeadline,
                std::string& aReply);

    // Feeds bytes as if they had been received, and takes a whole reply out when there is one.
    // These are Read's own steps without a socket, for tests and fuzzing of the framing.
    void Append(const char* aBytes, std::size_t aCount) { buffer_.append(aBytes, aCount); }
    // Reply: aReply holds the next whole reply. Waiting: none is whole yet. Failed: the next
    // reply is too long (10040 is set, the buffer is dropped).
    STATUS Take(std::string& aReply);

    // Bytes received and not yet handed over.
    std::size_t Buffered() const noexcept { return buffer_.size(); }

private:
    std::string buffer_;
};

}  // namespace ZORVANT
