// The two records of FIXTURE that describe a run in time: RUNTIME, the elapsed time since the run
// began, and RUNDATE, the date it began. Both read the CLOCK of the run (Clock.h).
#include <cstdio>

#include "dravix/engine/Clock.h"
#include "dravix/engine/Fixture.h"

namespace DRAVIX {

namespace {

STRING Decimal(int64_t aValue) {
    char digits[32];
    snprintf(digits, sizeof digits, "%lld", static_cast<long long>(aValue));
    return STRING(digits);
}

}  // namespace

FIXTURE::RUNTIME::RUNTIME() : RUNTIME(SystemClock()) {}

FIXTURE::RUNTIME::RUNTIME(const PTR<CLOCK>& aClock) : start(aClock->SteadyMilliseconds()), elapsed(0), clock(aClock) {}

int64_t FIXTURE::RUNTIME::ClockMilliseconds() {
    return SystemClock()->SteadyMilliseconds();
}

STRING FIXTURE::RUNTIME::ToString() const {
    elapsed = clock->SteadyMilliseconds() - start;
    return FormatElapsed(elapsed);
}

STRING FIXTURE::RUNTIME::FormatElapsed(int64_t aElapsed) {
    // Up to ten minutes "m:ss.hh", beyond them "h:mm:ss": each place is the number of whole units
    // of its size left after the places before it, written after its separator.
    struct PLACE {
        int64_t unit;
        const wchar_t* separator;
    };
    static const PLACE kMinutes[] = {{60000, L""}, {10000, L":"}, {1000, L""}, {100, L"."}, {10, L""}};
    static const PLACE kHours[] = {{3600000, L""}, {600000, L":"}, {60000, L""}, {10000, L":"}, {1000, L""}};
    int64_t rest = aElapsed;
    STRING text;
    for (const PLACE& place : aElapsed <= 600000 ? kMinutes : kHours) {
        int64_t quotient = rest / place.unit;
        rest -= quotient * place.unit;
        text += place.separator;
        text += Decimal(quotient);
    }
    return text;
}

FIXTURE::RUNDATE FIXTURE::CurrentRunDate() {
    return RunDateAt(*SystemClock());
}

FIXTURE::RUNDATE FIXTURE::RunDateAt(CLOCK& aClock) {
    RUNDATE date;
    int64_t now = aClock.WallMilliseconds();
    date.time = now / 1000;
    date.millitm = static_cast<uint16_t>(now % 1000);
    int offsetMinutes = 0;
    bool daylightSaving = false;
    aClock.LocalZone(date.time, offsetMinutes, daylightSaving);
    date.timezone = static_cast<int16_t>(-offsetMinutes);
    date.dstflag = static_cast<int16_t>(daylightSaving ? 1 : 0);
    return date;
}

}  // namespace DRAVIX
