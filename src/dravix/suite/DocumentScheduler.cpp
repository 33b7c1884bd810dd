#include "dravix/suite/DocumentScheduler.h"

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cstdio>
#include <fcntl.h>
#include <memory>
#include <poll.h>
#include <sys/stat.h>

#include "dravix/engine/Console.h"
#include "dravix/run/OutputPath.h"
#include "dravix/suite/ChildWatch.h"
#include "dravix/suite/DocumentProcess.h"
#include "dravix/suite/Interruption.h"
#include "dravix/suite/ProgressLine.h"
#include "tools/FileDescriptor.h"
#include "tools/ReplacementFile.h"

namespace DRAVIX {

const char kStoppedByFailureReason[] = "not run: an earlier document failed (--fail-fast)";

namespace {

typedef DOCUMENTPROCESS::STEADYCLOCK STEADYCLOCK;

// The longest the wait sleeps when nothing happens; the children's ends wake it at once, so
// this only bounds the harm of a wake-up that went astray.
const int kLongestWaitMs = 1000;

}  // namespace

class DOCUMENTSCHEDULER::STATE {
public:
    STATE(const std::string& aProgram, const std::vector<SCHEDULEDDOCUMENT>& aDocuments, const RUNOPTIONS& aOptions,
          MODE aMode)
        : program(aProgram),
          documents(aDocuments),
          options(aOptions),
          mode(aMode),
          processes(aDocuments.size()),
          results(aDocuments.size()),
          done(aDocuments.size(), false),
          started(aDocuments.size(), false),
          died(aDocuments.size(), false),
          watch(static_cast<size_t>(aOptions.jobs)),
          progress(aDocuments.size()) {}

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
            ShowProgress();
        }
        progress.Hide();
        return results;
    }

    bool StoppedByFailure() const { return stoppedByFailure; }

private:
    void StartWhatMayStart() {
        while (running < options.jobs && nextToStart < documents.size()) {
            size_t index = nextToStart;
            const SCHEDULEDDOCUMENT& document = documents[index];
            if (stoppedByFailure && !(document.cleanUp && AnyAwaitedStarted(document))) {
                Skip(index, kStoppedByFailureReason);
                ++nextToStart;
                continue;
            }
            if (!document.skipReason.empty()) {
                Skip(index, document.skipReason);
                ++nextToStart;
                continue;
            }
            if (!document.problem.empty()) {
                Fail(index, document.problem);
                ++nextToStart;
                continue;
            }
            if (!AwaitedDone(document)) {
                // Starting nothing after it keeps the starts, and so the lines, in list order.
                return;
            }
            // A child starts with a copy of the stdio buffers; they must be empty.
            fflush(stdout);
            fflush(stderr);
            std::unique_ptr<DOCUMENTPROCESS> process(new DOCUMENTPROCESS());
            std::string error;
            DOCUMENTREQUEST request{program, document.input, document.output, document.name};
            request.definitions = options.definitions;
            // A folder's documents run side by side, so each of their lines says whose it is.
            request.located = mode == FOLDERRUN;
            request.setUp = document.setUp;
            request.tearDown = document.tearDown;
            if (!process->Start(request, error)) {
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
            started[index] = true;
            ++running;
            ++nextToStart;
        }
    }

    bool AwaitedDone(const SCHEDULEDDOCUMENT& aDocument) const {
        for (size_t index = aDocument.firstAwaited; index < aDocument.endAwaited; ++index) {
            if (!done[index]) {
                return false;
            }
        }
        return true;
    }

    bool AnyAwaitedStarted(const SCHEDULEDDOCUMENT& aDocument) const {
        for (size_t index = aDocument.firstAwaited; index < aDocument.endAwaited; ++index) {
            if (started[index]) {
                return true;
            }
        }
        return false;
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
            Skip(index, "not run: the run was interrupted");
        }
        running = 0;
        PrintWhatIsReady();
    }

    void Skip(size_t aIndex, const std::string& aReason) {
        results[aIndex] = DOCUMENTRESULT{};
        results[aIndex].skipped = true;
        results[aIndex].reason = aReason;
        done[aIndex] = true;
    }

    // A document's result is final: under --fail-fast a failure starts nothing more.
    void Finished(size_t aIndex) {
        done[aIndex] = true;
        const DOCUMENTRESULT::VERDICT verdict = results[aIndex].Verdict();
        if (options.failFast && verdict != DOCUMENTRESULT::PASSED && verdict != DOCUMENTRESULT::SKIPPED) {
            stoppedByFailure = true;
        }
    }

    // A failed run leaves an empty output, which the summary page links to; a document whose
    // process died did not get to leave one, so it is made here (see MODE).
    void LeaveEmptyOutput(const SCHEDULEDDOCUMENT& aDocument) const {
        if (mode == FOLDERRUN) {
            FILEDESCRIPTOR created(open(aDocument.output.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666));
            return;
        }
        if (!IsSameFile(aDocument.input, aDocument.output)) {
            REPLACEMENTFILE::Replace(aDocument.output.c_str(), std::string());
        }
    }

    void Fail(size_t aIndex, const std::string& aReason) {
        results[aIndex].failedRun = true;
        results[aIndex].reason = aReason;
        Finished(aIndex);
    }

    // Passes on the output of the first unfinished document, and prints every finished document
    // that is next in line with its result line.
    void PrintWhatIsReady() {
        while (nextToPrint < documents.size()) {
            DOCUMENTPROCESS* process = processes[nextToPrint].get();
            if (process != nullptr) {
                Print(stdout, process->Take(DOCUMENTPROCESS::STANDARDOUTPUT));
                Print(stderr, process->Take(DOCUMENTPROCESS::STANDARDERROR));
            }
            if (!done[nextToPrint]) {
                break;
            }
            DOCUMENTRESULT& result = results[nextToPrint];
            result.name = documents[nextToPrint].name;
            result.output = OutputPathOf(documents[nextToPrint].name);
            result.tags = documents[nextToPrint].tags;
            if (mode == SINGLEDOCUMENT && died[nextToPrint]) {
                // Nobody else says why the document stopped: its process was ended.
                Print(stdout, EscapeControls(result.reason) + "\n");
            }
            if (!result.skipped && mode == FOLDERRUN) {
                std::string line =
                    result.name + ": " + (result.failedRun ? "failed run: " + result.reason : result.counts.Text());
                Print(stdout, EscapeControls(line) + "\n");
            }
            processes[nextToPrint].reset();
            ++nextToPrint;
        }
        fflush(stdout);
        fflush(stderr);
        ShowProgress();
    }

    // Writes aBytes, taking the progress line away first.
    void Print(FILE* aStream, const std::string& aBytes) {
        if (!aBytes.empty()) {
            progress.Hide();
            WriteBytes(aStream, aBytes);
        }
    }

    void ShowProgress() {
        if (!progress.Shown()) {
            return;
        }
        if (mode != FOLDERRUN || nextToPrint >= documents.size()) {
            progress.Hide();
            return;
        }
        size_t finished = 0;
        size_t failed = 0;
        for (size_t index = 0; index < documents.size(); ++index) {
            if (done[index]) {
                ++finished;
                DOCUMENTRESULT::VERDICT verdict = results[index].Verdict();
                failed += verdict != DOCUMENTRESULT::PASSED && verdict != DOCUMENTRESULT::SKIPPED;
            }
        }
        progress.Update(finished, failed);
    }

    void Wait() {
        std::vector<pollfd> descriptors;
        descriptors.push_back(pollfd{watch.WakeDescriptor(), POLLIN, 0});
        int waitMs = kLongestWaitMs;
        STEADYCLOCK::time_point now = STEADYCLOCK::now();
        // The entries before nextToPrint have ended and been printed, and none from nextToStart on
        // has started: a suite of thousands of documents is not walked whole on every wake-up.
        for (size_t index = nextToPrint; index < nextToStart; ++index) {
            const std::unique_ptr<DOCUMENTPROCESS>& process = processes[index];
            if (!process || !process->IsRunning()) {
                continue;
            }
            for (int descriptor :
                 {process->StreamDescriptor(DOCUMENTPROCESS::STANDARDOUTPUT),
                  process->StreamDescriptor(DOCUMENTPROCESS::STANDARDERROR), process->RecordDescriptor()}) {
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
        STEADYCLOCK::time_point now = STEADYCLOCK::now();
        for (size_t index = nextToPrint; index < nextToStart; ++index) {
            DOCUMENTPROCESS* process = processes[index].get();
            if (process == nullptr || done[index]) {
                continue;
            }
            process->ReadAvailable();
            if (process->CheckEnded()) {
                if (process->DiedUnreported() && InterruptingSignal() != 0) {
                    // Killed by the interruption, not failed: the stop that follows reports it
                    // as not run.
                    continue;
                }
                watch.Remove(process->Pid());
                results[index] = process->Result();
                if (process->DiedUnreported()) {
                    died[index] = true;
                    LeaveEmptyOutput(documents[index]);
                }
                Finished(index);
                --running;
            } else if (options.timeoutSeconds > 0 &&
                       now - process->StartTime() >= std::chrono::duration<double>(options.timeoutSeconds)) {
                process->Stop(options.timeoutSeconds);
            }
        }
    }

    const std::string& program;
    const std::vector<SCHEDULEDDOCUMENT>& documents;
    const RUNOPTIONS& options;
    const MODE mode;
    std::vector<std::unique_ptr<DOCUMENTPROCESS>> processes;
    std::vector<DOCUMENTRESULT> results;
    std::vector<bool> done;
    // A process was started for the document (whatever became of it).
    std::vector<bool> started;
    // --fail-fast saw a failure: nothing more is started.
    bool stoppedByFailure = false;
    // The document's process ended without reporting its result (a crash, the time limit).
    std::vector<bool> died;
    CHILDWATCH watch;
    PROGRESSLINE progress;
    size_t nextToStart = 0;
    size_t nextToPrint = 0;
    int running = 0;
};

DOCUMENTSCHEDULER::DOCUMENTSCHEDULER(const std::string& aProgram, const std::vector<SCHEDULEDDOCUMENT>& aDocuments,
                                     const RUNOPTIONS& aOptions, MODE aMode)
    : state(new STATE(aProgram, aDocuments, aOptions, aMode)) {}

DOCUMENTSCHEDULER::~DOCUMENTSCHEDULER() {
    delete state;
}

std::vector<DOCUMENTRESULT> DOCUMENTSCHEDULER::Run() {
    return state->Run();
}

bool DOCUMENTSCHEDULER::StoppedByFailure() const {
    return state->StoppedByFailure();
}

}  // namespace DRAVIX
