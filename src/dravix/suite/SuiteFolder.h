// The documents of a suite folder: every *.html, *.htm, *.md and *.markdown file below it (the
// extension in any letter case; a Markdown document is written as *.html, see OutputPathOf),
// found recursively, names starting with "." passed over, other files ignored,
// listed by their path relative to the folder with "/" between the parts, in byte order. A folder
// run then takes its set-up and tear-down documents out of that list (SetUpDocuments.h).
//
// Symbolic links are followed, to files and to folders alike, but a link back to a folder that
// is being walked (a loop) is passed over, so the walk always ends. One folder can be left out:
// the output folder, when it lies inside the suite, so that a run never takes its own results
// for documents.
//
// Plain functions over the file system; no state.
#pragma once

#include <string>
#include <sys/types.h>
#include <vector>

namespace DRAVIX {

struct SUITEDOCUMENT {
    // Relative to the suite folder, "/" between the parts; a folder that could not be read ends
    // in "/".
    std::string path;
    // Why the entry cannot be run at all (a folder that cannot be read, a name that is not a
    // file, such as a pipe a reader would wait on for ever); empty for an ordinary document.
    std::string problem;
    // The tags the document declares (see DocumentTags.h), read when the run is planned.
    std::vector<std::string> tags;
    // It passed in the results of the run before, which --rerun-failed does not repeat: it is not
    // run, and the results carry its earlier entry over.
    bool passedBefore = false;
    // The SetUp and TearDown documents whose tables run in its run, before and after its own (see
    // SetUpDocuments.h), by their paths relative to the suite folder; empty when it has none.
    std::string setUp{};
    std::string tearDown{};
};

// A document of a suite folder that is no test of its own but sets up or tears down others: by
// its name without the extension, in any letter case, "SetUp" and "TearDown" run their tables in
// the run of every document they apply to, "SuiteSetUp" and "SuiteTearDown" run once, as runs of
// their own, before and after the documents below their folder (SetUpDocuments.h).
struct SETUPDOCUMENT {
    enum ROLE { SETUP, TEARDOWN, SUITESETUP, SUITETEARDOWN };

    // Relative to the suite folder, "/" between the parts.
    std::string path;
    ROLE role = SETUP;
};

// Identifies a folder on disk whatever path names it.
struct FOLDERIDENTITY {
    dev_t device = 0;
    ino_t inode = 0;
    bool known = false;

    // The identity of the folder aPath names (following links); unknown when it cannot be read.
    static FOLDERIDENTITY Of(const std::string& aPath);
    bool operator==(const FOLDERIDENTITY& aOther) const {
        return known && aOther.known && device == aOther.device && inode == aOther.inode;
    }
};

// One "-Dravix <input> <output>" triple of a command line as it will run: for a folder, with the
// documents it will run, listed once before any run of the command line starts, and run from this
// list.
struct PLANNEDRUN {
    // The names as the command line gives them.
    std::string input;
    std::string output;
    // Whether the input is a folder; its documents are then listed below, or why the folder could
    // not be read is in listError.
    bool folder = false;
    // The documents that run as tests, in the order of their paths.
    std::vector<SUITEDOCUMENT> documents;
    // The set-up and tear-down documents of the folder, in the order of their paths; none of them
    // is among the documents.
    std::vector<SETUPDOCUMENT> setUps;
    std::string listError;
    // Why the set-up documents cannot be told apart: two of one role in one folder, named as the
    // command line shows them. Nothing of the command line then runs.
    std::string setUpProblem;
    // Why a document's tags cannot be read ("<path>: <reason>"), for the first such document;
    // nothing of the command line then runs.
    std::string tagProblem;
};

// Whether aPath names a folder (following links).
bool IsFolder(const std::string& aPath);

// Lists the documents of aRun when its input is a folder, leaving out its output folder, and sorts
// out its set-up documents (SortOutSetUpDocuments).
void PlanRun(PLANNEDRUN& aRun);

// Reads the tags of aRun's documents that are to run (not those that passed before), noting in
// tagProblem the first that cannot be read.
void ReadTagsOf(PLANNEDRUN& aRun);

// Reads the tags aPath declares (the first 64 KiB of it, where its head is) into aTags. False,
// with aProblem, when a declaration holds a word that is no tag; a file that cannot be read has
// none (its run says why).
bool ReadDocumentTags(const std::string& aPath, std::vector<std::string>& aTags, std::string& aProblem);

// Whether aName ends in ".html", ".htm", ".md" or ".markdown", in any letter case.
bool IsDocumentName(const std::string& aName);

// Lists the documents below aFolder, leaving out the folder aExcluded (when known). Returns
// false with aError (the system's reason) when aFolder itself cannot be read.
bool ListSuiteDocuments(const std::string& aFolder, const FOLDERIDENTITY& aExcluded,
                        std::vector<SUITEDOCUMENT>& aDocuments, std::string& aError);

}  // namespace DRAVIX
