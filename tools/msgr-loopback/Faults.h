// The fault mode: replies that a real network and a misbehaving server produce, injected at a
// seeded rate into what the server sends, so that a client can be run through hundreds of
// sessions that go wrong in different ways and each run can be repeated.
//
// "--faults SEED:PERCENT:CONNECTIONS": each reply written on one of the first CONNECTIONS
// connections (counted over all services, in the order they were accepted) meets a fault with
// the chance PERCENT/100. The draws of a connection come from a generator seeded with SEED and
// the connection's number alone, so the same seed gives a connection the same faults whatever
// the other connections do. Faults and their bounds (README.md lists them too):
//   delay     the reply is sent after 50 to 2000 ms
//   pieces    the reply is sent in pieces of 1 to 16 bytes, 0 to 20 ms apart
//   truncate  only the first 1 to (length - 1) bytes are sent; the connection then stays silent
//   oversize  a line of 5,001 to 70,000 printable bytes and CR LF is sent instead of the reply
//   garbage   a line of 1 to 120 random bytes (any but LF) and CR LF is sent instead of the reply
//   close     the connection is closed instead of the reply
//   silence   nothing is sent; reading goes on
//
// FaultSettings is a plain value. FaultDice belongs to the one thread that serves its connection;
// not copyable.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <random>
#include <string>

namespace loopback {

struct FaultSettings {
    std::uint64_t seed = 0;
    int percent = 0;           // 0: the fault mode is off
    unsigned connections = 0;  // connections 1 to this one may meet faults
};

// Parses "SEED:PERCENT:CONNECTIONS" (PERCENT 0 to 100, CONNECTIONS 1 to 1000000); false with
// aError otherwise.
bool ParseFaultSettings(const std::string& aText, FaultSettings& aSettings, std::string& aError);

enum class FaultKind { Delay, Pieces, Truncate, Oversize, Garbage, Close, Silence };

struct Fault {
    FaultKind kind = FaultKind::Delay;
    int delayMs = 0;       // Delay
    std::size_t keep = 0;  // Truncate: the bytes that are sent
    std::string text;      // Oversize, Garbage: the line sent instead, with its CR LF
    // Pieces: the sizes and pauses are drawn as the reply goes out.
};

// A short description for the record log, e.g. "fault: delay 740 ms".
std::string Describe(const Fault& aFault);

class FaultDice {
public:
    FaultDice(const FaultSettings& aSettings, unsigned aConnection);
    FaultDice(const FaultDice&) = delete;
    FaultDice& operator=(const FaultDice&) = delete;

    // The fault the next reply of aLength bytes meets, if any.
    std::optional<Fault> Next(std::size_t aLength);
    // For Pieces: the size of the next piece and the pause before the one after it.
    std::size_t PieceSize();
    int PiecePauseMs();

private:
    int Uniform(int aLow, int aHigh);

    std::mt19937_64 generator_;
    int percent_;
};

}  // namespace loopback
