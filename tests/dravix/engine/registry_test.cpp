// The fixture registry: registration order and duplicates, loading by class name or alias,
// the two not-found reasons, and the current declaration state.
#include <gtest/gtest.h>

#include "dravix/binding/FitTest.h"
#include "dravix/engine/CellAdapter.h"
#include "dravix/engine/Fixture.h"
#include "dravix/engine/FixtureRegistry.h"
#include "support/CatchException.h"
#include "support/EngineTestHelper.h"
#include "tools/Exception.h"

namespace DRAVIX {
namespace {

using TESTING::CatchException;
using TESTING::CAUGHTEXCEPTION;
using TESTING::Wide;

// Checks how fixture classes are registered, loaded by name and tracked while they declare fields
// and tests. The global registrars below fill the shared class list before main runs; the tests
// then load names through LoadFixture and look at the type of the object or at the text of the
// exception. CountEntries reads the list itself, and LoadFailure turns a failed load into its
// message. The later tests use the process-wide declaration state, so they count on no fixture
// being left alive by an earlier test. The last one looks up tests that a fixture has adopted.
class FIRSTFIXTURE : public FIXTURE {};
class SECONDFIXTURE : public FIXTURE {};
class ALIASEDFIXTURE : public FIXTURE {};

// Both claim the class name "TEST::SAME"; only the first registration is listed.
REGISTERFIXTURECLASS<FIRSTFIXTURE> registerFirst("TEST::SAME", "test.first");
// Globals of one source file are initialised in the order they are defined, so this registration
// comes second. Swapping it with the line above would make SECONDFIXTURE the listed class.
REGISTERFIXTURECLASS<SECONDFIXTURE> registerSecond("TEST::SAME", "test.second");
// "TEST::SHARED" is this class's alias and another class's class name.
REGISTERFIXTURECLASS<ALIASEDFIXTURE> registerAliased("TEST::ALIASED", "TEST::SHARED");
// Registered by class name alone, without an alias. It uses a different class from the line above,
// so that the type of a loaded object tells which of the two answered to "TEST::SHARED".
REGISTERFIXTURECLASS<SECONDFIXTURE> registerShared("TEST::SHARED", nullptr);

// A class known by name that is not a fixture.
class HELPERCLASS : public NONFIXTUREFACTORY {
public:
    // The list is given the address of this object, so the object has to outlive the lookups; as a
    // global it does.
    HELPERCLASS() : NONFIXTUREFACTORY("TEST::HELPER", "test.helper") { GetNonFixtureClassList().AddTail(this); }
    // The tests look this class up only to see it refused as a fixture, so no object has to be
    // made.
    OBJECT* CreateInstance() override { return nullptr; }
};
HELPERCLASS gHelperClass;

// Follows the list's own links from the head until null. Only class names are compared, exactly
// and with case, so an entry whose alias equals aClassName is not counted.
int CountEntries(const char* aClassName) {
    int count = 0;
    for (FIXTUREFACTORY* entry = GetFixtureClassList().GetHead(); entry != nullptr; entry = entry->GetNext()) {
        if (strcmp(entry->GetClassName(), aClassName) == 0) {
            ++count;
        }
    }
    return count;
}

// Returns the message of the failed load, or "loaded" when nothing was thrown, which equals none
// of the expected messages. The handle starts out filled on purpose: with an empty one the check
// for clearing would pass whatever LoadFixture did.
std::string LoadFailure(const char* aName) {
    PTR<FIXTURE> fixture(new FIXTURE());
    const CAUGHTEXCEPTION caught = CatchException<CLASSNOTFOUNDEXCEPTION>([&] { LoadFixture(fixture, Wide(aName)); });
    if (!caught.thrown) {
        return "loaded";
    }
    EXPECT_EQ(null, fixture) << "a failed load must clear the handle";
    return caught.Text();
}

TEST(Registry, SecondRegistrationOfAClassNameIsNotListed) {
    EXPECT_EQ(1, CountEntries("TEST::SAME"));
    PTR<FIXTURE> fixture;
    LoadFixture(fixture, STRING("TEST::SAME"));
    // The count alone does not say which registration was kept; the type of the loaded object
    // does.
    EXPECT_NE(nullptr, dynamic_cast<FIRSTFIXTURE*>(fixture.GetPointer()));
    // The unlisted registration's alias is therefore unknown as well.
    EXPECT_EQ("The fixture \"test.second\" was not found.", LoadFailure("test.second"));
}

TEST(Registry, LinkedFixturesAreListedByClassNameAndAlias) {
    for (const char* name : {"DRAVIX::FIXTURE", "fit.Fixture"}) {
        PTR<FIXTURE> fixture;
        LoadFixture(fixture, Wide(name));
        // An assertion that ends the test, because the next line dereferences the handle.
        ASSERT_NE(null, fixture) << name;
        // typeid asks for exactly FIXTURE, where a dynamic_cast would accept a derived class as
        // well.
        EXPECT_EQ(typeid(FIXTURE), typeid(*fixture)) << name;
    }
}

TEST(Registry, ClassNameWinsOverAnotherClassAlias) {
    PTR<FIXTURE> fixture;
    // The alias was registered before the class name, so a lookup that simply took the first match
    // would give an ALIASEDFIXTURE here.
    LoadFixture(fixture, STRING("TEST::SHARED"));
    EXPECT_NE(nullptr, dynamic_cast<SECONDFIXTURE*>(fixture.GetPointer()));
}

TEST(Registry, NamesClaimedTwiceAreReportedOnStandardError) {
    // Made while the test runs rather than before main, so that the report can be captured.
    testing::internal::CaptureStderr();
    // Static, so that the registrars live on after this test, as the global ones do. They are
    // constructed in this order, which is also the order of the expected lines.
    static REGISTERFIXTURECLASS<SECONDFIXTURE> sameClassName("TEST::SAME", "test.again");
    static REGISTERFIXTURECLASS<SECONDFIXTURE> sameAlias("TEST::OTHER", "test.first");
    // This name clashes with two entries, the alias of "TEST::SAME" and the alias just claimed by
    // "TEST::OTHER", so it gives two lines. With one line each from the two registrations above,
    // that makes four.
    static REGISTERFIXTURECLASS<SECONDFIXTURE> classNameIsAnAlias("test.first", nullptr);
    // Shows that a registration with new names adds nothing to the report.
    static REGISTERFIXTURECLASS<SECONDFIXTURE> noClash("TEST::UNIQUE", "test.unique");
    EXPECT_EQ(
        "Dravix: the fixture class name \"TEST::SAME\" is registered twice (aliases \"test.first\" and "
        "\"test.again\"); the second registration is ignored.\n"
        "Dravix: the fixture name \"test.first\" is registered twice, by \"TEST::SAME\" and by "
        "\"TEST::OTHER\"; tables naming it run \"TEST::SAME\".\n"
        // Class names are looked up before aliases, so here the later registration runs.
        "Dravix: the fixture name \"test.first\" is registered twice, by \"TEST::SAME\" and by "
        "\"test.first\"; tables naming it run \"test.first\".\n"
        "Dravix: the fixture name \"test.first\" is registered twice, by \"TEST::OTHER\" and by "
        "\"test.first\"; tables naming it run \"test.first\".\n",
        testing::internal::GetCapturedStderr());
    // The ignored registration must not show up in the list, neither as a second entry nor through
    // its alias.
    EXPECT_EQ(1, CountEntries("TEST::SAME"));
    EXPECT_EQ("The fixture \"test.again\" was not found.", LoadFailure("test.again"));
}

struct NotFoundCase {
    const char* name;
    // The whole message, not a part of it.
    const char* reason;
};

class NotFoundTest : public testing::TestWithParam<NotFoundCase> {};

TEST_P(NotFoundTest, ReasonNamesTheCellText) {
    EXPECT_EQ(GetParam().reason, LoadFailure(GetParam().name));
}

INSTANTIATE_TEST_SUITE_P(
    Names, NotFoundTest,
    testing::Values(NotFoundCase{"Foo", "The fixture \"Foo\" was not found."},
                    NotFoundCase{"", "The fixture \"\" was not found."},
                    // Names are exact: no case folding, no "." to "::" conversion, no trimming.
                    NotFoundCase{"fit.fixture", "The fixture \"fit.fixture\" was not found."},
                    NotFoundCase{"fit::Fixture", "The fixture \"fit::Fixture\" was not found."},
                    NotFoundCase{"FIXTURE", "The fixture \"FIXTURE\" was not found."},
                    NotFoundCase{"TEST::HELPER", "\"TEST::HELPER\" was found, but it's not a fixture."},
                    NotFoundCase{"test.helper", "\"test.helper\" was found, but it's not a fixture."}));

TEST(DeclarationState, WithoutALiveFixtureThereIsNoCurrentList) {
    // Every fixture of the other tests is gone, and a dying fixture forgets itself as target.
    EXPECT_EQ(nullptr, GetCurrentFixture());
    // Without a target these calls throw; with a live fixture that has declared nothing, as in the
    // next test, they return an empty handle.
    EXPECT_EQ("No Current Field List", CatchException([] { GetLastField(); }).Text());
    EXPECT_EQ("No Current Test List", CatchException([] { GetLastTest(); }).Text());
}

TEST(DeclarationState, ConstructedFixtureIsTheTargetUntilItDies) {
    {
        PTR<FIXTURE> fixture(new FIXTURE());
        EXPECT_EQ(fixture.GetPointer(), GetCurrentFixture());
        EXPECT_EQ(nullptr, GetLastField().GetPointer());
        EXPECT_EQ(nullptr, GetLastTest().GetPointer());
        // The newest fixture takes over as target. At the closing brace the handles go in reverse
        // order, second before fixture, and no target may remain after that.
        PTR<FIXTURE> second(new FIXTURE());
        EXPECT_EQ(second.GetPointer(), GetCurrentFixture());
    }
    EXPECT_EQ(nullptr, GetCurrentFixture());
}

TEST(DeclarationState, DepthCountsNestedDeclarations) {
    EXPECT_FALSE(InDeclarations());
    BeginDeclarations();
    BeginDeclarations();
    EndDeclarations();
    // The depth went 1, 2, 1, so the inner end must not close the outer declaration.
    EXPECT_TRUE(InDeclarations());
    EndDeclarations();
    EXPECT_FALSE(InDeclarations());
}

// A test adapter that answers to a name, for lookups.
class NAMEDTEST : public FITTESTBASE {
public:
    // The name is set in the base class, where FindTest can compare it.
    NAMEDTEST(const char* aName, bool aTakesParameter) : takesParameter(aTakesParameter) { SetName(STRING(aName)); }
    bool TakesParameter() override { return takesParameter; }

private:
    bool takesParameter;
};

TEST(Lookups, AdoptedTestsAreFoundAndTheLastDeclaredWins) {
    PTR<FIXTURE> fixture(new FIXTURE());
    // The bare pointers serve to tell the three equally named tests apart; the test itself does
    // not delete them.
    NAMEDTEST* first = new NAMEDTEST("go", false);
    NAMEDTEST* second = new NAMEDTEST("go", false);
    NAMEDTEST* withParameter = new NAMEDTEST("go", true);
    fixture->AdoptTest(first);
    fixture->AdoptTest(second);
    fixture->AdoptTest(withParameter);
    PTR<FIXTURE> owner;
    EXPECT_EQ(second, fixture->FindTest(owner, STRING("go")).GetPointer());
    EXPECT_EQ(fixture.GetPointer(), owner.GetPointer());
    // The third argument asks for a test with or without a parameter, the fourth for duplicates to
    // be refused. Only withParameter fits here, so nothing is thrown; the last check asks the same
    // for tests without a parameter, meets first and second, and throws.
    EXPECT_EQ(withParameter, fixture->FindTest(owner, STRING("go"), true, true).GetPointer());
    EXPECT_EQ(second, fixture->FindTest(owner, STRING("go"), false, false).GetPointer());
    EXPECT_EQ(nullptr, fixture->FindTest(owner, STRING("Go")).GetPointer());
    // Tests and fields are looked up apart: a test's name does not answer for a field.
    EXPECT_EQ(nullptr, fixture->FindField(owner, STRING("go")).GetPointer());
    // Duplicates must be reported.
    EXPECT_EQ("too many implementations",
              CatchException([&] { fixture->FindTest(owner, STRING("go"), false, true); }).Text());
}

}  // namespace
}  // namespace DRAVIX
