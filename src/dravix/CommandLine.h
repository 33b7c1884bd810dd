// The command-line entry behind main: taking the options out of the process arguments, joining
// the rest into one command line, finding the "-Dravix <input> <output>" triples, running one
// FILERUNNER per triple and copying the last run's tallies into a RESULTS record. Main thread
// only.
#pragma once

#include "dravix/Options.h"
#include "dravix/Results.h"
#include "dravix/RunReport.h"
#include "tools/String.h"

namespace DRAVIX {

// Joins the arguments (quoting those with a blank that are not quoted yet) and runs them.
// Returns what RunCommandLine returns.
int RunMain(int aArgumentCount, char** aArguments, RESULTS* aResults, bool aResetStatics);

// 0 when the command line names no run; 2 after a usage error; otherwise the result of the last
// started run (1 success, 2 handled failure), or the value held before a run whose exception
// escaped it. A run that returned 2 stops all later runs.
int RunCommandLine(const STRING& aCommandLine, RESULTS* aResults, bool aResetStatics);

// As above, with the options of the command line: documents outside the shard are passed over,
// and every document that runs is recorded in aReport (a usage error too).
int RunCommandLine(const STRING& aCommandLine, RESULTS* aResults, bool aResetStatics,
                   const RUNOPTIONS& aOptions, RUNREPORT& aReport);

// Creates one fresh instance of every registered fixture class and calls its ResetStatics.
void ResetFixtureStatics();

// The whole program: takes the options out of the arguments, runs the rest, prints the usage
// text or the counts line. Returns the exit code: 0, unless --exit-code asks for the outcome
// or an option was refused (2).
int ZedozovMain(int aArgumentCount, char** aArguments);

}  // namespace DRAVIX
