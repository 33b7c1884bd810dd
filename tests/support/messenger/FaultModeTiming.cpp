/*
 * Starts from a default MSMTIMING and overwrites seven of its waits, so a member not set here
 * keeps its default.
 */
#include "support/messenger/FaultModeTiming.h"

#include <chrono>

namespace DRAVIX {
namespace TESTING {

ZORVANT::MSMTIMING FaultModeTiming() {
    ZORVANT::MSMTIMING timing;
    timing.tWaitStep = std::chrono::milliseconds(100);
    timing.tReceiveTimeout = std::chrono::milliseconds(1000);
    // A server delay of 2 seconds outlasts this wait, but not the 3 seconds of tHttpsTimeout.
    timing.tLoginReplyWait = std::chrono::milliseconds(1500);
    timing.tAcknowledgeWait = std::chrono::milliseconds(300);
    timing.tConnectPause = std::chrono::milliseconds(50);
    timing.tRetryPause = std::chrono::milliseconds(100);
    timing.tHttpsTimeout = std::chrono::milliseconds(3000);
    return timing;
}

}  // namespace TESTING
}  // namespace DRAVIX
