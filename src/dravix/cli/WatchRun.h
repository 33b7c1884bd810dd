// --watch: after the first run of a command line, the run waits for its documents to change and
// runs again each document that changed (a folder's new documents included) and each document
// whose SetUp, TearDown, or SuiteSetUp or SuiteTearDown of a folder it lies in changed, with the
// suite documents of its folders around it, printing their lines as the first run did, then the
// counts line of what it ran again, and brings the reports up to date; until it is interrupted
// (Ctrl-C), which ends it at once, with no child left running. The folders are planned again for
// each round, so a new set-up document counts from the round it appears in.
//
// Changes are seen through inotify (FolderWatch.h) on the folders of the inputs, the output folder
// inside a suite left out; a burst of changes (an editor that writes a file in several steps, a
// checkout of many files) is taken as one, once the folders have been quiet for a moment. Main
// thread only (see Object.h).
#pragma once

#include <string>
#include <vector>

#include "dravix/report/ResultsFile.h"
#include "dravix/run/RunOptions.h"
#include "dravix/run/RunReport.h"

namespace DRAVIX {

// Watches the triples among aWords (as RunCommandLine takes them) and runs again what changes,
// keeping aReport (the first run's) up to date with the last run of each document. Returns when
// the run is interrupted, or at once when nothing can be watched (it then says so). aCarried are
// the entries the first run carried over for each triple (RunCommandLine), which every results
// file written again keeps beside the documents that ran.
void WatchAndRunAgain(const std::vector<std::string>& aWords, const RUNOPTIONS& aOptions,
                      const std::vector<PREVIOUSRESULTS>& aCarried, RUNREPORT& aReport);

}  // namespace DRAVIX
