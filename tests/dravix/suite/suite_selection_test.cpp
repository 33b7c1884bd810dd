// Which documents of a suite run: tags and their exclusions, --fail-fast, --rerun-failed after a
// failure, and shards balanced by the times of an earlier run. Each test runs the test runner
// (tests/support/runner) on a suite it writes, as a user would.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <map>
#include <nlohmann/json.hpp>
#include <string>
#include <vector>

#include "support/FileContents.h"
#include "support/FolderRunOutput.h"
#include "support/ProgramTestHelper.h"
#include "support/RunnerDocuments.h"

namespace DRAVIX {
namespace {

namespace fs = std::filesystem;
using TESTING::DocumentsOfLines;
using TESTING::PROGRAMOUTCOME;
using TESTING::ReadWholeFile;
using TESTING::ResultOutcomes;
using TESTING::RunProgram;
using TESTING::TaggedSumDocument;
using TESTING::WaitDocument;
using TESTING::WORKFOLDERTEST;
using TESTING::WriteWholeFile;

size_t Occurrences(const std::string& aText, const std::string& aPart) {
    size_t count = 0;
    for (size_t at = aText.find(aPart); at != std::string::npos; at = aText.find(aPart, at + 1)) {
        ++count;
    }
    return count;
}

constexpr char kSelectionFolder[] = "tests/dravix/suite-selection-work";

class SuiteSelectionTest : public WORKFOLDERTEST<kSelectionFolder> {
protected:
    PROGRAMOUTCOME Run(const std::vector<std::string>& aArguments) {
        return RunProgram(DRAVIX_TEST_RUNNER, aArguments, work.string());
    }
};

// --tags runs the documents carrying one of them, --exclude-tags leaves out those carrying one of
// its; every document left out is reported as skipped (a line after the counts, a row of the
// summary page, <skipped/> in JUnit, "skipped" in the results file), never silently.
TEST_F(SuiteSelectionTest, TagsSelectDocumentsAndTheOthersAreSkipped) {
    WriteWholeFile(work / "suite/a.html", TaggedSumDocument(1, 1, "2", "smoke, checkout"));
    WriteWholeFile(work / "suite/b.html", TaggedSumDocument(1, 2, "3", "checkout,slow"));
    WriteWholeFile(work / "suite/c.html", TaggedSumDocument(1, 3, "4"));
    WriteWholeFile(work / "suite/d.html", TaggedSumDocument(1, 4, "5", "smoke"));
    const struct {
        std::vector<std::string> options;
        std::vector<std::string> run;
    } cases[] = {
        {{"--tags=smoke"}, {"a.html", "d.html"}},
        {{"--tags", "checkout, smoke", "--exclude-tags=slow"}, {"a.html", "d.html"}},
        {{"--exclude-tags=smoke,slow"}, {"c.html"}},
        {{"--tags=nothing"}, {}},
        {{}, {"a.html", "b.html", "c.html", "d.html"}},
    };
    for (const auto& c : cases) {
        std::vector<std::string> arguments = c.options;
        arguments.insert(arguments.end(), {"--exit-code", "--junit=junit.xml", "-Dravix", "suite", "out"});
        PROGRAMOUTCOME outcome = Run(arguments);
        SCOPED_TRACE(outcome.output);
        EXPECT_EQ(0, outcome.exitCode);
        EXPECT_EQ(c.run, DocumentsOfLines(outcome.output));
        const size_t skipped = 4 - c.run.size();
        const std::string end = skipped == 0 ? "exceptions\n\n"
                                             : "exceptions\n" + std::to_string(skipped) +
                                                   (skipped == 1 ? " document skipped\n\n" : " documents skipped\n\n");
        EXPECT_EQ(end, outcome.output.substr(outcome.output.size() - std::min(end.size(), outcome.output.size())));
        const std::map<std::string, std::string> outcomes = ResultOutcomes(work / "out/dravix-results.json");
        for (const char* document : {"a.html", "b.html", "c.html", "d.html"}) {
            bool wasRun = std::find(c.run.begin(), c.run.end(), document) != c.run.end();
            EXPECT_EQ(wasRun ? "passed" : "skipped", outcomes.at(document)) << document;
        }
        EXPECT_EQ(skipped, Occurrences(ReadWholeFile((work / "junit.xml").string()), "<skipped "));
        const std::string summary = ReadWholeFile((work / "out/dravix-summary.html").string());
        EXPECT_EQ(skipped == 0, summary.find("<tr class=\"skipped\">") == std::string::npos);
    }
}

// A word that is no tag, on the command line or in a document, is refused before anything runs,
// naming the document.
TEST_F(SuiteSelectionTest, AWordThatIsNoTagIsRefused) {
    WriteWholeFile(work / "suite/a.html", TaggedSumDocument(1, 1, "2", "smoke"));
    WriteWholeFile(work / "suite/b.html", TaggedSumDocument(1, 1, "2", "smoke, two words"));
    PROGRAMOUTCOME document = Run({"-Dravix", "suite", "out"});
    EXPECT_EQ(2, document.exitCode);
    EXPECT_EQ("", document.output);
    EXPECT_NE(std::string::npos, document.error.find("suite/b.html: 'two words' is no tag")) << document.error;
    EXPECT_FALSE(fs::exists(work / "out"));
    PROGRAMOUTCOME option = Run({"--tags=smoke,", "-Dravix", "suite", "out"});
    EXPECT_EQ(2, option.exitCode);
    EXPECT_NE(std::string::npos, option.error.find("invalid value 'smoke,' for option '--tags'")) << option.error;
}

// Under --fail-fast, once a document fails no further one starts; those not started are skipped,
// and the exit code is that of the failure.
TEST_F(SuiteSelectionTest, FailFastStartsNothingAfterAFailure) {
    WriteWholeFile(work / "suite/a.html", TaggedSumDocument(1, 1, "2"));
    WriteWholeFile(work / "suite/b.html", TaggedSumDocument(1, 1, "3"));
    WriteWholeFile(work / "suite/c.html", TaggedSumDocument(1, 1, "2"));
    WriteWholeFile(work / "suite/d.html", TaggedSumDocument(1, 1, "2"));
    WriteWholeFile(work / "single.html", TaggedSumDocument(2, 2, "4"));
    PROGRAMOUTCOME outcome =
        Run({"--fail-fast", "--exit-code", "-Dravix", "suite", "out", "-Dravix", "single.html", "single-out.html"});
    EXPECT_EQ(
        "a.html: 1 right, 0 wrong, 0 ignored, 0 exceptions\n"
        "b.html: 0 right, 1 wrong, 0 ignored, 0 exceptions\n"
        "1 right, 1 wrong, 0 ignored, 0 exceptions\n"
        "3 documents skipped\n\n",
        outcome.output);
    EXPECT_EQ(1, outcome.exitCode);
    EXPECT_FALSE(fs::exists(work / "out/c.html"));
    EXPECT_FALSE(fs::exists(work / "single-out.html"));
    const std::map<std::string, std::string> outcomes = ResultOutcomes(work / "out/dravix-results.json");
    EXPECT_EQ("wrong", outcomes.at("b.html"));
    EXPECT_EQ("skipped", outcomes.at("c.html"));
}

// --rerun-failed runs again only what did not pass, carries the rest over in the results file, and
// without a results file to read is a clear error that runs nothing.
TEST_F(SuiteSelectionTest, RerunFailedRunsOnlyWhatDidNotPass) {
    fs::create_directories(work / "suite");
    PROGRAMOUTCOME missing = Run({"--rerun-failed", "-Dravix", "suite", "out"});
    EXPECT_EQ(2, missing.exitCode);
    EXPECT_EQ(std::string(DRAVIX_TEST_RUNNER) +
                  ": --rerun-failed: the results file 'out/dravix-results.json' cannot be read: No such file or "
                  "directory; nothing was run\n",
              missing.error);

    WriteWholeFile(work / "suite/a.html", TaggedSumDocument(1, 1, "2"));
    WriteWholeFile(work / "suite/b.html", TaggedSumDocument(1, 1, "3"));
    WriteWholeFile(work / "suite/c.html", TaggedSumDocument(1, 1, "x"));
    WriteWholeFile(work / "suite/d.html", TaggedSumDocument(1, 1, "2"));
    Run({"-Dravix", "suite", "out"});
    // The failures are mended; a document that passed is broken now, which a rerun does not see.
    WriteWholeFile(work / "suite/b.html", TaggedSumDocument(1, 2, "3"));
    WriteWholeFile(work / "suite/c.html", TaggedSumDocument(1, 1, "2"));
    WriteWholeFile(work / "suite/d.html", TaggedSumDocument(1, 1, "9"));
    PROGRAMOUTCOME rerun = Run({"--rerun-failed", "--exit-code", "-Dravix", "suite", "out"});
    EXPECT_EQ(
        "b.html: 1 right, 0 wrong, 0 ignored, 0 exceptions\n"
        "c.html: 1 right, 0 wrong, 0 ignored, 0 exceptions\n"
        "2 right, 0 wrong, 0 ignored, 0 exceptions\n\n",
        rerun.output);
    EXPECT_EQ(0, rerun.exitCode);
    const std::map<std::string, std::string> expected = {
        {"a.html", "passed"}, {"b.html", "passed"}, {"c.html", "passed"}, {"d.html", "passed"}};
    EXPECT_EQ(expected, ResultOutcomes(work / "out/dravix-results.json"));
    // Nothing left to run: a rerun of a suite that passed runs nothing and passes.
    PROGRAMOUTCOME nothing = Run({"--rerun-failed", "--exit-code", "-Dravix", "suite", "out"});
    EXPECT_EQ("0 right, 0 wrong, 0 ignored, 0 exceptions\n\n", nothing.output);
    EXPECT_EQ(0, nothing.exitCode);
}

// A results file may have been edited by hand: a carried entry without its counts, or with counts
// that are no numbers, counts nothing and the rerun goes on and writes the file again.
TEST_F(SuiteSelectionTest, RerunFailedCarriesAnEntryWithoutCounts) {
    WriteWholeFile(work / "suite/a.html", TaggedSumDocument(1, 1, "2"));
    WriteWholeFile(work / "suite/b.html", TaggedSumDocument(1, 1, "3"));
    WriteWholeFile(work / "suite/c.html", TaggedSumDocument(1, 1, "2"));
    fs::create_directories(work / "out");
    WriteWholeFile(work / "out/dravix-results.json",
                   R"({"documents": [{"path": "a.html", "outcome": "passed"},
                                     {"path": "b.html", "outcome": "wrong"},
                                     {"path": "c.html", "outcome": "passed", "counts": {"right": "one"}}]})");
    PROGRAMOUTCOME rerun = Run({"--rerun-failed", "-Dravix", "suite", "out"});
    EXPECT_EQ(0, rerun.exitCode) << rerun.error;
    EXPECT_EQ("b.html: 0 right, 1 wrong, 0 ignored, 0 exceptions\n0 right, 1 wrong, 0 ignored, 0 exceptions\n\n",
              rerun.output);
    const std::map<std::string, std::string> expected = {
        {"a.html", "passed"}, {"b.html", "wrong"}, {"c.html", "passed"}};
    EXPECT_EQ(expected, ResultOutcomes(work / "out/dravix-results.json"));
    EXPECT_NE(std::string::npos, ReadWholeFile(work / "out/dravix-results.json").find(R"("counts": {
      "right": 0,
      "wrong": 1,)"));
}

// Shards balanced by the times of an earlier run finish together: each shard's total time stays
// within 1.2 times the ideal (the total over the number of shards), the shards are disjoint and
// together run every document, and a missing timings file is a clear error.
TEST_F(SuiteSelectionTest, ShardsBalancedByTimeFinishTogether) {
    const int waits[] = {300, 250, 200, 150, 120, 100, 80, 60, 40, 40, 30, 30};
    int total = 0;
    for (size_t i = 0; i < sizeof waits / sizeof waits[0]; ++i) {
        char name[16];
        snprintf(name, sizeof name, "d%02zu.html", i);
        WriteWholeFile(work / "suite" / name, WaitDocument(waits[i]));
        total += waits[i];
    }
    ASSERT_EQ(0, Run({"--jobs=4", "-Dravix", "suite", "earlier"}).exitCode);
    const int shards = 3;
    std::vector<std::string> seen;
    for (int shard = 0; shard < shards; ++shard) {
        const std::string out = "shard" + std::to_string(shard);
        PROGRAMOUTCOME outcome =
            Run({"--timings=earlier/dravix-results.json",
                 "--shard=" + std::to_string(shard) + "/" + std::to_string(shards), "-Dravix", "suite", out});
        ASSERT_EQ(0, outcome.exitCode) << outcome.error;
        const nlohmann::json results =
            nlohmann::json::parse(ReadWholeFile((work / out / "dravix-results.json").string()));
        double seconds = 0;
        for (const nlohmann::json& document : results.at("documents")) {
            seconds += document.at("seconds").get<double>();
            seen.push_back(document.at("path").get<std::string>());
        }
        EXPECT_LE(seconds, 1.2 * total / 1000.0 / shards) << "shard " << shard;
    }
    std::sort(seen.begin(), seen.end());
    EXPECT_EQ(12u, seen.size());
    EXPECT_EQ(seen.end(), std::adjacent_find(seen.begin(), seen.end()));

    PROGRAMOUTCOME missing = Run({"--timings=nowhere.json", "--shard=0/2", "-Dravix", "suite", "out"});
    EXPECT_EQ(2, missing.exitCode);
    EXPECT_NE(std::string::npos, missing.error.find("--timings: the results file 'nowhere.json' cannot be read"));
}

}  // namespace
}  // namespace DRAVIX
