#include "dravix/CommandLine.h"

#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <fcntl.h>
#include <string>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

#include "dravix/Console.h"
#include "dravix/DocumentRun.h"
#include "dravix/DocumentScheduler.h"
#include "dravix/Fixture.h"
#include "dravix/FolderRun.h"
#include "dravix/Interruption.h"
#include "dravix/JUnitReport.h"
#include "dravix/Runner.h"
#include "dravix/SummaryPage.h"
#include "dravix/WritePlan.h"
#include "tools/DynArray.h"

namespace DRAVIX {

namespace {

// Joins the arguments into one command line, quoting those with a blank that are not quoted yet.
STRING JoinArguments(const std::vector<const char*>& aArguments) {
    STRING commandLine;
    for (size_t i = 0; i < aArguments.size(); ++i) {
        if (i > 0) {
            commandLine += STRING(" ");
        }
        STRING argument(aArguments[i]);
        // Only the first character decides whether an argument counts as quoted. The argument my
        // file.html is joined with quotes around it, which tells its blank from the blanks between
        // arguments.
        if (argument.IndexOf(L' ', 0) >= 0 && !argument.StartsWith("\"")) {
            commandLine += STRING("\"") + argument + "\"";
        } else {
            commandLine += argument;
        }
    }
    return commandLine;
}

// Creates the file (or updates its time), as a test driver that splits a target into shards
// expects of a program that honours the shard.
void TouchShardStatusFile() {
    const char* path = getenv("TEST_SHARD_STATUS_FILE");
    if (path == nullptr || *path == '\0') {
        return;
    }
    // Without O_TRUNC an existing file keeps its content. Opening it does not update its times,
    // hence the futimens call, whose null argument sets them to the current time.
    int descriptor = open(path, O_WRONLY | O_CREAT | O_CLOEXEC, 0666);
    if (descriptor < 0) {
        return;
    }
    futimens(descriptor, nullptr);
    close(descriptor);
}

// Whether a "-Dravix" flag follows from aFrom on, so that another document may still be run.
bool HasLaterRun(const DYNARRAY<STRING>& aTokens, int aFrom) {
    for (int i = aFrom; i < aTokens.GetSize(); ++i) {
        if (aTokens[i].IsEqual("-Dravix")) {
            return true;
        }
    }
    return false;
}

const char* GetEnvironment(const char* aName) {
    return getenv(aName);
}

}  // namespace

int RunMain(int aArgumentCount, char** aArguments, RESULTS* aResults, bool aResetStatics) {
    std::vector<const char*> arguments(aArguments, aArguments + (aArgumentCount > 0 ? aArgumentCount : 0));
    return RunCommandLine(JoinArguments(arguments), aResults, aResetStatics);
}

int RunCommandLine(const STRING& aCommandLine, RESULTS* aResults, bool aResetStatics) {
    RUNOPTIONS options;
    RUNREPORT report;
    return RunCommandLine(aCommandLine, aResults, aResetStatics, options, report);
}

namespace {

// The triples of the command line that may run: those before the first "-Dravix" that lacks its
// two names, each folder with its documents listed.
std::vector<PLANNEDRUN> PlanRuns(const DYNARRAY<STRING>& aTokens) {
    std::vector<PLANNEDRUN> runs;
    int count = aTokens.GetSize();
    for (int i = 1; i < count; ++i) {
        if (!aTokens[i].IsEqual("-Dravix")) {
            continue;
        }
        if (count - i < 3) {
            break;
        }
        PLANNEDRUN run;
        run.input = aTokens[i + 1];
        run.output = aTokens[i + 2];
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
            reports.push_back(JoinSuitePath(NameBytes(run.output), kSummaryPageName));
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
        suite.name = NameBytes(run.input);
        suite.output = NameBytes(run.output);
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

// A single document under --timeout runs in a child process, as the documents of a folder do,
// so that it can be stopped when it takes too long; it prints what it prints in this process, and
// a document that is stopped says so and leaves its output as a failed run does. Returns what
// RunDocument returns.
int RunDocumentWithTimeLimit(const STRING& aProgram, const PLANNEDRUN& aRun, const RUNOPTIONS& aOptions,
                             RESULTS* aResults, DOCUMENTRESULT& aDocument) {
    const std::string input = NameBytes(aRun.input);
    const std::vector<SCHEDULEDDOCUMENT> documents = {SCHEDULEDDOCUMENT{input, NameBytes(aRun.output), input, ""}};
    RUNOPTIONS options = aOptions;
    options.jobs = 1;
    const DOCUMENTRESULT result =
        DOCUMENTSCHEDULER(aProgram, documents, options, DOCUMENTSCHEDULER::SINGLEDOCUMENT).Run().at(0);
    aDocument.right = result.right;
    aDocument.wrong = result.wrong;
    aDocument.ignores = result.ignores;
    aDocument.exceptions = result.exceptions;
    aDocument.failedRun = result.failedRun;
    aDocument.skipped = result.skipped;
    aDocument.reason = result.reason;
    aDocument.seconds = result.seconds;
    aResults->SetRight(result.right);
    aResults->SetWrong(result.wrong);
    aResults->SetIgnores(result.ignores);
    aResults->SetExceptions(result.exceptions);
    aResults->SetCountsText(STRING((result.CountsText() + "\n").c_str()));
    return result.failedRun ? 2 : 1;
}

}  // namespace

int RunCommandLine(const STRING& aCommandLine, RESULTS* aResults, bool aResetStatics,
                   const RUNOPTIONS& aOptions, RUNREPORT& aReport) {
    DYNARRAY<STRING> tokens;
    Tokenize(tokens, aCommandLine, STRING(" "));
    int count = tokens.GetSize();
    if (count < 4) {
        return 0;
    }
    // Nothing runs when any run would write over a document.
    const std::vector<PLANNEDRUN> plan = PlanRuns(tokens);
    aReport.refusal = FindUnsafeWrite(plan, aOptions.junitFile);
    if (!aReport.refusal.empty()) {
        return 2;
    }
    RemoveEarlierReports(plan, aOptions.junitFile);
    size_t planned = 0;
    int result = 0;
    for (int i = 1; i < count; ++i) {
        if (!tokens[i].IsEqual("-Dravix")) {
            continue;
        }
        if (count - i < 3) {
            printf("usage:  ");
            PrintWide(tokens[0]);
            printf(" -Dravix <input_file> <output_file>");
            result = 2;
            aReport.usageError = true;
        }
        if (result > 1) {
            continue;
        }
        if (InterruptingSignal() != 0) {
            RecordNotRun(plan, planned, aOptions, aReport);
            break;
        }
        const PLANNEDRUN& run = plan.at(planned++);
        if (run.folder) {
            result = RunFolder(tokens[0], run, aOptions, aReport, aResults);
            i += 2;
            continue;
        }
        if (!aReport.TakeShardPosition(aOptions)) {
            // Another shard runs this document. When no run happens at all the shard still
            // reports a counts line, of nothing.
            if (result == 0) {
                result = 1;
                aResults->SetCountsText(COUNTS().ToString());
            }
            i += 2;
            continue;
        }
        SUITERESULT suite;
        suite.name = NameBytes(tokens[i + 1]);
        suite.output = NameBytes(tokens[i + 2]);
        suite.startTime = static_cast<int64_t>(time(nullptr));
        DOCUMENTRESULT document;
        document.name = suite.name;
        document.output = NameBytes(tokens[i + 2]);
        if (aOptions.timeoutSeconds > 0) {
            result = RunDocumentWithTimeLimit(tokens[0], run, aOptions, aResults, document);
        } else {
            bool lastRun = aOptions.processEndsAfterRun && !HasLaterRun(tokens, i + 3);
            result = RunDocument(tokens[0], tokens[i + 1], tokens[i + 2], aResetStatics, result, aResults, document,
                                 lastRun);
        }
        suite.seconds = document.seconds;
        suite.documents.push_back(document);
        aReport.suites.push_back(suite);
        i += 2;
    }
    return result;
}

void ResetFixtureStatics() {
    SLINKLIST<FIXTUREFACTORY>& list = GetFixtureClassList();
    for (FIXTUREFACTORY* entry = list.GetHead(); entry != nullptr; entry = entry->GetNext()) {
        PTR<FIXTURE> instance;
        entry->CreateInstance(instance);
        instance->ResetStatics();
    }
}

int ZedozovMain(int aArgumentCount, char** aArguments) {
    const char* program = aArgumentCount > 0 ? aArguments[0] : "zedozov";
    std::vector<std::string> arguments(aArguments, aArguments + (aArgumentCount > 0 ? aArgumentCount : 0));
    RUNOPTIONS options;
    std::string error;
    if (!ParseOptions(arguments, options, error) || !ApplyShardEnvironment(options, error, GetEnvironment)) {
        fprintf(stderr, "%s: %s\n", program, error.c_str());
        PrintHelp(stderr, program);
        return 2;
    }
    if (options.help) {
        PrintHelp(stdout, program);
        fflush(stdout);
        return 0;
    }
    if (options.version) {
        PrintVersion(stdout, program);
        fflush(stdout);
        return 0;
    }
    TouchShardStatusFile();
    options.processEndsAfterRun = true;

    std::vector<const char*> remaining;
    for (const std::string& argument : arguments) {
        remaining.push_back(argument.c_str());
    }
    INTERRUPTHANDLERS interruptHandlers(program);
    // The report goes where --junit says, or where a test driver asks for it.
    const char* driverReport = getenv("XML_OUTPUT_FILE");
    if (!options.junitGiven && driverReport != nullptr) {
        options.junitFile = driverReport;
    }
    RESULTS results;
    RUNREPORT report;
    int outcome = RunCommandLine(JoinArguments(remaining), &results, true, options, report);
    if (!report.refusal.empty()) {
        // Nothing ran, so there is nothing to read an outcome from: this is refused like a wrong
        // option, whether or not --exit-code asks for the outcome.
        fprintf(stderr, "%s: %s; nothing was run\n", program, report.refusal.c_str());
        return 2;
    }
    if (outcome == 0) {
        report.usageError = true;
        printf("\nUsage:  %s -Dravix <inputFile> <outputFile>\n", program);
        printf("Description:  Runs the Dravix libraries with all \"example\" modules linked in.  This\n");
        printf("              program is suitable for running the Fit Examples.\n\n");
    } else {
        PrintWideLine(STRING(results.countsText));
    }
    fflush(stdout);
    const std::string& reportFile = options.junitFile;
    if (outcome != 0 && !reportFile.empty()) {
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
        return kInterruptedExitCode;
    }
    return options.exitCode ? report.ExitCode() : 0;
}

}  // namespace DRAVIX
