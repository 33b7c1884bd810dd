// COUNTS formatting and the elapsed-time text of RUNTIME.
#include <gtest/gtest.h>

#include "dravix/engine/Counts.h"
#include "dravix/engine/Fixture.h"
#include "support/EngineTestHelper.h"

namespace DRAVIX {
namespace {

using TESTING::Narrow;

// Checks the counter text, the elapsed-time format and the starting state of RUNTIME and SUMMARY.
// The format cases pass fixed milliseconds to FormatElapsed, while the RUNTIME test measures real
// time and so can only compare ToString with the elapsed value it leaves behind.
TEST(Counts, FreshCountsFormatAsFourZerosEndingInALineFeed) {
    PTR<COUNTS> counts(new COUNTS());
    EXPECT_EQ("0 right, 0 wrong, 0 ignored, 0 exceptions\n", Narrow(counts->ToString()));
}

// Numbers are printed without padding, and a negative counter keeps its sign.
TEST(Counts, CountersAppearInFieldOrder) {
    PTR<COUNTS> counts(new COUNTS());
    counts->right = 1;
    counts->wrong = 22;
    counts->ignores = 333;
    counts->exceptions = -4;
    EXPECT_EQ("1 right, 22 wrong, 333 ignored, -4 exceptions\n", Narrow(counts->ToString()));
}

struct ElapsedCase {
    long long milliseconds;
    const char* text;
};

class ElapsedTest : public testing::TestWithParam<ElapsedCase> {};

TEST_P(ElapsedTest, FormatsMinutesUpToTenMinutesAndHoursAbove) {
    EXPECT_EQ(GetParam().text, Narrow(FIXTURE::RUNTIME::FormatElapsed(GetParam().milliseconds)));
}

// The short form still applies at exactly 600000 ms; one millisecond more switches to hours,
// minutes and seconds. Hours do not wrap at 24. For -61010 the parts are -1 minute, -1 second and
// -1 hundredth, each behind its own padding zero where it has one.
INSTANTIATE_TEST_SUITE_P(Times, ElapsedTest,
                         testing::Values(ElapsedCase{83456, "1:23.45"},  // the last millisecond digit is dropped
                                         ElapsedCase{600000, "10:00.00"}, ElapsedCase{600001, "0:10:00"},
                                         ElapsedCase{3723000, "1:02:03"}, ElapsedCase{5, "0:00.00"},
                                         ElapsedCase{0, "0:00.00"},
                                         ElapsedCase{100LL * 3600000 + 59 * 60000 + 59999, "100:59:59"},
                                         // A negative time takes the short form; every unit comes out negative.
                                         ElapsedCase{-61010, "-1:0-1.0-1"}));

// The elapsed field stays 0 until ToString updates it, so it is read again only after that call.
TEST(Runtime, StartsAtTheCurrentClockAndMeasuresFromThere) {
    PTR<FIXTURE::RUNTIME> runtime(new FIXTURE::RUNTIME());
    EXPECT_GE(runtime->start, 0);
    EXPECT_EQ(0, runtime->elapsed);
    STRING text = runtime->ToString();
    EXPECT_GE(runtime->elapsed, 0);
    EXPECT_EQ(Narrow(FIXTURE::RUNTIME::FormatElapsed(runtime->elapsed)), Narrow(text));
}

TEST(Summary, StartsEmpty) {
    PTR<FIXTURE::SUMMARY> summary(new FIXTURE::SUMMARY());
    EXPECT_EQ(0, summary->inputFile.Length());
    EXPECT_EQ(0, summary->outputFile.Length());
    EXPECT_EQ(0, summary->runDate.time);
    EXPECT_EQ(null, summary->runElapsedTime);
}

}  // namespace
}  // namespace DRAVIX
