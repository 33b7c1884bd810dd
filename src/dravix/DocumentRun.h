// Running one document in this process, exactly as a "-Dravix <input> <output>" triple runs it:
// a FILERUNNER inside the guard that turns whatever escapes it into a printed line, the fixture
// statics reset after it, the tallies copied into the RESULTS record, and the outcome recorded
// for the exit code and the reports. Main thread only.
#pragma once

#include "dravix/Results.h"
#include "dravix/RunReport.h"
#include "tools/String.h"

namespace DRAVIX {

// Runs aInput to aOutput. Returns the runner's result (1 success, 2 a failure it printed), or
// aPreviousResult when an exception escaped the runner. Fills aResults as the entry does and
// aDocument's counts, failure and time (not its name). With aProcessEnds the caller promises that
// the process ends soon after the call: the runner and its document tree are then left for the
// system to take back with the whole process rather than released element by element.
int RunDocument(const STRING& aProgram, const STRING& aInput, const STRING& aOutput, bool aResetStatics,
                int aPreviousResult, RESULTS* aResults, DOCUMENTRESULT& aDocument, bool aProcessEnds = false);

// The bytes of a name that came from the command line (which widened them one by one).
std::string NameBytes(const STRING& aName);

}  // namespace DRAVIX
