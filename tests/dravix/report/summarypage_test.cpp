// The summary page: names that would break HTML are escaped, links go only to outputs this run
// wrote, and each row has the colour of its outcome.
#include <gtest/gtest.h>

#include <ctime>
#include <filesystem>
#include <fstream>
#include <string>

#include "dravix/report/SummaryPage.h"

namespace DRAVIX {
namespace {

namespace fs = std::filesystem;

// Builds suite results by hand and checks the HTML that SummaryPageText makes of them. Document
// fills in one result, where a null aReason means that the run itself did not fail. The first test
// also writes output files to a temporary folder, because a link depends on what lies there and on
// its age compared with the start of the suite. The second test needs no files and looks only at
// the findings listed in a row.
DOCUMENTRESULT Document(const std::string& aName, int aRight, int aWrong, int aExceptions, const char* aReason) {
    DOCUMENTRESULT document;
    document.name = aName;
    document.output = aName;
    document.counts.right = aRight;
    document.counts.wrong = aWrong;
    document.counts.exceptions = aExceptions;
    document.failedRun = aReason != nullptr;
    document.reason = aReason != nullptr ? aReason : "";
    return document;
}

TEST(SummaryPage, EscapesNamesAndLinksOnlyTheOutputsOfThisRun) {
    // mkdtemp writes the final name over the X's, so this has to be a writable array, and the path
    // can be taken from it only after the call.
    char pattern[] = "/tmp/dravix-summarypage-XXXXXX";
    ASSERT_NE(nullptr, mkdtemp(pattern));
    const fs::path out = pattern;
    const std::string odd = "x<script>alert(\"&'\").html";
    std::ofstream(out / odd) << "<p>output</p>";
    std::ofstream(out / "old.html") << "<p>from an earlier run</p>";
    // An hour older than the other file and so older than the suite's start, which is why its row
    // below is expected without a link.
    fs::last_write_time(out / "old.html", fs::last_write_time(out / odd) - std::chrono::hours(1));
    std::ofstream(out / "crashed.html");  // empty: the run ended before writing

    SUITERESULT suite;
    suite.name = "suite <&>";
    suite.folder = true;
    // Two seconds back, because time counts whole seconds and the files were written just before;
    // they must not seem older than the run.
    suite.startTime = static_cast<int64_t>(time(nullptr)) - 2;
    suite.documents = {Document(odd, 1, 0, 0, nullptr), Document("old.html", 0, 2, 0, nullptr),
                       Document("crashed.html", 0, 0, 0, "killed by signal 6 (Aborted)"),
                       Document("e.html", 0, 1, 1, nullptr)};
    const std::string page = SummaryPageText(suite, out.string());

    EXPECT_EQ(std::string::npos, page.find("<script>"));
    EXPECT_NE(std::string::npos, page.find("<a href=\"x%3Cscript%3Ealert%28%22%26%27%22%29.html\">"
                                           "x&lt;script&gt;alert(&quot;&amp;&#39;&quot;).html</a>"));
    EXPECT_NE(std::string::npos, page.find("<title>Dravix summary: suite &lt;&amp;&gt;</title>"));
    EXPECT_NE(std::string::npos, page.find("<tr class=\"wrong\"><td>old.html</td>"));
    EXPECT_NE(std::string::npos,
              page.find("<tr class=\"error\"><td>crashed.html</td><td><span class=\"outcome\">failed run"
                        "</span><br><span class=\"reason\">killed by signal 6 (Aborted)</span>"));
    // Exceptions outweigh wrong cells.
    EXPECT_NE(std::string::npos,
              page.find("<tr class=\"error\"><td>e.html</td><td><span class=\"outcome\">exceptions"));
    // Right, wrong, ignored and exceptions over the whole suite: wrong is 2 from old.html and 1
    // from e.html. The failed run adds to none of them.
    EXPECT_NE(std::string::npos, page.find("<li class=\"counts\"><b>1 / 3 / 0 / 1</b>"));
    fs::remove_all(out);
}

// A Markdown document's row lists the first ten findings it kept and says how many more there
// were, counted from all the document found, not only from those it kept.
TEST(SummaryPage, ARowListsTenFindingsAndHowManyMore) {
    struct CASE {
        size_t kept;
        size_t total;
        // At most ten, and fewer when fewer were kept. The rest is total minus listed: with 20
        // kept of 25 it is 25 - 10 = 15, not 20 - 10.
        size_t listed;
        const char* more;
    } cases[] = {{3, 3, 3, nullptr},
                 {12, 12, 10, "... and 2 more"},
                 {20, 25, 10, "... and 15 more"},
                 {5, 25, 5, "... and 20 more"}};
    for (const CASE& c : cases) {
        SUITERESULT suite;
        suite.name = "suite";
        suite.folder = true;
        DOCUMENTRESULT document = Document("w.md", 0, static_cast<int>(c.total), 0, nullptr);
        for (size_t i = 0; i < c.kept; ++i) {
            document.findings.push_back("table 1, row " + std::to_string(i + 2) + ", column 1: expected 1, actual 2");
        }
        document.findingsTotal = c.total;
        suite.documents = {document};
        // The folder does not exist, so the findings can come only from the document result.
        const std::string page = SummaryPageText(suite, "/nonexistent");
        for (size_t i = 0; i < c.kept; ++i) {
            // The comma belongs to the search: without it "row 2" would also be found in "row 20"
            // and "row 21".
            const bool shown = page.find("<li>table 1, row " + std::to_string(i + 2) + ",") != std::string::npos;
            EXPECT_EQ(i < c.listed, shown) << c.kept << "/" << c.total << " finding " << i;
        }
        const size_t more = page.find("<li>... and ");
        if (c.more == nullptr) {
            EXPECT_EQ(std::string::npos, more) << c.kept << "/" << c.total;
        } else {
            EXPECT_NE(std::string::npos, page.find(std::string("<li>") + c.more + "</li>")) << c.kept << "/" << c.total;
            // The first and the last match are the same, so the line appears once.
            EXPECT_EQ(more, page.rfind("<li>... and ")) << "one line of more";
        }
    }
}

}  // namespace
}  // namespace DRAVIX
