// DOCUMENTSCHEDULER: runs documents in child processes (DocumentProcess.h), up to --jobs of them at
// once, stops one that takes longer than --timeout, and passes on what they print in list order.
//
// Standard output gets, for each document in list order, whatever the document's run printed and,
// in a folder run, then "<name>: <counts>" (or "<name>: failed run: <reason>"). The documents'
// standard error follows the same order. Whatever the number of jobs, the text is the same: a
// document's output is held back until every document before it is done, while the first
// unfinished document's output is passed on as it comes. Documents start in list order; one that
// awaits others (SCHEDULEDDOCUMENT) starts only once they are done, and holds back those after it.
// An interruption (Interruption.h) stops the documents that still run and reports them, and those
// not started, as not run. Under --fail-fast, once a document has failed no further one is started
// (those running finish), except a clean-up whose awaited documents include one that was started;
// those not started are reported as not run.
//
// Ownership: owns the children while they run, and the signal handling of the run (ChildWatch.h).
// Not copyable. Threads: main thread only (see Object.h).
#pragma once

#include <string>
#include <vector>

#include "dravix/run/DocumentRun.h"
#include "dravix/run/RunOptions.h"
#include "dravix/run/RunReport.h"

namespace DRAVIX {

// What a document not started under --fail-fast is reported with.
extern const char kStoppedByFailureReason[];

struct SCHEDULEDDOCUMENT {
    std::string input;
    std::string output;
    // The name its lines and results carry.
    std::string name;
    // Why it cannot be run at all (see SuiteFolder.h); empty for an ordinary document.
    std::string problem;
    // Why it is not to be run (its tags), which its result then says; empty when it runs.
    std::string skipReason;
    std::vector<std::string> tags;
    // The set-up and tear-down documents whose tables run in its run (see DOCUMENTREQUEST).
    SECTIONFILE setUp{};
    SECTIONFILE tearDown{};
    // The documents of the list that must be done before it starts, by their indexes: from
    // firstAwaited up to, not including, endAwaited (none when they are equal). All come before
    // it, so that documents still start in list order. A document below a SuiteSetUp awaits it, a
    // SuiteTearDown every entry of its folder (SuiteSetUpEntries.h).
    size_t firstAwaited = 0;
    size_t endAwaited = 0;
    // A clean-up (a SuiteTearDown): after a failure under --fail-fast it still starts when one of
    // the documents it awaits was started, so that what they set up is taken down.
    bool cleanUp = false;
};

class DOCUMENTSCHEDULER {
public:
    // FOLDERRUN prints a line for each document, and a document that died leaves an empty output
    // only where there was none (an earlier output stays, since the run that would replace it
    // never ended). SINGLEDOCUMENT prints no line of its own, and a document that died leaves its
    // output as any failed single run leaves it: empty, unless it is the input document.
    enum MODE { FOLDERRUN, SINGLEDOCUMENT };

    DOCUMENTSCHEDULER(const std::string& aProgram, const std::vector<SCHEDULEDDOCUMENT>& aDocuments,
                      const RUNOPTIONS& aOptions, MODE aMode);
    DOCUMENTSCHEDULER(const DOCUMENTSCHEDULER&) = delete;
    DOCUMENTSCHEDULER& operator=(const DOCUMENTSCHEDULER&) = delete;
    ~DOCUMENTSCHEDULER();

    // Runs every document; their results in list order, each named after its document.
    std::vector<DOCUMENTRESULT> Run();

    // Whether --fail-fast stopped the run: a document failed, and those after it were not started.
    bool StoppedByFailure() const;

private:
    class STATE;
    STATE* state;
};

}  // namespace DRAVIX
