// The waits of the sessions in the fault-mode test, shared by the test and the runner it starts:
// short enough for hundreds of sessions in one test run, long enough that most of the loopback
// server's delays (up to 2 seconds) are waited out and some are not.
#pragma once

#include <chrono>

#include "zorvant/ZQMSMessenger.h"

namespace MSMTESTING {

inline ZORVANT::MSMTIMING FaultModeTiming() {
    ZORVANT::MSMTIMING timing;
    timing.tWaitStep = std::chrono::milliseconds(100);
    timing.tReceiveTimeout = std::chrono::milliseconds(1000);
    timing.tLoginReplyWait = std::chrono::milliseconds(1500);
    timing.tAcknowledgeWait = std::chrono::milliseconds(300);
    timing.tConnectPause = std::chrono::milliseconds(50);
    timing.tRetryPause = std::chrono::milliseconds(100);
    timing.tHttpsTimeout = std::chrono::milliseconds(3000);
    return timing;
}

}  // namespace MSMTESTING
