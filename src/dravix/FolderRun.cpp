/*
 * Carries one planned folder from its checks to its recorded result. RunFolder starts the suite
 * record and hands it to RunListedFolder, which prepares the output folder, picks the documents of
 * the shard, lets the scheduler run them, and then derives totals, summary page and report entry
 * from what came back. Checks that fail, and exceptions that escape, go through FailFolder
 * instead, which records the folder as a single failed document. The suite is copied into the
 * report as the last step of filling it, so later changes to it would not show there.
 */
#include "dravix/FolderRun.h"

#include <chrono>
#include <cstdio>
#include <ctime>
#include <sys/stat.h>
#include <vector>

#include "dravix/Console.h"
#include "dravix/DocumentScheduler.h"
#include "dravix/DocumentRun.h"
#include "dravix/FileRunner.h"
#include "dravix/SummaryPage.h"
#include "dravix/SuiteFolder.h"
#include "tools/Exception.h"

namespace DRAVIX {

namespace {

// A steady clock keeps the measured duration right when the system time is changed during the run;
// the calendar start time is taken separately in RunFolder.
typedef std::chrono::steady_clock CLOCK;

// Creates the output folder and the folders on its way; empty, or why that failed.
std::string PrepareOutputFolder(const STRING& aOutput) {
    PTR<FILERUNNER> runner(new FILERUNNER());
    try {
        runner->PrepareOutputPath(aOutput + "/" + kSummaryPageName);
    } catch (EXCEPTION* e) {
        // The reason is copied out before the exception that holds it is deleted.
        std::string reason = ConsoleBytes(e->GetReason());
        delete e;
        return reason;
    }
    return std::string();
}

// Records a folder that could not be run at all as one failed document named after it.
int FailFolder(SUITERESULT& aSuite, const std::string& aReason, RUNREPORT& aReport, RESULTS* aResults) {
    // Control characters are escaped only for the printed line; the report keeps the reason as it
    // was given.
    WriteBytes(stdout, EscapeControls(aReason) + "\n");
    DOCUMENTRESULT failure;
    failure.name = aSuite.name;
    failure.failedRun = true;
    failure.reason = aReason;
    aSuite.documents.push_back(failure);
    aReport.suites.push_back(aSuite);
    // No document ran, so the counts text is that of a fresh COUNTS.
    aResults->SetCountsText(COUNTS().ToString());
    return 2;
}

}  // namespace

bool IsFolder(const STRING& aPath) {
    struct stat status;
    // The mode is looked at only after stat succeeds, since a failed call leaves status unset. A
    // path that cannot be examined therefore counts as no folder.
    return stat(NameBytes(aPath).c_str(), &status) == 0 && S_ISDIR(status.st_mode);
}

namespace {

// Runs the folder named aSuite.name into aOutput.
int RunListedFolder(const STRING& aProgram, const PLANNEDRUN& aRun, const RUNOPTIONS& aOptions, SUITERESULT& aSuite,
                    RUNREPORT& aReport, RESULTS* aResults) {
    const CLOCK::time_point start = CLOCK::now();
    const std::string folder = aSuite.name;
    const std::string outputFolder = NameBytes(aRun.output);

    std::string failure = PrepareOutputFolder(aRun.output);
    if (!failure.empty()) {
        return FailFolder(aSuite, failure, aReport, aResults);
    }
    // Outputs keep the relative paths of their inputs, so with one folder for both, each would
    // overwrite its source. This has to be settled before any document runs.
    if (FOLDERIDENTITY::Of(outputFolder) == FOLDERIDENTITY::Of(folder)) {
        return FailFolder(aSuite, "The output folder '" + outputFolder + "' is the input folder", aReport, aResults);
    }
    if (!aRun.listError.empty()) {
        return FailFolder(aSuite, "Cannot read folder '" + folder + "': " + aRun.listError, aReport, aResults);
    }
    std::vector<SUITEDOCUMENT> documents;
    for (const SUITEDOCUMENT& document : aRun.documents) {
        // Asked once for every listed document, including those then passed over, because the
        // position is tracked in the report and not in this loop.
        if (aReport.TakeShardPosition(aOptions)) {
            documents.push_back(document);
        }
    }

    std::vector<SCHEDULEDDOCUMENT> scheduled;
    for (const SUITEDOCUMENT& document : documents) {
        // A document "a/b.html" is read from that path below the input folder and written to the
        // same path below the output folder.
        scheduled.push_back(SCHEDULEDDOCUMENT{JoinSuitePath(folder, document.path),
                                              JoinSuitePath(outputFolder, document.path), document.path,
                                              document.problem});
    }
    aSuite.documents = DOCUMENTSCHEDULER(aProgram, scheduled, aOptions, DOCUMENTSCHEDULER::FOLDERRUN).Run();
    // Taken before the summary page is written, so the page can show the time and its own writing
    // is not counted.
    aSuite.seconds = std::chrono::duration<double>(CLOCK::now() - start).count();

    DOCUMENTRESULT totals = aSuite.Totals();
    aResults->SetRight(totals.right);
    aResults->SetWrong(totals.wrong);
    aResults->SetIgnores(totals.ignores);
    aResults->SetExceptions(totals.exceptions);
    aResults->SetCountsText(STRING((totals.CountsText() + "\n").c_str()));

    std::string pageError;
    if (!WriteSummaryPage(JoinSuitePath(outputFolder, kSummaryPageName), outputFolder, aSuite, pageError)) {
        // A missing page is only reported: the documents have run, so their results are still
        // recorded and the return value stays 1.
        WriteBytes(stdout, "Cannot write the summary page: " + pageError + "\n");
    }
    aReport.suites.push_back(aSuite);
    return 1;
}

}  // namespace

int RunFolder(const STRING& aProgram, const PLANNEDRUN& aRun, const RUNOPTIONS& aOptions, RUNREPORT& aReport,
              RESULTS* aResults) {
    // Declared outside the try block so that the handler can still record the folder under its
    // name.
    SUITERESULT suite;
    suite.name = NameBytes(aRun.input);
    suite.output = NameBytes(aRun.output);
    suite.folder = true;
    suite.startTime = static_cast<int64_t>(time(nullptr));
    // Only a fault of the run itself gets here (the documents' faults stay in their children);
    // the children still running are stopped as the scheduler goes away.
    try {
        return RunListedFolder(aProgram, aRun, aOptions, suite, aReport, aResults);
    } catch (EXCEPTION* e) {
        std::string reason = "An unhandled exception occurred:  " + ConsoleBytes(e->GetReason());
        delete e;
        // Results gathered before the fault are dropped, leaving the failure as the suite's only
        // entry.
        suite.documents.clear();
        return FailFolder(suite, reason, aReport, aResults);
    }
}

}  // namespace DRAVIX
