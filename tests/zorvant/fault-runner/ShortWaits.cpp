// The runner of the fault-mode test: zedozov's command line and fixtures, with every messenger
// session taking the test's short waits, set before main runs.
#include "zorvant/fault_mode_timing.h"

namespace {

const bool kShortWaits = [] {
    ZORVANT::MSMTIMING::SetDefault(MSMTESTING::FaultModeTiming());
    return true;
}();

}  // namespace
