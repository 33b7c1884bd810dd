// CLOCK: where the engine and the fixtures read the time. A run records its date and measures
// its elapsed time through the clock of its SUMMARY, and the fixtures that show times (the
// summary, timed actions) read the same clock; a test that needs times it can compare byte for
// byte gives the run a MANUALCLOCK instead of the system's. No global switch exists: only code
// that sets a summary's clock changes what a run reads.
//
// Three readings: the wall clock (milliseconds since 1970 UTC), a steady clock for elapsed
// times (never goes back; arbitrary origin), and the local time zone at a given moment. The
// texts of dates and times are built from these readings, so a clock that pins them pins the
// texts too, whatever time zone the machine is set to.
//
// Ownership: held through PTR<CLOCK>. SystemClock() is one object shared by every summary; it
// lives until the program ends. Copying: not copyable. Threads: main thread only (see Object.h),
// like the walk that reads it.
#pragma once

#include <cstdint>

#include "tools/Ptr.h"
#include "tools/RefCounted.h"
#include "tools/String.h"

namespace DRAVIX {

class CLOCK : public REFCOUNTED, public virtual OBJECT {
public:
    CLOCK() = default;
    CLOCK(const CLOCK&) = delete;
    CLOCK& operator=(const CLOCK&) = delete;

    // Milliseconds since 1970-01-01 00:00:00 UTC.
    virtual int64_t WallMilliseconds() = 0;
    // Milliseconds from an arbitrary origin; only differences of two readings mean anything.
    virtual int64_t SteadyMilliseconds() = 0;
    // The local time zone at aEpochSeconds: its offset east of UTC in minutes (daylight saving
    // included) and whether daylight saving is in effect.
    virtual void LocalZone(int64_t aEpochSeconds, int& aOffsetMinutes, bool& aDaylightSaving) = 0;

    // aEpochSeconds as local date and time: "2024-03-05 14:07:09".
    STRING DateAndTime(int64_t aEpochSeconds);
    // aEpochSeconds as local time of day: "14:07:09".
    STRING TimeOfDay(int64_t aEpochSeconds);
};

// The computer's clocks and time zone. The steady clock counts from program start.
PTR<CLOCK> SystemClock();

// A clock that stands still until told to move, in a fixed time zone: for tests whose output
// shows times. Reads aWallMilliseconds and a steady 0 at first; Advance moves both readings.
class MANUALCLOCK : public CLOCK {
public:
    // aOffsetMinutes east of UTC, no daylight saving.
    explicit MANUALCLOCK(int64_t aWallMilliseconds, int aOffsetMinutes = 0);

    int64_t WallMilliseconds() override;
    int64_t SteadyMilliseconds() override;
    void LocalZone(int64_t aEpochSeconds, int& aOffsetMinutes, bool& aDaylightSaving) override;

    // Moves the clock on by aMilliseconds. REQUIRES: aMilliseconds >= 0.
    void Advance(int64_t aMilliseconds);

private:
    int64_t wallMilliseconds;
    int64_t steadyMilliseconds;
    int offsetMinutes;
};

}  // namespace DRAVIX
