// A document run with a set-up and a tear-down document, in this process, as a folder run's child
// runs it: the tables of all three run in one run (a symbol the set-up stores is the document's),
// count together, and stand in the output as sections of the document's body; lines and findings
// name the file a cell is in and count its tables from 1, also for a failure marked after the walk
// left the cell's file; a set-up that cannot be run fails the document; a set-up's characters
// survive a windows-1252 document.
#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>
#include <string>

#include "dravix/engine/Fixture.h"
#include "dravix/engine/FixtureRegistry.h"
#include "dravix/run/DocumentRun.h"
#include "support/FileContents.h"
#include "tools/Exception.h"

namespace DRAVIX {
namespace {

namespace fs = std::filesystem;
using TESTING::ReadWholeFile;
using TESTING::WriteWholeFile;

// Leaves an exception when it is done with its table. The first table's fixture is done only after
// the walk of every later table, so the exception is marked while the walk stands in the last one.
class LEAVESPENDING : public FIXTURE {
public:
    void TableDone(EXCEPTION*& aPending) override {
        if (aPending == nullptr) {
            aPending = new EXCEPTION(L"left at the end");
        }
    }
};

REGISTERFIXTURECLASS<LEAVESPENDING> registerLeavesPending("TEST::LEAVESPENDING", "test.LeavesPending");

// A folder of the test's own: ctest runs the tests of this file side by side.
fs::path WorkFolder() {
    return fs::path(DRAVIX_BINARY_DIR) / "tests/dravix/document-sections-work" /
           testing::UnitTest::GetInstance()->current_test_info()->name();
}

// One test.Arithmetic table: x + y against aSum.
std::string Sum(const std::string& aX, const std::string& aY, const std::string& aSum) {
    return "<table><tr><td>test.Arithmetic</td></tr><tr><td>x</td><td>y</td><td>sum()</td></tr><tr><td>" + aX +
           "</td><td>" + aY + "</td><td>" + aSum + "</td></tr></table>";
}

// One test.Sum table, whose cells may store and read symbols.
std::string Decision(const std::string& aX, const std::string& aY, const std::string& aSum) {
    return "<table><tr><td>test.Sum</td></tr><tr><td>x</td><td>y</td><td>sum?</td></tr><tr><td>" + aX + "</td><td>" +
           aY + "</td><td>" + aSum + "</td></tr></table>";
}

struct SECTIONRUN {
    DOCUMENTRESULT result;
    std::string console;
    std::string output;
};

// Runs doc.html (aDocument, or a document named aDocumentName) with the set-up and tear-down files
// given (names relative to the folder; empty for none), located as in a folder run.
SECTIONRUN RunWithSections(const std::string& aDocument, const std::string& aSetUpName, const std::string& aSetUp,
                           const std::string& aTearDownName = "", const std::string& aTearDown = "",
                           const std::string& aDocumentName = "doc.html") {
    fs::remove_all(WorkFolder());
    WriteWholeFile(WorkFolder() / aDocumentName, aDocument);
    DOCUMENTREQUEST request{"zedozov", (WorkFolder() / aDocumentName).string(), (WorkFolder() / "out.html").string(),
                            aDocumentName};
    request.located = true;
    if (!aSetUpName.empty()) {
        WriteWholeFile(WorkFolder() / aSetUpName, aSetUp);
        request.setUp = SECTIONFILE{(WorkFolder() / aSetUpName).string(), aSetUpName};
    }
    if (!aTearDownName.empty()) {
        WriteWholeFile(WorkFolder() / aTearDownName, aTearDown);
        request.tearDown = SECTIONFILE{(WorkFolder() / aTearDownName).string(), aTearDownName};
    }
    SECTIONRUN run;
    testing::internal::CaptureStdout();
    RunDocument(request, run.result);
    run.console = testing::internal::GetCapturedStdout();
    run.output = ReadWholeFile((WorkFolder() / "out.html").string());
    return run;
}

const char kSetUpStart[] =
    "<details class=\"dravix-setup\" style=\"border:1px solid #8c959f;border-radius:4px;margin:8px 0;padding:0 "
    "8px\"><summary style=\"cursor:pointer;padding:4px 0;font-weight:bold\">Set-up: SetUp.html</summary>\n";
const char kTearDownStart[] =
    "<details class=\"dravix-teardown\" style=\"border:1px solid #8c959f;border-radius:4px;margin:8px 0;padding:0 "
    "8px\"><summary style=\"cursor:pointer;padding:4px 0;font-weight:bold\">Tear-down: sub/TearDown.html</summary>\n";

TEST(DocumentSections, TheTablesRunInOneRunAndStandInTheBodyAsSections) {
    SECTIONRUN run = RunWithSections("<html><head><title>Doc</title></head><body>\n<p>before</p>" +
                                         Decision("$total", "1", "4") + "<p>after</p>\n</body></html>\n",
                                     "SetUp.html",
                                     "<html><head><style>p{}</style></head><body><h2>Shared</h2>" +
                                         Decision("1", "2", "$total=") + "<p>set up</p></body></html>",
                                     "sub/TearDown.html", "<body>" + Decision("$total", "$total", "6") + "</body>");
    EXPECT_FALSE(run.result.failedRun) << run.result.reason;
    // The set-up's stored sum is the document's and the tear-down's: both their checks are right.
    EXPECT_EQ(2, run.result.counts.right) << run.console;
    EXPECT_EQ(0, run.result.counts.wrong + run.result.counts.exceptions);
    EXPECT_EQ("", run.console);
    const std::string header = "<table><tr><td>test.Sum</td></tr><tr><td>x</td><td>y</td><td>sum?</td></tr>";
    EXPECT_EQ(std::string("<html><head><title>Doc</title></head><body>") + kSetUpStart + "<h2>Shared</h2>" + header +
                  "<tr><td>1</td><td>2</td><td>$total&lt;-[3]</td></tr></table><p>set up</p>\n</details>\n"
                  "\n<p>before</p>" +
                  header +
                  "<tr><td>$total->[3]</td><td>1</td><td bgcolor=\"#cfffcf\">4</td></tr></table><p>after</p>\n" +
                  kTearDownStart + header +
                  "<tr><td>$total->[3]</td><td>$total->[3]</td><td bgcolor=\"#cfffcf\">6</td></tr></table>\n"
                  "</details>\n</body></html>\n",
              run.output);
}

// Each line and finding names the file its cell is in, and a place counts the tables of that file;
// the section that holds a wrong cell or an exception is open.
TEST(DocumentSections, LinesAndFindingsNameTheFileOfTheCell) {
    SECTIONRUN run =
        RunWithSections(Sum("1", "1", "3") + Sum("x", "1", "1"), "SetUp.html",
                        Sum("1", "1", "2") + Sum("2", "2", "5") + "<table><tr><td>no.Such</td></tr></table>");
    EXPECT_EQ(2, run.result.counts.wrong);
    EXPECT_EQ(2, run.result.counts.exceptions);
    EXPECT_EQ(
        "SetUp.html: An unhandled exception occurred:  The fixture \"no.Such\" was not found.\n"
        "doc.html: An unhandled exception occurred:  Failed to parse a field:  expected type for field named \"x\" "
        "was:  int.  String that failed to parse to expected type was:  x\n",
        run.console);
    ASSERT_EQ(4u, run.result.findings.size());
    EXPECT_EQ("SetUp.html: table 2, row 3, column 3: expected 5, actual 4", run.result.findings[0]);
    EXPECT_EQ(
        "SetUp.html: table 3, row 1, column 1: An unhandled exception occurred:  The fixture \"no.Such\" was "
        "not found.",
        run.result.findings[1]);
    EXPECT_EQ("table 1, row 3, column 3: expected 3, actual 2", run.result.findings[2]);
    EXPECT_EQ(0u, run.result.findings[3].rfind("table 2, row 3, column 1: ", 0)) << run.result.findings[3];
    EXPECT_NE(std::string::npos, run.output.find("<details open class=\"dravix-setup\" style="));
}

// The first table's fixture may leave a failure when the walk is done with every later table, in
// the document's file or a tear-down's by then, or in a table without a line; the line and the
// finding of that failure name the first table's file, and its line when it has one.
TEST(DocumentSections, AFailureLeftAfterTheWalkNamesTheFileOfItsTable) {
    const std::string markdownSum = "| test.Arithmetic | | |\n| --- | --- | --- |\n| x | y | sum() |\n| 1 | 1 | 2 |\n";
    const std::string markdownPending = "# Shared\n\n| test.LeavesPending |\n| --- |\n";
    const std::string htmlPending = "<table><tr><td>test.LeavesPending</td></tr></table>";
    struct CASE {
        const char* document;
        std::string documentText;
        const char* setUp;
        std::string setUpText;
        const char* tearDown;
        std::string tearDownText;
        const char* located;  // how the console line and the finding start
    };
    const CASE cases[] = {
        {"doc.html", Sum("1", "1", "2"), "SetUp.md", markdownPending, "", "", "SetUp.md:3: "},
        {"doc.md", markdownSum, "SetUp.md", markdownPending, "", "", "SetUp.md:3: "},
        {"doc.md", markdownSum, "SetUp.html", htmlPending, "", "", "SetUp.html: "},
        {"doc.html", Sum("1", "1", "2"), "SetUp.md", markdownPending, "sub/TearDown.html", Sum("2", "2", "4"),
         "SetUp.md:3: "},
        {"doc.html", Sum("1", "1", "2"), "SetUp.html", htmlPending, "sub/TearDown.html", Sum("2", "2", "4"),
         "SetUp.html: "},
        // Without a set-up: the walk ends in a table of HTML that has no line, in a Markdown document.
        {"doc.md", "| test.LeavesPending |\n| --- |\n\n" + Sum("1", "1", "2") + "\n", "", "", "", "", "doc.md:1: "},
    };
    for (const CASE& c : cases) {
        SCOPED_TRACE(std::string(c.document) + ", set-up '" + c.setUp + "', tear-down '" + c.tearDown + "'");
        const SECTIONRUN run =
            RunWithSections(c.documentText, c.setUp, c.setUpText, c.tearDown, c.tearDownText, c.document);
        EXPECT_EQ(1, run.result.counts.exceptions);
        EXPECT_EQ(std::string(c.located) + "An unhandled exception occurred:  left at the end\n", run.console);
        ASSERT_EQ(1u, run.result.findings.size());
        EXPECT_EQ(
            std::string(c.located) + "table 1, row 1, column 1: An unhandled exception occurred:  left at the end",
            run.result.findings[0]);
    }
}

// A set-up that passes leaves its section folded; a Markdown set-up's lines are its own.
TEST(DocumentSections, AMarkdownSetUpNamesItsLines) {
    SECTIONRUN run =
        RunWithSections(Sum("1", "1", "2"), "SetUp.md",
                        "# Shared\n\n| test.Arithmetic | | |\n| --- | --- | --- |\n| x | y | sum() |\n| 1 | 1 | 2 |\n"
                        "| a | 1 | 2 |\n");
    EXPECT_EQ(3, run.result.counts.right);
    EXPECT_EQ(1, run.result.counts.exceptions);
    EXPECT_EQ(0u, run.console.rfind("SetUp.md:7: An unhandled exception occurred:  Failed to parse a field", 0))
        << run.console;
    ASSERT_EQ(1u, run.result.findings.size());
    EXPECT_EQ(0u, run.result.findings[0].rfind("SetUp.md:7: table 1, row 4, column 1: ", 0)) << run.result.findings[0];
    // The page's head (its title, its stylesheet) is the Markdown page's, left out of the section.
    EXPECT_EQ(std::string::npos, run.output.find("<title>"));
    EXPECT_EQ(0u, run.output.find("<details open class=\"dravix-setup\" style=")) << run.output;

    run = RunWithSections(Sum("1", "1", "2"), "SetUp.md",
                          "| test.Arithmetic | | |\n| --- | --- | --- |\n| x | y | sum() |\n");
    EXPECT_EQ(0u, run.output.find("<details class=\"dravix-setup\" style=")) << run.output;
}

// A set-up or tear-down that cannot be run fails the document with a reason that names it; the
// document's own tables do not run.
TEST(DocumentSections, ASectionThatCannotBeRunFailsTheDocument) {
    struct CASE {
        const char* name;
        std::string text;
        const char* reason;
    };
    const CASE cases[] = {
        {"SetUp.html", "<p>no table here</p>",
         "Unable to parse input: The set-up document 'SetUp.html' cannot be run: Can't find tag: table"},
        {"SetUp.html", std::string("<table><tr><td>a</td></tr></table>\0rest", 40),
         "Unable to parse input: The set-up document 'SetUp.html' cannot be run: it holds a NUL byte at offset 34; "
         "it is no text document"},
        {"SetUp.md", "| x |\n| --- |\n| \xE9 |\n",
         "Unable to parse input: The set-up document 'SetUp.md' cannot be run: SetUp.md:3: the byte 0xE9 at offset 16 "
         "is not UTF-8: a Markdown document is UTF-8 text"},
    };
    for (const CASE& c : cases) {
        SCOPED_TRACE(c.name);
        SECTIONRUN run = RunWithSections(Sum("1", "1", "2"), c.name, c.text);
        EXPECT_TRUE(run.result.failedRun);
        EXPECT_EQ(c.reason, run.result.reason);
        EXPECT_EQ(0, run.result.counts.right);
    }
    fs::remove_all(WorkFolder());
    WriteWholeFile(WorkFolder() / "doc.html", Sum("1", "1", "2"));
    DOCUMENTREQUEST request{"zedozov", (WorkFolder() / "doc.html").string(), (WorkFolder() / "out.html").string(),
                            "doc.html"};
    request.located = true;
    request.tearDown = SECTIONFILE{(WorkFolder() / "TearDown.html").string(), "TearDown.html"};
    DOCUMENTRESULT result;
    testing::internal::CaptureStdout();
    RunDocument(request, result);
    const std::string console = testing::internal::GetCapturedStdout();
    EXPECT_EQ(
        "Unable to parse input: The tear-down document 'TearDown.html' cannot be run: File error on open: No such "
        "file or directory",
        result.reason);
    EXPECT_EQ(
        "doc.html: " +
            result.reason.substr(strlen("Unable to parse input: ")).insert(0, "An unhandled exception occurred:  ") +
            "\n",
        console);
}

// A windows-1252 document keeps every character of a UTF-8 set-up, as a character reference where
// it has no byte for one; the cells read the characters, not the references.
TEST(DocumentSections, AWindows1252DocumentKeepsTheCharactersOfAUtf8SetUp) {
    SECTIONRUN run =
        RunWithSections("<p>caf\xE9</p>" + Sum("1", "1", "2"), "SetUp.html",
                        "<meta charset=\"utf-8\"><p>\xE6\x97\xA5\xE6\x9C\xAC caf\xC3\xA9</p>" + Sum("1", "1", "2"));
    EXPECT_EQ(2, run.result.counts.right);
    EXPECT_NE(std::string::npos, run.output.find("<p>&#26085;&#26412; caf\xE9</p>")) << run.output;
    EXPECT_NE(std::string::npos, run.output.find("<p>caf\xE9</p>"));
}

}  // namespace
}  // namespace DRAVIX
