// Cell marking, escaping and the camel-case conversion of the fixture core.
#include <gtest/gtest.h>

#include "dravix/engine/Fixture.h"
#include "support/CatchException.h"
#include "support/EngineTestHelper.h"
#include "tools/Exception.h"
#include "tools/Failure.h"

namespace DRAVIX {
namespace {

using TESTING::CatchException;
using TESTING::Cell;
using TESTING::Narrow;
using TESTING::PrintTree;
using TESTING::Wide;

// Checks the text helpers EscapeHtml and ToCamelCase, and what each marking call does to a cell's
// markup and to the counters. A marking test builds a cell, marks it through the fixture and
// compares the printed tree, which starts with a line feed. MarkException and MarkFailure also
// write to stdout, so they are called between the start and the end of a capture.
struct TextCase {
    const char* input;
    const char* expected;
};

class EscapeHtmlTest : public testing::TestWithParam<TextCase> {};

TEST_P(EscapeHtmlTest, EscapesAmpersandLessThanDoubleBlanksAndLineBreaks) {
    EXPECT_EQ(GetParam().expected, Narrow(FIXTURE::EscapeHtml(Wide(GetParam().input))));
}

// A carriage return followed by a line feed gives one break, not two. Text that is already escaped
// is escaped again, so "&lt;" turns into "&amp;lt;"; callers have to pass plain text.
INSTANTIATE_TEST_SUITE_P(Texts, EscapeHtmlTest,
                         testing::Values(TextCase{"a<b&c", "a&lt;b&amp;c"},
                                         // Three blanks: the first two become " &nbsp;", the third stays.
                                         TextCase{"x   y", "x &nbsp; y"}, TextCase{"one\r\ntwo", "one<br />two"},
                                         TextCase{"one\ntwo\rthree", "one<br />two<br />three"},
                                         // Quotes and ">" are left alone; "&" is escaped before the entities appear.
                                         TextCase{"\"q\" > 'r' &lt;", "\"q\" > 'r' &amp;lt;"}, TextCase{"", ""}));

class ToCamelCaseTest : public testing::TestWithParam<TextCase> {};

TEST_P(ToCamelCaseTest, JoinsWordsWithCapitals) {
    EXPECT_EQ(GetParam().expected, Narrow(FIXTURE::ToCamelCase(Wide(GetParam().input))));
}

// Blanks at either end and repeated blanks add nothing to the result. The first word keeps its
// case, so "SendMsg" is returned as it is and "send" stays lower case.
INSTANTIATE_TEST_SUITE_P(Texts, ToCamelCaseTest,
                         testing::Values(TextCase{"select  item", "selectItem"}, TextCase{"word", "word"},
                                         TextCase{" send msg now ", "sendMsgNow"}, TextCase{"SendMsg", "SendMsg"}));

// Empty and all-blank text has no first word to start from. The caller gets the array's index
// exception, not an empty string.
TEST(ToCamelCase, TextWithoutWordsThrowsBounds) {
    for (const char* text : {"", "   "}) {
        const TESTING::CAUGHTEXCEPTION caught =
            CatchException<BOUNDSEXCEPTION>([&] { FIXTURE::ToCamelCase(Wide(text)); });
        EXPECT_TRUE(caught.thrown) << "no exception for '" << text << "'";
        EXPECT_EQ("DYNARRAY<ANYTYPE>::operator[](int index):  Index out of bounds", caught.Text());
    }
}

class MarkingTest : public testing::Test {
protected:
    // Googletest builds a new MarkingTest object for every test, so the counters start from zero
    // each time.
    PTR<FIXTURE> fixture{new FIXTURE()};

    std::string Printed(PTR<PARSE>& aCell) { return PrintTree(aCell); }
    COUNTS& Counts() { return *fixture->counts; }
};

TEST_F(MarkingTest, MarkRightInsertsColourAndCounts) {
    PTR<PARSE> cell = Cell("5");
    fixture->MarkRight(cell);
    EXPECT_EQ("\n<td bgcolor=\"#cfffcf\">5</td>", Printed(cell));
    EXPECT_EQ(1, Counts().right);
}

// The bold tags are dropped because the body is rewritten as plain text before the labels are
// added. The expected text comes first, then a rule and the actual value.
TEST_F(MarkingTest, MarkWrongWithActualShowsExpectedAndActual) {
    PTR<PARSE> cell = Cell("<b>5</b>");
    fixture->MarkWrong(cell, STRING("7"));
    EXPECT_EQ(
        "\n<td bgcolor=\"#ffcfcf\">5 <font size=-1 color=\"#c08080\"><i>expected</i></font>"
        "<hr>7 <font size=-1 color=\"#c08080\"><i>actual</i></font></td>",
        Printed(cell));
    EXPECT_EQ(1, Counts().wrong);
}

// The info is escaped and appended behind the existing body, inside the cell. It changes no
// counter: the one ignored comes from MarkIgnored.
TEST_F(MarkingTest, MarkIgnoredAndAddInfo) {
    PTR<PARSE> cell = Cell("x");
    fixture->MarkIgnored(cell);
    fixture->AddInfo(cell, STRING("a<b"));
    EXPECT_EQ("\n<td bgcolor=\"#efefef\">x <font color=\"#808080\">a&lt;b</font></td>", Printed(cell));
    EXPECT_EQ(1, Counts().ignores);
    EXPECT_EQ(0, Counts().right + Counts().wrong + Counts().exceptions);
}

// The body is turned into plain text and escaped again, which removes the italic tags but keeps
// "&lt;" as it was. In the message the second of two blanks becomes "&nbsp;".
TEST_F(MarkingTest, MarkErrorFlattensTheBodyAndAppendsTheMessage) {
    PTR<PARSE> cell = Cell("a &lt; b <i>c</i>");
    fixture->MarkError(cell, STRING("bad  thing"));
    EXPECT_EQ("\n<td bgcolor=\"#ffffcf\">a &lt; b c<hr><pre>bad &nbsp;thing</pre></td>", Printed(cell));
    EXPECT_EQ(1, Counts().exceptions);
}

// The exception is handed over as a bare pointer, and MarkException takes care of releasing it, so
// the caller must not use or delete it afterwards.
TEST_F(MarkingTest, MarkExceptionPrintsOneLineAndMarksTheCell) {
    PTR<PARSE> cell = Cell("x");
    testing::internal::CaptureStdout();
    fixture->MarkException(cell, new EXCEPTION(L"boom"));
    EXPECT_EQ("An unhandled exception occurred:  boom\n", testing::internal::GetCapturedStdout());
    EXPECT_EQ("\n<td bgcolor=\"#ffffcf\">x<hr><pre>An unhandled exception occurred: &nbsp;boom</pre></td>",
              Printed(cell));
}

// A null exception is accepted and replaced by a fixed text, which is raw on the console and has
// its "<" escaped in the cell.
TEST_F(MarkingTest, MarkExceptionWithoutExceptionShowsUnknownReasonEscaped) {
    PTR<PARSE> cell = Cell("x");
    testing::internal::CaptureStdout();
    fixture->MarkException(cell, nullptr);
    EXPECT_EQ("An unhandled exception occurred:  <unknown reason>\n", testing::internal::GetCapturedStdout());
    EXPECT_EQ(
        "\n<td bgcolor=\"#ffffcf\">x<hr><pre>An unhandled exception occurred: &nbsp;&lt;unknown "
        "reason></pre></td>",
        Printed(cell));
}

// Only the wording differs from an exception: a failure is counted under exceptions too, as there
// is no counter of its own.
TEST_F(MarkingTest, MarkFailureUsesTheFailureWording) {
    PTR<PARSE> cell = Cell("x");
    testing::internal::CaptureStdout();
    fixture->MarkFailure(cell, new FITFAILED(STRING("nope")));
    EXPECT_EQ("A failure occurred:  Failed: nope\n", testing::internal::GetCapturedStdout());
    EXPECT_EQ(1, Counts().exceptions);
}

TEST_F(MarkingTest, MarkExceptionOnMissingCellStillReleasesTheException) {
    // The cell handle is empty, so marking throws; the consumed exception must not leak (the
    // sanitizer build checks this).
    PTR<PARSE> none;
    // The captured text is not compared, but the capture still has to be ended. That line is
    // reached because CatchException catches what MarkException throws.
    testing::internal::CaptureStdout();
    const std::string reason = CatchException([&] { fixture->MarkException(none, new EXCEPTION(L"lost")); }).Text();
    testing::internal::GetCapturedStdout();
    EXPECT_EQ("Null pointer detected in PTR::operator->", reason);
}

// Counters follow the calls and not the cells: three marks on the same cell count three times.
TEST_F(MarkingTest, CountsTextFollowsTheCounters) {
    PTR<PARSE> cell = Cell("x");
    fixture->MarkRight(cell);
    fixture->MarkIgnored(cell);
    fixture->MarkIgnored(cell);
    EXPECT_EQ("1 right, 0 wrong, 2 ignored, 0 exceptions\n", Narrow(fixture->CountsText()));
}

}  // namespace
}  // namespace DRAVIX
