// The runner of the fault-mode test: zedozov's command line and fixtures, with every messenger
// session taking the test's short waits, set before main runs.
#include "support/messenger/SessionTimings.h"

namespace {

const bool kShortWaits = [] {
    ZORVANT::MSMTIMING::SetDefault(DRAVIX::TESTING::FaultModeTiming());
    return true;
}();

}  // namespace
