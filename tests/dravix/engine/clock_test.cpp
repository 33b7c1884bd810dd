// The clocks a run reads its times from, and the texts of dates and times built from them.
#include <gtest/gtest.h>

#include <ctime>

#include "dravix/engine/Clock.h"
#include "dravix/engine/Fixture.h"
#include "support/EngineTestHelper.h"

namespace DRAVIX {
namespace {

using TESTING::Narrow;

// Checks how clock readings turn into dates, times and elapsed texts. Most tests use a
// MANUALCLOCK, set to a fixed instant and zone and moved only by Advance, so their results do not
// depend on when or where they run. The system clock has no fixed answer and is compared with
// bounds and with the C library's local time.
struct TIMECASE {
    int64_t seconds;
    int offsetMinutes;
    const char* date;
    const char* time;
};

class ClockTexts : public testing::TestWithParam<TIMECASE> {};

TEST_P(ClockTexts, ShowLocalTimeInTheClocksZone) {
    const TIMECASE& c = GetParam();
    // The clock is set in milliseconds, while the texts are asked for in seconds.
    PTR<MANUALCLOCK> clock = new MANUALCLOCK(c.seconds * 1000, c.offsetMinutes);
    EXPECT_EQ(c.date, Narrow(clock->DateAndTime(c.seconds)));
    EXPECT_EQ(c.time, Narrow(clock->TimeOfDay(c.seconds)));
}

INSTANTIATE_TEST_SUITE_P(Cases, ClockTexts,
                         testing::Values(TIMECASE{1709647629, 0, "2024-03-05 14:07:09", "14:07:09"},
                                         TIMECASE{1709647629, 60, "2024-03-05 15:07:09", "15:07:09"},
                                         // West of UTC, the day before.
                                         TIMECASE{1709600400, -300, "2024-03-04 20:00:00", "20:00:00"},
                                         TIMECASE{0, 0, "1970-01-01 00:00:00", "00:00:00"}));

// Wall time starts at the given instant and steady time at 0; Advance moves both by the same
// amount. The wall reading 1709647630750 then splits into 1709647630 seconds and 750 milliseconds.
TEST(ManualClock, StandsStillUntilAdvanced) {
    PTR<MANUALCLOCK> clock = new MANUALCLOCK(1709647629250, 90);
    EXPECT_EQ(1709647629250, clock->WallMilliseconds());
    EXPECT_EQ(0, clock->SteadyMilliseconds());
    clock->Advance(1500);
    EXPECT_EQ(1709647630750, clock->WallMilliseconds());
    EXPECT_EQ(1500, clock->SteadyMilliseconds());

    FIXTURE::RUNDATE date = FIXTURE::RunDateAt(*clock);
    EXPECT_EQ(1709647630, date.time);
    EXPECT_EQ(750, date.millitm);
    EXPECT_EQ(-90, date.timezone);  // minutes west of UTC, as the C runtime keeps it
    EXPECT_EQ(0, date.dstflag);
}

TEST(ManualClock, TimesARun) {
    PTR<MANUALCLOCK> manual = new MANUALCLOCK(0);
    // A second handle to the same object: RUNTIME takes a CLOCK, while Advance is called through
    // the MANUALCLOCK handle.
    PTR<CLOCK> clock(manual.GetPointer());
    PTR<FIXTURE::RUNTIME> runtime = new FIXTURE::RUNTIME(clock);
    EXPECT_EQ("0:00.00", Narrow(runtime->ToString()));
    manual->Advance(83456);
    EXPECT_EQ("1:23.45", Narrow(runtime->ToString()));
}

TEST(SystemClock, ReadsTheComputersClockAndZone) {
    PTR<CLOCK> clock = SystemClock();
    // Has to be read before the clock, or the lower bound could fail. The five seconds above it
    // leave room for a slow machine.
    int64_t before = static_cast<int64_t>(time(nullptr));
    int64_t wall = clock->WallMilliseconds() / 1000;
    EXPECT_GE(wall, before);
    EXPECT_LE(wall, before + 5);
    int64_t steady = clock->SteadyMilliseconds();
    EXPECT_GE(clock->SteadyMilliseconds(), steady);

    // Both texts are made from the same reading, so a second passing in between cannot make them
    // differ.
    time_t now = static_cast<time_t>(wall);
    struct tm local;
    ASSERT_NE(nullptr, localtime_r(&now, &local));
    char expected[16];
    strftime(expected, sizeof expected, "%H:%M:%S", &local);
    EXPECT_EQ(expected, Narrow(clock->TimeOfDay(wall)));
    // Every summary starts with the one system clock.
    PTR<FIXTURE::SUMMARY> summary = new FIXTURE::SUMMARY();
    EXPECT_EQ(clock.GetPointer(), summary->clock.GetPointer());
}

}  // namespace
}  // namespace DRAVIX
