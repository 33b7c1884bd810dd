// Test adapters and the shared adapter operations: the fixed failures of FITTESTBASE and
// FITFIXTURECONTAINER, FITTEST_AUTO's result adapter and its exception passing,
// FITTEST_MANUAL through METHODCALLER, ReadFromOtherFixture and InvokeOnFixtureContainer.
#include <gtest/gtest.h>

#include <functional>
#include <string>

#include "dravix/binding/FitTest.h"
#include "dravix/engine/FitFixtureContainer.h"
#include "support/BindingSampleFixtures.h"
#include "support/BindingTestSupport.h"

namespace DRAVIX {
namespace {

using SAMPLES::CALCULATOR;
using TESTING::CatchException;
using TESTING::Narrow;

// The parameter is a non-const reference, so callers pass the very handle that Invoke filled. The
// text comes from the result adapter, not from the test that produced it.
std::string ReadResult(PTR<CELLADAPTER>& aResult) {
    STRING text;
    aResult->ReadFromFixtureVar(text);
    return Narrow(text);
}

TEST(TestAdapter, RefusesValueOperationsWithFixedMessages) {
    PTR<FIXTURE> fixture = new FIXTURE();
    PTR<CELLADAPTER> test = new FITTESTBASE();
    // This is a second, non-owning view of the same object, used for the operations that belong to
    // tests. The handle above keeps the object alive.
    FITTESTBASE* base = dynamic_cast<FITTESTBASE*>(test.GetPointer());
    PTR<CELLADAPTER> out;
    STRING text;
    // All rows share one adapter and one out-handle, so the check after the loop covers every
    // refused call at once: none of them may have left an adapter behind.
    const struct {
        const char* message;
        std::function<void()> action;
    } rows[] = {
        {"Invalid operation for tests", [&] { test->WriteToFixtureVar(STRING(L"1")); }},
        {"Invalid operation for tests", [&] { test->ReadFromFixtureVar(text); }},
        {"GetType not implemented for this FITTEST", [&] { test->GetType(); }},
        {"Fit test not a FIXTURE", [&] { test->GetFixtureValue(); }},
        {"Cannot perform a new instance parse on function-type cells",
         [&] { test->NewInstanceParse(fixture.GetPointer(), out, STRING(L"1")); }},
        {"Invoke not implemented for this FITTEST", [&] { test->Invoke(out, fixture); }},
        {"Cant get a hash code for methods yet", [&] { test->ComputeHashCode(); }},
        {"Cant test for equality for methods yet", [&] { test->IsEqualTo(test.GetPointer()); }},
        {"GetParameterAdapter not implemented for this FITTEST", [&] { base->GetParameterAdapter(out, 0); }},
        // Reading from another fixture invokes first, so the invoke failure shows.
        {"Invoke not implemented for this FITTEST", [&] { test->ReadFromOtherFixture(text, fixture); }},
    };
    for (const auto& row : rows) {
        EXPECT_EQ(row.message, CatchException(row.action).Text());
    }
    EXPECT_TRUE(out == null);
    EXPECT_TRUE(test->IsMethod());
    EXPECT_FALSE(test->IsField());
    EXPECT_FALSE(base->TakesParameter());
    // Unlike the operations in the table, asking for the name succeeds. A test that was not given
    // one answers with an empty text.
    EXPECT_EQ("", Narrow(test->GetName()));
}

TEST(TestAdapter, AutoTestPassesTheMethodsExceptionUnchanged) {
    PTR<CALCULATOR> calculator = new CALCULATOR();
    // Invoke takes a reference to a handle of the base type, so the calculator needs a second
    // handle of that type. Both share the same object.
    PTR<FIXTURE> fixture = calculator.GetPointer();
    PTR<CELLADAPTER> out;
    EXPECT_EQ("broken on purpose", CatchException([&] { calculator->fitTest_Broken.Invoke(out, fixture); }).Text());
    EXPECT_TRUE(out == null);

    // Failures and foreign exceptions pass as well; the half-made result is deleted on the
    // way (the leak checker of the sanitizer build watches that).
    struct THROWING {
        // FITTEST_AUTO calls a static CallTest with the fixture and stores what it returns.
        // Throwing here interrupts it after the call has begun but before there is a value to
        // store.
        static int CallTest(PTR<FIXTURE>&) { throw new FITFAILED(); }
    };
    struct FOREIGN {
        static bool CallTest(PTR<FIXTURE>&) { throw 7; }
    };
    PTR<FIXTURE> holder = new FIXTURE();  // gives the adapters below a current test list
    FITTEST_AUTO<int, THROWING> failing;
    FITTEST_AUTO<bool, FOREIGN> foreign;
    EXPECT_EQ("Failed", CatchException<FAILURE>([&] { failing.Invoke(out, fixture); }).Text());
    // The thrown 7 must arrive as an int. Wrapping it in one of the library's own exceptions would
    // hide from the caller what the tested code threw.
    EXPECT_THROW(foreign.Invoke(out, fixture), int);
    // The out-handle is still empty after three failed calls, so a caller that finds an adapter in
    // it knows that the invocation succeeded.
    EXPECT_TRUE(out == null);
}

TEST(TestAdapter, AutoTestOnTheWrongFixtureNamesTheTypes) {
    PTR<FIXTURE> plain = new FIXTURE();
    PTR<CALCULATOR> calculator = new CALCULATOR();
    PTR<CELLADAPTER> out;
    // The cast to the fixture subclass comes before the method call, so a mismatched fixture ends
    // in this message and Sum does not run on an object of the wrong type.
    EXPECT_EQ(
        "GetFixtureSubclass failed to cast FIXTURE to DRAVIX::COLUMNFIXTURE because the types are not compatible.",
        CatchException([&] { calculator->fitTest_Sum.Invoke(out, plain); }).Text());
}

TEST(TestAdapter, ReadsTheResultFromAnotherFixture) {
    PTR<CALCULATOR> calculator = new CALCULATOR();
    PTR<CALCULATOR> other = new CALCULATOR();
    other->Left = 40;
    other->Right = 2;
    PTR<FIXTURE> target = other.GetPointer();
    STRING text;
    // The adapter comes from one calculator and the values from the other. The test is invoked on
    // the target, giving 40 + 2 = 42; the first calculator's operands play no part.
    calculator->fitTest_Sum.ReadFromOtherFixture(text, target);
    EXPECT_EQ("42", Narrow(text));
    // For a field nothing is invoked: the target's field of the same name is looked up and read,
    // which gives 40.
    calculator->fitField_Left.ReadFromOtherFixture(text, target);
    EXPECT_EQ("40", Narrow(text));
}

TEST(FieldAdapter, ReadFromOtherFixtureNeedsTheSameNamedField) {
    PTR<CALCULATOR> calculator = new CALCULATOR();
    PTR<FIXTURE> plain = new FIXTURE();
    FITFIELD<int> port{RUNTIMEADAPTER()};
    // The name is what the search in the other fixture goes by, and it also appears in the failure
    // message.
    port.SetName(STRING(L"Port"));
    STRING text;
    EXPECT_EQ("Field not found in other FIXTURE:  Port",
              CatchException([&] { port.ReadFromOtherFixture(text, plain); }).Text());
    // An empty handle is not reported as a missing field. The failure comes from the handle itself
    // when the search tries to reach the fixture through it.
    PTR<FIXTURE> empty;
    EXPECT_EQ("Null pointer detected in PTR::operator->",
              CatchException([&] { port.ReadFromOtherFixture(text, empty); }).Text());
}

TEST(ManualTest, CallsTheMemberThroughTheMethodCaller) {
    PTR<FIXTURE> action = new ACTIONFIXTURE();
    PTR<FIXTURE> plain = new FIXTURE();
    PTR<FIXTURE> owner;
    // The test found is held by a handle of the adapter base type, which takes its own reference.
    // It can then be invoked on a fixture other than the one it was found in.
    PTR<CELLADAPTER> start = action->FindTest(owner, STRING(L"start")).GetPointer();
    ASSERT_TRUE(start != null);
    EXPECT_STREQ("void", start->GetType());
    PTR<CELLADAPTER> out;
    EXPECT_EQ("Unable to cast FIXTURE to subclass type", CatchException([&] { start->Invoke(out, plain); }).Text());
    EXPECT_TRUE(out == null);

    // A null member pointer is accepted at construction and reported at Invoke. The name is set
    // first because the message includes it.
    FITTEST_MANUAL<ACTIONFIXTURE, void> unset(nullptr);
    unset.SetName(STRING(L"press"));
    EXPECT_EQ("No function pointer set for test:  press", CatchException([&] { unset.Invoke(out, action); }).Text());
    EXPECT_TRUE(out == null);

    // A member that returns normally yields a value-less result named after the test.
    struct QUIET : public ACTIONFIXTURE {
        void Touch() { ++touched; }
        int touched = 0;
    };
    PTR<QUIET> quiet = new QUIET();
    PTR<FIXTURE> quietFixture = quiet.GetPointer();
    FITTEST_MANUAL<QUIET, void> touch(&QUIET::Touch);
    touch.SetName(STRING(L"touch"));
    touch.Invoke(out, quietFixture);
    // The counter starts at 0, so 1 proves that the member ran exactly once, and on the fixture
    // passed in.
    EXPECT_EQ(1, quiet->touched);
    ASSERT_TRUE(out != null);
    EXPECT_EQ("<touch() return value>", Narrow(out->GetName()));
    EXPECT_STREQ("void", out->GetType());
    // After the call the out-handle alone owns the result. Any further reference would keep the
    // adapter from being released with it.
    EXPECT_EQ(1, dynamic_cast<REFCOUNTED*>(out.GetPointer())->GetReferenceCount());

    // With a result type the value is kept.
    struct ANSWERING : public FIXTURE {
        int Answer() { return 42; }
    };
    PTR<FIXTURE> answering = new ANSWERING();
    FITTEST_MANUAL<ANSWERING, int> answer(&ANSWERING::Answer);
    // The type text follows from the result type, so it is available before the first call. An int
    // method reports the same text as an int field.
    EXPECT_STREQ("signed int", answer.GetType());
    // The handle still holds the result of the previous call. Reading 42 afterwards shows that
    // Invoke replaced that adapter with the new one.
    answer.Invoke(out, answering);
    EXPECT_EQ("42", ReadResult(out));
}

// The smallest concrete container: it holds a fixture and answers the operations the
// container kind leaves open.
class HOLDER : public FITFIXTURECONTAINER {
public:
    // Storing the pointer in a handle takes a reference, so the fixture lives at least as long as
    // the container. The pointer GetFixtureValue returns carries no ownership of its own.
    explicit HOLDER(FIXTURE* aFixture) : held(aFixture) {}
    FIXTURE* GetFixtureValue() override { return held.GetPointer(); }
    bool IsEqualTo(CELLADAPTER*) override { return false; }
    VALUE<FIXTURE> GetContainedFixture() override { return held.GetPointer(); }
    PTR<FIXTURE> held;
};

TEST(FixtureContainer, RefusesEveryBindingOperation) {
    PTR<FIXTURE> fixture = new FIXTURE();
    PTR<CELLADAPTER> container = new HOLDER(fixture.GetPointer());
    PTR<CELLADAPTER> out;
    STRING text;
    // The arguments are all usable, with a real fixture and valid handles, so each message stems
    // from the kind of adapter and names the operation that was refused.
    const struct {
        const char* message;
        std::function<void()> action;
    } rows[] = {
        {"Cannot WriteToFixtureVar on FITFIXTURECONTAINER CELLADAPTER", [&] { container->WriteToFixtureVar(text); }},
        {"Cannot ReadFromFixtureVar on FITFIXTURECONTAINER CELLADAPTER", [&] { container->ReadFromFixtureVar(text); }},
        {"Cannot SetName on FITFIXTURECONTAINER CELLADAPTER", [&] { container->SetName(text); }},
        {"Cannot GetName on FITFIXTURECONTAINER CELLADAPTER", [&] { container->GetName(); }},
        {"Cannot GetType on FITFIXTURECONTAINER CELLADAPTER", [&] { container->GetType(); }},
        {"Cannot IsMethod on FITFIXTURECONTAINER CELLADAPTER", [&] { container->IsMethod(); }},
        {"Cannot IsField on FITFIXTURECONTAINER CELLADAPTER", [&] { container->IsField(); }},
        {"Cannot NewInstanceParse on FITFIXTURECONTAINER CELLADAPTER",
         [&] { container->NewInstanceParse(fixture.GetPointer(), out, text); }},
        {"Cannot Invoke on FITFIXTURECONTAINER CELLADAPTER", [&] { container->Invoke(out, fixture); }},
        // The shared ReadFromOtherFixture asks IsField first.
        {"Cannot IsField on FITFIXTURECONTAINER CELLADAPTER", [&] { container->ReadFromOtherFixture(text, fixture); }},
    };
    for (const auto& row : rows) {
        EXPECT_EQ(row.message, CatchException(row.action).Text());
    }
    // These two calls answer instead of failing. The hash code is a constant 0, so it says nothing
    // about the fixture inside.
    EXPECT_EQ(0, container->ComputeHashCode());
    EXPECT_FALSE(dynamic_cast<FITFIXTURECONTAINER*>(container.GetPointer())->TakesParameter());
}

TEST(FixtureContainer, InvokeOnFixtureContainerUsesTheHeldFixture) {
    PTR<CALCULATOR> calculator = new CALCULATOR();
    calculator->Left = 3;
    calculator->Right = 4;
    PTR<CELLADAPTER> container = new HOLDER(calculator.GetPointer());
    PTR<CELLADAPTER> out;
    // The test is given the container and not the fixture, so it has to take the fixture out
    // first. It then runs Sum on it, and 3 + 4 gives 7.
    calculator->fitTest_Sum.InvokeOnFixtureContainer(out, container.GetPointer());
    EXPECT_EQ("7", ReadResult(out));

    // An int field is a CELLADAPTER, so the call compiles, but it is no container. The null check
    // stops it before anything is invoked.
    FITFIELD<int> notAContainer{RUNTIMEADAPTER()};
    EXPECT_EQ("AssertNotNull failed",
              CatchException([&] { calculator->fitTest_Sum.InvokeOnFixtureContainer(out, &notAContainer); }).Text());
}

}  // namespace
}  // namespace DRAVIX
