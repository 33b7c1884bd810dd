// Folder runs through a runner built like a team's own (tests/support/runner): the golden suite in
// folder-run/ run serially and in parallel, exit codes, shards, a document that hangs, and where
// outputs may and may not go.
//
// folder-run/suite is the input folder, folder-run/expected.txt the console text of a run and
// folder-run/expected/ every file the run writes, the summary page with its times and date
// replaced by TIME and DATE. With DRAVIX_UPDATE_GOLDEN=1 they are rewritten from a serial run
// (support/GoldenSuiteRun.h), with which the parallel runs are then compared.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <regex>
#include <signal.h>
#include <sstream>
#include <string>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

#include "support/FileContents.h"
#include "support/FolderRunOutput.h"
#include "support/GoldenSuiteRun.h"
#include "support/ProgramTestHelper.h"
#include "support/RunnerDocuments.h"

namespace DRAVIX {
namespace {

namespace fs = std::filesystem;
using TESTING::CrashDocument;
using TESTING::DocumentsOfLines;
using TESTING::EndsSoon;
using TESTING::ExpectGoldenSuiteRun;
using TESTING::FilesBelow;
using TESTING::HangDocument;
using TESTING::JUNITREPORT;
using TESTING::PROGRAMOUTCOME;
using TESTING::ReadWholeFile;
using TESTING::RunProgram;
using TESTING::StartProgram;
using TESTING::SumDocument;
using TESTING::WaitForPidFile;
using TESTING::WORKFOLDERTEST;
using TESTING::WriteWholeFile;

const fs::path kGolden = fs::path(DRAVIX_SOURCE_DIR) / "tests/dravix/suite/folder-run";

constexpr char kFolderRunFolder[] = "tests/dravix/folder-run-work";

class FolderRunTest : public WORKFOLDERTEST<kFolderRunFolder> {
protected:
    PROGRAMOUTCOME Run(const std::vector<std::string>& aArguments,
                       const std::vector<std::pair<std::string, std::string>>& aEnvironment = {}) {
        return RunProgram(DRAVIX_TEST_RUNNER, aArguments, work.string(), aEnvironment);
    }

    // The golden suite, copied so that a run may write beside it.
    void CopySuite() { fs::copy(kGolden / "suite", work / "suite", fs::copy_options::recursive); }
};

// The crashing document's last words are the one line a run prints on standard error. The runs
// write no JUnit report: this suite's report is read back by JUnitReport.ReadsBackWithJunitparser.
TEST_F(FolderRunTest, TheGoldenSuiteGivesTheSameConsoleAndFilesWithAnyNumberOfJobs) {
    ExpectGoldenSuiteRun(DRAVIX_TEST_RUNNER, kGolden, work, {"--jobs=1", "--jobs=3", "-j9"}, "crash: about to abort\n",
                         JUNITREPORT::NONE);
}

// Each document of a folder gives the output and the printed lines that a single triple gives
// for it (the crashing one aside, which would end the single run's whole process).
TEST_F(FolderRunTest, EachDocumentRunsExactlyAsASingleTripleRunsIt) {
    CopySuite();
    Run({"-Dravix", "suite", "out"});
    for (const std::string& document : FilesBelow(work / "out")) {
        if (document == "dravix-summary.html" || document == "dravix-results.json" || document == "nested/crash.html") {
            continue;
        }
        SCOPED_TRACE(document);
        PROGRAMOUTCOME single = Run({"-Dravix", "suite/" + document, "single.html"});
        EXPECT_EQ(ReadWholeFile((work / "out" / document).string()), ReadWholeFile((work / "single.html").string()));
        // The single run's lines before its counts line are the document's lines in the folder run,
        // where each names the document.
        ASSERT_GE(single.output.size(), 3u);
        std::istringstream printed(single.output.substr(0, single.output.rfind('\n', single.output.size() - 3) + 1));
        std::string located;
        for (std::string line; std::getline(printed, line);) {
            located += document + ": " + line + "\n";
        }
        EXPECT_NE(std::string::npos,
                  ReadWholeFile((kGolden / "expected.txt").string()).find(located + document + ": "));
    }
}

// A NUL byte in the middle of a document is an exception of that document, whatever the number
// of jobs: the tables after it are not run, and the bytes from the NUL on come back in the output
// unchanged, so nothing of the document is lost and the run does not pass.
TEST_F(FolderRunTest, ANulByteInADocumentIsAnExceptionAndItsRestIsKept) {
    const std::string first = SumDocument(1, 2, "3");
    const std::string rest = std::string(1, '\0') + SumDocument(1, 1, "5");
    WriteWholeFile(work / "suite/a.html", SumDocument(2, 2, "4"));
    WriteWholeFile(work / "suite/b.html", first + rest);
    for (const std::string jobs : {"--jobs=1", "--jobs=3"}) {
        SCOPED_TRACE(jobs);
        fs::remove_all(work / "out");
        PROGRAMOUTCOME outcome = Run({"--exit-code", "--junit=junit.xml", "-Dravix", "suite", "out", jobs});
        EXPECT_EQ(
            "a.html: 1 right, 0 wrong, 0 ignored, 0 exceptions\n"
            "b.html: An unhandled exception occurred:  The document ends at a NUL byte at offset " +
                std::to_string(first.size()) + "; the " + std::to_string(rest.size()) +
                " bytes from there on are not run and are written back unchanged\n"
                "b.html: 1 right, 0 wrong, 0 ignored, 1 exceptions\n"
                "2 right, 0 wrong, 0 ignored, 1 exceptions\n\n",
            outcome.output);
        EXPECT_EQ("", outcome.error);
        EXPECT_EQ(1, outcome.exitCode);
        const std::string output = ReadWholeFile((work / "out/b.html").string());
        ASSERT_GE(output.size(), rest.size());
        EXPECT_EQ(rest, output.substr(output.size() - rest.size()));
        EXPECT_NE(std::string::npos, ReadWholeFile((work / "junit.xml").string()).find("errors=\"1\""));
    }
}

TEST_F(FolderRunTest, TheExitCodeTellsTheWorstDocument) {
    struct Row {
        const char* name;
        std::vector<std::pair<std::string, std::string>> documents;
        int expected;
    };
    const Row rows[] = {
        {"right", {{"a.html", SumDocument(1, 2, "3")}, {"b/c.htm", SumDocument(2, 2, "4")}}, 0},
        {"empty", {{"notes.txt", "no documents here"}}, 0},
        {"wrong", {{"a.html", SumDocument(1, 2, "3")}, {"b.html", SumDocument(1, 2, "4")}}, 1},
        {"exception", {{"a.html", SumDocument(1, 2, "x")}, {"b.html", SumDocument(1, 2, "3")}}, 1},
        {"unparsable", {{"a.html", SumDocument(1, 2, "4")}, {"b.html", "<p>no table</p>"}}, 2},
        {"crash", {{"a.html", CrashDocument()}}, 2},
    };
    for (const Row& row : rows) {
        for (const auto& document : row.documents) {
            WriteWholeFile(work / row.name / document.first, document.second);
        }
        const std::string out = std::string(row.name) + "-out";
        EXPECT_EQ(row.expected, Run({"--exit-code", "-Dravix", row.name, out, "-j2"}).exitCode) << row.name;
        EXPECT_EQ(0, Run({"-Dravix", row.name, out}).exitCode) << row.name;
    }
    // A folder that cannot be run at all: its output folder is a file, or is the folder itself.
    WriteWholeFile(work / "taken", "a file");
    PROGRAMOUTCOME taken = Run({"--exit-code", "-Dravix", "right", "taken"});
    EXPECT_EQ(2, taken.exitCode);
    EXPECT_EQ(
        "Failed to find directory 'taken', already exists as a file\n0 right, 0 wrong, 0 ignored, 0 exceptions\n\n",
        taken.output);
    PROGRAMOUTCOME itself = Run({"--exit-code", "-Dravix", "right", "./right/"});
    EXPECT_EQ(2, itself.exitCode);
    EXPECT_EQ(0u, itself.output.find("The output folder './right/' is the input folder\n"));
    EXPECT_EQ(SumDocument(1, 2, "3"), ReadWholeFile((work / "right/a.html").string()));
}

// An output folder inside the suite folder is not taken for documents, so running the suite a
// second time gives the same result.
TEST_F(FolderRunTest, AnOutputFolderInsideTheSuiteIsLeftOut) {
    WriteWholeFile(work / "suite/a.html", SumDocument(1, 1, "2"));
    PROGRAMOUTCOME first = Run({"-Dravix", "suite", "suite/results"});
    PROGRAMOUTCOME second = Run({"-Dravix", "suite", "suite/results"});
    EXPECT_EQ("a.html: 1 right, 0 wrong, 0 ignored, 0 exceptions\n1 right, 0 wrong, 0 ignored, 0 exceptions\n\n",
              first.output);
    EXPECT_EQ(first.output, second.output);
}

// Every document runs in exactly one shard, whether the shard comes from the command line or
// from a test driver's environment, which is also told that the program knows shards.
TEST_F(FolderRunTest, ShardsAreDisjointAndTogetherComplete) {
    for (int i = 0; i < 7; ++i) {
        WriteWholeFile(work / "suite" / ("d" + std::to_string(i) + ".html"), SumDocument(i, 1, std::to_string(i + 1)));
    }
    const std::vector<std::string> all = DocumentsOfLines(Run({"-Dravix", "suite", "out"}).output);
    ASSERT_EQ(7u, all.size());
    for (bool fromEnvironment : {false, true}) {
        std::vector<std::string> seen;
        for (int shard = 0; shard < 3; ++shard) {
            fs::remove(work / "status");
            PROGRAMOUTCOME outcome =
                fromEnvironment
                    ? Run({"-Dravix", "suite", "out"}, {{"TEST_TOTAL_SHARDS", "3"},
                                                        {"TEST_SHARD_INDEX", std::to_string(shard)},
                                                        {"TEST_SHARD_STATUS_FILE", (work / "status").string()}})
                    : Run({"-Dravix", "suite", "out", "--shard=" + std::to_string(shard) + "/3"});
            std::vector<std::string> mine = DocumentsOfLines(outcome.output);
            // Positions shard, shard + 3, ... of the sorted list.
            for (size_t k = 0; k < mine.size(); ++k) {
                EXPECT_EQ(all[static_cast<size_t>(shard) + 3 * k], mine[k]);
            }
            seen.insert(seen.end(), mine.begin(), mine.end());
            EXPECT_EQ(fromEnvironment, fs::exists(work / "status")) << shard;
        }
        std::sort(seen.begin(), seen.end());
        EXPECT_EQ(all, seen);
    }
    // A shard that does not exist is a usage error.
    EXPECT_EQ(2, Run({"-Dravix", "suite", "out"}, {{"TEST_TOTAL_SHARDS", "3"}, {"TEST_SHARD_INDEX", "3"}}).exitCode);
}

// A document that hangs is stopped after the time limit with everything it started, reported as
// a failed run, and the documents after it still run.
TEST_F(FolderRunTest, AHangingDocumentIsStoppedWithWhatItStarted) {
    const fs::path pidFile = work / "helper.pid";
    WriteWholeFile(work / "suite/a-hang.html", HangDocument(pidFile.string()));
    WriteWholeFile(work / "suite/b.html", SumDocument(1, 1, "2"));
    PROGRAMOUTCOME outcome = Run({"--exit-code", "--timeout=1", "-j2", "-Dravix", "suite", "out"});
    EXPECT_EQ(
        "a-hang.html: failed run: stopped after the time limit of 1 seconds\n"
        "b.html: 1 right, 0 wrong, 0 ignored, 0 exceptions\n"
        "1 right, 0 wrong, 0 ignored, 0 exceptions\n\n",
        outcome.output);
    EXPECT_EQ(2, outcome.exitCode);
    pid_t helper = 0;
    std::ifstream(pidFile) >> helper;
    ASSERT_GT(helper, 0);
    EXPECT_TRUE(EndsSoon(helper)) << "helper " << helper << " still runs";
}

// Stopping the runner (Ctrl-C, a cancelled CI job, a closed terminal) stops the documents it runs,
// with everything they started, and the run ends in order: the reports of this run replace those
// of the run before, listing what finished and what was not run, and it exits 130.
TEST_F(FolderRunTest, StoppingTheRunnerStopsItsDocumentsAndReportsWhatFinished) {
    const fs::path pidFile = work / "helper.pid";
    WriteWholeFile(work / "suite/a.html", SumDocument(1, 1, "2"));
    WriteWholeFile(work / "suite/b-hang.html", HangDocument(pidFile.string()));
    WriteWholeFile(work / "suite/c.html", SumDocument(2, 2, "4"));
    for (int signalNumber : {SIGINT, SIGTERM, SIGHUP}) {
        SCOPED_TRACE(signalNumber);
        // What an earlier run left, which must not be read as this run's result.
        WriteWholeFile(work / "out/dravix-summary.html", "earlier summary: 3 passed");
        WriteWholeFile(work / "junit.xml", "earlier report: 3 passed");
        fs::remove(pidFile);
        pid_t runner =
            StartProgram(DRAVIX_TEST_RUNNER, {"--junit=junit.xml", "-Dravix", "suite", "out"}, work.string());
        pid_t helper = WaitForPidFile(pidFile.string());
        ASSERT_GT(helper, 0) << "the document did not start";
        ASSERT_EQ(0, kill(runner, signalNumber));
        int status = 0;
        ASSERT_EQ(runner, waitpid(runner, &status, 0));
        EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 130) << status;
        EXPECT_TRUE(EndsSoon(helper)) << "helper " << helper << " still runs";
        const std::string summary = ReadWholeFile((work / "out/dravix-summary.html").string());
        EXPECT_NE(std::string::npos, summary.find("<tr class=\"passed\"><td><a href=\"a.html\">a.html</a>")) << summary;
        EXPECT_NE(std::string::npos,
                  summary.find("<tr class=\"skipped\"><td>b-hang.html</td><td><span class=\"outcome\">"
                               "not run</span><br><span class=\"reason\">not run: the run was "
                               "interrupted</span>"))
            << summary;
        EXPECT_NE(std::string::npos, summary.find("<tr class=\"skipped\"><td>c.html</td>")) << summary;
        const std::string junit = ReadWholeFile((work / "junit.xml").string());
        EXPECT_NE(std::string::npos, junit.find("tests=\"3\" failures=\"0\" errors=\"0\" skipped=\"2\"")) << junit;
        EXPECT_NE(std::string::npos, junit.find("<skipped message=\"not run: the run was interrupted\"/>")) << junit;
    }
}

// A document that runs in the runner's own process cannot be stopped half way, but the run still
// says it was interrupted, exits 130 and leaves no report of an earlier run.
TEST_F(FolderRunTest, StoppingASingleDocumentLeavesNoEarlierReport) {
    const fs::path pidFile = work / "helper.pid";
    WriteWholeFile(work / "hang.html", HangDocument(pidFile.string()));
    WriteWholeFile(work / "junit.xml", "earlier report: 1 passed");
    pid_t runner =
        StartProgram(DRAVIX_TEST_RUNNER, {"--junit=junit.xml", "-Dravix", "hang.html", "out.html"}, work.string());
    ASSERT_GT(WaitForPidFile(pidFile.string()), 0) << "the document did not start";
    ASSERT_EQ(0, kill(runner, SIGINT));
    int status = 0;
    ASSERT_EQ(runner, waitpid(runner, &status, 0));
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 130) << status;
    EXPECT_FALSE(fs::exists(work / "junit.xml"));
    EXPECT_FALSE(fs::exists(work / "out.html"));
}

}  // namespace
}  // namespace DRAVIX
