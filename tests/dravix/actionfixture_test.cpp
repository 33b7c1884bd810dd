// The action fixture as documents show it: the four commands driving an actor, "enter" reaching
// methods declared with FIT_ENTER, the errors each command row can end in, the class-wide actor
// across tables and runs, and overrides of the command members.
#include <gtest/gtest.h>

#include <string>

#include "binding_document.h"
#include "binding_sample_fixtures.h"
#include "dravix/Runner.h"

namespace SAMPLES {

// Counts its presses, to show that the command adapters reach overrides of the command
// members.
class COUNTINGACTION : public DRAVIX::ACTIONFIXTURE {
public:
    // Counts first, then hands on to the base member, which does the real press on the actor.
    // Without that call the presses would still be counted, but the actor's method would not run
    // and a later check of its result would be marked wrong.
    void Press() override {
        ++presses;
        DRAVIX::ACTIONFIXTURE::Press();
    }
    // Static because the fixture object is built by the document run and the test holds no pointer
    // to it. It keeps its value between runs, so a test must set it to 0 first.
    inline static int presses = 0;
};

// An actor with "enter" targets: methods that take one parameter (FIT_ENTER). deposit is also
// a test without a parameter, which "check" and "press" reach instead.
class ACCOUNT : public DRAVIX::FIXTURE {
public:
    // The type in FIT_ENTER is that of the parameter, into which the third cell is parsed: as an
    // int, "0x10" gives 16 and "1,000" fails. The type in FIT_TEST is that of the result. Both
    // kinds may share a name, as deposit does, because "enter" looks only for methods with a
    // parameter and the other commands only for those without.
    BEGIN_FIT_DECLARATION(SAMPLES, ACCOUNT, DRAVIX::FIXTURE)
    FIT_ENTER(int, deposit)
    FIT_ENTER(DRAVIX::STRING, owner)
    FIT_ENTER(double, interestRate)
    FIT_ENTER(int, refuse)
    FIT_TEST(int, deposit)
    FIT_TEST(int, balance)
    FIT_TEST(DRAVIX::STRING, holder)
    FIT_TEST(double, interest)
    END_FIT_DECLARATION()

    void deposit(int aAmount) {
        // Two fields, so that the two overloads can be told apart: after deposits of 5 and 16,
        // balance() gives 21 while deposit() gives 16.
        total += aAmount;
        last = aAmount;
    }
    void owner(const DRAVIX::STRING& aName) { name = aName; }
    void interestRate(double aPercent) { rate = aPercent; }
    // Thrown as a pointer, the way the framework's exceptions travel. Its text ends up in the
    // command cell of the row, so the document test can compare it.
    void refuse(int) { throw new DRAVIX::EXCEPTION(L"account closed"); }
    int deposit() { return last; }
    int balance() { return total; }
    DRAVIX::STRING holder() { return name; }
    // The double rate makes the whole expression floating point, so nothing is cut off before the
    // division: 21 * 2.5 / 100 is 0.525.
    double interest() { return total * rate / 100; }

    int total = 0;
    int last = 0;
    double rate = 0;
    DRAVIX::STRING name;
};

}  // namespace SAMPLES

namespace DRAVIX {
namespace {

using namespace TESTING;

// Static objects, so the names are registered before a test runs. The second string is the name a
// document uses, in the first row of a table or after "start"; a class left out here would be
// reported as not found.
REGISTERFIXTURECLASS<SAMPLES::COUNTER> registerCounter("SAMPLES::COUNTER", "samples.Counter");
REGISTERFIXTURECLASS<SAMPLES::DUPLICATES> registerDuplicates("SAMPLES::DUPLICATES", "samples.Duplicates");
REGISTERFIXTURECLASS<SAMPLES::COUNTINGACTION> registerCounting("SAMPLES::COUNTINGACTION", "samples.CountingAction");
REGISTERFIXTURECLASS<SAMPLES::ACCOUNT> registerAccount("SAMPLES::ACCOUNT", "samples.Account");

// Expected by "enter", "press" and "check" rows that run while no actor is set.
const std::string kNoActor = "no ACTIONFIXTURE actor class/object was found";
// Expected when a row ends before a cell its command needs, such as "press" alone or "check"
// without a third cell.
const std::string kNullCell = "Null pointer detected in PTR::operator->";

// Forgets the actor, as the entry does after every run.
void ResetActor() {
    // The actor belongs to the class, not to an object, so a throwaway instance is enough to clear
    // it; the PTR releases the instance at the end of the function.
    PTR<FIXTURE> fresh = new ACTIONFIXTURE();
    fresh->ResetStatics();
}

// One table run through the action fixture: the rows as written, the rows as they must be marked,
// and the tally they must give.
struct ACTIONCASE {
    // Becomes part of the test's name, so it must be unique among the cases and hold only letters,
    // digits and underscores.
    const char* name;
    ROWS input;
    // Already marked cells, built with Plain, Right, Wrong, Info and Error, whereas input is bare
    // text that Cells turns into rows.
    ROWS expected;
    int right, wrong, exceptions;
};

class ActionFixtureDocument : public testing::TestWithParam<ACTIONCASE> {};

TEST_P(ActionFixtureDocument, MarksCellsAsExpected) {
    const ACTIONCASE& c = GetParam();
    // An actor left by an earlier test would let the rows of ErrorsWithoutAnActor succeed, so each
    // case starts from none.
    ResetActor();
    RUNRESULT run = RunDocument(TableOf("fit.ActionFixture", Cells(c.input)));
    // The document run leaves its last actor in place; clearing it here keeps it from reaching the
    // next test.
    ResetActor();
    EXPECT_EQ(TableOf("fit.ActionFixture", c.expected), run.output);
    EXPECT_EQ(c.right, run.right);
    EXPECT_EQ(c.wrong, run.wrong);
    // No case expects an ignored cell: even a blank "check" cell, which is filled with the actual
    // value, adds nothing to the tally.
    EXPECT_EQ(0, run.ignores);
    EXPECT_EQ(c.exceptions, run.exceptions);
}

// The three numbers closing each case are its right, wrong and exception counts. In Commands, the
// checks of "1", "false" and "error" are right, "5" against 2 is wrong, and "x" does not parse,
// which gives 3, 1, 1; the blank check counts nowhere. An error does not end the table, so the
// rows after it are still run and marked.
INSTANTIATE_TEST_SUITE_P(
    Cases, ActionFixtureDocument,
    testing::Values(
        ACTIONCASE{"Commands",
                   {{"start", "samples.Counter"},
                    {"press", "increment"},
                    {"check", "total", "1"},
                    {"check", "is even", "false"},  // camel-cased to isEven
                    {"press", "increment"},
                    {"check", "total", "5"},
                    {"check", "total", ""},
                    {"check", "total", "error"},
                    {"check", "total", "x"}},
                   {{Plain("start"), Plain("samples.Counter")},
                    {Plain("press"), Plain("increment")},
                    {Plain("check"), Plain("total"), Right("1")},
                    {Plain("check"), Plain("is even"), Right("false")},
                    {Plain("press"), Plain("increment")},
                    {Plain("check"), Plain("total"), Wrong("5", "2")},
                    {Plain("check"), Plain("total"), Info("2")},
                    // The result adapter is a field, so invoking it fails as "error" expects.
                    {Plain("check"), Plain("total"), Right("error")},
                    {Plain("check"), Plain("total"),
                     Error("x", "Failed to parse a field:  expected type was:  int.  "
                                "String that failed to parse to expected type was:  x")}},
                   3, 1, 1},
        ACTIONCASE{"ErrorsWithoutAnActor",
                   {{"press", "increment"},
                    {"check", "total", "0"},
                    {"enter", "count", "5"},
                    {"Start", "samples.Counter"},
                    {"start", "nothing.here"},
                    {"press", "increment"}},
                   {{Error("press", kNoActor), Plain("increment")},
                    {Error("check", kNoActor), Plain("total"), Plain("0")},
                    {Error("enter", kNoActor), Plain("count"), Plain("5")},
                    {Error("Start", "Action method not found:  Start"), Plain("samples.Counter")},
                    {Error("start", "The fixture \"nothing.here\" was not found."), Plain("nothing.here")},
                    {Error("press", kNoActor), Plain("increment")}},
                   0, 0, 6},
        ACTIONCASE{"ErrorsWithAnActor",
                   {{"start", "samples.Counter"},
                    {"enter", "count", "5"},       // no test takes a parameter
                    {"press", "send msg"},         // camel-cased to sendMsg
                    {"check", "fail", "error"},    // the call fails before any check
                    {"check", "total"},            // the third cell is missing
                    {"press"},
                    {"press", " "},                // no word to camel-case
                    {"check", "total", "0"},
                    {"check", "increment", ""},    // a method without a result
                    {"check", "increment", "x"}},
                   {{Plain("start"), Plain("samples.Counter")},
                    {Error("enter", "no such method count found in actor class"), Plain("count"), Plain("5")},
                    {Error("press", "no such method sendMsg found in actor class"), Plain("send msg")},
                    {Error("check", "counter failed"), Plain("fail"), Plain("error")},
                    {Error("check", kNullCell), Plain("total")},
                    {Error("press", kNullCell)},
                    {Error("press", "DYNARRAY<ANYTYPE>::operator[](int index):  Index out of bounds"), Plain(" ")},
                    {Plain("check"), Plain("total"), Right("0")},
                    {Plain("check"), Plain("increment"), Info("error")},
                    {Plain("check"), Plain("increment"), Error("x", "Cannot test hashcode for equality")}},
                   1, 0, 7},
        ACTIONCASE{"EnterWritesTheParameterOfAnEnterMethod",
                   {{"start", "samples.Account"},
                    {"enter", "deposit", "5"},
                    {"enter", "deposit", "0x10"},
                    {"check", "balance", "21"},
                    {"check", "deposit", "16"},      // the test without a parameter
                    {"enter", "owner", "Ann Lee"},
                    {"check", "holder", "Ann Lee"},
                    {"enter", "interest rate", "2.5"},  // camel-cased to interestRate
                    {"check", "interest", "0.525"},
                    {"enter", "deposit", "1,000"},  // does not parse: nothing is deposited
                    {"check", "balance", "21"},
                    {"press", "owner"},             // press finds no test without a parameter
                    {"enter", "balance", "3"},      // and enter none with one
                    {"enter", "refuse", "1"},
                    {"enter", "deposit"}},
                   {{Plain("start"), Plain("samples.Account")},
                    {Plain("enter"), Plain("deposit"), Plain("5")},
                    {Plain("enter"), Plain("deposit"), Plain("0x10")},
                    {Plain("check"), Plain("balance"), Right("21")},
                    {Plain("check"), Plain("deposit"), Right("16")},
                    {Plain("enter"), Plain("owner"), Plain("Ann Lee")},
                    {Plain("check"), Plain("holder"), Right("Ann Lee")},
                    {Plain("enter"), Plain("interest rate"), Plain("2.5")},
                    {Plain("check"), Plain("interest"), Right("0.525")},
                    {Error("enter", "Failed to parse a field:  expected type for field named \"deposit\" was:  int.  "
                                    "String that failed to parse to expected type was:  1,000"),
                     Plain("deposit"), Plain("1,000")},
                    {Plain("check"), Plain("balance"), Right("21")},
                    {Error("press", "no such method owner found in actor class"), Plain("owner")},
                    {Error("enter", "no such method balance found in actor class"), Plain("balance"), Plain("3")},
                    {Error("enter", "account closed"), Plain("refuse"), Plain("1")},
                    {Error("enter", kNullCell), Plain("deposit")}},
                   5, 0, 5},
        ACTIONCASE{"DuplicateTestsInTheActor",
                   {{"start", "samples.Duplicates"}, {"check", "same", "2"}},
                   {{Plain("start"), Plain("samples.Duplicates")},
                    {Error("check", "too many implementations"), Plain("same"), Plain("2")}},
                   0, 0, 1}),
    [](const testing::TestParamInfo<ACTIONCASE>& aInfo) { return std::string(aInfo.param.name); });

TEST(ActionFixture, TheActorLastsForTheRunOnly) {
    ResetActor();
    // The second table has no "start" row, so its check can be right only if the actor, and the
    // count it holds, outlive the first table.
    std::string document = TableOf("fit.ActionFixture", Cells({{"start", "samples.Counter"}, {"press", "increment"}})) +
                           TableOf("fit.ActionFixture", Cells({{"check", "total", "1"}}));
    RUNRESULT first = RunDocument(document);
    EXPECT_EQ(1, first.right);
    EXPECT_EQ(0, first.exceptions);

    // Stands for the end of the first run; without it the second document would still find the
    // counter.
    ResetActor();
    RUNRESULT second = RunDocument(TableOf("fit.ActionFixture", Cells({{"check", "total", "1"}})));
    // Only the command cell carries the error; the method name and the expected value stay
    // unmarked.
    EXPECT_EQ(TableOf("fit.ActionFixture", {{Error("check", kNoActor), Plain("total"), Plain("1")}}), second.output);
}

TEST(ActionFixture, AFailedStartForgetsTheActor) {
    ResetActor();
    RUNRESULT run = RunDocument(TableOf(
        "fit.ActionFixture", Cells({{"start", "samples.Counter"}, {"start", "Missing"}, {"press", "increment"}})));
    // One exception is the unknown fixture, the other the press that then finds no actor. Had the
    // failed start kept the old counter, the press would have worked and the count would be 1.
    EXPECT_EQ(2, run.exceptions);
    EXPECT_TRUE(ACTIONFIXTURE::actor == null);
}

TEST(ActionFixture, CommandsReachOverriddenMembers) {
    ResetActor();
    SAMPLES::COUNTINGACTION::presses = 0;
    // The table names the derived class, so its rows run on a COUNTINGACTION object, while the
    // commands are those inherited from the base.
    RUNRESULT run = RunDocument(TableOf("samples.CountingAction", Cells({{"start", "samples.Counter"},
                                                                        {"press", "increment"},
                                                                        {"press", "increment"},
                                                                        {"check", "total", "2"}})));
    ResetActor();
    // This shows that the override was called, and the right cell below that it still reached the
    // counter, whose total is 2.
    EXPECT_EQ(2, SAMPLES::COUNTINGACTION::presses);
    EXPECT_EQ(1, run.right);
}

TEST(ActionFixture, ListsItsFourCommandsAsOwnedTests) {
    PTR<ACTIONFIXTURE> action = new ACTIONFIXTURE();
    std::string names;
    // The adapters form a linked list, followed from its head until GetNext gives null. Joining
    // the names into one string checks their order as well as their number.
    for (CELLADAPTER* test = action->tests.GetHead(); test != nullptr; test = test->GetNext()) {
        names += Narrow(test->GetName()) + ";";
    }
    EXPECT_EQ("start;enter;press;check;", names);
    // As many owned adapters as commands listed above: each is owned once, and no further adapter
    // is held.
    EXPECT_EQ(4, action->ownedAdapters.GetSize());
    EXPECT_EQ(0, action->fields.GetCount());
}

}  // namespace
}  // namespace DRAVIX
