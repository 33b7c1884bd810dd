// --watch: after the first run, a document that changes runs again and prints its line again, a
// new document in a new folder is picked up, the reports follow, and Ctrl-C ends the run with no
// child left. A changed set-up document runs again the documents it applies to.
#include <gtest/gtest.h>

#include <csignal>
#include <dirent.h>
#include <fcntl.h>
#include <filesystem>
#include <fstream>
#include <map>
#include <nlohmann/json.hpp>
#include <sstream>
#include <string>
#include <sys/wait.h>
#include <unistd.h>

#include "support/FileContents.h"
#include "support/FolderRunOutput.h"
#include "support/ProgramTestHelper.h"
#include "support/RunnerDocuments.h"

namespace DRAVIX {
namespace {

namespace fs = std::filesystem;
using TESTING::DocumentsOfLines;
using TESTING::EndsSoon;
using TESTING::HangDocument;
using TESTING::PROGRAMOUTCOME;
using TESTING::ReadWholeFile;
using TESTING::ResultOutcomes;
using TESTING::RunProgram;
using TESTING::SumDocument;
using TESTING::WaitForPidFile;
using TESTING::WORKFOLDERTEST;

// Waits up to ten seconds for aFile to hold aText.
bool Shows(const fs::path& aFile, const std::string& aText) {
    for (int attempt = 0; attempt < 200; ++attempt) {
        if (ReadWholeFile(aFile.string()).find(aText) != std::string::npos) {
            return true;
        }
        usleep(50000);
    }
    return false;
}

// The processes whose parent is aParent.
std::vector<pid_t> ChildrenOf(pid_t aParent) {
    std::vector<pid_t> children;
    DIR* proc = opendir("/proc");
    while (dirent* entry = proc != nullptr ? readdir(proc) : nullptr) {
        pid_t pid = static_cast<pid_t>(atoi(entry->d_name));
        if (pid <= 0) continue;
        std::string stat = ReadWholeFile("/proc/" + std::to_string(pid) + "/stat");
        size_t end = stat.rfind(')');
        if (end == std::string::npos) continue;
        char state = 0;
        pid_t parent = 0;
        std::istringstream(stat.substr(end + 1)) >> state >> parent;
        if (parent == aParent && state != 'Z') children.push_back(pid);
    }
    if (proc != nullptr) closedir(proc);
    return children;
}

// Waits up to ten seconds for the console aFile to name aCount documents and end a round (its
// counts line and an empty line), and returns the documents it names.
std::vector<std::string> DocumentsAfterRound(const fs::path& aFile, size_t aCount) {
    std::string console;
    for (int attempt = 0; attempt < 200; ++attempt) {
        console = ReadWholeFile(aFile.string());
        if (DocumentsOfLines(console).size() >= aCount && console.size() >= 2 &&
            console.compare(console.size() - 2, 2, "\n\n") == 0) {
            break;
        }
        usleep(50000);
    }
    return DocumentsOfLines(console);
}

// Starts the test runner with --watch (and aOption, when given) on aInput of aWork (the folder
// "suite") into aOutput ("out"), its console and errors going to console.txt and errors.txt there.
pid_t StartWatching(const fs::path& aWork, const char* aOption = nullptr, const char* aInput = "suite",
                    const char* aOutput = "out") {
    pid_t runner = fork();
    if (runner == 0) {
        if (chdir(aWork.c_str()) != 0 || !freopen("console.txt", "w", stdout) || !freopen("errors.txt", "w", stderr)) {
            _exit(126);
        }
        if (aOption != nullptr) {
            execl(DRAVIX_TEST_RUNNER, DRAVIX_TEST_RUNNER, "--watch", aOption, "-Dravix", aInput, aOutput,
                  static_cast<char*>(nullptr));
        } else {
            execl(DRAVIX_TEST_RUNNER, DRAVIX_TEST_RUNNER, "--watch", "-Dravix", aInput, aOutput,
                  static_cast<char*>(nullptr));
        }
        _exit(127);
    }
    return runner;
}

// Ctrl-C ends the watch, which exits 130.
void Interrupt(pid_t aRunner) {
    ASSERT_EQ(0, kill(aRunner, SIGINT));
    int status = 0;
    ASSERT_EQ(aRunner, waitpid(aRunner, &status, 0));
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 130) << status;
}

constexpr char kWatchFolder[] = "tests/dravix/watch-work";

class WatchTest : public WORKFOLDERTEST<kWatchFolder> {};

TEST_F(WatchTest, AChangedOrNewDocumentRunsAgainUntilCtrlC) {
    fs::create_directories(work / "suite");
    std::ofstream(work / "suite/a.html") << SumDocument(1, 1, "2");
    pid_t runner = StartWatching(work);
    ASSERT_TRUE(Shows(work / "errors.txt", "Watching for changes; Ctrl-C ends the run.\n"));
    EXPECT_EQ("a.html: 1 right, 0 wrong, 0 ignored, 0 exceptions\n1 right, 0 wrong, 0 ignored, 0 exceptions\n\n",
              ReadWholeFile((work / "console.txt").string()));

    std::ofstream(work / "suite/a.html") << SumDocument(1, 1, "3");
    EXPECT_TRUE(Shows(work / "console.txt", "a.html: 0 right, 1 wrong, 0 ignored, 0 exceptions\n"));
    fs::create_directories(work / "suite/new");
    std::ofstream(work / "suite/new/b.html") << SumDocument(2, 2, "4");
    EXPECT_TRUE(Shows(work / "console.txt", "new/b.html: 1 right, 0 wrong, 0 ignored, 0 exceptions\n"));
    // The results file follows the last run of each document.
    EXPECT_TRUE(Shows(work / "out/dravix-results.json", "new/b.html"));
    const nlohmann::json results = nlohmann::json::parse(ReadWholeFile((work / "out/dravix-results.json").string()));
    ASSERT_EQ(2u, results.at("documents").size());
    EXPECT_EQ("wrong", results.at("documents")[0].at("outcome"));
    EXPECT_EQ("passed", results.at("documents")[1].at("outcome"));

    // While it waits the run has no child; Ctrl-C ends it.
    EXPECT_TRUE(ChildrenOf(runner).empty());
    Interrupt(runner);
    EXPECT_NE(std::string::npos, ReadWholeFile((work / "errors.txt").string()).find("interrupted by SIGINT"));
}

// A changed SetUp runs again the documents it is the SetUp of, and no other; a new SuiteSetUp is
// seen in the round it appears in and runs with the documents below its folder; and a changed
// document runs again with the SuiteSetUp of its folder before it.
TEST_F(WatchTest, AChangedSetUpRunsAgainTheDocumentsItAppliesTo) {
    fs::create_directories(work / "suite/sub");
    for (const char* path : {"SetUp.html", "a.html", "c.html", "sub/SetUp.html", "sub/b.html"}) {
        std::ofstream(work / "suite" / path) << SumDocument(1, 1, "2");
    }
    pid_t runner = StartWatching(work);
    // Not an assertion: the run is still to be ended below.
    EXPECT_TRUE(Shows(work / "errors.txt", "Watching for changes; Ctrl-C ends the run.\n"));
    std::vector<std::string> expected = {"a.html", "c.html", "sub/b.html"};
    EXPECT_EQ(expected, DocumentsAfterRound(work / "console.txt", expected.size()));

    const struct {
        const char* changed;
        std::vector<std::string> runAgain;
    } rounds[] = {
        {"SetUp.html", {"a.html", "c.html"}},  // sub/b.html has a SetUp of its own
        {"sub/SuiteSetUp.html", {"sub/SuiteSetUp.html", "sub/b.html"}},
        {"sub/b.html", {"sub/SuiteSetUp.html", "sub/b.html"}},
    };
    for (const auto& round : rounds) {
        SCOPED_TRACE(round.changed);
        std::ofstream(work / "suite" / round.changed) << SumDocument(2, 2, "4");
        expected.insert(expected.end(), round.runAgain.begin(), round.runAgain.end());
        EXPECT_EQ(expected, DocumentsAfterRound(work / "console.txt", expected.size()));
    }
    EXPECT_EQ(1u, ResultOutcomes(work / "out/dravix-results.json").count("sub/SuiteSetUp.html"));
    Interrupt(runner);
}

// A single document that runs in the watching process is not stopped in order: a signal ends the
// process at once, as it does without --watch, however long the document's tables would take.
TEST_F(WatchTest, ASignalEndsASingleDocumentThatRunsAgainAtOnce) {
    const fs::path pidFile = work / "helper.pid";
    std::ofstream(work / "doc.html") << SumDocument(1, 1, "2");
    pid_t runner = StartWatching(work, nullptr, "doc.html", "out.html");
    ASSERT_TRUE(Shows(work / "errors.txt", "Watching for changes; Ctrl-C ends the run.\n"));
    std::ofstream(work / "doc.html") << HangDocument(pidFile.string());
    const pid_t helper = WaitForPidFile(pidFile.string());
    ASSERT_GT(helper, 0);
    ASSERT_EQ(0, kill(runner, SIGTERM));
    EXPECT_TRUE(EndsSoon(runner));
    // Whatever happened, nothing of this test outlives it.
    kill(runner, SIGKILL);
    kill(helper, SIGKILL);
    int status = 0;
    ASSERT_EQ(runner, waitpid(runner, &status, 0));
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 130) << status;
    EXPECT_NE(std::string::npos, ReadWholeFile((work / "errors.txt").string())
                                     .find("interrupted by SIGTERM; the document being run did not finish"));
}

// Under --rerun-failed the documents that passed before are carried over, not run; every round of
// the watch writes the results file with them still in it, so that the next --rerun-failed still
// knows they passed and runs only what did not.
TEST_F(WatchTest, TheResultsFileKeepsWhatRerunFailedCarriedOver) {
    fs::create_directories(work / "suite");
    std::ofstream(work / "suite/a.html") << SumDocument(1, 1, "2");
    std::ofstream(work / "suite/b.html") << SumDocument(1, 1, "3");
    const PROGRAMOUTCOME earlier = RunProgram(DRAVIX_TEST_RUNNER, {"-Dravix", "suite", "out"}, work.string());
    ASSERT_EQ(0, earlier.exitCode) << earlier.error;
    const std::map<std::string, std::string> before = {{"a.html", "passed"}, {"b.html", "wrong"}};
    ASSERT_EQ(before, ResultOutcomes(work / "out/dravix-results.json"));

    pid_t runner = StartWatching(work, "--rerun-failed");
    // Not an assertion: the run is still to be ended below.
    EXPECT_TRUE(Shows(work / "errors.txt", "Watching for changes; Ctrl-C ends the run.\n"));
    EXPECT_EQ(std::vector<std::string>{"b.html"}, DocumentsAfterRound(work / "console.txt", 1));
    EXPECT_EQ(before, ResultOutcomes(work / "out/dravix-results.json"));

    std::ofstream(work / "suite/b.html") << SumDocument(1, 2, "3");
    const std::vector<std::string> ran = {"b.html", "b.html"};
    EXPECT_EQ(ran, DocumentsAfterRound(work / "console.txt", ran.size()));
    const std::map<std::string, std::string> after = {{"a.html", "passed"}, {"b.html", "passed"}};
    EXPECT_EQ(after, ResultOutcomes(work / "out/dravix-results.json"));
    Interrupt(runner);
}

}  // namespace
}  // namespace DRAVIX
