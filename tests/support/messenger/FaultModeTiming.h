// The waits of the sessions in the fault-mode test, shared by the test and the runner it starts:
// short enough for hundreds of sessions in one test run, long enough that most of the loopback
// server's delays (up to 2 seconds) are waited out and some are not.
#pragma once

#include "zorvant/ZQMSMessenger.h"

namespace DRAVIX {
namespace TESTING {

ZORVANT::MSMTIMING FaultModeTiming();

}  // namespace TESTING
}  // namespace DRAVIX
