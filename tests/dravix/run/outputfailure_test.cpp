// The output of a run as a whole program sees it (through a runner built like a team's own,
// tests/support/runner): a write that fails fails the run, in single and in folder runs, and a
// document written over itself survives a run that fails or is killed.
//
// A full disk is stood in for by /dev/full and by a file-size limit (ulimit -f, with SIGXFSZ
// ignored so that the write fails instead of ending the program), which needs no privileges.
#include <gtest/gtest.h>

#include <algorithm>
#include <csignal>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "support/FileContents.h"
#include "support/ProgramTestHelper.h"
#include "support/RunnerDocuments.h"

namespace DRAVIX {
namespace {

namespace fs = std::filesystem;
using TESTING::PROGRAMOUTCOME;
using TESTING::ReadWholeFile;
using TESTING::RunProgram;
using TESTING::WORKFOLDERTEST;

// A document of one right arithmetic row, padded with a paragraph of aPadding bytes so that its
// output can be made larger than a file-size limit.
std::string Document(size_t aPadding = 0) {
    return "<p>" + std::string(aPadding, 'x') + "</p>" + TESTING::SumDocument(1, 2, "3");
}

const std::string kCrash = TESTING::CrashDocument();

constexpr char kOutputFailureFolder[] = "tests/dravix/output-failure-work";

class OutputFailureTest : public WORKFOLDERTEST<kOutputFailureFolder> {
protected:
    void Put(const std::string& aName, const std::string& aText) { TESTING::WriteWholeFile(work / aName, aText); }
    std::string Get(const std::string& aName) { return ReadWholeFile((work / aName).string()); }

    PROGRAMOUTCOME Run(const std::vector<std::string>& aArguments) {
        return RunProgram(DRAVIX_TEST_RUNNER, aArguments, work.string());
    }

    // Runs the runner with its files limited to aKilobytes (a multiple of 4, so that ulimit's
    // unit, 512 or 1024 bytes depending on the shell, lands on whole kilobytes either way).
    PROGRAMOUTCOME RunLimited(int aKilobytes, const std::vector<std::string>& aArguments) {
        std::vector<std::string> arguments{
            "-c", "trap '' XFSZ; ulimit -f " + std::to_string(aKilobytes * 2) + " || exit 99; exec \"$0\" \"$@\"",
            DRAVIX_TEST_RUNNER};
        arguments.insert(arguments.end(), aArguments.begin(), aArguments.end());
        return RunProgram("/bin/sh", arguments, work.string());
    }

    // The names in aFolder other than aExpected: what a run may have left behind.
    std::vector<std::string> Strays(const std::string& aFolder, const std::vector<std::string>& aExpected) {
        std::vector<std::string> strays;
        for (const fs::directory_entry& entry : fs::directory_iterator(work / aFolder)) {
            std::string name = entry.path().filename().string();
            if (std::find(aExpected.begin(), aExpected.end(), name) == aExpected.end()) {
                strays.push_back(name);
            }
        }
        return strays;
    }
};

// A document written to /dev/full: the run fails with the file and the system's reason, as an
// output that cannot be opened does, and --exit-code says so.
TEST_F(OutputFailureTest, AFullDeviceFailsTheRun) {
    Put("in.html", Document());
    PROGRAMOUTCOME outcome = Run({"--exit-code", "-Dravix", "in.html", "/dev/full"});
    EXPECT_EQ(0u, outcome.output.find("Failed to write output file /dev/full: No space left on device\n"))
        << outcome.output;
    EXPECT_EQ(2, outcome.exitCode);
    // A device is written directly, never replaced by a file of the run.
    EXPECT_TRUE(fs::is_character_file("/dev/full"));
}

// An output larger than the disk allows: the run fails naming the file, the output's earlier
// content is replaced by nothing (as every failed run leaves its output) and no file of the
// run's own is left beside it; a run whose output fits still passes.
TEST_F(OutputFailureTest, AFileThatCannotBeWrittenFailsTheRun) {
    Put("big.html", Document(64000));
    Put("small.html", Document());
    Put("out.html", "an earlier output");
    PROGRAMOUTCOME big = RunLimited(16, {"--exit-code", "-Dravix", "big.html", "out.html"});
    EXPECT_EQ(0u, big.output.find("Failed to write output file out.html: File too large\n")) << big.output;
    EXPECT_EQ(2, big.exitCode);
    EXPECT_EQ("", Get("out.html"));
    EXPECT_EQ(std::vector<std::string>{}, Strays(".", {"big.html", "small.html", "out.html"}));

    PROGRAMOUTCOME small = RunLimited(16, {"--exit-code", "-Dravix", "small.html", "out.html"});
    EXPECT_EQ(0, small.exitCode) << small.output;
    EXPECT_NE(std::string::npos, Get("out.html").find("#cfffcf"));
}

// The same file as input and output: a run that cannot write its output, and a run that is
// killed half way (a fixture aborts the process), leave the document as it was; a run that
// finishes replaces it with its annotated self.
TEST_F(OutputFailureTest, ADocumentWrittenOverItselfSurvivesAFailedOrKilledRun) {
    const std::string big = Document(64000);
    Put("big.html", big);
    PROGRAMOUTCOME failed = RunLimited(16, {"-Dravix", "big.html", "./big.html"});
    EXPECT_EQ(0u, failed.output.find("Failed to write output file ./big.html: File too large\n")) << failed.output;
    EXPECT_EQ(big, Get("big.html"));

    Put("crash.html", kCrash);
    PROGRAMOUTCOME killed = Run({"-Dravix", "crash.html", "crash.html"});
    EXPECT_EQ(128 + SIGABRT, killed.exitCode);
    EXPECT_EQ(kCrash, Get("crash.html"));
    EXPECT_EQ(std::vector<std::string>{}, Strays(".", {"big.html", "crash.html"}));

    Put("small.html", Document());
    EXPECT_EQ(0, Run({"--exit-code", "-Dravix", "small.html", "small.html"}).exitCode);
    EXPECT_NE(std::string::npos, Get("small.html").find("#cfffcf"));
}

// In a folder run a document whose output cannot be written is a failed run with the reason,
// and the others are not held up by it.
TEST_F(OutputFailureTest, AFolderRunReportsTheDocumentThatCannotBeWritten) {
    Put("suite/big.html", Document(64000));
    Put("suite/small.html", Document());
    PROGRAMOUTCOME outcome = RunLimited(16, {"--exit-code", "-Dravix", "suite", "out", "--jobs=2"});
    EXPECT_NE(std::string::npos,
              outcome.output.find("big.html: failed run: Failed to write output file out/big.html: File too large\n"))
        << outcome.output;
    EXPECT_NE(std::string::npos, outcome.output.find("small.html: 1 right, 0 wrong, 0 ignored, 0 exceptions\n"))
        << outcome.output;
    EXPECT_EQ(2, outcome.exitCode);
    EXPECT_NE(std::string::npos, Get("out/small.html").find("#cfffcf"));
}

// A document whose process dies in a folder run leaves an earlier output as it was, since the
// run that would have replaced it never ended; where there was none, it leaves an empty one, as
// a failed run does.
TEST_F(OutputFailureTest, ADocumentThatDiesInAFolderRunLeavesItsEarlierOutput) {
    Put("suite/a/crash.html", kCrash);
    Put("suite/b/crash.html", kCrash);
    Put("out/a/crash.html", "an earlier output");
    PROGRAMOUTCOME outcome = Run({"-Dravix", "suite", "out"});
    EXPECT_NE(std::string::npos, outcome.output.find("a/crash.html: failed run: killed by signal 6 (Aborted)\n"))
        << outcome.output;
    EXPECT_EQ("an earlier output", Get("out/a/crash.html"));
    EXPECT_TRUE(fs::exists(work / "out/b/crash.html"));
    EXPECT_EQ("", Get("out/b/crash.html"));
}

}  // namespace
}  // namespace DRAVIX
