// The declaration pattern: declared members enter the fixture's lists in declaration order,
// named and bound to their variables; lookups with duplicate names; GetFixtureSubclass and its
// two messages; the declaration depth after normal and after failed constructions.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "dravix/engine/FixtureRegistry.h"
#include "support/BindingSampleFixtures.h"
#include "support/BindingTestSupport.h"
#include "support/DeclaredNames.h"

namespace DRAVIX {
namespace {

using SAMPLES::CALCULATOR;
using SAMPLES::DUPLICATES;
using SAMPLES::MISDECLARED;
using TESTING::CatchException;
using TESTING::Names;
using TESTING::Narrow;

// This object at namespace scope is constructed during static initialization, so the name
// samples.Misdeclared is registered before a test body runs. The LoadFixture call further down
// looks the class up by that name.
REGISTERFIXTURECLASS<MISDECLARED> registerMisdeclared("SAMPLES::MISDECLARED", "samples.Misdeclared");

// Goes through the adapter's own text conversion, so an int of 12 comes back as "12". The adapter
// is dereferenced unchecked: pass only the result of a lookup known to succeed.
std::string Read(VALUE<CELLADAPTER> aAdapter) {
    STRING text;
    aAdapter->ReadFromFixtureVar(text);
    return Narrow(text);
}

TEST(Declaration, ListsMembersInDeclarationOrderWithTheirNames) {
    PTR<CALCULATOR> calculator = new CALCULATOR();
    EXPECT_EQ((std::vector<std::string>{"Left", "Right", "Negate", "Label"}), Names(calculator->fields));
    EXPECT_EQ((std::vector<std::string>{"Sum", "Positive", "Describe", "Broken"}), Names(calculator->tests));
    const struct {
        CELLADAPTER* adapter;
        const char* type;
    } members[] = {
        {&calculator->fitField_Left, "signed int"},      {&calculator->fitField_Negate, "bool"},
        {&calculator->fitField_Label, "DRAVIX::STRING"}, {&calculator->fitTest_Sum, "signed int"},
        {&calculator->fitTest_Positive, "bool"},
    };
    // The table holds plain pointers to adapters that are members of the calculator, so it takes
    // no references of its own and the count read below is not disturbed by the test.
    for (const auto& member : members) {
        EXPECT_STREQ(member.type, member.adapter->GetType());
        // One reference from the list keeps every declared adapter away from PTR deletion.
        EXPECT_EQ(1, dynamic_cast<REFCOUNTED*>(member.adapter)->GetReferenceCount());
    }
    // The constructor has finished by now, so its declaration must be closed again. Were it still
    // open, adapters made later at run time could be taken for declared members.
    EXPECT_FALSE(InDeclarations());
}

TEST(Declaration, BindsEachFieldToItsOwnVariable) {
    PTR<CALCULATOR> first = new CALCULATOR();
    PTR<CALCULATOR> second = new CALCULATOR();
    PTR<FIXTURE> owner;
    // The lookup has two results: the adapter it returns and, through owner, the fixture on which
    // the member was found.
    VALUE<CELLADAPTER> left = first->FindField(owner, STRING(L"Left"));
    ASSERT_TRUE(left != null);

    // The variable is set directly after the adapter was fetched, so reading 12 shows that the
    // adapter refers to the live variable and holds no earlier copy.
    first->Left = 12;
    EXPECT_EQ("12", Read(left));
    // The other direction, with hexadecimal text: 0x20 is 2 * 16 + 0, hence the 32 expected in the
    // variable.
    left->WriteToFixtureVar(STRING(L"0x20"));
    EXPECT_EQ(32, first->Left);
    EXPECT_EQ(0, second->Left);  // two fixtures never share adapters or variables
    // This has to stand before the next lookup, which passes the same owner to the second fixture.
    EXPECT_TRUE(owner == first.GetPointer());

    VALUE<CELLADAPTER> label = second->FindField(owner, STRING(L"Label"));
    label->WriteToFixtureVar(STRING(L"total"));
    EXPECT_EQ("total", Narrow(second->Label));
    EXPECT_EQ("", Narrow(first->Label));
}

TEST(Declaration, TestsCallTheMethodOnTheGivenFixture) {
    PTR<CALCULATOR> calculator = new CALCULATOR();
    calculator->Left = 2;
    calculator->Right = 5;
    PTR<FIXTURE> owner;
    PTR<CELLADAPTER> sum = calculator->FindTest(owner, STRING(L"Sum")).GetPointer();
    PTR<CELLADAPTER> result;
    // Invoke runs Sum on the fixture in owner, which FindTest filled in, and hands the return
    // value back as a new adapter in result: 2 + 5 gives the 7 read below.
    sum->Invoke(result, owner);
    EXPECT_EQ("<Sum() return value>", Narrow(result->GetName()));
    EXPECT_TRUE(result->IsField());
    EXPECT_FALSE(result->IsMethod());
    STRING text;
    result->ReadFromFixtureVar(text);
    EXPECT_EQ("7", Narrow(text));
    // The result adapter was made outside any declaration and entered no list.
    EXPECT_EQ(4, calculator->fields.GetCount());
    EXPECT_TRUE(calculator->FindField(owner, result->GetName()) == null);
}

TEST(Declaration, DuplicateNamesFindTheMemberDeclaredLast) {
    PTR<DUPLICATES> duplicates = new DUPLICATES();
    PTR<FIXTURE> owner;
    // Both members called "same" can be found only by declaration order; the value 2 identifies
    // the later one, here and for the test method below.
    EXPECT_EQ("2", Read(duplicates->FindField(owner, STRING(L"same"))));
    PTR<CELLADAPTER> test = duplicates->FindTest(owner, STRING(L"same")).GetPointer();
    PTR<CELLADAPTER> result;
    test->Invoke(result, owner);
    STRING text;
    result->ReadFromFixtureVar(text);
    EXPECT_EQ("2", Narrow(text));
    // With these two flags the same lookup throws on a duplicate name instead of choosing the last
    // declaration.
    EXPECT_EQ("too many implementations",
              CatchException([&] { duplicates->FindTest(owner, STRING(L"same"), false, true); }).Text());
}

TEST(Declaration, LookupsMatchNamesExactly) {
    PTR<CALCULATOR> calculator = new CALCULATOR();
    PTR<FIXTURE> owner;
    // Besides case and blanks, the list holds "Sum", which exists but as a test: fields and tests
    // are searched separately. The loop below does the same with the field "Left".
    for (const wchar_t* name : {L"left", L"Left ", L" Left", L"LEFT", L"", L"Sum"}) {
        EXPECT_TRUE(calculator->FindField(owner, STRING(name)) == null);
    }
    for (const wchar_t* name : {L"sum", L"Sum()", L"Sum ", L"Left"}) {
        EXPECT_TRUE(calculator->FindTest(owner, STRING(name)) == null);
    }
}

TEST(GetFixtureSubclass, CastsToTheDeclaringClassOrNamesBothTypes) {
    PTR<CALCULATOR> calculator = new CALCULATOR();
    EXPECT_EQ(calculator.GetPointer(), GetFixtureSubclass<CALCULATOR>(calculator.GetPointer()));

    // The requested class is CALCULATOR in each row, yet a plain or null fixture is reported as
    // failing at COLUMNFIXTURE. Only a real COLUMNFIXTURE gets as far as the message naming the
    // calculator, so the text tells which step of the cast failed.
    PTR<FIXTURE> plain = new FIXTURE();
    PTR<FIXTURE> column = new COLUMNFIXTURE();
    const struct {
        FIXTURE* fixture;
        const char* message;
    } rows[] = {
        {plain.GetPointer(),
         "GetFixtureSubclass failed to cast FIXTURE to DRAVIX::COLUMNFIXTURE because the types are not compatible."},
        {nullptr,
         "GetFixtureSubclass failed to cast FIXTURE to DRAVIX::COLUMNFIXTURE because the types are not compatible."},
        {column.GetPointer(),
         "GetFixtureSubclass failed to cast DRAVIX::COLUMNFIXTURE to SAMPLESCALCULATOR because the types are not "
         "compatible."},
    };
    for (const auto& row : rows) {
        EXPECT_EQ(row.message, CatchException([&] { GetFixtureSubclass<CALCULATOR>(row.fixture); }).Text());
    }
}

TEST(Declaration, AFailedConstructionClosesItsDeclaration) {
    EXPECT_EQ(
        "GetFixtureSubclass failed to cast FIXTURE to DRAVIX::ACTIONFIXTURE because the types are not "
        "compatible.",
        CatchException([] { PTR<FIXTURE> broken = new MISDECLARED(); }).Text());
    // The exception left the constructor halfway, so the depth must have been restored during
    // unwinding and not by a statement at the constructor's end.
    EXPECT_FALSE(InDeclarations());

    // Through the registry the failure reaches the caller of LoadFixture unchanged.
    PTR<FIXTURE> loaded;
    EXPECT_EQ("EXCEPTION", CatchException([&] { LoadFixture(loaded, STRING(L"samples.Misdeclared")); }).name);
    EXPECT_FALSE(InDeclarations());

    // A later run-time adapter enters no list.
    PTR<CALCULATOR> calculator = new CALCULATOR();
    PTR<CELLADAPTER> parsed;
    // Parsing makes a new adapter for the value 3 from the declared one. The count stays at the
    // four declared fields, which would fail if a broken construction had left a declaration open.
    calculator->fitField_Left.NewInstanceParse(calculator.GetPointer(), parsed, STRING(L"3"));
    EXPECT_EQ(4, calculator->fields.GetCount());
}

TEST(Declaration, AdaptersOutsideAFixtureConstructionHaveNoList) {
    // The registry forgets a fixture when it dies, so a declared adapter made afterwards
    // finds no current list.
    { PTR<FIXTURE> gone = new FIXTURE(); }
    EXPECT_EQ("No Current Test List",
              CatchException([] { FITTEST_AUTO<int, CALCULATOR::PROVIDETESTCALLER_Sum> test; }).Text());
    // Here begin opens a declaration with no fixture behind it, so the field looks for a list to
    // enter and throws. Unwinding then destroys begin, which is why InDeclarations is false again
    // right after.
    EXPECT_EQ("No Current Field List", CatchException([] {
                                           BeginDeclaration begin;
                                           FITFIELD<int> field;
                                       }).Text());
    EXPECT_FALSE(InDeclarations());
    // Asking for the last field, or naming a test, also depends on a current list, so each reports
    // its absence with the same text as the adapter constructors above.
    EXPECT_EQ("No Current Field List", CatchException([] { GetLastField(); }).Text());
    EXPECT_EQ("No Current Test List", CatchException([] { SETTESTNAME<CALCULATOR::PROVIDETESTNAME_Sum> name; }).Text());
}

}  // namespace
}  // namespace DRAVIX
