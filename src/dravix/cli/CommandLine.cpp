#include "dravix/cli/CommandLine.h"

#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <fcntl.h>
#include <string>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

#include "dravix/cli/CommandWords.h"
#include "dravix/cli/Options.h"
#include "dravix/cli/RunSteps.h"
#include "dravix/cli/ShardSplit.h"
#include "dravix/cli/WatchRun.h"
#include "dravix/cli/WritePlan.h"
#include "dravix/engine/Console.h"
#include "dravix/engine/Fixture.h"
#include "dravix/engine/FixtureRegistry.h"
#include "dravix/report/JUnitReport.h"
#include "dravix/report/ReportText.h"
#include "dravix/report/ResultsFile.h"
#include "dravix/report/SummaryPage.h"
#include "dravix/run/DocumentRun.h"
#include "dravix/run/OutputPath.h"
#include "dravix/run/Usage.h"
#include "dravix/suite/DocumentScheduler.h"
#include "dravix/suite/FolderRun.h"
#include "dravix/suite/Interruption.h"

namespace DRAVIX {

namespace {

// Creates the file (or updates its time), as a test driver that splits a target into shards
// expects of a program that honours the shard.
void TouchShardStatusFile() {
    const char* path = getenv("TEST_SHARD_STATUS_FILE");
    if (path == nullptr || *path == '\0') {
        return;
    }
    int descriptor = open(path, O_WRONLY | O_CREAT | O_CLOEXEC, 0666);
    if (descriptor < 0) {
        return;
    }
    futimens(descriptor, nullptr);
    close(descriptor);
}

// Whether a "-Dravix" word follows from aFrom on, so that another document may still be run.
bool HasLaterRun(const std::vector<std::string>& aWords, size_t aFrom) {
    for (size_t i = aFrom; i < aWords.size(); ++i) {
        if (aWords[i] == "-Dravix") {
            return true;
        }
    }
    return false;
}

const char* GetEnvironment(const char* aName) {
    return getenv(aName);
}

}  // namespace

RUNRESULT RunCommandLine(const std::vector<std::string>& aWords, const RUNOPTIONS& aOptions, RUNREPORT& aReport,
                         std::vector<PREVIOUSRESULTS>* aCarried) {
    if (aWords.size() < 4) {
        return NORUN;
    }
    // Nothing runs when any run would write over a document, or cannot be prepared.
    std::vector<PLANNEDRUN> plan = PlanRuns(aWords);
    std::vector<PREVIOUSRESULTS> ownCarried;
    std::vector<PREVIOUSRESULTS>& carried = aCarried != nullptr ? *aCarried : ownCarried;
    aReport.refusal = PrepareRuns(plan, aOptions, aReport, carried);
    if (!aReport.refusal.empty()) {
        return RUNFAILED;
    }
    RemoveEarlierReports(plan, aOptions.junitFile);
    const std::string& program = aWords[0];
    size_t planned = 0;
    RUNRESULT result = NORUN;
    for (size_t i = 1; i < aWords.size(); ++i) {
        if (aWords[i] != "-Dravix") {
            continue;
        }
        if (aWords.size() - i < 3) {
            PrintShortUsage(STRING(program.c_str()));
            result = RUNFAILED;
            aReport.usageError = true;
        }
        if (result == RUNFAILED) {
            continue;
        }
        if (InterruptingSignal() != 0) {
            RecordNotRun(plan, planned, plan.size(), "not run: the run was interrupted", aReport, &aOptions);
            break;
        }
        const PLANNEDRUN& run = plan.at(planned++);
        i += 2;
        if (run.folder) {
            result = RunFolder(program, run, aOptions, aReport);
            if (result == RUNSUCCEEDED) {
                WriteFolderReports(aReport.suites.back(), carried.at(planned - 1));
            }
        } else if (!aReport.TakeShardPosition(aOptions)) {
            // Another shard runs this document. When no run happens at all the shard still
            // reports a counts line, of nothing.
            if (result == NORUN) {
                result = RUNSUCCEEDED;
                aReport.lastCounts = TALLY();
            }
        } else if (aReport.stoppedByFailure) {
            RecordNotRun(plan, planned - 1, planned, kStoppedByFailureReason, aReport);
        } else {
            result = RunSingleDocument(program, run, aOptions, !HasLaterRun(aWords, i + 1), result, aReport);
            const DOCUMENTRESULT::VERDICT verdict = aReport.suites.back().documents.back().Verdict();
            aReport.stoppedByFailure = aOptions.failFast && verdict != DOCUMENTRESULT::PASSED;
        }
    }
    return result;
}

int ZedozovMain(int aArgumentCount, char** aArguments) {
    const char* program = aArgumentCount > 0 ? aArguments[0] : "zedozov";
    std::vector<std::string> arguments(aArguments, aArguments + (aArgumentCount > 0 ? aArgumentCount : 0));
    RUNOPTIONS options;
    std::string error;
    if (!ParseOptions(arguments, options, error) || !ApplyShardEnvironment(options, error, GetEnvironment)) {
        fprintf(stderr, "%s: %s\n", program, error.c_str());
        PrintHelp(stderr, program);
        return EXITFAILED;
    }
    if (options.help) {
        PrintHelp(stdout, program);
        fflush(stdout);
        return EXITPASSED;
    }
    if (options.version) {
        PrintVersion(stdout, program);
        fflush(stdout);
        return EXITPASSED;
    }
    TouchShardStatusFile();
    // Under --watch the process goes on after the first run, and a last document's tree kept
    // until it ends would be held through every round for nothing.
    options.processEndsAfterRun = !options.watch;

    INTERRUPTHANDLERS interruptHandlers(program);
    // The report goes where --junit says, or where a test driver asks for it.
    const char* driverReport = getenv("XML_OUTPUT_FILE");
    if (!options.junitGiven && driverReport != nullptr) {
        options.junitFile = driverReport;
    }
    RUNREPORT report;
    // What --rerun-failed carried over stays in the results files of every later --watch round.
    std::vector<PREVIOUSRESULTS> carried;
    const std::vector<std::string> words = CommandWords(arguments);
    RUNRESULT outcome = RunCommandLine(words, options, report, &carried);
    if (!report.refusal.empty()) {
        // Nothing ran, so there is nothing to read an outcome from: this is refused like a wrong
        // option, whether or not --exit-code asks for the outcome.
        fprintf(stderr, "%s: %s; nothing was run\n", program, report.refusal.c_str());
        return EXITFAILED;
    }
    if (outcome == NORUN) {
        report.usageError = true;
        PrintUsage(program);
    } else {
        // The counts line (and how many documents were not run, when any were) and an empty
        // line; after a usage error only the empty line.
        std::string counts = report.lastCounts ? report.lastCounts->Text() + "\n" : std::string();
        size_t skipped = report.SkippedDocuments();
        if (skipped > 0) {
            counts += std::to_string(skipped) + (skipped == 1 ? " document skipped\n" : " documents skipped\n");
        }
        printf("%s\n", counts.c_str());
    }
    fflush(stdout);
    const std::string& reportFile = options.junitFile;
    if (outcome != NORUN && !reportFile.empty()) {
        std::string reportError;
        if (!WriteJUnitReport(reportFile, report, reportError)) {
            fprintf(stderr, "%s: cannot write the JUnit report '%s': %s\n", program, EscapeControls(reportFile).c_str(),
                    reportError.c_str());
            report.reportFailed = true;
        }
    }
    if (options.watch && InterruptingSignal() == 0) {
        WatchAndRunAgain(words, options, carried, report);
    }
    if (int signalNumber = InterruptingSignal()) {
        size_t documents = 0;
        for (const SUITERESULT& suite : report.suites) {
            documents += suite.documents.size();
        }
        const size_t skipped = report.SkippedDocuments();
        fprintf(stderr, "%s: interrupted by %s; %zu of %zu documents finished%s\n", program,
                InterruptingSignalName(signalNumber), documents - skipped, documents,
                skipped > 0 ? ", the reports list the rest as not run" : "");
        return EXITINTERRUPTED;
    }
    return options.exitCode ? report.ExitCode() : EXITPASSED;
}

}  // namespace DRAVIX
