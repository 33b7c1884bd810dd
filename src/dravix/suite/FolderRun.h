// Folder runs: "-Dravix <folder> <output folder>" runs every document of the folder (see
// SuiteFolder.h), each exactly as a single triple would run it but in a child process of its own
// and with its SetUp and TearDown (SetUpDocuments.h), up to --jobs of them at once
// (DocumentScheduler.h), the SuiteSetUp and SuiteTearDown documents of its folders as documents of
// their own around them (SuiteSetUpEntries.h), and writes each output document to the same
// relative path below the output folder, which it creates first. What is printed is the
// scheduler's; the caller prints the total counts line and writes the reports.
//
// A document that cannot be run never stops the others; only an output folder that cannot be
// made, the output folder being the input folder, or a folder that cannot be read fails the run
// as a whole: it then prints why and is recorded as one failed document named after the folder.
// Main thread only.
#pragma once

#include <string>

#include "dravix/run/FileRunner.h"
#include "dravix/run/RunOptions.h"
#include "dravix/run/RunReport.h"
#include "dravix/suite/SuiteFolder.h"

namespace DRAVIX {

// Runs the planned folder aRun with aProgram as the program name. Documents outside the shard of
// aOptions are passed over. Appends the run to aReport.suites and sets aReport.lastCounts to its
// totals. Returns RUNSUCCEEDED when the folder ran (whatever its documents did), RUNFAILED when it
// could not.
RUNRESULT RunFolder(const std::string& aProgram, const PLANNEDRUN& aRun, const RUNOPTIONS& aOptions,
                    RUNREPORT& aReport);

}  // namespace DRAVIX
