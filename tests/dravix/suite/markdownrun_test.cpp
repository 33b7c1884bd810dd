// Markdown documents in runs of the test runner (tests/support/runner), as a user runs them: a folder
// that mixes HTML and Markdown documents, the refusals that keep a Markdown document and its
// output apart, and the source lines that its console lines and reports name.
//
// markdown-run/suite is the input folder, markdown-run/expected.txt the console text of its run,
// markdown-run/expected/ every file the run writes (the summary page with its times and date
// replaced by TIME and DATE, and so are those of its results file) and
// markdown-run/expected-junit.xml its JUnit report (times and timestamps replaced the same way).
#include <gtest/gtest.h>

#include <filesystem>
#include <map>
#include <string>
#include <vector>

#include "support/FileContents.h"
#include "support/GoldenSuiteRun.h"
#include "support/ProgramTestHelper.h"

namespace DRAVIX {
namespace {

namespace fs = std::filesystem;
using TESTING::ExpectGoldenSuiteRun;
using TESTING::FilesWithBytes;
using TESTING::PROGRAMOUTCOME;
using TESTING::ReadWholeFile;
using TESTING::RunProgram;
using TESTING::WORKFOLDERTEST;
using TESTING::WriteWholeFile;

const fs::path kGolden = fs::path(DRAVIX_SOURCE_DIR) / "tests/dravix/suite/markdown-run";

constexpr char kMarkdownRunFolder[] = "tests/dravix/markdown-run-work";

class MarkdownRunTest : public WORKFOLDERTEST<kMarkdownRunFolder> {
protected:
    PROGRAMOUTCOME Run(const std::vector<std::string>& aArguments) {
        return RunProgram(DRAVIX_TEST_RUNNER, aArguments, work.string());
    }

    void CopySuite() { fs::copy(kGolden / "suite", work / "suite", fs::copy_options::recursive); }
};

// HTML and Markdown documents run side by side in byte order of their paths; a Markdown document
// is written as .html, its exception lines name its lines, its wrong cells and exceptions are
// named by line in the summary page and the JUnit report, and one that is not UTF-8 is a failed run
// that names the line of the byte. Whatever the number of jobs.
TEST_F(MarkdownRunTest, AMixedSuiteGivesTheGoldenConsoleOutputsAndReports) {
    ExpectGoldenSuiteRun(DRAVIX_TEST_RUNNER, kGolden, work, {"--jobs=1", "--jobs=3"});
}

// A single Markdown document names its lines as a folder's does, by the name the command line
// gives it, on the console and in the JUnit report.
TEST_F(MarkdownRunTest, ASingleDocumentNamesItsLinesOnTheConsoleAndInJUnit) {
    CopySuite();
    PROGRAMOUTCOME outcome = Run({"--junit=junit.xml", "-Dravix", "suite/docs/checkout.md", "checkout.html"});
    const std::string parseFailure =
        "An unhandled exception occurred:  Failed to parse a field:  expected type for field named \"x\" was:  int.  "
        "String that failed to parse to expected type was:  one";
    const std::string unknown = "An unhandled exception occurred:  The fixture \"test.NoSuchFixture\" was not found.";
    EXPECT_EQ("suite/docs/checkout.md:13: " + parseFailure + "\nsuite/docs/checkout.md:15: " + unknown +
                  "\n1 right, 2 wrong, 0 ignored, 2 exceptions\n\n",
              outcome.output);
    const std::string report = ReadWholeFile((work / "junit.xml").string());
    for (const std::string& line :
         std::vector<std::string>{"suite/docs/checkout.md:12: table 1, row 4, column 3: expected 5, actual 4",
                                  "suite/docs/checkout.md:13: table 1, row 5, column 1: " + parseFailure,
                                  "suite/docs/checkout.md:13: table 1, row 5, column 3: expected 3, actual 4",
                                  "suite/docs/checkout.md:15: table 2, row 1, column 1: " + unknown}) {
        EXPECT_NE(std::string::npos, report.find(line)) << line;
    }
}

// A Markdown document's name and text are UTF-8: the reports show its findings as its console
// lines show them, characters that windows-1252 cannot hold included.
TEST_F(MarkdownRunTest, TheReportsShowAUtf8DocumentsFindingsInItsOwnCharacters) {
    fs::create_directories(work / "suite");
    WriteWholeFile((work / "suite" / "\u043f\u0440\u043e\u0432\u0435\u0440\u043a\u0430.md").string(),
                   "| test.Arithmetic | | |\n| --- | --- | --- |\n| x | y | sum() |\n"
                   "| \u043e\u0434\u0438\u043d | 2 | 3 |\n");
    PROGRAMOUTCOME outcome = Run({"--junit=junit.xml", "-Dravix", "suite", "out"});
    // The summary page escapes the message's quotes; the parts around them are the same in both.
    const std::string where =
        "\u043f\u0440\u043e\u0432\u0435\u0440\u043a\u0430.md:4: table 1, row 3, column 1: "
        "An unhandled exception occurred:  Failed to parse a field:";
    const std::string value = "String that failed to parse to expected type was:  \u043e\u0434\u0438\u043d";
    EXPECT_NE(std::string::npos, outcome.output.find(value)) << outcome.output;
    for (const fs::path& report : {work / "junit.xml", work / "out" / "dravix-summary.html"}) {
        const std::string text = ReadWholeFile(report.string());
        EXPECT_NE(std::string::npos, text.find(where)) << report;
        EXPECT_NE(std::string::npos, text.find(value)) << report;
    }
}

// A Markdown document's front matter declares its tags, by which a suite selects its documents as
// it selects HTML documents by theirs; a tag that is no tag is refused, naming the document.
TEST_F(MarkdownRunTest, FrontMatterTagsSelectTheDocuments) {
    CopySuite();
    PROGRAMOUTCOME selected = Run({"--tags=smoke", "-Dravix", "suite", "out"});
    EXPECT_NE(std::string::npos, selected.output.find("docs/checkout.md: 1 right, 2 wrong, 0 ignored, 2 exceptions\n"));
    EXPECT_EQ(std::string::npos, selected.output.find("arithmetic.html"));
    EXPECT_NE(std::string::npos, selected.output.find("3 documents skipped"));
    PROGRAMOUTCOME excluded = Run({"--exclude-tags=checkout", "-Dravix", "suite", "out"});
    EXPECT_EQ(std::string::npos, excluded.output.find("docs/checkout.md:"));
    EXPECT_NE(std::string::npos, excluded.output.find("docs/Passing.MARKDOWN: 1 right"));

    WriteWholeFile(work / "suite/bad-tag.md", "---\ntags: [smoke test]\n---\n| fit.Fixture |\n| --- |\n");
    PROGRAMOUTCOME refused = Run({"--tags=smoke", "-Dravix", "suite", "out"});
    EXPECT_EQ(2, refused.exitCode);
    EXPECT_NE(std::string::npos, refused.error.find("suite/bad-tag.md: 'smoke test' is no tag")) << refused.error;
}

// Refused before anything runs, naming both files: two documents of a folder that one output
// would take (a Markdown document is written as .html, beside an HTML document of that name),
// and a Markdown document as its own output, which would replace its Markdown by HTML.
TEST_F(MarkdownRunTest, DocumentsThatWouldShareAnOutputAreRefusedBeforeAnythingRuns) {
    WriteWholeFile(work / "suite/a/b.html", "<table><tr><td>fit.Fixture</td></tr></table>");
    WriteWholeFile(work / "suite/a/b.md", "| fit.Fixture |\n| --- |\n");
    WriteWholeFile(work / "suite/c.md", "| fit.Fixture |\n| --- |\n");
    WriteWholeFile(work / "suite/c.markdown", "| fit.Fixture |\n| --- |\n");
    WriteWholeFile(work / "cart.md", "| fit.Fixture |\n| --- |\n");
    const struct {
        std::vector<std::string> arguments;
        std::string refusal;
    } cases[] = {
        {{"-Dravix", "suite/a", "out"},
         "the documents 'suite/a/b.html' and 'suite/a/b.md' would both be written as 'out/b.html'"},
        {{"-Dravix", "suite", "out"},
         "the documents 'suite/a/b.html' and 'suite/a/b.md' would both be written as 'out/a/b.html'"},
        {{"-Dravix", "cart.md", "cart.md"}, "the output 'cart.md' of 'cart.md' is the document 'cart.md' of this run"},
        {{"-Dravix", "cart.md", "./cart.md"},
         "the output './cart.md' of 'cart.md' is the document 'cart.md' of this run"},
    };
    const std::map<std::string, std::string> before = FilesWithBytes(work);
    for (const auto& c : cases) {
        SCOPED_TRACE(c.refusal);
        PROGRAMOUTCOME outcome = Run(c.arguments);
        EXPECT_EQ(std::string(DRAVIX_TEST_RUNNER) + ": " + c.refusal + "; nothing was run\n", outcome.error);
        EXPECT_EQ("", outcome.output);
        EXPECT_EQ(2, outcome.exitCode);
        EXPECT_EQ(before, FilesWithBytes(work));
    }
    // c.md and c.markdown both become c.html.
    fs::remove_all(work / "suite/a");
    PROGRAMOUTCOME outcome = Run({"-Dravix", "suite", "out"});
    EXPECT_EQ(std::string(DRAVIX_TEST_RUNNER) +
                  ": the documents 'suite/c.markdown' and 'suite/c.md' would both be written as 'out/c.html'; nothing "
                  "was run\n",
              outcome.error);
}

}  // namespace
}  // namespace DRAVIX
