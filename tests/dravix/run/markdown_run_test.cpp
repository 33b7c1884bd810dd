// Markdown documents run in this process as a "-Dravix" triple runs them: large tables whose rows
// are found by line (a row deep in a table of 100,000, a table after it), the findings a run keeps
// for the reports with the lines of their rows, and an HTML run's, which name no line.
#include <gtest/gtest.h>

#include <cstdio>
#include <fcntl.h>
#include <filesystem>
#include <fstream>
#include <string>
#include <unistd.h>
#include <vector>

#include "dravix/run/DocumentRun.h"

namespace DRAVIX {
namespace {

namespace fs = std::filesystem;

// Runs aText as the Markdown document aName in a scratch folder, standard output thrown away (a
// run may print thousands of exception lines).
DOCUMENTRESULT RunMarkdown(const std::string& aName, const std::string& aText) {
    const fs::path folder = fs::path(DRAVIX_BINARY_DIR) / "tests/dravix/markdown-run-in-process";
    fs::create_directories(folder);
    const std::string input = (folder / aName).string();
    std::ofstream(input, std::ios::binary) << aText;
    fflush(stdout);
    int kept = dup(1);
    int nothing = open("/dev/null", O_WRONLY);
    dup2(nothing, 1);
    close(nothing);
    DOCUMENTRESULT document;
    DOCUMENTREQUEST request{"zedozov", input, (folder / "out.html").string(), aName};
    RunDocument(request, document);
    fflush(stdout);
    dup2(kept, 1);
    close(kept);
    return document;
}

TEST(MarkdownRun, ATableOf100000RowsRunsAndALaterTableNamesItsLine) {
    std::string text = "# Rows\n\n| fit.Fixture | |\n| --- | --- |\n";
    for (int row = 0; row < 100000; ++row) {
        text += "| row " + std::to_string(row) + " | `" + std::to_string(row * 7) + "` |\n";
    }
    text += "\n| no.Such.Fixture |\n| --- |\n";
    DOCUMENTRESULT document = RunMarkdown("rows.md", text);
    EXPECT_FALSE(document.failedRun) << document.reason;
    EXPECT_EQ(200000, document.counts.ignores);
    EXPECT_EQ(1, document.counts.exceptions);
    ASSERT_EQ(1u, document.findings.size());
    // Lines 1 to 4 before the table, a row a line, a blank line: the next table is on line 100006.
    EXPECT_EQ(
        "rows.md:100006: table 2, row 1, column 1: An unhandled exception occurred:  The fixture "
        "\"no.Such.Fixture\" was not found.",
        document.findings[0]);
}

// Every row of a long action table fails: each finding names its own line, the first twenty kept
// for the reports and the rest counted.
TEST(MarkdownRun, EachFindingNamesTheLineOfItsRow) {
    std::string text = "| fit.ActionFixture | |\n| --- | --- |\n";
    for (int row = 0; row < 3000; ++row) {
        text += "| press | step" + std::to_string(row) + " |\n";
    }
    DOCUMENTRESULT document = RunMarkdown("steps.markdown", text);
    EXPECT_EQ(3000, document.counts.exceptions);
    EXPECT_EQ(3000u, document.findingsTotal);
    ASSERT_EQ(20u, document.findings.size());
    const std::string failure =
        ", column 1: An unhandled exception occurred:  no ACTIONFIXTURE actor class/object was found";
    EXPECT_EQ("steps.markdown:3: table 1, row 2" + failure, document.findings[0]);
    EXPECT_EQ("steps.markdown:22: table 1, row 21" + failure, document.findings[19]);
}

// An HTML document's findings name no line: its lines are not located.
TEST(MarkdownRun, AnHtmlDocumentsFindingsNameNoLine) {
    DOCUMENTRESULT document = RunMarkdown(
        "plain.html", "<table><tr><td>no.Such.Fixture</td></tr></table><table><tr><td>fit.Fixture</td></tr></table>");
    EXPECT_EQ(1, document.counts.exceptions);
    EXPECT_EQ(std::vector<std::string>{"table 1, row 1, column 1: An unhandled exception occurred:  The fixture "
                                       "\"no.Such.Fixture\" was not found."},
              document.findings);
}

}  // namespace
}  // namespace DRAVIX
