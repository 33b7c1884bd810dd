#include "dravix/FolderRun.h"

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cstdio>
#include <ctime>
#include <fcntl.h>
#include <memory>
#include <poll.h>
#include <sys/stat.h>
#include <vector>

#include "dravix/ChildWatch.h"
#include "dravix/Console.h"
#include "dravix/DocumentProcess.h"
#include "dravix/DocumentRun.h"
#include "dravix/FileRunner.h"
#include "dravix/Interruption.h"
#include "dravix/SummaryPage.h"
#include "dravix/SuiteFolder.h"
#include "tools/Exception.h"
#include "tools/FileDescriptor.h"

namespace DRAVIX {

namespace {

typedef DOCUMENTPROCESS::CLOCK CLOCK;

// The longest the wait sleeps when nothing happens; the children's ends wake it at once, so
// this only bounds the harm of a wake-up that went astray.
const int kLongestWaitMs = 1000;

void WriteBytes(FILE* aStream, const std::string& aText) {
    if (!aText.empty()) {
        fwrite(aText.data(), 1, aText.size(), aStream);
    }
}

// Runs the listed documents in child processes and prints their output in list order.
class SCHEDULER {
public:
    SCHEDULER(const STRING& aProgram, const std::string& aFolder, const std::string& aOutputFolder,
              const std::vector<SUITEDOCUMENT>& aDocuments, const RUNOPTIONS& aOptions)
        : program(aProgram), folder(aFolder), outputFolder(aOutputFolder), documents(aDocuments), options(aOptions),
          processes(aDocuments.size()), results(aDocuments.size()), done(aDocuments.size(), false),
          watch(static_cast<size_t>(aOptions.jobs)) {}

    std::vector<DOCUMENTRESULT> Run() {
        while (nextToPrint < documents.size()) {
            if (InterruptingSignal() != 0) {
                StopForInterruption();
                break;
            }
            StartWhatMayStart();
            PrintWhatIsReady();
            if (nextToPrint >= documents.size()) {
                break;
            }
            Wait();
            CollectAndStop();
        }
        return results;
    }

private:
    void StartWhatMayStart() {
        while (running < options.jobs && nextToStart < documents.size()) {
            size_t index = nextToStart;
            const SUITEDOCUMENT& document = documents[index];
            if (!document.problem.empty()) {
                Fail(index, document.problem);
                ++nextToStart;
                continue;
            }
            // A child starts with a copy of the stdio buffers; they must be empty.
            fflush(stdout);
            fflush(stderr);
            std::unique_ptr<DOCUMENTPROCESS> process(new DOCUMENTPROCESS());
            std::string error;
            if (!process->Start(program, STRING(JoinSuitePath(folder, document.path).c_str()),
                                STRING(JoinSuitePath(outputFolder, document.path).c_str()), error)) {
                // Out of processes or descriptors: wait for a running child to give some back.
                if (running > 0) {
                    return;
                }
                Fail(index, "could not be started: " + error);
                ++nextToStart;
                continue;
            }
            watch.Add(process->Pid());
            processes[index] = std::move(process);
            ++running;
            ++nextToStart;
        }
    }

    // After an interruption (whose handler has killed every child it knew): ends and reaps what
    // still runs, keeps the result of every document that finished, reports the others as not
    // run, and prints the lines of those that finished, in order.
    void StopForInterruption() {
        for (size_t index = nextToPrint; index < documents.size(); ++index) {
            if (done[index]) {
                continue;
            }
            DOCUMENTPROCESS* process = processes[index].get();
            if (process != nullptr) {
                watch.Remove(process->Pid());
                process->EndNow();
                if (!process->DiedUnreported()) {
                    results[index] = process->Result();
                    done[index] = true;
                    continue;
                }
                // What a document that did not finish printed is no result of it.
                process->Take(DOCUMENTPROCESS::STANDARDOUTPUT);
                process->Take(DOCUMENTPROCESS::STANDARDERROR);
            }
            results[index] = DOCUMENTRESULT{};
            results[index].skipped = true;
            results[index].reason = "not run: the run was interrupted";
            done[index] = true;
        }
        running = 0;
        PrintWhatIsReady();
    }

    // A failed run leaves an empty output, which the summary page links to; a document whose
    // process died did not get to leave one, so it is made here, but only where there is no
    // file: an earlier output stays as it was, since the run that would replace it never ended.
    static void LeaveEmptyOutput(const std::string& aPath) {
        FILEDESCRIPTOR created(open(aPath.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666));
    }

    void Fail(size_t aIndex, const std::string& aReason) {
        results[aIndex].failedRun = true;
        results[aIndex].reason = aReason;
        done[aIndex] = true;
    }

    // Passes on the output of the first unfinished document, and prints every finished document
    // that is next in line with its result line.
    void PrintWhatIsReady() {
        while (nextToPrint < documents.size()) {
            DOCUMENTPROCESS* process = processes[nextToPrint].get();
            if (process != nullptr) {
                WriteBytes(stdout, process->Take(DOCUMENTPROCESS::STANDARDOUTPUT));
                WriteBytes(stderr, process->Take(DOCUMENTPROCESS::STANDARDERROR));
            }
            if (!done[nextToPrint]) {
                break;
            }
            DOCUMENTRESULT& result = results[nextToPrint];
            result.name = documents[nextToPrint].path;
            result.output = documents[nextToPrint].path;
            if (!result.skipped) {
                std::string line =
                    result.name + ": " + (result.failedRun ? "failed run: " + result.reason : result.CountsText());
                WriteBytes(stdout, EscapeControls(line) + "\n");
            }
            processes[nextToPrint].reset();
            ++nextToPrint;
        }
        fflush(stdout);
        fflush(stderr);
    }

    void Wait() {
        std::vector<pollfd> descriptors;
        descriptors.push_back(pollfd{watch.WakeDescriptor(), POLLIN, 0});
        int waitMs = kLongestWaitMs;
        CLOCK::time_point now = CLOCK::now();
        for (const std::unique_ptr<DOCUMENTPROCESS>& process : processes) {
            if (!process || !process->IsRunning()) {
                continue;
            }
            for (int descriptor : {process->StreamDescriptor(DOCUMENTPROCESS::STANDARDOUTPUT),
                                   process->StreamDescriptor(DOCUMENTPROCESS::STANDARDERROR),
                                   process->RecordDescriptor()}) {
                if (descriptor >= 0) {
                    descriptors.push_back(pollfd{descriptor, POLLIN, 0});
                }
            }
            if (options.timeoutSeconds > 0) {
                auto left = std::chrono::duration_cast<std::chrono::milliseconds>(
                    process->StartTime() + std::chrono::duration<double>(options.timeoutSeconds) - now);
                waitMs = std::min(waitMs, std::max(0, static_cast<int>(left.count()) + 1));
            }
        }
        // An interrupted wait simply ends early; the caller looks at every child anyway.
        poll(descriptors.data(), descriptors.size(), waitMs);
        watch.Drain();
    }

    void CollectAndStop() {
        CLOCK::time_point now = CLOCK::now();
        for (size_t index = nextToPrint; index < nextToStart; ++index) {
            DOCUMENTPROCESS* process = processes[index].get();
            if (process == nullptr || done[index]) {
                continue;
            }
            process->ReadAvailable();
            if (process->CheckEnded()) {
                watch.Remove(process->Pid());
                results[index] = process->Result();
                if (process->DiedUnreported()) {
                    LeaveEmptyOutput(JoinSuitePath(outputFolder, documents[index].path));
                }
                done[index] = true;
                --running;
            } else if (options.timeoutSeconds > 0 &&
                       now - process->StartTime() >= std::chrono::duration<double>(options.timeoutSeconds)) {
                process->Stop(options.timeoutSeconds);
            }
        }
    }

    const STRING& program;
    const std::string& folder;
    const std::string& outputFolder;
    const std::vector<SUITEDOCUMENT>& documents;
    const RUNOPTIONS& options;
    std::vector<std::unique_ptr<DOCUMENTPROCESS>> processes;
    std::vector<DOCUMENTRESULT> results;
    std::vector<bool> done;
    CHILDWATCH watch;
    size_t nextToStart = 0;
    size_t nextToPrint = 0;
    int running = 0;
};

// Creates the output folder and the folders on its way; empty, or why that failed.
std::string PrepareOutputFolder(const STRING& aOutput) {
    PTR<FILERUNNER> runner(new FILERUNNER());
    try {
        runner->PrepareOutputPath(aOutput + "/" + kSummaryPageName);
    } catch (EXCEPTION* e) {
        std::string reason = ConsoleBytes(e->GetReason());
        delete e;
        return reason;
    }
    return std::string();
}

// Records a folder that could not be run at all as one failed document named after it.
int FailFolder(SUITERESULT& aSuite, const std::string& aReason, RUNREPORT& aReport, RESULTS* aResults) {
    WriteBytes(stdout, EscapeControls(aReason) + "\n");
    DOCUMENTRESULT failure;
    failure.name = aSuite.name;
    failure.failedRun = true;
    failure.reason = aReason;
    aSuite.documents.push_back(failure);
    aReport.suites.push_back(aSuite);
    aResults->SetCountsText(COUNTS().ToString());
    return 2;
}

}  // namespace

bool IsFolder(const STRING& aPath) {
    struct stat status;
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
    if (FOLDERIDENTITY::Of(outputFolder) == FOLDERIDENTITY::Of(folder)) {
        return FailFolder(aSuite, "The output folder '" + outputFolder + "' is the input folder", aReport, aResults);
    }
    if (!aRun.listError.empty()) {
        return FailFolder(aSuite, "Cannot read folder '" + folder + "': " + aRun.listError, aReport, aResults);
    }
    std::vector<SUITEDOCUMENT> documents;
    for (const SUITEDOCUMENT& document : aRun.documents) {
        if (aReport.TakeShardPosition(aOptions)) {
            documents.push_back(document);
        }
    }

    aSuite.documents = SCHEDULER(aProgram, folder, outputFolder, documents, aOptions).Run();
    aSuite.seconds = std::chrono::duration<double>(CLOCK::now() - start).count();

    DOCUMENTRESULT totals = aSuite.Totals();
    aResults->SetRight(totals.right);
    aResults->SetWrong(totals.wrong);
    aResults->SetIgnores(totals.ignores);
    aResults->SetExceptions(totals.exceptions);
    aResults->SetCountsText(STRING((totals.CountsText() + "\n").c_str()));

    std::string pageError;
    if (!WriteSummaryPage(JoinSuitePath(outputFolder, kSummaryPageName), outputFolder, aSuite, pageError)) {
        WriteBytes(stdout, "Cannot write the summary page: " + pageError + "\n");
    }
    aReport.suites.push_back(aSuite);
    return 1;
}

}  // namespace

int RunFolder(const STRING& aProgram, const PLANNEDRUN& aRun, const RUNOPTIONS& aOptions, RUNREPORT& aReport,
              RESULTS* aResults) {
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
        suite.documents.clear();
        return FailFolder(suite, reason, aReport, aResults);
    }
}

}  // namespace DRAVIX
