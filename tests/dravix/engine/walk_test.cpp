// The table walk of the fixture core: loading each table's fixture, sharing the counts,
// marking what goes wrong on the fixture-name cell, and which tables still run after a failure.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "dravix/engine/Fixture.h"
#include "dravix/engine/FixtureRegistry.h"
#include "support/EngineTestHelper.h"
#include "tools/Exception.h"

namespace DRAVIX {
namespace {

using TESTING::Narrow;
using TESTING::ParseTables;
using TESTING::PrintTree;

// Throws out of its table walk, as a broken fixture would.
class THROWINGFIXTURE : public FIXTURE {
public:
    // Thrown as a pointer, so a handler has to catch a pointer type. The table is not touched
    // before the throw.
    void RunTable(PTR<PARSE>&) override { throw new EXCEPTION(L"table broke"); }
};

// Remembers the arguments of every table it walks, and how many tables it walked.
class ARGSFIXTURE : public FIXTURE {
public:
    // Static, because the walk creates the fixture objects by name and the tests hold no pointer
    // to them. The values outlast a test, so WalkTest resets them in SetUp.
    static std::vector<std::string> seen;
    static int tablesRun;
    void RunTable(PTR<PARSE>& aTable) override {
        ++tablesRun;
        std::string joined;
        for (int i = 0; i < args.GetSize(); ++i) {
            // The comma goes before each argument but the first: "a" and "b" give "a,b". A table
            // without arguments adds an empty string, so seen has one entry for each table.
            joined += (i > 0 ? "," : "") + Narrow(args[i]);
        }
        seen.push_back(joined);
        // The base walk still follows, so body cells are marked and counted as in a plain fixture.
        FIXTURE::RunTable(aTable);
    }
};
std::vector<std::string> ARGSFIXTURE::seen;
int ARGSFIXTURE::tablesRun = 0;

// Leaves an exception behind after every table, through the TableDone hook.
class PENDINGFIXTURE : public FIXTURE {
public:
    void TableDone(EXCEPTION*& aPending) override {
        // An exception that is already pending is kept; overwriting the pointer would lose it.
        if (aPending == nullptr) {
            aPending = new EXCEPTION(L"left behind");
        }
    }
};

REGISTERFIXTURECLASS<THROWINGFIXTURE> registerThrowing("TEST::THROWINGFIXTURE", "test.Throwing");
REGISTERFIXTURECLASS<ARGSFIXTURE> registerArgs("TEST::ARGSFIXTURE", "test.Args");
REGISTERFIXTURECLASS<PENDINGFIXTURE> registerPending("TEST::PENDINGFIXTURE", "test.Pending");

// Both texts go in as they are, so aRows has to be whole "<tr>" rows. The tests also use the
// result as expected output, since a table without marks prints just as it was written.
std::string Table(const std::string& aName, const std::string& aRows = "") {
    return "<table><tr><td>" + aName + "</td></tr>" + aRows + "</table>";
}

// The opening tags of cells marked as an exception and as ignored. Tests put the cell's text right
// after them to check which cell got the mark.
const std::string kErrorTag = "<td bgcolor=\"#ffffcf\">";
const std::string kIgnoreTag = "<td bgcolor=\"#efefef\">";

class WalkTest : public testing::Test {
protected:
    void SetUp() override {
        ARGSFIXTURE::seen.clear();
        ARGSFIXTURE::tablesRun = 0;
    }

    // Runs the document through a top-level fixture; returns the printed result and collects
    // the console lines.
    std::string Run(const std::string& aDocument) {
        // The walk marks this tree in place, so the same handle is printed afterwards. Parsing
        // comes before the capture and printing after it, which leaves only the walk's own output
        // in console.
        tables = ParseTables(aDocument);
        testing::internal::CaptureStdout();
        top->RunTables(tables);
        console = testing::internal::GetCapturedStdout();
        return PrintTree(tables);
    }

    // GoogleTest makes a new WalkTest object for each test, so the counts start at zero every
    // time.
    PTR<FIXTURE> top{new FIXTURE()};
    PTR<PARSE> tables;
    std::string console;
};

TEST_F(WalkTest, BaseFixtureIgnoresEveryBodyCellButNotTheFirstRow) {
    std::string out =
        Run("<table><tr><td>fit.Fixture</td><td>arg</td></tr>"
            "<tr><td>a</td><td>b</td></tr><tr><td>c</td></tr></table>");
    EXPECT_EQ(
        "<table><tr><td>fit.Fixture</td><td>arg</td></tr>"
        "<tr>" +
            kIgnoreTag + "a</td>" + kIgnoreTag + "b</td></tr><tr>" + kIgnoreTag + "c</td></tr></table>",
        out);
    // Cells a, b and c make the 3; the fixture name and its argument in the first row are not
    // counted.
    EXPECT_EQ("0 right, 0 wrong, 3 ignored, 0 exceptions\n", Narrow(top->CountsText()));
    EXPECT_EQ("", console);
    EXPECT_NE(null, top->summary->runElapsedTime);
    EXPECT_NE(0, top->summary->runDate.time);
}

TEST_F(WalkTest, ClassNameAndAliasLoadTheSameClass) {
    Run(Table("DRAVIX::FIXTURE", "<tr><td>a</td></tr>") + Table("fit.Fixture", "<tr><td>b</td></tr>"));
    // One ignored cell from each table. A name that failed to load would leave its cell uncounted.
    EXPECT_EQ(2, top->counts->ignores);
}

TEST_F(WalkTest, UnknownFixtureInTheMiddleIsMarkedAndTheWalkGoesOn) {
    std::string out = Run(Table("test.Args") + Table("Foo", "<tr><td>x</td></tr>") + Table("test.Args"));
    // The console line has two plain spaces after the colon, while the page has a space and
    // "&nbsp;", so the page's text is spelled out separately below.
    std::string message = "An unhandled exception occurred:  The fixture \"Foo\" was not found.";
    EXPECT_EQ(Table("test.Args") + "<table><tr>" + kErrorTag + "Foo<hr><pre>" +
                  "An unhandled exception occurred: &nbsp;The fixture \"Foo\" was not found.</pre></td>"
                  "</tr><tr><td>x</td></tr></table>" +
                  Table("test.Args"),
              out);
    EXPECT_EQ(message + "\n", console);
    // The tables before and after the unknown one both ran.
    EXPECT_EQ(2, ARGSFIXTURE::tablesRun);
    EXPECT_EQ(1, top->counts->exceptions);
}

TEST_F(WalkTest, UnknownFirstFixtureIsMarkedAndTheTopLevelWalksTheRest) {
    std::string out = Run(Table("fit.columnfixture") + Table("test.Args") + Table("test.Args"));
    EXPECT_EQ(console, "An unhandled exception occurred:  The fixture \"fit.columnfixture\" was not found.\n");
    EXPECT_EQ(2, ARGSFIXTURE::tablesRun);
    // Position 0 means that the very first table carries the mark.
    EXPECT_EQ(0u, out.find("<table><tr>" + kErrorTag + "fit.columnfixture<hr>"));
}

TEST_F(WalkTest, EmptyFixtureNameIsNotFound) {
    Run(Table(""));
    EXPECT_EQ("An unhandled exception occurred:  The fixture \"\" was not found.\n", console);
}

TEST_F(WalkTest, ExceptionOutOfTheFirstTableEndsTheDocument) {
    std::string out = Run(Table("test.Throwing") + Table("test.Args") + Table("Foo"));
    EXPECT_EQ("An unhandled exception occurred:  table broke\n", console);
    EXPECT_EQ(0, ARGSFIXTURE::tablesRun);
    EXPECT_EQ(1, top->counts->exceptions);
    // The last table comes out unmarked. Had the walk reached it, "Foo" would have been marked as
    // not found and the count above would be 2.
    EXPECT_NE(std::string::npos, out.find(Table("Foo")));
}

TEST_F(WalkTest, ExceptionOutOfALaterTableOnlyMarksThatTable) {
    // The same exception as in the test before, but not in the first table: here the table after
    // it still runs, which makes 2.
    Run(Table("test.Args") + Table("test.Throwing") + Table("test.Args"));
    EXPECT_EQ("An unhandled exception occurred:  table broke\n", console);
    EXPECT_EQ(2, ARGSFIXTURE::tablesRun);
}

TEST_F(WalkTest, ExceptionLeftByTableDoneIsMarkedOnTheNameCell) {
    std::string out = Run(Table("fit.Fixture") + Table("test.Pending", "<tr><td>x</td></tr>"));
    EXPECT_EQ("An unhandled exception occurred:  left behind\n", console);
    EXPECT_NE(std::string::npos, out.find(kErrorTag + "test.Pending<hr>"));
    // The table itself was walked before the hook ran.
    EXPECT_EQ(1, top->counts->ignores);
}

// The first table's fixture walks the later tables before its hook runs; the exception the
// hook leaves is marked on the first table only, and no later table is walked a second time.
TEST_F(WalkTest, ExceptionLeftByTheFirstTableDoneDoesNotWalkTheLaterTablesAgain) {
    // Cells x and y give the 2 ignored below, and the table between them has no body cells.
    // Walking the later tables again would raise tablesRun to 2 and ignores to 3.
    std::string out = Run(Table("test.Pending", "<tr><td>x</td></tr>") + Table("test.Args") +
                          Table("fit.Fixture", "<tr><td>y</td></tr>"));
    EXPECT_EQ("An unhandled exception occurred:  left behind\n", console);
    EXPECT_EQ(1, ARGSFIXTURE::tablesRun);
    EXPECT_EQ(2, top->counts->ignores);
    EXPECT_EQ(1, top->counts->exceptions);
    EXPECT_NE(std::string::npos, out.find(kIgnoreTag + "y</td>"));
}

TEST_F(WalkTest, TableArgumentsAreTheFirstRowCellsAfterTheName) {
    Run("<table><tr><td>test.Args</td><td>a</td><td> <b>b</b> </td></tr></table>" + Table("test.Args"));
    // The markup and the spaces around the second argument are gone. The second table has no
    // arguments and does not inherit those of the first.
    EXPECT_EQ((std::vector<std::string>{"a,b", ""}), ARGSFIXTURE::seen);
}

TEST_F(WalkTest, LinkedFixturesShareTheTopLevelCounts) {
    // The first table adds 1 ignored cell and the last adds 2, while "Foo" adds the exception. All
    // of them show up in the counts of top, although other fixture objects walked the tables.
    Run(Table("fit.Fixture", "<tr><td>a</td></tr>") + Table("Foo") +
        Table("fit.Fixture", "<tr><td>b</td><td>c</td></tr>"));
    EXPECT_EQ("0 right, 0 wrong, 3 ignored, 1 exceptions\n", Narrow(top->CountsText()));
}

TEST_F(WalkTest, NoTablesRecordsOnlyTheRunStart) {
    // An empty handle stands for a document without tables; the start of the run is recorded all
    // the same.
    PTR<PARSE> none;
    top->RunTables(none);
    EXPECT_NE(null, top->summary->runElapsedTime);
    EXPECT_EQ("0 right, 0 wrong, 0 ignored, 0 exceptions\n", Narrow(top->CountsText()));
}

TEST_F(WalkTest, ManyTablesAreWalkedWithoutDeepRecursion) {
    std::string document;
    // Recursion that went one level deeper for each table could exhaust the stack at this number.
    // Each table has one body cell, so the count of ignored cells also shows that none was skipped
    // or walked twice.
    for (int i = 0; i < 20000; ++i) {
        document += Table("fit.Fixture", "<tr><td>x</td></tr>");
    }
    Run(document);
    EXPECT_EQ(20000, top->counts->ignores);
}

}  // namespace
}  // namespace DRAVIX
