/*
 * Reads the fault option's text into settings, then decides reply by reply whether a connection's
 * output goes wrong and how. ParseFaultSettings fills the FaultSettings from which a FaultDice is
 * built for a connection. Next, PieceSize and PiecePauseMs draw from that object's one generator,
 * so the order and number of calls decide the later results. Describe only words a fault for the
 * log and draws nothing.
 */
#include "Faults.h"

#include <cerrno>
#include <cstdint>
#include <cstdlib>

namespace loopback {

namespace {

bool ParseNumber(const std::string& aText, unsigned long long aMax, unsigned long long& aValue) {
    // The digit check comes first because strtoull would also take leading blanks and a sign, and
    // would wrap "-1" to a huge value. The largest 64-bit number has 20 digits; a larger one of
    // that length is left to the errno test below.
    if (aText.empty() || aText.size() > 20 || aText.find_first_not_of("0123456789") != std::string::npos) return false;
    // strtoull sets errno on overflow but does not clear it on success, so an old value would
    // reject a good number.
    errno = 0;
    aValue = std::strtoull(aText.c_str(), nullptr, 10);
    return errno == 0 && aValue <= aMax;
}

}  // namespace

bool ParseFaultSettings(const std::string& aText, FaultSettings& aSettings, std::string& aError) {
    std::size_t first = aText.find(':');
    std::size_t second = first == std::string::npos ? std::string::npos : aText.find(':', first + 1);
    unsigned long long seed = 0;
    unsigned long long percent = 0;
    unsigned long long connections = 0;
    // For "7:25:40" the colons are at 1 and 4, giving "7", "25" and "40". A third colon lands in
    // the last part and fails the digit check.
    if (second == std::string::npos || !ParseNumber(aText.substr(0, first), UINT64_MAX, seed) ||
        !ParseNumber(aText.substr(first + 1, second - first - 1), 100, percent) ||
        !ParseNumber(aText.substr(second + 1), 1000000, connections) || connections == 0) {
        aError = "--faults needs SEED:PERCENT:CONNECTIONS (PERCENT 0 to 100, CONNECTIONS 1 to 1000000), not \"" +
                 aText + "\"";
        return false;
    }
    // Nothing is stored until all three parts have passed, so a failed parse leaves aSettings as
    // it was.
    aSettings.seed = seed;
    aSettings.percent = static_cast<int>(percent);
    aSettings.connections = static_cast<unsigned>(connections);
    return true;
}

std::string Describe(const Fault& aFault) {
    switch (aFault.kind) {
        case FaultKind::Delay: return "fault: delay " + std::to_string(aFault.delayMs) + " ms";
        case FaultKind::Pieces: return "fault: pieces";
        case FaultKind::Truncate:
            return "fault: truncate after " + std::to_string(aFault.keep) + " bytes, then silence";
        case FaultKind::Oversize: return "fault: oversize line of " + std::to_string(aFault.text.size()) + " bytes";
        case FaultKind::Garbage: return "fault: garbage line of " + std::to_string(aFault.text.size()) + " bytes";
        case FaultKind::Close: return "fault: close";
        case FaultKind::Silence: return "fault: silence";
    }
    return "fault";
}

// With connections 3, connection 3 keeps the percentage and connection 4 gets 0, which turns its
// faults off.
FaultDice::FaultDice(const FaultSettings& aSettings, unsigned aConnection)
    : percent_(aConnection <= aSettings.connections ? aSettings.percent : 0) {
    // The connection's number goes into the seed, so its draws do not depend on how many
    // draws other connections made before it.
    std::seed_seq sequence{static_cast<std::uint32_t>(aSettings.seed), static_cast<std::uint32_t>(aSettings.seed >> 32),
                           static_cast<std::uint32_t>(aConnection)};
    // seed_seq keeps 32 bits of each value, which is why the 64-bit seed goes in as two halves.
    generator_.seed(sequence);
}

int FaultDice::Uniform(int aLow, int aHigh) {
    // Both bounds are included. The standard leaves the mapping from generator to range open, so
    // another standard library may give other faults for the same seed.
    return std::uniform_int_distribution<int>(aLow, aHigh)(generator_);
}

std::optional<Fault> FaultDice::Next(std::size_t aLength) {
    // At 25 percent, draws 1 to 25 give a fault and 26 to 100 none; at 0 no draw is made.
    if (percent_ == 0 || Uniform(1, 100) > percent_) return std::nullopt;
    Fault fault;
    // The range covers the FaultKind values in declared order. A new kind needs a higher bound,
    // and reordering them changes what a seed produces.
    fault.kind = static_cast<FaultKind>(Uniform(0, 6));
    switch (fault.kind) {
        case FaultKind::Delay: fault.delayMs = Uniform(50, 2000); break;
        case FaultKind::Pieces: break;
        case FaultKind::Truncate:
            // A reply of one byte cannot be cut; it is left out instead.
            if (aLength < 2) {
                fault.kind = FaultKind::Silence;
                break;
            }
            // A reply of 10 bytes keeps 1 to 9, so at least one byte is sent and at least one is
            // missing.
            fault.keep = static_cast<std::size_t>(Uniform(1, static_cast<int>(aLength) - 1));
            break;
        case FaultKind::Oversize: {
            fault.text.resize(static_cast<std::size_t>(Uniform(5001, 70000)));
            // This range has no blanks or control characters, so the line cannot end before its CR
            // LF.
            for (char& c : fault.text) c = static_cast<char>(Uniform(0x21, 0x7e));
            fault.text += "\r\n";
            break;
        }
        case FaultKind::Garbage: {
            fault.text.resize(static_cast<std::size_t>(Uniform(1, 120)));
            for (char& c : fault.text) {
                // An LF would end the line early, so it is drawn again; CR and NUL may stay.
                do {
                    c = static_cast<char>(Uniform(0, 255));
                } while (c == '\n');
            }
            fault.text += "\r\n";
            break;
        }
        case FaultKind::Close:
        case FaultKind::Silence: break;
    }
    return fault;
}

// The size takes no account of what is left of the reply; the last piece may need fewer bytes.
std::size_t FaultDice::PieceSize() {
    return static_cast<std::size_t>(Uniform(1, 16));
}

int FaultDice::PiecePauseMs() {
    return Uniform(0, 20);
}

}  // namespace loopback
