// Timed actions on the computer's own clock: a command that sleeps over a second shows the
// seconds it took, a quick one shows none, and every row shows when it started.
#include <gtest/gtest.h>

#include <chrono>
#include <regex>
#include <string>
#include <thread>

#include "binding_document.h"
#include "dravix/ActionFixture.h"
#include "dravix/Declaration.h"
#include "dravix/Runner.h"

namespace SAMPLES {

// An actor whose two commands differ only in how long they take, so one run can check both a
// filled and an empty split cell.
class SLEEPER : public DRAVIX::FIXTURE {
public:
    BEGIN_FIT_DECLARATION(SAMPLES, SLEEPER, DRAVIX::FIXTURE)
    FIT_TEST(void, sleep)
    FIT_TEST(void, nap)
    END_FIT_DECLARATION()

    void sleep() { std::this_thread::sleep_for(std::chrono::milliseconds(1100)); }
    void nap() {}
};

}  // namespace SAMPLES

namespace DRAVIX {
namespace {

using namespace TESTING;

REGISTERFIXTURECLASS<SAMPLES::SLEEPER> registerSleeper("SAMPLES::SLEEPER", "samples.Sleeper");

TEST(TimedActionFixture, ShowsStartTimesAndTheSecondsOfSlowCommands) {
    // The actor is a static of the action fixture, so it outlives a run. It is cleared before and
    // after, so that this run starts without another test's actor and leaves none behind.
    ACTIONFIXTURE::actor = null;
    RUNRESULT run = RunDocument(TableOf("fit.TimedActionFixture", Cells({{"start", "samples.Sleeper"},
                                                                         {"press", "sleep"},
                                                                         {"press", "nap"}})));
    ACTIONFIXTURE::actor = null;
    // The parentheses make each use of this pattern one capture group: groups 1 and 2 are the
    // times of the start and sleep rows, so the seconds are group 3.
    const std::string time = "<td>([0-9]{2}:[0-9]{2}:[0-9]{2})</td>";
    std::smatch found;
    ASSERT_TRUE(std::regex_match(
        run.output, found,
        std::regex("<table><tr><td>fit.TimedActionFixture</td><td>time</td><td>split</td></tr>"
                   "<tr><td>start</td><td>samples.Sleeper</td>" + time + "<td></td></tr>"
                   "<tr><td>press</td><td>sleep</td>" + time + "<td>([0-9.]+)</td></tr>"
                   "<tr><td>press</td><td>nap</td>" + time + "<td></td></tr></table>")))
        << run.output;
    double seconds = std::stod(found[3].str());
    // The command sleeps for 1100 ms, so a smaller figure would mean part of it went unmeasured.
    // The upper bound is loose because a busy machine may oversleep.
    EXPECT_GE(seconds, 1.1);
    EXPECT_LT(seconds, 60.0);
    EXPECT_EQ(0, run.right + run.wrong + run.ignores + run.exceptions);
}

}  // namespace
}  // namespace DRAVIX
