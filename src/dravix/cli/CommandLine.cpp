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
#include "dravix/cli/WritePlan.h"
#include "dravix/engine/Console.h"
#include "dravix/engine/Fixture.h"
#include "dravix/engine/FixtureRegistry.h"
#include "dravix/report/JUnitReport.h"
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

namespace {

// The triples of the command line that may run: those before the first "-Dravix" that lacks its
// two names, each folder with its documents listed.
std::vector<PLANNEDRUN> PlanRuns(const std::vector<std::string>& aWords) {
    std::vector<PLANNEDRUN> runs;
    for (size_t i = 1; i < aWords.size(); ++i) {
        if (aWords[i] != "-Dravix") {
            continue;
        }
        if (aWords.size() - i < 3) {
            break;
        }
        PLANNEDRUN run;
        run.input = aWords[i + 1];
        run.output = aWords[i + 2];
        PlanRun(run);
        runs.push_back(std::move(run));
        i += 2;
    }
    return runs;
}

// Removes the reports an earlier run left where this one writes its own (the JUnit report, the
// summary page of each folder), so that however this run ends, no report of another run is left
// to be read as its result.
void RemoveEarlierReports(const std::vector<PLANNEDRUN>& aRuns, const std::string& aReportFile) {
    std::vector<std::string> reports;
    if (!aReportFile.empty()) {
        reports.push_back(aReportFile);
    }
    for (const PLANNEDRUN& run : aRuns) {
        if (run.folder) {
            reports.push_back(JoinPath(run.output, kSummaryPageName));
        }
    }
    for (const std::string& report : reports) {
        struct stat status;
        // Only a file: a report written to a device (/dev/stdout) has nothing to remove.
        if (lstat(report.c_str(), &status) == 0 && S_ISREG(status.st_mode)) {
            unlink(report.c_str());
        }
    }
}

// Records the runs from aFrom on, which an interruption kept from running, as documents not run.
void RecordNotRun(const std::vector<PLANNEDRUN>& aRuns, size_t aFrom, const RUNOPTIONS& aOptions,
                  RUNREPORT& aReport) {
    for (size_t i = aFrom; i < aRuns.size(); ++i) {
        const PLANNEDRUN& run = aRuns[i];
        SUITERESULT suite;
        suite.name = run.input;
        suite.output = run.output;
        suite.folder = run.folder;
        suite.startTime = static_cast<int64_t>(time(nullptr));
        std::vector<std::string> names;
        if (run.folder) {
            for (const SUITEDOCUMENT& document : run.documents) {
                names.push_back(document.path);
            }
        } else {
            names.push_back(suite.name);
        }
        for (const std::string& name : names) {
            if (!aReport.TakeShardPosition(aOptions)) {
                continue;
            }
            DOCUMENTRESULT document;
            document.name = name;
            document.skipped = true;
            document.reason = "not run: the run was interrupted";
            suite.documents.push_back(document);
        }
        aReport.suites.push_back(suite);
    }
}

// Writes the summary page of a folder run into its output folder, or says why it cannot.
void WriteSummaryPageOf(const SUITERESULT& aSuite) {
    std::string error;
    if (!WriteSummaryPage(JoinPath(aSuite.output, kSummaryPageName), aSuite.output, aSuite, error)) {
        WriteBytes(stdout, "Cannot write the summary page: " + error + "\n");
    }
}

// A single document under --timeout runs in a child process, as the documents of a folder do,
// so that it can be stopped when it takes too long; it prints what it prints in this process, and
// a document that is stopped says so and leaves its output as a failed run does.
RUNRESULT RunDocumentWithTimeLimit(const std::string& aProgram, const PLANNEDRUN& aRun, const RUNOPTIONS& aOptions,
                                   DOCUMENTRESULT& aDocument) {
    const std::vector<SCHEDULEDDOCUMENT> documents = {SCHEDULEDDOCUMENT{aRun.input, aRun.output, aRun.input, ""}};
    RUNOPTIONS options = aOptions;
    options.jobs = 1;
    const DOCUMENTRESULT result =
        DOCUMENTSCHEDULER(aProgram, documents, options, DOCUMENTSCHEDULER::SINGLEDOCUMENT).Run().at(0);
    aDocument.counts = result.counts;
    aDocument.failedRun = result.failedRun;
    aDocument.skipped = result.skipped;
    aDocument.reason = result.reason;
    aDocument.notes = result.notes;
    aDocument.notesTotal = result.notesTotal;
    aDocument.seconds = result.seconds;
    return result.failedRun ? RUNFAILED : RUNSUCCEEDED;
}

// Runs the single document of aRun, recording it in aReport. aPrevious is the result the command
// line holds before it, which it keeps when an exception escapes the run.
RUNRESULT RunSingleDocument(const std::string& aProgram, const PLANNEDRUN& aRun, const RUNOPTIONS& aOptions,
                            bool aLastRun, RUNRESULT aPrevious, RUNREPORT& aReport) {
    SUITERESULT suite;
    suite.name = aRun.input;
    suite.output = aRun.output;
    suite.startTime = static_cast<int64_t>(time(nullptr));
    DOCUMENTRESULT document;
    document.name = aRun.input;
    document.output = aRun.output;
    RUNRESULT result = aPrevious;
    if (aOptions.timeoutSeconds > 0) {
        result = RunDocumentWithTimeLimit(aProgram, aRun, aOptions, document);
    } else {
        DOCUMENTREQUEST request{aProgram, aRun.input, aRun.output, aRun.input};
        request.processEndsAfter = aOptions.processEndsAfterRun && aLastRun;
        result = RunDocument(request, document).value_or(aPrevious);
    }
    aReport.lastCounts = document.counts;
    suite.seconds = document.seconds;
    suite.documents.push_back(document);
    aReport.suites.push_back(suite);
    return result;
}

}  // namespace

RUNRESULT RunCommandLine(const std::vector<std::string>& aWords, const RUNOPTIONS& aOptions, RUNREPORT& aReport) {
    if (aWords.size() < 4) {
        return NORUN;
    }
    // Nothing runs when any run would write over a document.
    const std::vector<PLANNEDRUN> plan = PlanRuns(aWords);
    aReport.refusal = FindUnsafeWrite(plan, aOptions.junitFile);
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
            RecordNotRun(plan, planned, aOptions, aReport);
            break;
        }
        const PLANNEDRUN& run = plan.at(planned++);
        i += 2;
        if (run.folder) {
            result = RunFolder(program, run, aOptions, aReport);
            if (result == RUNSUCCEEDED) {
                WriteSummaryPageOf(aReport.suites.back());
            }
        } else if (!aReport.TakeShardPosition(aOptions)) {
            // Another shard runs this document. When no run happens at all the shard still
            // reports a counts line, of nothing.
            if (result == NORUN) {
                result = RUNSUCCEEDED;
                aReport.lastCounts = TALLY();
            }
        } else {
            result = RunSingleDocument(program, run, aOptions, !HasLaterRun(aWords, i + 1), result, aReport);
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
    options.processEndsAfterRun = true;

    INTERRUPTHANDLERS interruptHandlers(program);
    // The report goes where --junit says, or where a test driver asks for it.
    const char* driverReport = getenv("XML_OUTPUT_FILE");
    if (!options.junitGiven && driverReport != nullptr) {
        options.junitFile = driverReport;
    }
    RUNREPORT report;
    RUNRESULT outcome = RunCommandLine(CommandWords(arguments), options, report);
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
        // The counts line and an empty line; after a usage error only the empty line.
        printf("%s\n", report.lastCounts ? (report.lastCounts->Text() + "\n").c_str() : "");
    }
    fflush(stdout);
    const std::string& reportFile = options.junitFile;
    if (outcome != NORUN && !reportFile.empty()) {
        std::string reportError;
        if (!WriteJUnitReport(reportFile, report, reportError)) {
            fprintf(stderr, "%s: cannot write the JUnit report '%s': %s\n", program,
                    EscapeControls(reportFile).c_str(), reportError.c_str());
            report.reportFailed = true;
        }
    }
    if (int signalNumber = InterruptingSignal()) {
        size_t documents = 0;
        size_t finished = 0;
        for (const SUITERESULT& suite : report.suites) {
            for (const DOCUMENTRESULT& document : suite.documents) {
                ++documents;
                finished += !document.skipped;
            }
        }
        fprintf(stderr, "%s: interrupted by %s; %zu of %zu documents finished, the reports list the rest as not run\n",
                program, InterruptingSignalName(signalNumber), finished, documents);
        return EXITINTERRUPTED;
    }
    return options.exitCode ? report.ExitCode() : EXITPASSED;
}

}  // namespace DRAVIX
