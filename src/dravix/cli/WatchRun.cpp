#include "dravix/cli/WatchRun.h"

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <poll.h>
#include <set>
#include <unistd.h>

#include "dravix/cli/RunSteps.h"
#include "dravix/cli/WritePlan.h"
#include "dravix/engine/Console.h"
#include "dravix/report/JUnitReport.h"
#include "dravix/run/OutputPath.h"
#include "dravix/suite/FolderRun.h"
#include "dravix/suite/FolderWatch.h"
#include "dravix/suite/Interruption.h"
#include "dravix/suite/SetUpDocuments.h"

namespace DRAVIX {

namespace {

// How long the folders must stay quiet before a burst of changes is run.
const int kQuietMs = 200;

// Replaces the results of aSuite's documents that ran again with those of aAgain, adding new ones.
void Merge(SUITERESULT& aSuite, const SUITERESULT& aAgain) {
    for (const DOCUMENTRESULT& document : aAgain.documents) {
        bool replaced = false;
        for (DOCUMENTRESULT& earlier : aSuite.documents) {
            if (earlier.name == document.name) {
                earlier = document;
                replaced = true;
            }
        }
        if (!replaced) {
            aSuite.documents.push_back(document);
        }
    }
    std::sort(aSuite.documents.begin(), aSuite.documents.end(),
              [](const DOCUMENTRESULT& aLeft, const DOCUMENTRESULT& aRight) { return aLeft.name < aRight.name; });
}

// The suite of aReport that records aRun (by its input and output), made when there is none yet.
SUITERESULT& SuiteOf(RUNREPORT& aReport, const PLANNEDRUN& aRun) {
    for (SUITERESULT& suite : aReport.suites) {
        if (suite.name == aRun.input && suite.output == aRun.output) {
            return suite;
        }
    }
    SUITERESULT suite;
    suite.name = aRun.input;
    suite.output = aRun.output;
    suite.folder = aRun.folder;
    aReport.suites.push_back(suite);
    return aReport.suites.back();
}

// The documents of aRun that run again after the files aChanged (resolved) changed: those that
// changed themselves and those whose runs use a set-up document that changed (SetUpDocuments.h).
// Their SuiteSetUps and SuiteTearDowns then run around them again, as in any folder run.
std::vector<SUITEDOCUMENT> ToRunAgain(const PLANNEDRUN& aRun, const std::set<std::string>& aChanged) {
    auto hasChanged = [&](const std::string& aPath) {
        return aChanged.count(ResolvedPath(JoinPath(aRun.input, aPath))) != 0;
    };
    std::vector<const SETUPDOCUMENT*> changedSetUps;
    for (const SETUPDOCUMENT& setUp : aRun.setUps) {
        if (hasChanged(setUp.path)) {
            changedSetUps.push_back(&setUp);
        }
    }
    std::vector<SUITEDOCUMENT> documents;
    for (const SUITEDOCUMENT& document : aRun.documents) {
        if (hasChanged(document.path) ||
            std::any_of(changedSetUps.begin(), changedSetUps.end(),
                        [&document](const SETUPDOCUMENT* aSetUp) { return Uses(document, *aSetUp); })) {
            documents.push_back(document);
        }
    }
    return documents;
}

// Waits until the watch has changes and the folders then stay quiet, or the run is interrupted.
// False when it is interrupted.
bool WaitForChanges(FOLDERWATCH& aWatch, int aWake, std::set<std::string>& aChanged) {
    bool seen = false;
    for (;;) {
        if (InterruptingSignal() != 0) {
            return false;
        }
        pollfd descriptors[2] = {{aWatch.Descriptor(), POLLIN, 0}, {aWake, POLLIN, 0}};
        int ready = poll(descriptors, 2, seen ? kQuietMs : -1);
        if (ready < 0 && errno != EINTR) {
            return false;
        }
        if (ready == 0 && seen) {
            return true;
        }
        std::vector<std::string> changed;
        aWatch.Collect(changed);
        for (const std::string& path : changed) {
            aChanged.insert(ResolvedPath(path));
            seen = true;
        }
    }
}

}  // namespace

void WatchAndRunAgain(const std::vector<std::string>& aWords, const RUNOPTIONS& aOptions,
                      const std::vector<PREVIOUSRESULTS>& aCarried, RUNREPORT& aReport) {
    std::vector<PLANNEDRUN> plan = PlanRuns(aWords);
    FOLDERWATCH watch;
    size_t watched = 0;
    for (const PLANNEDRUN& run : plan) {
        const std::string folder = run.folder ? run.input : ResolvedPath(run.input + "/..");
        watched += watch.Watch(folder, FOLDERIDENTITY::Of(run.folder ? run.output : std::string()));
    }
    if (watched == 0) {
        fprintf(stderr, "%s: --watch: there is nothing to watch\n", aWords.at(0).c_str());
        return;
    }
    // An interruption while the run waits ends the wait, and with it the watch.
    FILEDESCRIPTOR wakeRead;
    FILEDESCRIPTOR wakeWrite;
    if (!FILEDESCRIPTOR::OpenPipe(wakeRead, wakeWrite)) {
        return;
    }
    wakeWrite.SetNonBlocking();
    ORDEREDSTOP orderedStop(nullptr, 0, wakeWrite.Get());
    fprintf(stderr, "Watching for changes; Ctrl-C ends the run.\n");
    fflush(stderr);

    std::set<std::string> changed;
    while (WaitForChanges(watch, wakeRead.Get(), changed)) {
        // The folders are listed again, so that a new document is seen; only what changed runs.
        std::vector<PLANNEDRUN> again = PlanRuns(aWords);
        RUNOPTIONS options = aOptions;
        options.shardCount = 1;
        options.shardIndex = 0;
        options.rerunFailed = false;
        RUNREPORT round;
        TALLY counts;
        bool ran = false;
        for (size_t i = 0; i < again.size() && InterruptingSignal() == 0; ++i) {
            PLANNEDRUN& run = again[i];
            if (!run.folder) {
                if (changed.count(ResolvedPath(run.input)) != 0) {
                    RunSingleDocument(aWords[0], run, options, false, RUNSUCCEEDED, round);
                    counts += *round.lastCounts;
                    SuiteOf(aReport, run) = round.suites.back();
                    ran = true;
                }
                continue;
            }
            if (!run.setUpProblem.empty()) {
                fprintf(stderr, "%s: %s; the folder was not run again\n", aWords[0].c_str(), run.setUpProblem.c_str());
                fflush(stderr);
                continue;
            }
            run.documents = ToRunAgain(run, changed);
            if (run.documents.empty()) {
                continue;
            }
            // Only the documents that run again are read for their tags: a change to one document
            // of a large suite does not open all of them.
            ReadTagsOf(run);
            if (RunFolder(aWords[0], run, options, round) == RUNSUCCEEDED) {
                counts += *round.lastCounts;
                SUITERESULT& suite = SuiteOf(aReport, run);
                Merge(suite, round.suites.back());
                // The words are planned as the first run planned them, so triple i is its triple i.
                WriteFolderReports(suite, i < aCarried.size() ? aCarried[i] : PREVIOUSRESULTS());
                ran = true;
            }
        }
        changed.clear();
        if (ran) {
            printf("%s\n\n", counts.Text().c_str());
            fflush(stdout);
            std::string error;
            if (!aOptions.junitFile.empty() && !WriteJUnitReport(aOptions.junitFile, aReport, error)) {
                fprintf(stderr, "%s: cannot write the JUnit report '%s': %s\n", aWords[0].c_str(),
                        EscapeControls(aOptions.junitFile).c_str(), error.c_str());
            }
        }
    }
}

}  // namespace DRAVIX
