// The steps of a command line's runs that the first run and the runs of --watch share.
#include "dravix/cli/RunSteps.h"

#include <ctime>
#include <sys/stat.h>
#include <unistd.h>

#include "dravix/cli/ShardSplit.h"
#include "dravix/cli/WritePlan.h"
#include "dravix/engine/Console.h"
#include "dravix/report/ReportText.h"
#include "dravix/report/SummaryPage.h"
#include "dravix/run/DocumentRun.h"
#include "dravix/run/OutputPath.h"
#include "dravix/suite/DocumentScheduler.h"
#include "dravix/suite/Interruption.h"
#include "dravix/suite/SetUpDocuments.h"

namespace DRAVIX {

namespace {

// A single document under --timeout runs in a child process, as the documents of a folder do,
// so that it can be stopped when it takes too long; it prints what it prints in this process, and
// a document that is stopped says so and leaves its output as a failed run does.
RUNRESULT RunDocumentWithTimeLimit(const std::string& aProgram, const PLANNEDRUN& aRun, const RUNOPTIONS& aOptions,
                                   DOCUMENTRESULT& aDocument) {
    const std::vector<SCHEDULEDDOCUMENT> documents = {
        SCHEDULEDDOCUMENT{aRun.input, aRun.output, aRun.input, "", "", {}}};
    RUNOPTIONS options = aOptions;
    options.jobs = 1;
    const DOCUMENTRESULT result =
        DOCUMENTSCHEDULER(aProgram, documents, options, DOCUMENTSCHEDULER::SINGLEDOCUMENT).Run().at(0);
    const std::string name = aDocument.name;
    const std::string output = aDocument.output;
    aDocument = result;
    aDocument.name = name;
    aDocument.output = output;
    return result.failedRun ? RUNFAILED : RUNSUCCEEDED;
}

}  // namespace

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
            reports.push_back(JoinPath(run.output, kResultsFileName));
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

// Records the runs from aFrom to aTo, which an interruption kept from running, as documents not
// run, each of this shard's documents with aReason; aFrom alone was already given its position.
void RecordNotRun(const std::vector<PLANNEDRUN>& aRuns, size_t aFrom, size_t aTo, const char* aReason,
                  RUNREPORT& aReport, const RUNOPTIONS* aOptions) {
    for (size_t i = aFrom; i < aTo; ++i) {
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
            if (aOptions != nullptr && !aReport.TakeShardPosition(*aOptions)) {
                continue;
            }
            DOCUMENTRESULT document;
            document.name = name;
            document.skipped = true;
            document.reason = aReason;
            suite.documents.push_back(document);
        }
        aReport.suites.push_back(suite);
    }
}

// Writes the summary page and the results file of a folder run into its output folder, or says
// why it cannot. aCarried are the documents --rerun-failed did not run again.
void WriteFolderReports(const SUITERESULT& aSuite, const PREVIOUSRESULTS& aCarried) {
    std::string error;
    if (!WriteSummaryPage(JoinPath(aSuite.output, kSummaryPageName), aSuite.output, aSuite, error)) {
        WriteBytes(stdout, "Cannot write the summary page: " + error + "\n");
    }
    if (!WriteResultsFile(JoinPath(aSuite.output, kResultsFileName), aSuite, aCarried, error)) {
        WriteBytes(stdout, "Cannot write the results file: " + error + "\n");
    }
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
        // A document run in this process cannot be stopped in order, so a signal ends the process
        // at once, also when a watch around this run set up an orderly stop of its own.
        ORDEREDSTOP immediate(nullptr, 0, -1);
        DOCUMENTREQUEST request{aProgram, aRun.input, aRun.output, aRun.input};
        request.definitions = aOptions.definitions;
        request.processEndsAfter = aOptions.processEndsAfterRun && aLastRun;
        result = RunDocument(request, document).value_or(aPrevious);
    }
    aReport.lastCounts = document.counts;
    suite.seconds = document.seconds;
    suite.documents.push_back(document);
    aReport.suites.push_back(suite);
    return result;
}

// Reads what the planned runs need from earlier runs (the results --rerun-failed repeats the
// failures of, the times --timings balances the shards by) into aCarried and aReport, and says why
// the command line must not run: a folder has two set-up documents of one role, a run would write
// over a document, a document's tags cannot be read, a results file cannot be read. Empty when it
// may run.
std::string PrepareRuns(std::vector<PLANNEDRUN>& aPlan, const RUNOPTIONS& aOptions, RUNREPORT& aReport,
                        std::vector<PREVIOUSRESULTS>& aCarried) {
    for (const PLANNEDRUN& run : aPlan) {
        if (!run.setUpProblem.empty()) {
            return run.setUpProblem;
        }
    }
    std::string refusal = FindUnsafeWrite(aPlan, aOptions.junitFile);
    if (!refusal.empty()) {
        return refusal;
    }
    aCarried.assign(aPlan.size(), PREVIOUSRESULTS());
    for (size_t i = 0; aOptions.rerunFailed && i < aPlan.size(); ++i) {
        if (!aPlan[i].folder) {
            continue;
        }
        const std::string file = JoinPath(aPlan[i].output, kResultsFileName);
        PREVIOUSRESULTS previous;
        std::string error;
        if (!ReadResultsFile(file, previous, error)) {
            return "--rerun-failed: the results file '" + EscapeControls(file) + "' cannot be read: " + error;
        }
        for (SUITEDOCUMENT& document : aPlan[i].documents) {
            auto found = previous.find(ReadableUtf8(document.path));
            if (found != previous.end() && found->second.outcome == "passed") {
                document.passedBefore = true;
                aCarried[i][found->first] = found->second;
            }
        }
        // A SuiteSetUp or SuiteTearDown runs again with the documents below it that run again; when
        // none does, its last entry, whatever it says, still stands for it. An entry made now
        // replaces the one carried over.
        for (const SETUPDOCUMENT& setUp : aPlan[i].setUps) {
            auto found = previous.find(ReadableUtf8(setUp.path));
            if (RunsOnItsOwn(setUp.role) && found != previous.end()) {
                aCarried[i][found->first] = found->second;
            }
        }
    }
    // Only the documents that are to run are read for their tags: a rerun of a few documents of a
    // large suite does not open all of them.
    for (PLANNEDRUN& run : aPlan) {
        ReadTagsOf(run);
        if (!run.tagProblem.empty()) {
            return run.tagProblem;
        }
    }
    if (!aOptions.timingsFile.empty()) {
        PREVIOUSRESULTS timings;
        std::string error;
        if (!ReadResultsFile(aOptions.timingsFile, timings, error)) {
            return "--timings: the results file '" + EscapeControls(aOptions.timingsFile) +
                   "' cannot be read: " + error;
        }
        std::vector<SHARDITEM> items;
        for (const PLANNEDRUN& run : aPlan) {
            auto add = [&](const std::string& aPath, bool aRuns) {
                auto found = timings.find(ReadableUtf8(aPath));
                bool timed = found != timings.end() && found->second.timed;
                items.push_back(SHARDITEM{aPath, timed ? found->second.seconds : 0, timed, aRuns});
            };
            if (!run.folder) {
                add(run.input, true);
                continue;
            }
            for (const SUITEDOCUMENT& document : run.documents) {
                add(document.path, !document.passedBefore);
            }
        }
        aReport.shardMembers = BalancedShard(items, aOptions.shardIndex, aOptions.shardCount);
    }
    return std::string();
}

}  // namespace DRAVIX
