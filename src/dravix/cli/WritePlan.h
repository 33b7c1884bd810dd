// The check, before any run of a command line starts, that no run can write over a document: every
// path the planned runs (SuiteFolder.h) will write (outputs, summary pages, the JUnit report) is
// compared with every document they read, set-up documents (SetUpDocuments.h) included.
//
// A path is compared as the file it names: made absolute, with every symbolic link on its way
// resolved (a link to a document is the document, since an output is written through the link),
// and "." and ".." taken out, also in the part that does not exist yet. A document may be its
// own output in a single triple, as it always could; a folder run never writes into its own
// folder (FolderRun.h says so). Writes of one run over another run's output are the user's
// business, except for the JUnit report and a summary page, which would hide a document's output.
// An output folder inside its suite folder is never read as documents, and is taken only when it
// does not exist yet, is empty, or holds an earlier run's summary page: any other folder there
// holds the user's own files, which the outputs would replace. Two documents of a folder that
// would be written to one output (a Markdown document "a/b.md" is written as "a/b.html", beside an
// HTML "a/b.html") refuse the run too, naming both; and a Markdown document is never its own
// output, since its output is HTML.
//
// Plain values and functions over the file system; no state. Main thread only (see Object.h).
#pragma once

#include <string>
#include <vector>

#include "dravix/suite/SuiteFolder.h"

namespace DRAVIX {

// Why the planned runs must not start, naming the path that would be written and the document
// (or output) it would replace; empty when every write is safe. aReportFile is the JUnit report's
// path, empty when none is written.
std::string FindUnsafeWrite(const std::vector<PLANNEDRUN>& aRuns, const std::string& aReportFile);

// aPath as the file it names: absolute, links resolved, without "." and "..".
std::string ResolvedPath(const std::string& aPath);

}  // namespace DRAVIX
