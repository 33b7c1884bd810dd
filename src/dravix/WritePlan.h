// The runs of one command line as they will read and write, worked out before any of them starts,
// so that a run can never write over a document: every "-Dravix <input> <output>" triple with,
// for a folder, the documents it will run (listed here once, and run from this list), and the
// check of every path the runs will write (outputs, summary pages, the JUnit report) against
// every document they read.
//
// A path is compared as the file it names: made absolute, with every symbolic link on its way
// resolved (a link to a document is the document, since an output is written through the link),
// and "." and ".." taken out, also in the part that does not exist yet. A document may be its
// own output in a single triple, as it always could; a folder run never writes into its own
// folder (FolderRun.h says so). Writes of one run over another run's output are the user's
// business, except for the JUnit report and a summary page, which would hide a document's output.
// An output folder inside its suite folder is never read as documents, and is taken only when it
// does not exist yet, is empty, or holds an earlier run's summary page: any other folder there
// holds the user's own files, which the outputs would replace.
//
// Plain values and functions over the file system; no state. Main thread only (see Object.h).
#pragma once

#include <string>
#include <vector>

#include "dravix/SuiteFolder.h"
#include "tools/String.h"

namespace DRAVIX {

struct PLANNEDRUN {
    // The names as the command line gives them.
    STRING input;
    STRING output;
    // Whether the input is a folder; its documents are then listed below, or why the folder could
    // not be read is in listError.
    bool folder = false;
    std::vector<SUITEDOCUMENT> documents;
    std::string listError;
};

// Lists the documents of aRun when its input is a folder, leaving out its output folder.
void PlanRun(PLANNEDRUN& aRun);

// Why the planned runs must not start, naming the path that would be written and the document
// (or output) it would replace; empty when every write is safe. aReportFile is the JUnit report's
// path, empty when none is written.
std::string FindUnsafeWrite(const std::vector<PLANNEDRUN>& aRuns, const std::string& aReportFile);

// aPath as the file it names: absolute, links resolved, without "." and "..".
std::string ResolvedPath(const std::string& aPath);

}  // namespace DRAVIX
