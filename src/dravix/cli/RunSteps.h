// The steps of a command line's runs, shared by its first run (CommandLine.h) and the runs again
// of --watch (WatchRun.h): planning the triples, preparing them (the write check, tags, earlier
// results), running a single document, recording runs that did not happen, and writing a folder's
// reports. Main thread only (see Object.h).
#pragma once

#include <string>
#include <vector>

#include "dravix/report/ResultsFile.h"
#include "dravix/run/FileRunner.h"
#include "dravix/run/RunOptions.h"
#include "dravix/run/RunReport.h"
#include "dravix/suite/SuiteFolder.h"

namespace DRAVIX {

// The triples of the command line that may run: those before the first "-Dravix" that lacks its
// two names, each folder with its documents listed.
std::vector<PLANNEDRUN> PlanRuns(const std::vector<std::string>& aWords);

// Reads what the planned runs need from earlier runs (the results --rerun-failed repeats the
// failures of, the times --timings balances the shards by) into aCarried and aReport, and says why
// the command line must not run: a folder has two set-up documents of one role, a run would write
// over a document, a document's tags cannot be read, a results file cannot be read. Empty when it
// may run.
std::string PrepareRuns(std::vector<PLANNEDRUN>& aPlan, const RUNOPTIONS& aOptions, RUNREPORT& aReport,
                        std::vector<PREVIOUSRESULTS>& aCarried);

// Removes the reports an earlier run left where this one writes its own (the JUnit report, the
// summary page and the results file of each folder), so that however this run ends, no report of
// another run is left to be read as its result.
void RemoveEarlierReports(const std::vector<PLANNEDRUN>& aRuns, const std::string& aReportFile);

// Records the runs from aFrom to aTo, which did not happen, as documents not run with aReason;
// with aOptions only the documents of this shard (each taking its shard position), without them
// every document (whose positions were taken).
void RecordNotRun(const std::vector<PLANNEDRUN>& aRuns, size_t aFrom, size_t aTo, const char* aReason,
                  RUNREPORT& aReport, const RUNOPTIONS* aOptions = nullptr);

// Writes the summary page and the results file of a folder run into its output folder, or says
// why it cannot. aCarried are the documents --rerun-failed did not run again.
void WriteFolderReports(const SUITERESULT& aSuite, const PREVIOUSRESULTS& aCarried);

// Runs the single document of aRun (in a child process under --timeout), recording it in aReport.
// aPrevious is the result the command line holds before it, which it keeps when an exception
// escapes the run.
RUNRESULT RunSingleDocument(const std::string& aProgram, const PLANNEDRUN& aRun, const RUNOPTIONS& aOptions,
                            bool aLastRun, RUNRESULT aPrevious, RUNREPORT& aReport);

}  // namespace DRAVIX
