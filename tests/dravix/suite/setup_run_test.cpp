// Folder runs with set-up and tear-down documents, through the test runner (tests/support/runner)
// as a user would run them: a golden suite of nested SetUp, TearDown, SuiteSetUp and SuiteTearDown
// documents, HTML and Markdown; SuiteSetUp and SuiteTearDown documents run around the documents of
// their folders in the same order with any number of jobs, and only where a document of theirs
// runs; a folder that holds two of one kind is refused before anything runs.
//
// setup-run/suite is the golden suite, setup-run/expected.txt the console text of its run,
// setup-run/expected/ every file the run writes (the summary page and the results file with their
// times and dates replaced by TIME and DATE) and setup-run/expected-junit.xml its JUnit report.
#include <gtest/gtest.h>

#include <filesystem>
#include <map>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "support/FileContents.h"
#include "support/FolderRunOutput.h"
#include "support/GoldenSuiteRun.h"
#include "support/ProgramTestHelper.h"
#include "support/RunnerDocuments.h"

namespace DRAVIX {
namespace {

namespace fs = std::filesystem;
using TESTING::DocumentsOfLines;
using TESTING::ExpectGoldenSuiteRun;
using TESTING::FilesBelow;
using TESTING::JournalDocument;
using TESTING::PROGRAMOUTCOME;
using TESTING::ReadWholeFile;
using TESTING::ResultOutcomes;
using TESTING::RunProgram;
using TESTING::SumDocument;
using TESTING::TaggedSumDocument;
using TESTING::WORKFOLDERTEST;
using TESTING::WriteWholeFile;

// Where each entry of a journal (JournalDocument) started and ended, by its place among the lines.
struct SPAN {
    size_t start = 0;
    size_t end = 0;
};

std::map<std::string, SPAN> SpansOf(const std::string& aJournal) {
    std::map<std::string, SPAN> spans;
    std::istringstream lines(aJournal);
    size_t at = 0;
    for (std::string line; std::getline(lines, line); ++at) {
        const size_t space = line.rfind(' ');
        SPAN& span = spans[line.substr(0, space)];
        (line.substr(space + 1) == "start" ? span.start : span.end) = at;
    }
    return spans;
}

constexpr char kSetUpRunFolder[] = "tests/dravix/setup-run-work";

class SetUpRunTest : public WORKFOLDERTEST<kSetUpRunFolder> {
protected:
    PROGRAMOUTCOME Run(const std::vector<std::string>& aArguments) {
        return RunProgram(DRAVIX_TEST_RUNNER, aArguments, work.string());
    }
};

const fs::path kGolden = fs::path(DRAVIX_SOURCE_DIR) / "tests/dravix/suite/setup-run";

// The golden suite: every document below a SetUp runs that set-up's tables first and its TearDown's
// last, in one run (a symbol the set-up stores is the document's), shown as sections of its output;
// the nearest set-up wins, an HTML set-up serves a Markdown document and the other way round, and
// one that cannot be run fails the documents it applies to; lines and findings name the file of
// the cell. SuiteSetUp and SuiteTearDown documents run as documents of their own around their
// folders. Whatever the number of jobs.
TEST_F(SetUpRunTest, TheGoldenSuiteOfNestedSetUpsGivesTheGoldenConsoleOutputsAndReports) {
    ExpectGoldenSuiteRun(DRAVIX_TEST_RUNNER, kGolden, work, {"--jobs=1", "--jobs=3"});
}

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

// A folder's SuiteSetUp runs once before its documents and its SuiteTearDown once after them, each
// as a document of its own; with jobs to spare the documents still wait for the set-up to end, and
// the tear-down for the last of them, so the console and the files are the same with any --jobs.
TEST_F(SetUpRunTest, SuiteSetUpsRunAroundTheirFoldersInTheSameOrderWithAnyNumberOfJobs) {
    const std::string journal = (work / "journal.txt").string();
    // The set-ups take a while, so that a document started too early would be seen starting
    // before the set-up ended.
    const std::map<std::string, std::pair<std::string, int>> documents = {{"SuiteSetUp.html", {"S", 100}},
                                                                          {"SuiteTearDown.html", {"T", 0}},
                                                                          {"a.html", {"a", 10}},
                                                                          {"sub/SuiteSetUp.html", {"sub/S", 100}},
                                                                          {"sub/suiteteardown.HTM", {"sub/T", 0}},
                                                                          {"sub/b.html", {"b", 10}},
                                                                          {"sub/c.html", {"c", 10}},
                                                                          {"z.html", {"z", 10}}};
    for (const auto& [path, entry] : documents) {
        WriteWholeFile(work / "suite" / path, JournalDocument(journal, entry.first, entry.second));
    }
    const std::string line = ": 1 right, 0 wrong, 0 ignored, 0 exceptions\n";
    const std::string expected = "SuiteSetUp.html" + line + "a.html" + line + "sub/SuiteSetUp.html" + line +
                                 "sub/b.html" + line + "sub/c.html" + line + "sub/suiteteardown.HTM" + line + "z.html" +
                                 line + "SuiteTearDown.html" + line + "8 right, 0 wrong, 0 ignored, 0 exceptions\n\n";
    // What must have ended before each entry started.
    const std::map<std::string, std::vector<std::string>> awaited = {
        {"a", {"S"}},
        {"sub/S", {"S"}},
        {"b", {"sub/S"}},
        {"c", {"sub/S"}},
        {"sub/T", {"sub/S", "b", "c"}},
        {"z", {"S"}},
        {"T", {"S", "a", "sub/S", "b", "c", "sub/T", "z"}},
    };
    std::set<std::string> outputs = {"dravix-results.json", "dravix-summary.html"};
    std::map<std::string, std::string> outcomes;
    for (const auto& document : documents) {
        outputs.insert(document.first);
        outcomes[document.first] = "passed";
    }
    for (const std::string jobs : {"--jobs=1", "--jobs=4"}) {
        SCOPED_TRACE(jobs);
        fs::remove_all(work / "out");
        fs::remove(journal);
        PROGRAMOUTCOME outcome = Run({jobs, "--exit-code", "-Dravix", "suite", "out"});
        EXPECT_EQ(expected, outcome.output);
        EXPECT_EQ(0, outcome.exitCode);
        EXPECT_EQ(outputs, FilesBelow(work / "out"));
        EXPECT_EQ(outcomes, ResultOutcomes(work / "out/dravix-results.json"));
        const std::map<std::string, SPAN> spans = SpansOf(ReadWholeFile(journal));
        for (const auto& [entry, before] : awaited) {
            for (const std::string& earlier : before) {
                EXPECT_LT(spans.at(earlier).end, spans.at(entry).start)
                    << entry << " started before " << earlier << " ended:\n"
                    << ReadWholeFile(journal);
            }
        }
    }
}

// Which suite documents run is decided by the documents below them: tags, shards and
// --rerun-failed leave out a folder's SuiteSetUp and SuiteTearDown with the last of its documents,
// and never filter them on their own. A failing SuiteSetUp is a failure of its own, after which its
// documents still run; under --fail-fast nothing more starts after a failure but the tear-downs of
// folders where something ran.
TEST_F(SetUpRunTest, TagsShardsRerunsAndFailFastDecideWhichSuiteDocumentsRun) {
    const struct {
        const char* wrong;  // the document that has a wrong cell, if any
        bool runBefore;     // a plain run first, whose results --rerun-failed reads
        std::vector<std::string> options;
        std::vector<std::string> lines;    // the documents with a line on the console, in order
        std::vector<std::string> results;  // "<path> <outcome>" of the results file, by path
    } cases[] = {
        {"",
         false,
         {"--tags=smoke"},
         {"SuiteSetUp.html", "a.html", "sub/SuiteSetUp.html", "sub/c.html", "sub/SuiteTearDown.html",
          "SuiteTearDown.html"},
         {"SuiteSetUp.html passed", "SuiteTearDown.html passed", "a.html passed", "sub/SuiteSetUp.html passed",
          "sub/SuiteTearDown.html passed", "sub/b.html skipped", "sub/c.html passed", "z.html skipped"}},
        {"",
         false,
         {"--exclude-tags=slow,smoke"},
         {"SuiteSetUp.html", "z.html", "SuiteTearDown.html"},
         {"SuiteSetUp.html passed", "SuiteTearDown.html passed", "a.html skipped", "sub/b.html skipped",
          "sub/c.html skipped", "z.html passed"}},
        {"",
         false,
         {"--tags=none"},
         {},
         {"a.html skipped", "sub/b.html skipped", "sub/c.html skipped", "z.html skipped"}},
        {"",
         false,
         {"--shard=1/4"},
         {"SuiteSetUp.html", "sub/SuiteSetUp.html", "sub/b.html", "sub/SuiteTearDown.html", "SuiteTearDown.html"},
         {"SuiteSetUp.html passed", "SuiteTearDown.html passed", "sub/SuiteSetUp.html passed",
          "sub/SuiteTearDown.html passed", "sub/b.html passed"}},
        {"",
         false,
         {"--shard=3/4"},
         {"SuiteSetUp.html", "z.html", "SuiteTearDown.html"},
         {"SuiteSetUp.html passed", "SuiteTearDown.html passed", "z.html passed"}},
        {"sub/SuiteSetUp.html",
         false,
         {},
         {"SuiteSetUp.html", "a.html", "sub/SuiteSetUp.html", "sub/b.html", "sub/c.html", "sub/SuiteTearDown.html",
          "z.html", "SuiteTearDown.html"},
         {"SuiteSetUp.html passed", "SuiteTearDown.html passed", "a.html passed", "sub/SuiteSetUp.html wrong",
          "sub/SuiteTearDown.html passed", "sub/b.html passed", "sub/c.html passed", "z.html passed"}},
        {"sub/b.html",
         false,
         {"--fail-fast"},
         {"SuiteSetUp.html", "a.html", "sub/SuiteSetUp.html", "sub/b.html", "sub/SuiteTearDown.html",
          "SuiteTearDown.html"},
         {"SuiteSetUp.html passed", "SuiteTearDown.html passed", "a.html passed", "sub/SuiteSetUp.html passed",
          "sub/SuiteTearDown.html passed", "sub/b.html wrong", "sub/c.html skipped", "z.html skipped"}},
        {"sub/SuiteSetUp.html",
         false,
         {"--fail-fast"},
         {"SuiteSetUp.html", "a.html", "sub/SuiteSetUp.html", "sub/SuiteTearDown.html", "SuiteTearDown.html"},
         {"SuiteSetUp.html passed", "SuiteTearDown.html passed", "a.html passed", "sub/SuiteSetUp.html wrong",
          "sub/SuiteTearDown.html passed", "sub/b.html skipped", "sub/c.html skipped", "z.html skipped"}},
        // Nothing of "sub/" started, so nothing there is to be taken down.
        {"a.html",
         false,
         {"--fail-fast"},
         {"SuiteSetUp.html", "a.html", "SuiteTearDown.html"},
         {"SuiteSetUp.html passed", "SuiteTearDown.html passed", "a.html wrong", "sub/SuiteSetUp.html skipped",
          "sub/SuiteTearDown.html skipped", "sub/b.html skipped", "sub/c.html skipped", "z.html skipped"}},
        {"sub/b.html",
         true,
         {"--rerun-failed"},
         {"SuiteSetUp.html", "sub/SuiteSetUp.html", "sub/b.html", "sub/SuiteTearDown.html", "SuiteTearDown.html"},
         {"SuiteSetUp.html passed", "SuiteTearDown.html passed", "a.html passed", "sub/SuiteSetUp.html passed",
          "sub/SuiteTearDown.html passed", "sub/b.html wrong", "sub/c.html passed", "z.html passed"}},
        // A SuiteSetUp runs again only with a document below it, so its failure is carried over.
        {"sub/SuiteSetUp.html",
         true,
         {"--rerun-failed"},
         {},
         {"SuiteSetUp.html passed", "SuiteTearDown.html passed", "a.html passed", "sub/SuiteSetUp.html wrong",
          "sub/SuiteTearDown.html passed", "sub/b.html passed", "sub/c.html passed", "z.html passed"}},
    };
    const std::map<std::string, std::string> tags = {
        {"a.html", "smoke"}, {"sub/b.html", "slow"}, {"sub/c.html", "smoke"}};
    int row = 0;
    for (const auto& c : cases) {
        const std::string folder = "row" + std::to_string(row++);
        SCOPED_TRACE(folder);
        for (const char* path : {"SuiteSetUp.html", "SuiteTearDown.html", "a.html", "sub/SuiteSetUp.html",
                                 "sub/SuiteTearDown.html", "sub/b.html", "sub/c.html", "z.html"}) {
            auto tag = tags.find(path);
            WriteWholeFile(work / folder / "suite" / path,
                           TaggedSumDocument(1, 1, std::string(path) == c.wrong ? "3" : "2",
                                             tag == tags.end() ? "" : tag->second));
        }
        const std::string suite = folder + "/suite";
        const std::string out = folder + "/out";
        if (c.runBefore) {
            Run({"-Dravix", suite, out});
        }
        std::vector<std::string> arguments = c.options;
        arguments.insert(arguments.end(), {"-Dravix", suite, out});
        PROGRAMOUTCOME outcome = Run(arguments);
        EXPECT_EQ(c.lines, DocumentsOfLines(outcome.output)) << outcome.output;
        std::vector<std::string> results;
        for (const auto& [path, result] : ResultOutcomes(work / out / "dravix-results.json")) {
            results.push_back(path + " " + result);
        }
        EXPECT_EQ(c.results, results);
    }
}

}  // namespace
}  // namespace DRAVIX
