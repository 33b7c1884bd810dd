// CheckCell of the fixture core: the blank-cell, "error" and compare paths and their handlers,
// exercised on a fixture class declared with the declaration pattern.
#include <gtest/gtest.h>

#include <stdexcept>

#include "dravix/binding/Declaration.h"
#include "dravix/engine/Fixture.h"
#include "support/EngineTestHelper.h"
#include "tools/Exception.h"
#include "tools/Failure.h"

namespace CHECKSAMPLES {

// Runs single table cells through CheckCell and compares the printed markup, the four counters and
// the text written to stdout. CHECKED supplies fields and test methods that either return a value
// or throw, with a different thrown type for each failing path; a test looks one up by name as an
// adapter and passes it to Check with a cell body. The counters add up over a test because its
// Check calls share one fixture. The console text is replaced by each call, so it has to be
// compared before the next Check.
class CHECKED : public DRAVIX::FIXTURE {
public:
    BEGIN_FIT_DECLARATION(CHECKSAMPLES, CHECKED, DRAVIX::FIXTURE)
    FIT_FIELD(int, number)
    FIT_FIELD(DRAVIX::STRING, text)
    FIT_TEST(bool, yes)
    FIT_TEST(int, twice)
    FIT_TEST(int, broken)
    FIT_TEST(int, failing)
    FIT_TEST(int, foreign)
    FIT_TEST(int, standard)
    END_FIT_DECLARATION()

    bool yes() { return true; }
    // Depends on number, so the result shows which object the test ran on: 42 for the fixture from
    // SetUp (21), 10 for a target whose number is 5.
    int twice() { return 2 * number; }
    // The double blank and the "<" are there to show that the cell gets an escaped message while
    // the console gets the raw one.
    int broken() { throw new DRAVIX::EXCEPTION(L"broken  <here>"); }
    int failing() { throw new DRAVIX::FITFAILED(DRAVIX::STRING("failed")); }
    int foreign() { throw 42; }
    int standard() { throw std::out_of_range("no row 7"); }
};

// Has no field named "number".
class OTHER : public DRAVIX::FIXTURE {
public:
    BEGIN_FIT_DECLARATION(CHECKSAMPLES, OTHER, DRAVIX::FIXTURE)
    FIT_FIELD(int, count)
    END_FIT_DECLARATION()
};

}  // namespace CHECKSAMPLES

namespace DRAVIX {
namespace {

using CHECKSAMPLES::CHECKED;
using TESTING::Cell;
using TESTING::Narrow;
using TESTING::PrintTree;

const char* const kMissingAdapter = "";

class CheckCellTest : public testing::Test {
protected:
    // The fixture handle holds the object, and checked is a plain pointer to the same one, kept
    // because the tests set number and text, which FIXTURE does not declare.
    void SetUp() override {
        checked = new CHECKED();
        fixture = checked;
        checked->number = 21;
    }

    // The lookup is made on the fixture from SetUp, even when the adapter is later used with
    // another target. The owner handle only fills the reference parameter and is not read
    // afterwards.
    PTR<CELLADAPTER> Field(const char* aName) {
        PTR<FIXTURE> owner;
        return PTR<CELLADAPTER>(fixture->FindField(owner, STRING(aName)).GetPointer());
    }
    PTR<CELLADAPTER> Test(const char* aName) {
        PTR<FIXTURE> owner;
        return PTR<CELLADAPTER>(fixture->FindTest(owner, STRING(aName)).GetPointer());
    }

    // Checks a cell holding aBody against aAdapter; returns the printed cell.
    std::string Check(const std::string& aBody, PTR<CELLADAPTER> aAdapter, PTR<FIXTURE> aTarget = PTR<FIXTURE>()) {
        PTR<PARSE> cell = Cell(aBody);
        // Googletest allows one stdout capture at a time, so each capture has to be ended by
        // GetCapturedStdout before Check runs again.
        testing::internal::CaptureStdout();
        fixture->CheckCell(cell, aAdapter, aTarget);
        console = testing::internal::GetCapturedStdout();
        std::string printed = PrintTree(cell);
        return printed.substr(1);  // without the leader line feed
    }

    std::string Counts() { return Narrow(fixture->CountsText()); }

    CHECKED* checked = nullptr;
    PTR<FIXTURE> fixture;
    std::string console;
};

// Left open on purpose: the tests append the value and the closing font tag themselves.
const std::string kGrey = " <font color=\"#808080\">";
const std::string kExpectedLabel = " <font size=-1 color=\"#c08080\"><i>expected</i></font>";
const std::string kActualLabel = " <font size=-1 color=\"#c08080\"><i>actual</i></font>";

// A value that cannot be obtained shows as "error" here, whatever type was thrown, and nothing is
// counted. The console comparison covers the last Check, the one for "foreign".
TEST_F(CheckCellTest, BlankCellShowsTheValueInGreyUncounted) {
    EXPECT_EQ("<td>" + kGrey + "21</font></td>", Check("", Field("number")));
    EXPECT_EQ("<td>" + kGrey + "42</font></td>", Check("", Test("twice")));
    EXPECT_EQ("<td>" + kGrey + "error</font></td>", Check("", Test("broken")));
    EXPECT_EQ("<td>" + kGrey + "error</font></td>", Check("", Test("failing")));
    EXPECT_EQ("<td>" + kGrey + "error</font></td>", Check("", Test("foreign")));
    EXPECT_EQ("0 right, 0 wrong, 0 ignored, 0 exceptions\n", Counts());
    EXPECT_EQ("", console);
}

TEST_F(CheckCellTest, ErrorCellIsRightWhenTheTestFails) {
    for (const char* test : {"broken", "failing", "foreign"}) {
        EXPECT_EQ("<td bgcolor=\"#cfffcf\">error</td>", Check("error", Test(test))) << test;
    }
    // A field cannot be invoked, so "error" under a field is always right.
    EXPECT_EQ("<td bgcolor=\"#cfffcf\">error</td>", Check("error", Field("number")));
    // Three throwing tests plus the one field make four right cells.
    EXPECT_EQ("4 right, 0 wrong, 0 ignored, 0 exceptions\n", Counts());
}

// The test returns true instead of throwing, so "error" is labelled as the expected text and the
// returned value as the actual one.
TEST_F(CheckCellTest, ErrorCellIsWrongWhenTheTestReturns) {
    EXPECT_EQ("<td bgcolor=\"#ffcfcf\">error" + kExpectedLabel + "<hr>true" + kActualLabel + "</td>",
              Check("error", Test("yes")));
    EXPECT_EQ("0 right, 1 wrong, 0 ignored, 0 exceptions\n", Counts());
}

TEST_F(CheckCellTest, ComparesTheCellWithTheActualValue) {
    EXPECT_EQ("<td bgcolor=\"#cfffcf\">42</td>", Check("42", Test("twice")));
    EXPECT_EQ("<td bgcolor=\"#cfffcf\">21</td>", Check("21", Field("number")));
    checked->text = L"a&b";
    // The bold tags vanish because the cell is compared and shown as plain text: "4<3" is taken
    // from the markup and escaped again as "4&lt;3". The actual value "a&b" is escaped in the same
    // way.
    EXPECT_EQ("<td bgcolor=\"#ffcfcf\">4&lt;3" + kExpectedLabel + "<hr>a&amp;b" + kActualLabel + "</td>",
              Check("4<b>&lt;</b>3", Field("text")));
    EXPECT_EQ("2 right, 1 wrong, 0 ignored, 0 exceptions\n", Counts());
}

// An int cannot be read from "abc", which counts as an exception and not as a wrong cell. Both
// comparisons check only the start of the text, leaving the reason after the prefix open.
TEST_F(CheckCellTest, TextThatDoesNotParseIsAnError) {
    std::string out = Check("abc", Field("number"));
    EXPECT_EQ(0u, out.find("<td bgcolor=\"#ffffcf\">abc<hr><pre>An unhandled exception occurred: &nbsp;")) << out;
    EXPECT_EQ(0u, console.find("An unhandled exception occurred:  ")) << console;
    EXPECT_EQ("0 right, 0 wrong, 0 ignored, 1 exceptions\n", Counts());
}

TEST_F(CheckCellTest, ExceptionsOfTheTestAreMarkedWithTheirReason) {
    EXPECT_EQ(
        "<td bgcolor=\"#ffffcf\">7<hr><pre>An unhandled exception occurred: &nbsp;broken "
        "&nbsp;&lt;here></pre></td>",
        Check("7", Test("broken")));
    EXPECT_EQ("An unhandled exception occurred:  broken  <here>\n", console);
}

// A FITFAILED thrown by a test gets the same general message as a thrown int, and its own text
// "failed" does not appear. The three Check calls give three exceptions.
TEST_F(CheckCellTest, ForeignThrowsAreReportedAsUnknownUserExceptions) {
    const std::string reason =
        "An unhandled exception occurred:  System generated exception or unknown user exception "
        "type (exceptions thrown from a FIXTURE class should extend DRAVIX::EXCEPTION.)";
    for (const char* test : {"failing", "foreign"}) {
        Check("7", Test(test));
        EXPECT_EQ(reason + "\n", console) << test;
    }
    // A std::exception tells why: its type and what() follow the message.
    EXPECT_EQ(
        "<td bgcolor=\"#ffffcf\">7<hr><pre>An unhandled exception occurred: &nbsp;System generated "
        "exception or unknown user exception type (exceptions thrown from a FIXTURE class should "
        "extend DRAVIX::EXCEPTION.) &nbsp;std::out_of_range: &nbsp;no row 7</pre></td>",
        Check("7", Test("standard")));
    EXPECT_EQ(reason + "  std::out_of_range:  no row 7\n", console);
    EXPECT_EQ("0 right, 0 wrong, 0 ignored, 3 exceptions\n", Counts());
}

TEST_F(CheckCellTest, MissingAdapterIgnoresTheCell) {
    EXPECT_EQ("<td bgcolor=\"#efefef\">x</td>", Check("x", PTR<CELLADAPTER>()));
    EXPECT_EQ("<td bgcolor=\"#efefef\"></td>", Check(kMissingAdapter, PTR<CELLADAPTER>()));
    EXPECT_EQ("0 right, 0 wrong, 2 ignored, 0 exceptions\n", Counts());
}

// The adapter comes from the first fixture, but the value is read from the target: 5 and not 21,
// and 2 * 5 = 10 for "twice". A target of another class works only if it has a field of that name,
// and OTHER has just "count".
TEST_F(CheckCellTest, AnotherTargetIsAskedForItsOwnField) {
    PTR<FIXTURE> second(new CHECKED());
    static_cast<CHECKED*>(second.GetPointer())->number = 5;
    EXPECT_EQ("<td>" + kGrey + "5</font></td>", Check("", Field("number"), second));
    EXPECT_EQ("<td bgcolor=\"#cfffcf\">5</td>", Check("5", Field("number"), second));
    EXPECT_EQ("<td bgcolor=\"#cfffcf\">10</td>", Check("10", Test("twice"), second));

    PTR<FIXTURE> other(new CHECKSAMPLES::OTHER());
    EXPECT_EQ(
        "<td bgcolor=\"#ffffcf\">5<hr><pre>An unhandled exception occurred: &nbsp;Field not "
        "found in FIXTURE: &nbsp;number</pre></td>",
        Check("5", Field("number"), other));
    // The blank path reads through the other fixture and shows "error" when it lacks the field.
    EXPECT_EQ("<td>" + kGrey + "error</font></td>", Check("", Field("number"), other));
}

}  // namespace
}  // namespace DRAVIX
