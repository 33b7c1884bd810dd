// The session waits of the messenger tests, shorter than a session's own so that many sessions
// fit in one test run. Each is used by the tests named, and by the runners they start.
#pragma once

#include "zorvant/ZQMSMessenger.h"

namespace DRAVIX {
namespace TESTING {

// The fault-mode test and its runner: short enough for hundreds of sessions in one test run, long
// enough that most of the loopback server's delays (up to 2 seconds) are waited out and some are
// not.
ZORVANT::MSMTIMING FaultModeTiming();

// The session transcripts whose waits are "short" (session-transcripts/README.md): a wait step of
// 100 ms, so thirty empty waits take 3 s.
ZORVANT::MSMTIMING TranscriptTiming();

}  // namespace TESTING
}  // namespace DRAVIX
