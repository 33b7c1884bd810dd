// A long folder run shows a sign of life on a terminal, one line redrawn in place, and takes it
// away before anything else is written and at the end; when standard error is no terminal it
// shows nothing.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <pty.h>
#include <string>
#include <sys/wait.h>
#include <unistd.h>

#include "dravix/suite/ProgressLine.h"
#include "support/ProgramTestHelper.h"

namespace DRAVIX {
namespace {

namespace fs = std::filesystem;
using TESTING::WORKFOLDERTEST;

std::string Wait(int aMilliseconds) {
    return "<table><tr><td>test.Wait</td></tr><tr><td>milliseconds</td><td>done()</td></tr><tr><td>" +
           std::to_string(aMilliseconds) + "</td><td>true</td></tr></table>";
}

constexpr char kProgressFolder[] = "tests/dravix/progress-work";

class ProgressTest : public WORKFOLDERTEST<kProgressFolder> {};

TEST_F(ProgressTest, ATerminalSeesTheRunGoOnAndThenAClearedLine) {
    fs::create_directories(work / "suite");
    for (const char* name : {"a.html", "b.html", "c.html"}) {
        std::ofstream(work / "suite" / name) << Wait(400);
    }
    std::ofstream(work / "suite/d.html") << "<table><tr><td>no.Such</td></tr></table>";
    int terminal = -1;
    pid_t child = forkpty(&terminal, nullptr, nullptr, nullptr);
    ASSERT_GE(child, 0);
    if (child == 0) {
        // Only standard error stays on the terminal.
        if (chdir(work.c_str()) != 0 || !freopen("console.txt", "w", stdout)) {
            _exit(126);
        }
        execl(DRAVIX_TEST_RUNNER, DRAVIX_TEST_RUNNER, "-Dravix", "suite", "out", static_cast<char*>(nullptr));
        _exit(127);
    }
    std::string seen;
    char buffer[4096];
    for (ssize_t got; (got = read(terminal, buffer, sizeof buffer)) > 0;) {
        seen.append(buffer, static_cast<size_t>(got));
    }
    close(terminal);
    int status = 0;
    ASSERT_EQ(child, waitpid(child, &status, 0));
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << status;
    EXPECT_NE(std::string::npos, seen.find("\r\x1b[K0/4 documents, 0 failed, 0:00 elapsed")) << seen;
    EXPECT_NE(std::string::npos, seen.find("\r\x1b[K2/4 documents, 0 failed, 0:00 elapsed")) << seen;
    // The line is taken away at the end, so the shell's prompt starts on a clean line.
    ASSERT_GE(seen.size(), 4u);
    EXPECT_EQ("\r\x1b[K", seen.substr(seen.size() - 4)) << seen;
    // What goes to standard output is the text it always was.
    std::ifstream console(work / "console.txt");
    std::string first;
    std::getline(console, first);
    EXPECT_EQ("a.html: 1 right, 0 wrong, 0 ignored, 0 exceptions", first);
}

TEST(ProgressLine, ElapsedTimeReadsAsAClock) {
    EXPECT_EQ("0:00", PROGRESSLINE::Elapsed(std::chrono::seconds(0)));
    EXPECT_EQ("0:12", PROGRESSLINE::Elapsed(std::chrono::seconds(12)));
    EXPECT_EQ("59:59", PROGRESSLINE::Elapsed(std::chrono::seconds(3599)));
    EXPECT_EQ("1:00:00", PROGRESSLINE::Elapsed(std::chrono::seconds(3600)));
    EXPECT_EQ("26:03:07", PROGRESSLINE::Elapsed(std::chrono::seconds(26 * 3600 + 187)));
}

}  // namespace
}  // namespace DRAVIX
