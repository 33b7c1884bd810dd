// --watch: after the first run, a document that changes runs again and prints its line again, a
// new document in a new folder is picked up, the reports follow, and Ctrl-C ends the run with no
// child left.
#include <gtest/gtest.h>

#include <csignal>
#include <dirent.h>
#include <fcntl.h>
#include <filesystem>
#include <fstream>
#include <nlohmann/json.hpp>
#include <sstream>
#include <string>
#include <sys/wait.h>
#include <unistd.h>

#include "support/ProgramTestHelper.h"

namespace DRAVIX {
namespace {

namespace fs = std::filesystem;
using TESTING::ReadWholeFile;
using TESTING::WORKFOLDERTEST;

std::string Sum(int aX, int aY, const std::string& aExpected) {
    return "<table><tr><td>test.Arithmetic</td></tr><tr><td>x</td><td>y</td><td>sum()</td></tr><tr><td>" +
           std::to_string(aX) + "</td><td>" + std::to_string(aY) + "</td><td>" + aExpected + "</td></tr></table>";
}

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

constexpr char kWatchFolder[] = "tests/dravix/watch-work";

class WatchTest : public WORKFOLDERTEST<kWatchFolder> {};

TEST_F(WatchTest, AChangedOrNewDocumentRunsAgainUntilCtrlC) {
    fs::create_directories(work / "suite");
    std::ofstream(work / "suite/a.html") << Sum(1, 1, "2");
    pid_t runner = fork();
    if (runner == 0) {
        if (chdir(work.c_str()) != 0 || !freopen("console.txt", "w", stdout) || !freopen("errors.txt", "w", stderr)) {
            _exit(126);
        }
        execl(DRAVIX_TEST_RUNNER, DRAVIX_TEST_RUNNER, "--watch", "-Dravix", "suite", "out",
              static_cast<char*>(nullptr));
        _exit(127);
    }
    ASSERT_TRUE(Shows(work / "errors.txt", "Watching for changes; Ctrl-C ends the run.\n"));
    EXPECT_EQ("a.html: 1 right, 0 wrong, 0 ignored, 0 exceptions\n1 right, 0 wrong, 0 ignored, 0 exceptions\n\n",
              ReadWholeFile((work / "console.txt").string()));

    std::ofstream(work / "suite/a.html") << Sum(1, 1, "3");
    EXPECT_TRUE(Shows(work / "console.txt", "a.html: 0 right, 1 wrong, 0 ignored, 0 exceptions\n"));
    fs::create_directories(work / "suite/new");
    std::ofstream(work / "suite/new/b.html") << Sum(2, 2, "4");
    EXPECT_TRUE(Shows(work / "console.txt", "new/b.html: 1 right, 0 wrong, 0 ignored, 0 exceptions\n"));
    // The results file follows the last run of each document.
    EXPECT_TRUE(Shows(work / "out/dravix-results.json", "new/b.html"));
    const nlohmann::json results = nlohmann::json::parse(ReadWholeFile((work / "out/dravix-results.json").string()));
    ASSERT_EQ(2u, results.at("documents").size());
    EXPECT_EQ("wrong", results.at("documents")[0].at("outcome"));
    EXPECT_EQ("passed", results.at("documents")[1].at("outcome"));

    // While it waits the run has no child; Ctrl-C ends it.
    EXPECT_TRUE(ChildrenOf(runner).empty());
    ASSERT_EQ(0, kill(runner, SIGINT));
    int status = 0;
    ASSERT_EQ(runner, waitpid(runner, &status, 0));
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 130) << status;
    EXPECT_NE(std::string::npos, ReadWholeFile((work / "errors.txt").string()).find("interrupted by SIGINT"));
}

}  // namespace
}  // namespace DRAVIX
