// The command-line entry behind main: joining the process arguments into one command line,
// finding the "-Dravix <input> <output>" triples, running one FILERUNNER per triple and
// copying the last run's tallies into a RESULTS record. Main thread only.
#pragma once

#include "dravix/Results.h"
#include "tools/String.h"

namespace DRAVIX {

// Joins the arguments (quoting those with a blank that are not quoted yet) and runs them.
// Returns what RunCommandLine returns.
int RunMain(int aArgumentCount, char** aArguments, RESULTS* aResults, bool aResetStatics);

// 0 when the command line names no run; 2 after a usage error; otherwise the result of the last
// started run (1 success, 2 handled failure), or the value held before a run whose exception
// escaped it. A run that returned 2 stops all later runs.
int RunCommandLine(const STRING& aCommandLine, RESULTS* aResults, bool aResetStatics);

// Creates one fresh instance of every registered fixture class and calls its ResetStatics.
void ResetFixtureStatics();

// The whole program: runs the arguments, prints the usage text or the counts line, returns 0.
int ZedozovMain(int aArgumentCount, char** aArguments);

}  // namespace DRAVIX
