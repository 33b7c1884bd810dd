// What a run must never do, whatever its input and whatever happens to it: lose a document,
// report a failure as success, print a line a name has broken or leave a report of another run.
// Each test runs the test runner (tests/dravix/runner) as a user would.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <sys/resource.h>
#include <vector>

#include "program_test_helper.h"

namespace DRAVIX {
namespace {

namespace fs = std::filesystem;
using TESTING::PROGRAMOUTCOME;
using TESTING::ReadWholeFile;
using TESTING::RunProgram;
using TESTING::WORKFOLDERTEST;

void WriteFile(const fs::path& aPath, const std::string& aText) {
    fs::create_directories(aPath.parent_path());
    std::ofstream(aPath, std::ios::binary) << aText;
}

// A document of one arithmetic row: right when aExpected is x + y.
std::string Sum(int aX, int aY, const std::string& aExpected) {
    return "<table><tr><td>test.Arithmetic</td></tr><tr><td>x</td><td>y</td><td>sum()</td></tr><tr><td>" +
           std::to_string(aX) + "</td><td>" + std::to_string(aY) + "</td><td>" + aExpected + "</td></tr></table>";
}

constexpr char kRunSafetyFolder[] = "tests/dravix/run-safety-work";

class RunSafetyTest : public WORKFOLDERTEST<kRunSafetyFolder> {
protected:
    PROGRAMOUTCOME Run(const std::vector<std::string>& aArguments) {
        return RunProgram(DRAVIX_TEST_RUNNER, aArguments, work.string());
    }
};

// A name with control characters prints escaped, so that every document keeps one line and no
// name can move the terminal's cursor; the files themselves keep their names.
TEST_F(RunSafetyTest, NamesWithControlCharactersPrintEscaped) {
    WriteFile(work / "suite/one\ntwo.html", Sum(1, 1, "2"));
    WriteFile(work / "suite/clear\x1b[2J.html", Sum(1, 1, "3"));
    PROGRAMOUTCOME folder = Run({"-Dravix", "suite", "out"});
    EXPECT_EQ("clear\\x1b[2J.html: 0 right, 1 wrong, 0 ignored, 0 exceptions\n"
              "one\\ntwo.html: 1 right, 0 wrong, 0 ignored, 0 exceptions\n"
              "1 right, 1 wrong, 0 ignored, 0 exceptions\n\n",
              folder.output);
    EXPECT_TRUE(fs::exists(work / "out/one\ntwo.html"));
    // A single document's failure names a file, which is printed escaped too.
    PROGRAMOUTCOME single = Run({"-Dravix", "suite/clear\x1b[2J.html", "suite/one\ntwo.html/out.html"});
    EXPECT_EQ("Failed to find directory 'suite/one\\ntwo.html', already exists as a file\n"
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
    WriteFile(work / "big.html", document);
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
        PROGRAMOUTCOME outcome =
            RunProgram(DRAVIX_TEST_RUNNER, {"--exit-code", "-Dravix", "big.html", "out.html"}, work.string(), {},
                       c.limit);
        EXPECT_EQ(0u, outcome.output.find(c.reason)) << outcome.output;
        EXPECT_EQ(std::string::npos, outcome.output.find("bad_alloc")) << outcome.output;
        EXPECT_EQ(2, outcome.exitCode);
    }
}

}  // namespace
}  // namespace DRAVIX
