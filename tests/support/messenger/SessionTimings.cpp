#include "support/messenger/SessionTimings.h"

#include <chrono>

namespace DRAVIX {
namespace TESTING {

using std::chrono::milliseconds;

ZORVANT::MSMTIMING FaultModeTiming() {
    return {.tWaitStep = milliseconds(100),
            .tReceiveTimeout = milliseconds(1000),
            .tLoginReplyWait = milliseconds(1500),
            .tAcknowledgeWait = milliseconds(300),
            .tConnectPause = milliseconds(50),
            .tRetryPause = milliseconds(100),
            .tHttpsTimeout = milliseconds(3000)};
}

ZORVANT::MSMTIMING TranscriptTiming() {
    return {.tWaitStep = milliseconds(100),
            .tReceiveTimeout = milliseconds(2000),
            .tLoginReplyWait = milliseconds(400),
            .tAcknowledgeWait = milliseconds(150),
            .tConnectPause = milliseconds(10),
            .tRetryPause = milliseconds(10),
            .tHttpsTimeout = milliseconds(10000)};
}

}  // namespace TESTING
}  // namespace DRAVIX
