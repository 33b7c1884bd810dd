// The system clock, the manual clock of tests, and the date and time texts built from a clock.
#include "dravix/engine/Clock.h"

#include <chrono>
#include <cstdio>
#include <ctime>

#include "tools/Assert.h"

namespace DRAVIX {

namespace {

// The steady clock counts from program start, as the C runtime's clock does on the original
// platform.
const std::chrono::steady_clock::time_point kProcessStart = std::chrono::steady_clock::now();

class SYSTEMCLOCK : public CLOCK {
public:
    int64_t WallMilliseconds() override {
        return std::chrono::duration_cast<std::chrono::milliseconds>(
                   std::chrono::system_clock::now().time_since_epoch())
            .count();
    }

    // The process clock the run's elapsed time has always been measured with.
    int64_t SteadyMilliseconds() override {
        return std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now() - kProcessStart)
            .count();
    }

    void LocalZone(int64_t aEpochSeconds, int& aOffsetMinutes, bool& aDaylightSaving) override {
        time_t seconds = static_cast<time_t>(aEpochSeconds);
        struct tm local;
        aOffsetMinutes = 0;
        aDaylightSaving = false;
        if (localtime_r(&seconds, &local) != nullptr) {
            aOffsetMinutes = static_cast<int>(local.tm_gmtoff / 60);
            aDaylightSaving = local.tm_isdst > 0;
        }
    }
};

// The calendar fields of aEpochSeconds in aClock's local time zone.
struct tm LocalFields(CLOCK& aClock, int64_t aEpochSeconds) {
    int offsetMinutes = 0;
    bool daylightSaving = false;
    aClock.LocalZone(aEpochSeconds, offsetMinutes, daylightSaving);
    time_t local = static_cast<time_t>(aEpochSeconds + int64_t(offsetMinutes) * 60);
    struct tm fields = {};
    gmtime_r(&local, &fields);
    return fields;
}

}  // namespace

STRING CLOCK::DateAndTime(int64_t aEpochSeconds) {
    struct tm fields = LocalFields(*this, aEpochSeconds);
    char text[64];
    snprintf(text, sizeof text, "%04d-%02d-%02d %02d:%02d:%02d", fields.tm_year + 1900, fields.tm_mon + 1,
             fields.tm_mday, fields.tm_hour, fields.tm_min, fields.tm_sec);
    return STRING(text);
}

STRING CLOCK::TimeOfDay(int64_t aEpochSeconds) {
    struct tm fields = LocalFields(*this, aEpochSeconds);
    char text[16];
    snprintf(text, sizeof text, "%02d:%02d:%02d", fields.tm_hour, fields.tm_min, fields.tm_sec);
    return STRING(text);
}

PTR<CLOCK> SystemClock() {
    // Held for the whole program, so that no summary ever releases the last reference.
    static PTR<CLOCK> clock(new SYSTEMCLOCK());
    return clock;
}

MANUALCLOCK::MANUALCLOCK(int64_t aWallMilliseconds, int aOffsetMinutes)
    : wallMilliseconds(aWallMilliseconds), steadyMilliseconds(0), offsetMinutes(aOffsetMinutes) {}

int64_t MANUALCLOCK::WallMilliseconds() {
    return wallMilliseconds;
}

int64_t MANUALCLOCK::SteadyMilliseconds() {
    return steadyMilliseconds;
}

void MANUALCLOCK::LocalZone(int64_t, int& aOffsetMinutes, bool& aDaylightSaving) {
    aOffsetMinutes = offsetMinutes;
    aDaylightSaving = false;
}

void MANUALCLOCK::Advance(int64_t aMilliseconds) {
    DRAVIX_ASSERT(aMilliseconds >= 0);
    wallMilliseconds += aMilliseconds;
    steadyMilliseconds += aMilliseconds;
}

}  // namespace DRAVIX
