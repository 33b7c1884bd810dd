// What a run must never do, whatever its input and whatever happens to it: lose a document,
// report a failure as success, print a line a name has broken or leave a report of another run.
// Each test runs the test runner (tests/support/runner) as a user would.
#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <map>
#include <signal.h>
#include <sstream>
#include <string>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

#include "support/FileContents.h"
#include "support/ProgramTestHelper.h"
#include "support/RunnerDocuments.h"

namespace DRAVIX {
namespace {

namespace fs = std::filesystem;
using TESTING::EndsSoon;
using TESTING::FilesBelow;
using TESTING::FilesWithBytes;
using TESTING::HangDocument;
using TESTING::PROGRAMOUTCOME;
using TESTING::ReadWholeFile;
using TESTING::RunProgram;
using TESTING::StartProgram;
using TESTING::SumDocument;
using TESTING::WaitForPidFile;
using TESTING::WORKFOLDERTEST;
using TESTING::WriteWholeFile;

constexpr char kRunSafetyFolder[] = "tests/dravix/run-safety-work";

class RunSafetyTest : public WORKFOLDERTEST<kRunSafetyFolder> {
protected:
    PROGRAMOUTCOME Run(const std::vector<std::string>& aArguments) {
        return RunProgram(DRAVIX_TEST_RUNNER, aArguments, work.string());
    }
};

// A command line that would write over one of its documents is refused before anything runs
// (exit 2 with or without --exit-code, one line naming both paths): every file stays as it was.
// A document written over itself, an output folder inside the suite that is new, and writes to a
// device are still run.
TEST_F(RunSafetyTest, NoRunWritesOverADocument) {
    WriteWholeFile(work / "suite/a.html", SumDocument(1, 1, "2"));
    WriteWholeFile(work / "suite/sub/b.html", SumDocument(2, 2, "4"));
    WriteWholeFile(work / "suite/sub/SetUp.html", SumDocument(0, 0, "0"));
    WriteWholeFile(work / "out/x/a.html", SumDocument(3, 3, "6"));
    WriteWholeFile(work / "out/x/x/a.html", SumDocument(4, 4, "8"));
    fs::create_symlink("suite/a.html", work / "link.html");
    const struct {
        std::vector<std::string> arguments;
        std::string refusal;  // empty: the command line runs
    } cases[] = {
        {{"-Dravix", "suite", "suite/sub"},
         "the output folder 'suite/sub' is inside the suite folder 'suite' and holds files that are not an earlier "
         "run's results"},
        {{"-Dravix", "out/x", "out"},
         "the output 'out/x/a.html' of 'out/x/x/a.html' is the document 'out/x/a.html' of this run"},
        {{"--junit=suite/a.html", "-Dravix", "suite", "o"},
         "the JUnit report 'suite/a.html' is the document 'suite/a.html' of this run"},
        {{"--junit", "suite/sub", "-Dravix", "suite", "o"},
         "the JUnit report 'suite/sub' is a folder that holds the document 'suite/sub/b.html' of this run"},
        {{"--junit=o/sub/b.html", "-Dravix", "suite", "o"},
         "the JUnit report 'o/sub/b.html' is also the output 'o/sub/b.html' of 'suite/sub/b.html'"},
        {{"--junit=junit.xml", "-Dravix", "out/x/a.html", "junit.xml"},
         "the JUnit report 'junit.xml' is also the output 'junit.xml' of 'out/x/a.html'"},
        {{"-Dravix", "suite/a.html", "one.html", "-Dravix", "out/x/a.html", "suite/./sub/../a.html"},
         "the output 'suite/./sub/../a.html' of 'out/x/a.html' is the document 'suite/a.html' of this run"},
        {{"-Dravix", "out/x/a.html", "link.html", "-Dravix", "suite", "o"},
         "the output 'link.html' of 'out/x/a.html' is the document 'suite/a.html' of this run"},
        // A set-up document is read by the run of every document it applies to.
        {{"-Dravix", "suite", "o", "-Dravix", "suite/a.html", "suite/sub/SetUp.html"},
         "the output 'suite/sub/SetUp.html' of 'suite/a.html' is the document 'suite/sub/SetUp.html' of this run"},
        {{"-Dravix", "suite/a.html", "suite/a.html"}, ""},
        {{"-Dravix", "suite", "suite/results"}, ""},
        {{"--junit=/dev/null", "-Dravix", "suite/a.html", "/dev/null", "-Dravix", "suite/sub/b.html", "/dev/null"}, ""},
    };
    for (const auto& c : cases) {
        std::string shown;
        for (const std::string& argument : c.arguments) {
            shown += argument + " ";
        }
        SCOPED_TRACE(shown);
        const std::map<std::string, std::string> before = FilesWithBytes(work);
        for (bool exitCode : {false, true}) {
            std::vector<std::string> arguments = c.arguments;
            if (exitCode) {
                arguments.insert(arguments.begin(), "--exit-code");
            }
            PROGRAMOUTCOME outcome = Run(arguments);
            if (c.refusal.empty()) {
                EXPECT_EQ(0, outcome.exitCode);
                EXPECT_EQ("", outcome.error);
                continue;
            }
            EXPECT_EQ(std::string(DRAVIX_TEST_RUNNER) + ": " + c.refusal + "; nothing was run\n", outcome.error);
            EXPECT_EQ("", outcome.output);
            EXPECT_EQ(2, outcome.exitCode);
            EXPECT_EQ(before, FilesWithBytes(work));
        }
        fs::remove_all(work / "suite/results");
    }
}

// Runs the test runner in aWork with aArguments as RunProgram does, but stops it when it has not
// ended within a minute, far longer than any of these runs takes: a run that hangs then fails
// the test, as ended by SIGKILL (137), rather than holding it up.
PROGRAMOUTCOME RunWithinAMinute(const fs::path& aWork, const std::vector<std::string>& aArguments) {
    const fs::path output = aWork / "runner-output.txt";
    const fs::path error = aWork / "runner-error.txt";
    fflush(stdout);
    fflush(stderr);
    pid_t runner = fork();
    if (runner == 0) {
        if (chdir(aWork.c_str()) != 0 || !freopen(output.c_str(), "w", stdout) ||
            !freopen(error.c_str(), "w", stderr)) {
            _exit(126);
        }
        std::vector<char*> argv = {const_cast<char*>(DRAVIX_TEST_RUNNER)};
        for (const std::string& argument : aArguments) {
            argv.push_back(const_cast<char*>(argument.c_str()));
        }
        argv.push_back(nullptr);
        execv(DRAVIX_TEST_RUNNER, argv.data());
        _exit(127);
    }
    int status = 0;
    pid_t ended = 0;
    for (int attempt = 0; attempt < 1200 && ended == 0; ++attempt) {
        ended = waitpid(runner, &status, WNOHANG);
        if (ended == 0) {
            usleep(50000);
        }
    }
    if (ended == 0) {
        kill(runner, SIGKILL);
        waitpid(runner, &status, 0);
    }
    PROGRAMOUTCOME outcome;
    outcome.exitCode = WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
    outcome.output = ReadWholeFile(output.string());
    outcome.error = ReadWholeFile(error.string());
    fs::remove(output);
    fs::remove(error);
    return outcome;
}

// A path through a link loop (one the system gives up on after its forty links) is checked as
// far as it resolves, and the run then fails on it as on any path it cannot use. A loop whose
// target goes through the link more than once ("loop -> a/../a") ends as promptly, and the same
// way, as a link to itself.
TEST_F(RunSafetyTest, APathThroughALinkLoopFailsItsRunAndEnds) {
    WriteWholeFile(work / "x.md", "# A page\n");
    fs::create_directories(work / "d");
    fs::create_symlink("self", work / "d/self");
    fs::create_symlink("loop/../loop", work / "d/loop");
    const std::string noCounts = "0 right, 0 wrong, 0 ignored, 0 exceptions\n\n";
    for (const char* link : {"self", "loop"}) {
        const std::string through = std::string("d/") + link;
        const struct {
            std::vector<std::string> arguments;
            std::string output;
        } cases[] = {
            {{"--exit-code", "-Dravix", "x.md", through + "/out.html"},
             "x.md: Failed to find directory '" + through + "', already exists as a file\n" + noCounts},
            {{"--exit-code", "-Dravix", through + "/x.md", "out.html"},
             through + "/x.md: File error on open: Too many levels of symbolic links\n" + noCounts},
        };
        for (const auto& c : cases) {
            SCOPED_TRACE(c.arguments.at(2) + " " + c.arguments.at(3));
            PROGRAMOUTCOME outcome = RunWithinAMinute(work, c.arguments);
            EXPECT_EQ(2, outcome.exitCode);
            EXPECT_EQ(c.output, outcome.output);
            EXPECT_EQ("", outcome.error);
        }
    }
}

// A name with control characters prints escaped, so that every document keeps one line and no
// name can move the terminal's cursor; the files themselves keep their names.
TEST_F(RunSafetyTest, NamesWithControlCharactersPrintEscaped) {
    WriteWholeFile(work / "suite/one\ntwo.html", SumDocument(1, 1, "2"));
    WriteWholeFile(work / "suite/clear\x1b[2J.html", SumDocument(1, 1, "3"));
    PROGRAMOUTCOME folder = Run({"-Dravix", "suite", "out"});
    EXPECT_EQ(
        "clear\\x1b[2J.html: 0 right, 1 wrong, 0 ignored, 0 exceptions\n"
        "one\\ntwo.html: 1 right, 0 wrong, 0 ignored, 0 exceptions\n"
        "1 right, 1 wrong, 0 ignored, 0 exceptions\n\n",
        folder.output);
    EXPECT_TRUE(fs::exists(work / "out/one\ntwo.html"));
    // A single document's failure names a file, which is printed escaped too.
    PROGRAMOUTCOME single = Run({"-Dravix", "suite/clear\x1b[2J.html", "suite/one\ntwo.html/out.html"});
    EXPECT_EQ(
        "Failed to find directory 'suite/one\\ntwo.html', already exists as a file\n"
        "0 right, 0 wrong, 0 ignored, 0 exceptions\n\n",
        single.output);
}

// A document the system has no memory for fails with its size and what was asked for, and never
// ends in a bare bad_alloc: once while its text is made, once while it is parsed. The sanitizers
// reserve far more address space than any limit here, so the test runs in the plain build only.
TEST_F(RunSafetyTest, ADocumentTooLargeForMemorySaysWhatItNeeded) {
#if defined(__SANITIZE_ADDRESS__) || defined(__SANITIZE_THREAD__)
    GTEST_SKIP() << "address-space limits do not apply under a sanitizer";
#endif
    std::string rows;
    for (int i = 0; i < 300000; ++i) {
        rows += "<tr><td>" + std::to_string(i) + "</td></tr>";
    }
    const std::string document = "<table><tr><td>fit.Fixture</td></tr>" + rows + "</table>";
    WriteWholeFile(work / "big.html", document);
    const std::string size = std::to_string(document.size());
    const struct {
        rlim_t limit;
        std::string reason;
    } cases[] = {
        {rlim_t(20) << 20, "Not enough memory to read the document: its " + size + " bytes need " +
                               std::to_string((document.size() + 1) * sizeof(wchar_t)) + " bytes as text\n"},
        {rlim_t(60) << 20, "Not enough memory to run the document of " + size + " bytes: a request for "},
    };
    for (const auto& c : cases) {
        PROGRAMOUTCOME outcome = RunProgram(DRAVIX_TEST_RUNNER, {"--exit-code", "-Dravix", "big.html", "out.html"},
                                            work.string(), {}, c.limit);
        EXPECT_EQ(0u, outcome.output.find(c.reason)) << outcome.output;
        EXPECT_EQ(std::string::npos, outcome.output.find("bad_alloc")) << outcome.output;
        EXPECT_EQ(2, outcome.exitCode);
    }
}

// --timeout bounds a single document too: it is stopped with what it started, says so, fails the
// run and leaves its output as a failed run does (empty, unless the output is the document
// itself). A document that finishes in time runs as it would without the limit.
TEST_F(RunSafetyTest, ASingleDocumentIsStoppedAfterTheTimeLimit) {
    const fs::path pidFile = work / "helper.pid";
    const std::string hang = HangDocument(pidFile.string());
    WriteWholeFile(work / "hang.html", hang);
    WriteWholeFile(work / "out.html", "an earlier output");
    PROGRAMOUTCOME stopped = Run({"--exit-code", "--timeout=1", "-Dravix", "hang.html", "out.html"});
    EXPECT_EQ("stopped after the time limit of 1 seconds\n0 right, 0 wrong, 0 ignored, 0 exceptions\n\n",
              stopped.output);
    EXPECT_EQ(2, stopped.exitCode);
    EXPECT_EQ("", ReadWholeFile((work / "out.html").string()));
    pid_t helper = WaitForPidFile(pidFile.string());
    ASSERT_GT(helper, 0);
    EXPECT_TRUE(EndsSoon(helper)) << "helper " << helper << " still runs";

    PROGRAMOUTCOME itself = Run({"--timeout=1", "-Dravix", "hang.html", "hang.html"});
    EXPECT_EQ(0, itself.exitCode);
    EXPECT_EQ(hang, ReadWholeFile((work / "hang.html").string()));

    WriteWholeFile(work / "sum.html", SumDocument(1, 2, "4"));
    PROGRAMOUTCOME timely = Run({"--exit-code", "--timeout=30", "-Dravix", "sum.html", "sum-out.html"});
    PROGRAMOUTCOME unlimited = Run({"--exit-code", "-Dravix", "sum.html", "sum-unlimited.html"});
    EXPECT_EQ(unlimited.output, timely.output);
    EXPECT_EQ(1, timely.exitCode);
    EXPECT_EQ(ReadWholeFile((work / "sum-unlimited.html").string()), ReadWholeFile((work / "sum-out.html").string()));
}

// The parent of process aProcess, 0 when it cannot be read.
pid_t ParentOf(pid_t aProcess) {
    // "pid (name) state parent ...", where the name may hold anything.
    std::string stat = ReadWholeFile("/proc/" + std::to_string(aProcess) + "/stat");
    size_t end = stat.rfind(')');
    char state = 0;
    pid_t parent = 0;
    if (end != std::string::npos) {
        std::istringstream(stat.substr(end + 1)) >> state >> parent;
    }
    return parent;
}

// A runner killed with SIGKILL (the OOM killer, a CI job's hard stop) takes its documents with it,
// and what they started: nothing writes into the output folder once the run has ended.
TEST_F(RunSafetyTest, NoDocumentOutlivesARunnerKilledWithSigkill) {
    std::vector<fs::path> pidFiles;
    for (const char* name : {"a", "b"}) {
        pidFiles.push_back(work / (std::string(name) + ".pid"));
        WriteWholeFile(work / "suite" / (std::string(name) + ".html"), HangDocument(pidFiles.back().string()));
    }
    pid_t runner = StartProgram(DRAVIX_TEST_RUNNER, {"--jobs=2", "-Dravix", "suite", "out"}, work.string());
    std::vector<pid_t> processes;
    for (const fs::path& pidFile : pidFiles) {
        pid_t helper = WaitForPidFile(pidFile);
        ASSERT_GT(helper, 0) << "the document did not start";
        processes.push_back(helper);
        processes.push_back(ParentOf(helper));
        ASSERT_GT(processes.back(), 0);
    }
    ASSERT_EQ(0, kill(runner, SIGKILL));
    int status = 0;
    ASSERT_EQ(runner, waitpid(runner, &status, 0));
    for (pid_t process : processes) {
        EXPECT_TRUE(EndsSoon(process)) << "process " << process << " still runs";
    }
}

}  // namespace
}  // namespace DRAVIX
