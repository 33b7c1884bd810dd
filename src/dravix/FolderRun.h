// Folder runs: "-Dravix <folder> <output folder>" runs every document of the folder (see
// SuiteFolder.h), each exactly as a single triple would run it but in a child process of its own
// (DocumentProcess.h), up to --jobs of them at once, and writes each output document to the same
// relative path below the output folder.
//
// Standard output gets, for each document in byte order of its path, whatever the document's
// run printed, then "<path>: <counts>" (or "<path>: failed run: <reason>"); the caller prints
// the total counts line. The documents' standard error follows the same order. Whatever the
// number of jobs, the text is the same: a document's output is held back until every document
// before it is done, while the first unfinished document's output is passed on as it comes.
// The output folder receives dravix-summary.html.
//
// A document that cannot be run never stops the others; only an output folder that cannot be
// made, or the output folder being the input folder, fails the run as a whole. Main thread
// only.
#pragma once

#include "dravix/Options.h"
#include "dravix/Results.h"
#include "dravix/RunReport.h"
#include "dravix/WritePlan.h"
#include "tools/String.h"

namespace DRAVIX {

// Whether aPath names a folder (following links).
bool IsFolder(const STRING& aPath);

// Runs the planned folder aRun (its documents listed) with aProgram as the program name.
// Documents outside the shard of aOptions are passed over. Records the run in aReport and the
// total counts in aResults. Returns 1 when the folder ran (whatever its documents did), 2 when it
// could not.
int RunFolder(const STRING& aProgram, const PLANNEDRUN& aRun, const RUNOPTIONS& aOptions, RUNREPORT& aReport,
              RESULTS* aResults);

}  // namespace DRAVIX
