// Folder runs with set-up and tear-down documents, through the test runner (tests/support/runner)
// as a user would run them: a folder that holds two of one kind is refused before anything runs.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "support/FileContents.h"
#include "support/ProgramTestHelper.h"
#include "support/RunnerDocuments.h"

namespace DRAVIX {
namespace {

namespace fs = std::filesystem;
using TESTING::PROGRAMOUTCOME;
using TESTING::RunProgram;
using TESTING::SumDocument;
using TESTING::WORKFOLDERTEST;
using TESTING::WriteWholeFile;

constexpr char kSetUpRunFolder[] = "tests/dravix/setup-run-work";

class SetUpRunTest : public WORKFOLDERTEST<kSetUpRunFolder> {
protected:
    PROGRAMOUTCOME Run(const std::vector<std::string>& aArguments) {
        return RunProgram(DRAVIX_TEST_RUNNER, aArguments, work.string());
    }
};

// Either of two SetUp documents of one folder could be meant: the whole command line is refused,
// naming both as the command line names them, whether or not --exit-code asks for an outcome.
TEST_F(SetUpRunTest, TwoSetUpsInOneFolderAreRefusedBeforeAnythingRuns) {
    WriteWholeFile(work / "single.html", SumDocument(1, 1, "2"));
    WriteWholeFile(work / "suite/a/SetUp.html", SumDocument(1, 1, "2"));
    WriteWholeFile(work / "suite/a/setup.md", "| test.Arithmetic |\n|---|\n");
    WriteWholeFile(work / "suite/a/b.html", SumDocument(1, 1, "2"));
    for (const std::vector<std::string>& arguments :
         {std::vector<std::string>{"-Dravix", "single.html", "single-out.html", "-Dravix", "suite", "out"},
          std::vector<std::string>{"--exit-code", "--jobs=2", "-Dravix", "suite/", "out"}}) {
        PROGRAMOUTCOME outcome = Run(arguments);
        EXPECT_EQ(std::string(DRAVIX_TEST_RUNNER) +
                      ": the documents 'suite/a/SetUp.html' and 'suite/a/setup.md' are both the SetUp document of "
                      "the folder 'suite/a'; nothing was run\n",
                  outcome.error);
        EXPECT_EQ("", outcome.output);
        EXPECT_EQ(2, outcome.exitCode);
        EXPECT_FALSE(fs::exists(work / "out"));
        EXPECT_FALSE(fs::exists(work / "single-out.html"));
    }
}

}  // namespace
}  // namespace DRAVIX
