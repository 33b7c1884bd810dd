// The column fixture as documents show it: header binding, inputs written left to right,
// ExecuteRow once per row, checks marked right or wrong, blank and extra cells, parse
// failures, "error" cells, a missing header row, and failing row hooks.
#include <gtest/gtest.h>

#include <string>

#include "binding_document.h"
#include "binding_sample_fixtures.h"
#include "dravix/Runner.h"

namespace DRAVIX {
namespace {

using SAMPLES::CALCULATOR;
using namespace TESTING;

REGISTERFIXTURECLASS<CALCULATOR> registerCalculator("SAMPLES::CALCULATOR", "samples.Calculator");

const std::string kBounds = "DYNARRAY<ANYTYPE>::operator[](int index):  Index out of bounds";

std::string ParseFailure(const std::string& aField, const std::string& aType, const std::string& aText) {
    return "Failed to parse a field:  expected type" + (aField.empty() ? "" : " for field named \"" + aField + "\"") +
           " was:  " + aType + ".  String that failed to parse to expected type was:  " + aText;
}

struct COLUMNCASE {
    const char* name;
    const char* fixture;
    ROWS input;     // cell texts, header row first
    ROWS expected;  // cell markup after the run
    int right, wrong, ignores, exceptions;
    const char* log;  // the calculator's call log, or null when not of interest
    bool failBegin = false;
    bool failExecute = false;
};

class ColumnFixtureDocument : public testing::TestWithParam<COLUMNCASE> {};

TEST_P(ColumnFixtureDocument, MarksCellsAsExpected) {
    const COLUMNCASE& c = GetParam();
    CALCULATOR::failBegin = c.failBegin;
    CALCULATOR::failExecute = c.failExecute;
    CALCULATOR::lastLog = "";
    RUNRESULT run = RunDocument(TableOf(c.fixture, Cells(c.input)));
    CALCULATOR::failBegin = false;
    CALCULATOR::failExecute = false;
    EXPECT_EQ(TableOf(c.fixture, c.expected), run.output);
    EXPECT_EQ(c.right, run.right);
    EXPECT_EQ(c.wrong, run.wrong);
    EXPECT_EQ(c.ignores, run.ignores);
    EXPECT_EQ(c.exceptions, run.exceptions);
    if (c.log != nullptr) {
        EXPECT_EQ(c.log, CALCULATOR::lastLog);
    }
}

const std::string kCalculatorMembers =
    "Fields: Left, Right, Negate, Label.  Tests: Sum(), Positive(), Describe(), Broken().";

INSTANTIATE_TEST_SUITE_P(
    Cases, ColumnFixtureDocument,
    testing::Values(
        COLUMNCASE{"InputsThenChecks", "samples.Calculator",
                   {{"Left", "Right", "Sum()", "Positive()", "Describe()"},
                    {"2", "3", "5", "true", ""},
                    {"2", "3", "6", "no", ""}},
                   {{Plain("Left"), Plain("Right"), Plain("Sum()"), Plain("Positive()"), Plain("Describe()")},
                    {Plain("2"), Plain("3"), Right("5"), Right("true"), Info("=5")},
                    {Plain("2"), Plain("3"), Wrong("6", "5"), Wrong("no", "true"), Info("=5")}},
                   2, 2, 0, 0,
                   // Expected values go through the same parse hook as inputs.
                   "B;W2;W3;X;TSum;W5;TSum;Wtrue;TSum;B;W2;W3;X;TSum;W6;TSum;Wno;TSum;"},
        // Expected values are parsed into the column's type and compared by value.
        COLUMNCASE{"ValuesNotTexts", "samples.Calculator",
                   {{"Left", "Right", "Sum()", "Positive()"}, {"0x10", "010", "24", "YES"}},
                   {{Plain("Left"), Plain("Right"), Plain("Sum()"), Plain("Positive()")},
                    {Plain("0x10"), Plain("010"), Right("24"), Right("YES")}},
                   2, 0, 0, 0, nullptr},
        COLUMNCASE{"BaseClassBindsNothing", "fit.ColumnFixture",
                   {{"a", "b()"}, {"1", ""}, {"", "x"}},
                   {{Plain("a"), Error("b()", "The header \"b()\" names no test of this fixture.  Fields: none.  "
                                              "Tests: none.")},
                    {Ignored("1"), Ignored("")},
                    {Ignored(""), Ignored("x")}},
                   0, 0, 4, 1, nullptr},
        // An empty header, or one that names nothing, is a note column: it binds nothing and its
        // cells are ignored, blank or not. A header meant for a member that names none (wrong
        // case, a blank before the parentheses, a test without them) is also an error on the
        // header, which lists what the fixture offers.
        COLUMNCASE{"UnboundColumns", "samples.Calculator",
                   {{"", "left", "Sum ()", "sum()", "Sum", "Left", "Sum()"},
                    {"1", "2", "3", "4", "5", "5", "5"},
                    {"", "", "", "", "", "", ""}},
                   {{Plain(""), Plain("left"), Error("Sum ()", "The header \"Sum ()\" names no test of this fixture.  " + kCalculatorMembers),
                     Error("sum()", "The header \"sum()\" names no test of this fixture.  " + kCalculatorMembers),
                     Error("Sum", "The header \"Sum\" names a test but no field: write \"Sum()\" to check the test.  " +
                                      kCalculatorMembers),
                     Plain("Left"), Plain("Sum()")},
                    {Ignored("1"), Ignored("2"), Ignored("3"), Ignored("4"), Ignored("5"), Plain("5"), Right("5")},
                    {Ignored(""), Ignored(""), Ignored(""), Ignored(""), Ignored(""), Info("5"), Info("5")}},
                   1, 0, 10, 3, nullptr},
        // A blank field cell shows the value before the row's later inputs are written:
        // ExecuteRow runs at the blank cell.
        COLUMNCASE{"BlankFieldCellRunsTheRowEarly", "samples.Calculator",
                   {{"Right", "Left", "Sum()"}, {"3", "4", "7"}, {"", "5", ""}},
                   {{Plain("Right"), Plain("Left"), Plain("Sum()")},
                    {Plain("3"), Plain("4"), Right("7")},
                    {Info("3"), Plain("5"), Info("8")}},
                   1, 0, 0, 0, "B;W3;W4;X;TSum;W7;B;X;W5;TSum;"},
        COLUMNCASE{"ExtraCellIsAnError", "samples.Calculator",
                   {{"Left", "Sum()"}, {"1", "1", "9"}},
                   {{Plain("Left"), Plain("Sum()")}, {Plain("1"), Right("1"), Error("9", kBounds)}},
                   1, 0, 0, 1, nullptr},
        COLUMNCASE{"ParseFailures", "samples.Calculator",
                   {{"Left", "Negate", "Sum()"}, {"abc", "maybe", "0"}, {"1", "no", "x"}},
                   {{Plain("Left"), Plain("Negate"), Plain("Sum()")},
                    {Error("abc", ParseFailure("Left", "int", "abc")),
                     Error("maybe", ParseFailure("Negate", "bool", "maybe")), Right("0")},
                    // The expected value is parsed into an unnamed adapter.
                    {Plain("1"), Plain("no"), Error("x", ParseFailure("", "int", "x"))}},
                   1, 0, 0, 3, nullptr},
        // "error" is input under a field, and expects a throw under a test.
        COLUMNCASE{"ErrorCells", "samples.Calculator",
                   {{"Label", "Left", "Broken()", "Sum()", "Broken()"},
                    {"error", "error", "error", "error", ""},
                    {"x", "1", "5", ""}},
                   {{Plain("Label"), Plain("Left"), Plain("Broken()"), Plain("Sum()"), Plain("Broken()")},
                    {Plain("error"), Error("error", ParseFailure("Left", "int", "error")), Right("error"),
                     Wrong("error", "0"), Info("error")},
                    {Plain("x"), Plain("1"), Error("5", "broken on purpose"), Info("1")}},
                   1, 1, 0, 2, nullptr},
        COLUMNCASE{"BeginRowFailureSkipsTheRow", "samples.Calculator",
                   {{"Left", "Sum()"}, {"1", "1"}},
                   {{Plain("Left"), Plain("Sum()")}, {Error("1", "begin failed"), Plain("1")}},
                   0, 0, 0, 1, "B;", true, false},
        // Thrown before a check, the failure marks the checked cell and the check follows
        // on the same cell, against the text the cell held before the mark.
        COLUMNCASE{"ExecuteRowFailureBeforeACheck", "samples.Calculator",
                   {{"Left", "Sum()"}, {"1", "1"}},
                   {{Plain("Left"), Plain("Sum()")},
                    {Plain("1"),
                     "<td bgcolor=\"#ffffcf\" bgcolor=\"#cfffcf\">" + ErrorBody("1", "execute failed") + "</td>"}},
                   1, 0, 0, 1, "B;W1;X;TSum;W1;", false, true},
        COLUMNCASE{"ExecuteRowFailureAtTheEndOfARow", "samples.Calculator",
                   {{"Left", "Right"}, {"1", "2"}},
                   {{Plain("Left"), Plain("Right")}, {Error("1", "execute failed"), Plain("2")}},
                   0, 0, 0, 1, "B;W1;W2;X;", false, true}),
    [](const testing::TestParamInfo<COLUMNCASE>& aInfo) { return std::string(aInfo.param.name); });

TEST(ColumnFixture, PrintsEachHandledExceptionOnce) {
    RUNRESULT run = RunDocument(TableOf("samples.Calculator", Cells({{"Left", "Sum()"}, {"1", "1", "9"}, {"x"}})));
    EXPECT_EQ("An unhandled exception occurred:  " + kBounds + "\n" + "An unhandled exception occurred:  " +
                  ParseFailure("Left", "int", "x") + "\n",
              run.console);
}

TEST(ColumnFixture, TableWithoutHeaderRowIsMarkedAndLaterTablesRun) {
    std::string bare = "<table><tr><td>samples.Calculator</td></tr></table>";
    std::string later = TableOf("fit.Fixture", Cells({{"x"}}));
    std::string first = TableOf("samples.Calculator", Cells({{"Left", "Sum()"}, {"2", "2"}}));
    RUNRESULT run = RunDocument(first + bare + later);
    EXPECT_EQ(TableOf("samples.Calculator", {{Plain("Left"), Plain("Sum()")}, {Plain("2"), Right("2")}}) +
                  "<table><tr>" + Error("samples.Calculator", "Null pointer detected in PTR::operator->") +
                  "</tr></table>" + TableOf("fit.Fixture", {{Ignored("x")}}),
              run.output);
    EXPECT_EQ(1, run.right);
    EXPECT_EQ(1, run.ignores);
    EXPECT_EQ(1, run.exceptions);
}

TEST(ColumnFixture, AFailureLeavingTheWalkDropsTheBindings) {
    // The failure family is not handled by the walk; the fixture is released while it
    // propagates, and its bindings must already be gone (the sanitizer build would report
    // the released adapters otherwise).
    CALCULATOR::failExecuteWithFailure = true;
    std::string reason;
    try {
        RunDocument(TableOf("samples.Calculator", Cells({{"Left", "Sum()"}, {"1", "1"}})));
    } catch (FAILURE* f) {
        reason = Narrow(f->GetReason());
        delete f;
    }
    CALCULATOR::failExecuteWithFailure = false;
    EXPECT_EQ("Failed: execute", reason);
    EXPECT_EQ("B;W1;X;", CALCULATOR::lastLog);
}

TEST(ColumnFixture, TableDoneDropsTheBindings) {
    PTR<PARSE> table = ParseTables(TableOf("samples.Calculator", Cells({{"Left", "", "Sum()"}, {"1", "", "1"}})));
    PTR<CALCULATOR> calculator = new CALCULATOR();
    calculator->RunTable(table);
    ASSERT_EQ(3, calculator->columnAdapters.GetSize());
    EXPECT_TRUE(calculator->columnAdapters[0] == &calculator->fitField_Left);
    EXPECT_TRUE(calculator->columnAdapters[1] == null);
    EXPECT_TRUE(calculator->columnAdapters[2] == &calculator->fitTest_Sum);
    // The bindings hold the declared adapters without ever owning them alone.
    EXPECT_EQ(2, calculator->fitField_Left.GetReferenceCount());

    EXCEPTION* pending = nullptr;
    calculator->TableDone(pending);
    EXPECT_EQ(nullptr, pending);
    EXPECT_EQ(0, calculator->columnAdapters.GetSize());
    EXPECT_EQ(1, calculator->fitField_Left.GetReferenceCount());
}

}  // namespace
}  // namespace DRAVIX
