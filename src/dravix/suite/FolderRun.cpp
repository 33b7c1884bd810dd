#include "dravix/suite/FolderRun.h"

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <ctime>
#include <vector>

#include "dravix/engine/Console.h"
#include "dravix/run/OutputPath.h"
#include "dravix/suite/DocumentScheduler.h"
#include "dravix/suite/SuiteSetUpEntries.h"
#include "tools/Exception.h"

namespace DRAVIX {

namespace {

// Creates the output folder and the folders on its way; empty, or why that failed.
std::string PrepareOutputFolder(const std::string& aOutput) {
    try {
        MakeFolders(STRING(aOutput.c_str()));
    } catch (EXCEPTION* e) {
        std::string reason = ConsoleBytes(e->GetReason());
        delete e;
        return reason;
    }
    return std::string();
}

// Why a document with aTags is left out by the tags of aOptions; empty when it runs.
std::string TagFilterReason(const std::vector<std::string>& aTags, const RUNOPTIONS& aOptions) {
    auto carries = [&aTags](const std::string& aTag) {
        return std::find(aTags.begin(), aTags.end(), aTag) != aTags.end();
    };
    for (const std::string& excluded : aOptions.excludeTags) {
        if (carries(excluded)) {
            return "not run: it carries the excluded tag " + excluded;
        }
    }
    if (aOptions.tagsGiven && std::none_of(aOptions.tags.begin(), aOptions.tags.end(), carries)) {
        std::string wanted;
        for (const std::string& tag : aOptions.tags) {
            wanted += (wanted.empty() ? "" : ", ") + tag;
        }
        return "not run: it carries none of the tags " + wanted;
    }
    return std::string();
}

// The set-up or tear-down document at aPath (relative to aRun's folder) as a document's run reads
// it; none when aPath is empty.
SECTIONFILE SectionFileOf(const PLANNEDRUN& aRun, const std::string& aPath) {
    return aPath.empty() ? SECTIONFILE{} : SECTIONFILE{JoinPath(aRun.input, aPath), aPath};
}

// Records a folder that could not be run at all as one failed document named after it.
RUNRESULT FailFolder(SUITERESULT& aSuite, const std::string& aReason, RUNREPORT& aReport) {
    WriteBytes(stdout, EscapeControls(aReason) + "\n");
    DOCUMENTRESULT failure;
    failure.name = aSuite.name;
    failure.failedRun = true;
    failure.reason = aReason;
    aSuite.documents.push_back(failure);
    aReport.suites.push_back(aSuite);
    aReport.lastCounts = TALLY();
    return RUNFAILED;
}

RUNRESULT RunListedFolder(const std::string& aProgram, const PLANNEDRUN& aRun, const RUNOPTIONS& aOptions,
                          SUITERESULT& aSuite, RUNREPORT& aReport) {
    const auto start = std::chrono::steady_clock::now();
    std::string failure = PrepareOutputFolder(aRun.output);
    if (!failure.empty()) {
        return FailFolder(aSuite, failure, aReport);
    }
    if (FOLDERIDENTITY::Of(aRun.output) == FOLDERIDENTITY::Of(aRun.input)) {
        return FailFolder(aSuite, "The output folder '" + aRun.output + "' is the input folder", aReport);
    }
    if (!aRun.listError.empty()) {
        return FailFolder(aSuite, "Cannot read folder '" + aRun.input + "': " + aRun.listError, aReport);
    }
    std::vector<SCHEDULEDDOCUMENT> scheduled;
    for (const SUITEDOCUMENT& document : aRun.documents) {
        if (aReport.TakeShardPosition(aOptions) && !document.passedBefore) {
            const std::string skip = aReport.stoppedByFailure ? std::string(kStoppedByFailureReason)
                                                              : TagFilterReason(document.tags, aOptions);
            scheduled.push_back(SCHEDULEDDOCUMENT{
                JoinPath(aRun.input, document.path), JoinPath(aRun.output, OutputPathOf(document.path)), document.path,
                document.problem, skip, document.tags, SectionFileOf(aRun, document.setUp),
                SectionFileOf(aRun, document.tearDown)});
        }
    }
    scheduled = WithSuiteSetUps(aRun, std::move(scheduled));
    DOCUMENTSCHEDULER scheduler(aProgram, scheduled, aOptions, DOCUMENTSCHEDULER::FOLDERRUN);
    aSuite.documents = scheduler.Run();
    aReport.stoppedByFailure = aReport.stoppedByFailure || scheduler.StoppedByFailure();
    aSuite.seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    aReport.lastCounts = aSuite.Totals();
    aReport.suites.push_back(aSuite);
    return RUNSUCCEEDED;
}

}  // namespace

RUNRESULT RunFolder(const std::string& aProgram, const PLANNEDRUN& aRun, const RUNOPTIONS& aOptions,
                    RUNREPORT& aReport) {
    SUITERESULT suite;
    suite.name = aRun.input;
    suite.output = aRun.output;
    suite.folder = true;
    suite.startTime = static_cast<int64_t>(time(nullptr));
    // Only a fault of the run itself gets here (the documents' faults stay in their children);
    // the children still running are stopped as the scheduler goes away.
    try {
        return RunListedFolder(aProgram, aRun, aOptions, suite, aReport);
    } catch (EXCEPTION* e) {
        std::string reason = "An unhandled exception occurred:  " + ConsoleBytes(e->GetReason());
        delete e;
        suite.documents.clear();
        return FailFolder(suite, reason, aReport);
    }
}

}  // namespace DRAVIX
