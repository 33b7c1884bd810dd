// The message fixture against the loopback server's fault mode: a few hundred seeded sessions,
// run as documents through a runner with short session waits, several runners at once, each
// against a server of its own seed. Every session must end within the bound its waits give it,
// every SendMsg() cell must be marked, no progress line may show the password, a ticket or a
// cookie, and neither program may report a sanitizer finding or end abnormally. make test runs it
// in the plain and in the AddressSanitizer build, make tsan in the ThreadSanitizer build: this is
// where the session's error paths meet the sanitizers at random.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <poll.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <map>
#include <regex>
#include <string>
#include <vector>

#include "support/FileContents.h"
#include "support/messenger/LoopbackServer.h"
#include "support/messenger/MessageRun.h"
#include "support/messenger/SessionTimings.h"

namespace {

using namespace DRAVIX::TESTING;
using Clock = std::chrono::steady_clock;

constexpr int kRunners = 6;
constexpr int kRowsPerRunner = 50;
// The chance, in percent, that a reply meets a fault; about half the sessions meet one or more.
constexpr int kFaultPercent = 5;
constexpr unsigned long long kFirstSeed = 1700;
const std::string kPassword = "Pw-Zq81x";
const char* const kStarting = "======== STARTING [thrZQMSMessenger::Execute] ============";
const char* const kEnding = "======== ENDING [thrZQMSMessenger::Execute] ============";
// Time a session may take beyond its waits: the program's own work under a sanitizer on a
// loaded machine, the TLS handshakes, and the lines queued in the pipe.
constexpr std::chrono::seconds kSlack{20};

// One runner: its server, its document, and what it wrote on standard error, line by line, with
// the time each line was read.
struct RUNNER {
    explicit RUNNER(unsigned long long aSeed)
        : seed(aSeed),
          server({"--account", "alice@loop.test:" + kPassword, "--account", "bob@loop.test:b0b", "--account",
                  "carol@loop.test:c4rol", "--faults",
                  std::to_string(aSeed) + ":" + std::to_string(kFaultPercent) + ":1000000"}) {}

    unsigned long long seed;
    LOOPBACKSERVER server;
    pid_t pid = -1;
    int stderrPipe = -1;
    std::string pending;
    std::vector<std::pair<Clock::time_point, std::string>> lines;
    // When the runner started or last began or ended a session; a runner silent for longer than
    // a session's bound is stopped, so that a hang fails this test rather than the whole suite.
    Clock::time_point sessionStarted{};
    bool stopped = false;
    int status = -1;
};

// Rows alternate between one recipient and two.
std::string Document(const LOOPBACKSERVER& aServer) {
    std::string document =
        "<html><body>\n<table>\n<tr><td>zorvant.fixture_msm</td></tr>\n<tr><td>Host</td><td>Port</td>"
        "<td>From</td><td>Password</td><td>To</td><td>Msg</td><td>MsgFileName</td><td>SendMsg()</td></tr>\n";
    for (int row = 0; row < kRowsPerRunner; ++row) {
        document += "<tr><td>" + aServer.host + "</td><td>" + std::to_string(aServer.port) +
                    "</td><td>alice@loop.test</td><td>" + kPassword + "</td><td>" +
                    (row % 2 == 0 ? "bob@loop.test" : "bob@loop.test;carol@loop.test") + "</td><td>Row " +
                    std::to_string(row) + "</td><td></td><td>true</td></tr>\n";
    }
    return document + "</table>\n</body></html>\n";
}

// Starts the runner on the document with the server's environment; standard error comes through
// a pipe, standard output goes to a file.
void Start(RUNNER& aRunner) {
    const TEMPORARYFOLDER& scratch = aRunner.server.scratch;
    WriteWholeFile(scratch / "in.html", Document(aRunner.server));
    int pipeEnds[2];
    ASSERT_EQ(0, ::pipe2(pipeEnds, O_CLOEXEC));
    aRunner.pid = Spawn({std::string(DRAVIX_BINARY_DIR) + "/tests/zorvant/msm-fault-runner", "-Dravix",
                         scratch / "in.html", scratch / "out.html"},
                        aRunner.server.environment, scratch / "stdout.txt", "", pipeEnds[1]);
    ::close(pipeEnds[1]);
    aRunner.stderrPipe = pipeEnds[0];
    aRunner.sessionStarted = Clock::now();
}

// Reads what the runners write until every one has closed its standard error, stamping each
// line with the time it was read, then collects their exit statuses. A runner that neither starts
// nor ends a session within aBound is killed.
void Collect(std::vector<std::unique_ptr<RUNNER>>& aRunners, std::chrono::milliseconds aBound) {
    for (;;) {
        std::vector<pollfd> open;
        std::vector<RUNNER*> owners;
        for (auto& runner : aRunners) {
            if (runner->stderrPipe >= 0) {
                open.push_back(pollfd{runner->stderrPipe, POLLIN, 0});
                owners.push_back(runner.get());
            }
        }
        if (open.empty()) break;
        if (::poll(open.data(), open.size(), 1000) < 0 && errno != EINTR) break;
        for (std::size_t i = 0; i < open.size(); ++i) {
            RUNNER& runner = *owners[i];
            if (open[i].revents == 0) {
                if (!runner.stopped && Clock::now() - runner.sessionStarted > aBound) {
                    ::kill(runner.pid, SIGKILL);
                    runner.stopped = true;
                }
                continue;
            }
            char chunk[65536];
            const ssize_t count = ::read(runner.stderrPipe, chunk, sizeof chunk);
            if (count <= 0) {
                ::close(runner.stderrPipe);
                runner.stderrPipe = -1;
                if (!runner.pending.empty()) runner.lines.emplace_back(Clock::now(), runner.pending);
                continue;
            }
            runner.pending.append(chunk, static_cast<std::size_t>(count));
            std::size_t end;
            while ((end = runner.pending.find('\n')) != std::string::npos) {
                runner.lines.emplace_back(Clock::now(), runner.pending.substr(0, end));
                runner.pending.erase(0, end + 1);
                const std::string& line = runner.lines.back().second;
                if (line == kStarting || line == kEnding) runner.sessionStarted = runner.lines.back().first;
            }
        }
    }
    for (auto& runner : aRunners) ::waitpid(runner->pid, &runner->status, 0);
}

// The credentials the server handed out or was sent: every ticket, every cookie, the password.
std::vector<std::string> Secrets(const LOOPBACKSERVER& aServer) {
    std::vector<std::string> secrets = {kPassword};
    static const std::regex ticket(R"(from-PP='(t=[0-9a-f]{40}))");
    static const std::regex cookie(R"(([0-9]{8}\.[0-9]{10}\.[0-9]{5}))");
    for (const RECORD& record : aServer.Records()) {
        for (const std::regex* pattern : {&ticket, &cookie}) {
            for (std::sregex_iterator it(record.text.begin(), record.text.end(), *pattern), end; it != end; ++it)
                secrets.push_back((*it)[1]);
        }
    }
    std::sort(secrets.begin(), secrets.end());
    secrets.erase(std::unique(secrets.begin(), secrets.end()), secrets.end());
    return secrets;
}

bool IsSanitizerReport(const std::string& aLine) {
    for (const char* mark : {"ERROR: AddressSanitizer", "ERROR: LeakSanitizer",
                             "runtime error:", "WARNING: ThreadSanitizer", "SUMMARY: "}) {
        if (aLine.find(mark) != std::string::npos) return true;
    }
    return false;
}

TEST(FaultMode, EverySessionEndsInItsBoundsMarksItsCellAndHidesTheCredentials) {
    std::vector<std::unique_ptr<RUNNER>> runners;
    for (int i = 0; i < kRunners; ++i)
        runners.push_back(std::make_unique<RUNNER>(kFirstSeed + static_cast<unsigned>(i)));
    // A row of two recipients is the longest; one message each.
    const std::chrono::milliseconds bound = FaultModeTiming().LongestRun(1, 2, 4) + kSlack;
    for (auto& runner : runners) Start(*runner);
    Collect(runners, bound);
    std::map<std::string, int> marks;
    int sessions = 0;
    int faults = 0;
    Clock::duration longest{};
    static const std::regex mask(R"(CKI [^*\r]|from-PP='[^*])");
    for (auto& runner : runners) {
        SCOPED_TRACE("seed " + std::to_string(runner->seed));
        EXPECT_FALSE(runner->stopped) << "a session outlasted its bound of " << bound.count() << " ms";
        EXPECT_TRUE(WIFEXITED(runner->status) && WEXITSTATUS(runner->status) == 0) << "status " << runner->status;

        const std::vector<std::string> secrets = Secrets(runner->server);
        Clock::time_point started{};
        int starts = 0;
        int ends = 0;
        for (const auto& [time, line] : runner->lines) {
            EXPECT_FALSE(IsSanitizerReport(line)) << line;
            for (const std::string& secret : secrets) EXPECT_EQ(std::string::npos, line.find(secret)) << line;
            EXPECT_FALSE(std::regex_search(line, mask)) << line;
            if (line == kStarting) {
                started = time;
                ++starts;
            } else if (line == kEnding) {
                ++ends;
                EXPECT_LE(time - started, bound) << "session " << ends;
                longest = std::max(longest, time - started);
            }
        }
        EXPECT_EQ(kRowsPerRunner, starts);
        EXPECT_EQ(kRowsPerRunner, ends);
        sessions += ends;

        const std::vector<std::string> colours = LastCellColours(ReadWholeFile(runner->server.scratch / "out.html"));
        EXPECT_EQ(static_cast<std::size_t>(kRowsPerRunner), colours.size());
        for (const std::string& colour : colours) {
            EXPECT_NE("", colour) << "a SendMsg() cell without a mark";
            ++marks[colour];
        }
        for (const RECORD& record : runner->server.Records()) {
            if (record.direction == "*" && record.text.rfind("fault: ", 0) == 0) ++faults;
        }
        for (const std::string& line : Lines(ReadWholeFile(runner->server.scratch / "server.err")))
            EXPECT_FALSE(IsSanitizerReport(line)) << "msgr-loopback: " << line;
    }
    // What the run met, for the log of the test.
    std::printf("%d sessions, %d faults injected, longest session %lld ms (bound %lld ms); marks:", sessions, faults,
                static_cast<long long>(std::chrono::duration_cast<std::chrono::milliseconds>(longest).count()),
                static_cast<long long>(bound.count()));
    for (const auto& [colour, count] : marks) std::printf(" %s %d", colour.c_str(), count);
    std::printf("\n");
    EXPECT_GT(faults, 0);
}

}  // namespace
