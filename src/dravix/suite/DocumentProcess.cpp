#include "dravix/suite/DocumentProcess.h"

#include <cerrno>
#include <csignal>
#include <cstdio>
#include <cstring>
#include <fcntl.h>
#include <sys/prctl.h>
#include <sys/wait.h>
#include <unistd.h>

#include "dravix/run/DocumentRun.h"
#include "dravix/suite/DocumentRecord.h"

namespace DRAVIX {

namespace {

// Ends the child's whole process group: the document and whatever it started.
void OnRunnerGone(int) {
    kill(0, SIGKILL);
}

// A child must not outlive the run that started it, however that run ended (the OOM killer and a
// CI job's hard stop send SIGKILL, which nothing can handle): left alone it would go on writing
// into the output folder after the run has ended. The system signals the child when its parent
// dies, and the child then ends its group. A parent that died before the request was made is
// seen by the child having been handed to another parent.
void EndWithTheRunner(pid_t aRunner) {
    const int signalNumber = SIGRTMIN;
    signal(signalNumber, OnRunnerGone);
    if (prctl(PR_SET_PDEATHSIG, signalNumber) != 0 || getppid() != aRunner) {
        OnRunnerGone(signalNumber);
    }
}

// The child's side: runs the document with the pipes as its standard output and error, hands
// back the record and ends without running the parent's exit-time code.
[[noreturn]] void RunChild(pid_t aRunner, const DOCUMENTREQUEST& aRequest, int aOutputPipe, int aErrorPipe,
                           int aRecordPipe) {
    setpgid(0, 0);
    // The parent's folder-run handlers are not this process's business.
    for (int signalNumber : {SIGCHLD, SIGINT, SIGTERM, SIGHUP, SIGPIPE}) {
        signal(signalNumber, SIG_DFL);
    }
    EndWithTheRunner(aRunner);
    int nothing = open("/dev/null", O_RDONLY);
    if (nothing < 0 || dup2(nothing, 0) < 0 || dup2(aOutputPipe, 1) < 0 || dup2(aErrorPipe, 2) < 0) {
        _exit(127);
    }
    // Each line goes to the parent as it is printed, as on a terminal, so the lines printed
    // before a crash are not lost with the buffer. The stream may already have been used (and
    // flushed) by the parent; only a fresh buffer makes the C library set it up anew, and
    // without one it keeps filling the old buffer whole.
    static char lineBuffer[BUFSIZ];
    setvbuf(stdout, lineBuffer, _IOLBF, sizeof lineBuffer);

    DOCUMENTRESULT document;
    DOCUMENTREQUEST request = aRequest;
    // The process ends with the document: nothing of it needs undoing.
    request.resetStaticsAfter = false;
    request.processEndsAfter = true;
    RunDocument(request, document);
    fflush(stdout);
    fflush(stderr);

    FILEDESCRIPTOR recordPipe(aRecordPipe);
    _exit(recordPipe.WriteAll(RecordOf(document)) ? 0 : 125);
}

std::string SignalText(int aSignal) {
    const char* description = strsignal(aSignal);
    return "killed by signal " + std::to_string(aSignal) + " (" + (description ? description : "unknown") + ")";
}

std::string SecondsText(double aSeconds) {
    char text[32];
    snprintf(text, sizeof text, "%g", aSeconds);
    return text;
}

}  // namespace

namespace {

// Kills aChild's group and aChild, and waits for aChild's end; its status, -1 when it is lost.
int KillAndReap(pid_t aChild) {
    kill(-aChild, SIGKILL);
    kill(aChild, SIGKILL);
    int status = 0;
    pid_t reaped;
    while ((reaped = waitpid(aChild, &status, 0)) < 0 && errno == EINTR) {
    }
    return reaped == aChild ? status : -1;
}

}  // namespace

DOCUMENTPROCESS::~DOCUMENTPROCESS() {
    if (pid > 0 && !ended) {
        KillAndReap(pid);
    }
}

void DOCUMENTPROCESS::EndNow() {
    if (pid <= 0 || ended) {
        return;
    }
    int status = KillAndReap(pid);
    ended = true;
    ReadAvailable();
    streams[STANDARDOUTPUT].Reset();
    streams[STANDARDERROR].Reset();
    record.Reset();
    Finish(status);
}

bool DOCUMENTPROCESS::Start(const DOCUMENTREQUEST& aRequest, std::string& aError) {
    FILEDESCRIPTOR writeEnds[3];
    if (!FILEDESCRIPTOR::OpenPipe(streams[STANDARDOUTPUT], writeEnds[0]) ||
        !FILEDESCRIPTOR::OpenPipe(streams[STANDARDERROR], writeEnds[1]) ||
        !FILEDESCRIPTOR::OpenPipe(record, writeEnds[2])) {
        aError = strerror(errno);
        return false;
    }
    const pid_t runner = getpid();
    pid_t child = fork();
    if (child < 0) {
        aError = strerror(errno);
        return false;
    }
    if (child == 0) {
        RunChild(runner, aRequest, writeEnds[0].Get(), writeEnds[1].Get(), writeEnds[2].Get());
    }
    // Both sides make the child a group leader, so that whichever runs first, the group exists
    // before the parent may have to stop it.
    setpgid(child, child);
    pid = child;
    started = STEADYCLOCK::now();
    for (FILEDESCRIPTOR* readEnd : {&streams[STANDARDOUTPUT], &streams[STANDARDERROR], &record}) {
        readEnd->SetNonBlocking();
    }
    return true;
}

void DOCUMENTPROCESS::ReadAvailable() {
    char buffer[65536];
    for (int i = 0; i < 3; ++i) {
        FILEDESCRIPTOR& descriptor = i < 2 ? streams[i] : record;
        std::string& text = i < 2 ? texts[i] : recordText;
        while (descriptor.IsOpen()) {
            ssize_t count = read(descriptor.Get(), buffer, sizeof buffer);
            if (count > 0) {
                text.append(buffer, static_cast<size_t>(count));
            } else if (count < 0 && errno == EINTR) {
                continue;
            } else if (count < 0 && errno == EAGAIN) {
                break;
            } else {
                descriptor.Reset();
            }
        }
    }
}

bool DOCUMENTPROCESS::CheckEnded() {
    if (ended || pid <= 0) {
        return ended;
    }
    int status = 0;
    pid_t reaped = waitpid(pid, &status, WNOHANG);
    if (reaped == 0 || (reaped < 0 && errno == EINTR)) {
        return false;
    }
    ended = true;
    // Whatever the child wrote is in the pipes by now; what something it started writes later
    // is not part of the document's run.
    ReadAvailable();
    streams[STANDARDOUTPUT].Reset();
    streams[STANDARDERROR].Reset();
    record.Reset();
    Finish(reaped == pid ? status : -1);
    return true;
}

void DOCUMENTPROCESS::Finish(int aStatus) {
    result.seconds = std::chrono::duration<double>(STEADYCLOCK::now() - started).count();
    if (aStatus >= 0 && WIFEXITED(aStatus) && WEXITSTATUS(aStatus) == 0 && ReadRecord(recordText, result)) {
        return;
    }
    result = DOCUMENTRESULT{};
    result.seconds = std::chrono::duration<double>(STEADYCLOCK::now() - started).count();
    result.failedRun = true;
    diedUnreported = true;
    if (stoppedAfter >= 0) {
        result.reason = "stopped after the time limit of " + SecondsText(stoppedAfter) + " seconds";
    } else if (aStatus >= 0 && WIFSIGNALED(aStatus)) {
        result.reason = SignalText(WTERMSIG(aStatus));
    } else if (aStatus >= 0 && WIFEXITED(aStatus)) {
        result.reason =
            "ended with exit status " + std::to_string(WEXITSTATUS(aStatus)) + " before reporting its counts";
    } else {
        result.reason = "lost: its end could not be observed";
    }
}

void DOCUMENTPROCESS::Stop(double aSeconds) {
    if (pid > 0 && !ended && stoppedAfter < 0) {
        stoppedAfter = aSeconds;
        kill(-pid, SIGKILL);
        kill(pid, SIGKILL);
    }
}

std::string DOCUMENTPROCESS::Take(STREAM aStream) {
    std::string text;
    text.swap(texts[aStream]);
    return text;
}

}  // namespace DRAVIX
