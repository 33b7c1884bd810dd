// The command line of zedozov and of every runner built with dravix_add_runner, and the one way
// into a run: ZedozovMain takes the options out of the process arguments (Options.h), reads the
// rest as words (CommandWords.h), and RunCommandLine runs each "-Dravix <input> <output>" triple
// in turn, a single document (run/DocumentRun.h) or a folder (suite/FolderRun.h), after checking
// that no run will write over a document (WritePlan.h); then the entry writes the reports, prints
// the counts line (or the usage text when no run was named) and ends with its exit code.
//
// Main thread only (see Object.h).
#pragma once

#include <string>
#include <vector>

#include "dravix/report/ResultsFile.h"
#include "dravix/run/FileRunner.h"
#include "dravix/run/RunOptions.h"
#include "dravix/run/RunReport.h"

namespace DRAVIX {

// What the process ends with.
enum EXITCODE : int {
    // Without --exit-code always, with it when every document passed.
    EXITPASSED = 0,
    // A document has wrong cells or exceptions (--exit-code).
    EXITWRONG = 1,
    // A document could not be run or the command line is wrong (--exit-code); and always for an
    // option that is not valid, or a command line that would write over one of its documents.
    EXITFAILED = 2,
    // The run was interrupted (Interruption.h).
    EXITINTERRUPTED = 130,
};

// Runs the triples among aWords (the command line's words, the program path first, the options
// already taken out) and records each run in aReport. Returns NORUN when the words name no run
// (fewer than four words, or no "-Dravix"; nothing is printed), RUNFAILED after a usage error (its
// line is printed) or a refusal to run (aReport.refusal says why), and otherwise the result of the
// last run that started: a run that failed stops every later one. When aCarried is given, it gets
// for each planned triple, in their order, the entries of the earlier results file that
// --rerun-failed carries over without running them again (none for a single document), which the
// runs of --watch write into the results files again.
RUNRESULT RunCommandLine(const std::vector<std::string>& aWords, const RUNOPTIONS& aOptions, RUNREPORT& aReport,
                         std::vector<PREVIOUSRESULTS>* aCarried = nullptr);

// The whole program. Returns the exit code.
int ZedozovMain(int aArgumentCount, char** aArguments);

}  // namespace DRAVIX
