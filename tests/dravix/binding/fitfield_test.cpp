// Field adapters: the conversions between cell text and int, bool and STRING values, the
// parse-failure message, equality and hash codes, binding to a variable, and the
// value-less adapter's fixed failures.
#include <gtest/gtest.h>

#include <climits>
#include <functional>
#include <string>

#include "dravix/binding/FitField.h"
#include "dravix/binding/FitTest.h"
#include "dravix/engine/Fixture.h"
#include "dravix/engine/FixtureRegistry.h"
#include "support/BindingTestSupport.h"

namespace DRAVIX {
namespace {

using TESTING::CatchException;
using TESTING::Narrow;
using TESTING::Wide;

// A run-time adapter that owns its value, as a parsed expected value or a call result is.
template <class T>
PTR<FITFIELD<T>> Holding(const T& aValue) {
    // The adapter comes back unbound, so GetValuePointer leads to its own storage and the value
    // goes in without any parsing. The handle takes over the raw pointer from new, and the
    // caller's copy keeps the adapter alive.
    PTR<FITFIELD<T>> adapter = new FITFIELD<T>(RUNTIMEADAPTER());
    *adapter->GetValuePointer() = aValue;
    return adapter;
}

// T cannot be deduced from a CELLADAPTER pointer, so callers spell it out, as in Read<int>. The
// body works through the base interface alone and does not use T.
template <class T>
std::string Read(CELLADAPTER* aAdapter) {
    // Starting from a non-empty text shows that reading replaces what was there. An adapter that
    // appended to it, or left it alone, would return something beginning with "stale".
    STRING text(L"stale");
    aAdapter->ReadFromFixtureVar(text);
    return Narrow(text);
}

TEST(IntField, ParsesTheWholeTextAsOneCScanfInteger) {
    // Each row gives the cell text, whether it parses and the value. The limits apply after the
    // sign and base are read: -0x80000000 is exactly INT_MIN and fits, while 0xFFFFFFFF is
    // 4294967295 and is refused rather than becoming -1. 18446744073709551617 is two to the 64th
    // plus one, which would come out as 1 if the digits wrapped around in 64 bits.
    TESTING::ExpectParsing<int>(
        {
            {"42", true, 42},
            {" 42", true, 42},  // white space at either end is trimmed
            {"42 ", true, 42},
            {"\t\n7", true, 7},
            {"-7", true, -7},
            {"+5", true, 5},
            {"0x1F", true, 31},  // hexadecimal after 0x
            {"0X0a", true, 10},
            {" 0x1F ", true, 31},
            {"010", true, 8},  // octal after a leading zero
            {"0", true, 0},
            {"-0", true, 0},
            {"2147483647", true, 2147483647},
            {"-2147483648", true, INT_MIN},
            {"-0x80000000", true, INT_MIN},
            {"", false, 0},
            {"abc", false, 0},
            {"+", false, 0},
            {"-", false, 0},
            {" ", false, 0},
            // Only one whole number counts: no prefix is taken, nothing wraps around.
            {"12abc", false, 0},
            {"100abc", false, 0},
            {"1,000", false, 0},
            {"1 000", false, 0},
            {"12.9", false, 0},
            {"99999999999", false, 0},
            {"2147483648", false, 0},
            {"-2147483649", false, 0},
            {"0xFFFFFFFF", false, 0},
            {"18446744073709551617", false, 0},
            {"0x", false, 0},
            {"08", false, 0},  // 8 is no octal digit
            {"0x1G", false, 0},
            {"+-1", false, 0},
            {"- 1", false, 0},
        },
        -999);
}

TEST(IntField, FormatsAsPlainDecimal) {
    // INT_MIN has no positive counterpart in an int, so formatting that negates the number first
    // would overflow on that row. 1000000 shows that no group separators are added, which matters
    // because "1,000" does not parse back.
    const struct {
        int value;
        const char* text;
    } rows[] = {
        {0, "0"}, {-5, "-5"}, {42, "42"}, {1000000, "1000000"}, {INT_MAX, "2147483647"}, {INT_MIN, "-2147483648"},
    };
    for (const auto& row : rows) {
        PTR<FITFIELD<int>> field = Holding(row.value);
        EXPECT_EQ(row.text, Read<int>(field.GetPointer()));
    }
}

TEST(BoolField, ParsesTheWordsIgnoringCaseButNotBlanks) {
    // Blanks count here, unlike for int: " 42" parses as 42, but " true" and "true " are refused.
    // The digits are compared as words too, so "01" fails although it is a valid integer.
    const struct {
        const char* text;
        bool parses;
        bool value;
    } rows[] = {
        {"true", true, true},   {"TRUE", true, true},   {"Yes", true, true},     {"1", true, true},
        {"false", true, false}, {"False", true, false}, {"NO", true, false},     {"0", true, false},
        {"y", false, false},    {"t", false, false},    {" true", false, false}, {"true ", false, false},
        {"", false, false},     {"01", false, false},   {"yess", false, false},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.text);
        // Start from the opposite value so that a successful parse is visible.
        bool variable = !row.value;
        FITFIELD<bool> field{RUNTIMEADAPTER()};
        // Once bound, the field writes straight into the local variable, so the checks below can
        // look at it without reading through the adapter.
        field.BindVariable(&variable);
        const TESTING::CAUGHTEXCEPTION caught = CatchException([&] { field.WriteToFixtureVar(Wide(row.text)); });
        if (row.parses) {
            EXPECT_FALSE(caught.thrown) << caught.Text();
            EXPECT_EQ(row.value, variable);
        } else {
            EXPECT_EQ("PARSEEXCEPTION", caught.name);
            // A refused text must leave the bound variable as it was. The failing rows all carry
            // false, so the variable starts as true and has to be true still.
            EXPECT_EQ(!row.value, variable);
        }
    }
    // Several words are accepted, but two are printed: a cell saying "Yes" reads back as "true".
    // The temporary handle lives until the end of the full expression, so the adapter outlasts the
    // call to Read.
    EXPECT_EQ("true", Read<bool>(Holding(true).GetPointer()));
    EXPECT_EQ("false", Read<bool>(Holding(false).GetPointer()));
}

TEST(StringField, StoresAnyTextUnchanged) {
    // The texts cover what a conversion might be tempted to change: nothing at all, blanks at the
    // ends, markup with an entity, and the word "error", which is plain text to a STRING field.
    for (const char* text : {"", "abc", " padded  ", "<b>&amp;</b>", "error"}) {
        STRING variable(L"before");
        FITFIELD<STRING> field{RUNTIMEADAPTER()};
        field.BindVariable(&variable);
        field.WriteToFixtureVar(Wide(text));
        // The variable is checked first and the adapter second, so a fault in writing can be told
        // from one in reading.
        EXPECT_EQ(text, Narrow(variable));
        EXPECT_EQ(text, Read<STRING>(&field));
    }
}

TEST(FieldParseFailure, NamesTheFieldTheTypeAndTheText) {
    const struct {
        // A factory lets rows of different field types share one table, and it gives each row a
        // new adapter that no earlier failure has touched. The handle in the loop becomes its
        // owner.
        std::function<CELLADAPTER*()> make;
        const char* name;
        const char* text;
        // An empty name drops the "for field named" part. The rejected text is appended as it
        // stands: the last row has three spaces before "true", two from the message and one from
        // the cell. The type words here differ from GetType, which answers "signed int" for an int
        // field.
        const char* message;
    } rows[] = {
        {[] { return new FITFIELD<int>(RUNTIMEADAPTER()); }, "Port", "abc",
         "Failed to parse a field:  expected type for field named \"Port\" was:  int.  "
         "String that failed to parse to expected type was:  abc"},
        {[] { return new FITFIELD<int>(RUNTIMEADAPTER()); }, "", "x1",
         "Failed to parse a field:  expected type was:  int.  "
         "String that failed to parse to expected type was:  x1"},
        {[] { return new FITFIELD<bool>(RUNTIMEADAPTER()); }, "Flag", " true",
         "Failed to parse a field:  expected type for field named \"Flag\" was:  bool.  "
         "String that failed to parse to expected type was:   true"},
    };
    for (const auto& row : rows) {
        PTR<CELLADAPTER> field = row.make();
        field->SetName(Wide(row.name));
        const TESTING::CAUGHTEXCEPTION caught = CatchException([&] { field->WriteToFixtureVar(Wide(row.text)); });
        EXPECT_EQ(row.message, caught.Text());
        EXPECT_EQ("PARSEEXCEPTION", caught.name);
    }
}

TEST(FieldTypes, ReportTheirTypeText) {
    FITFIELD<int> intField{RUNTIMEADAPTER()};
    FITFIELD<bool> boolField{RUNTIMEADAPTER()};
    FITFIELD<STRING> stringField{RUNTIMEADAPTER()};
    FITFIELD<void> voidField{RUNTIMEADAPTER()};
    // These texts come from the type alone, so a field with no name, value or bound variable can
    // already answer.
    EXPECT_STREQ("signed int", intField.GetType());
    EXPECT_STREQ("bool", boolField.GetType());
    EXPECT_STREQ("DRAVIX::STRING", stringField.GetType());
    EXPECT_STREQ("void", voidField.GetType());
    EXPECT_TRUE(intField.IsField());
    EXPECT_FALSE(intField.IsMethod());
}

TEST(FieldHashCode, IsTheValueTheFlagOrTheCharacterSum) {
    EXPECT_EQ(42, Holding(42)->ComputeHashCode());
    EXPECT_EQ(-3, Holding(-3)->ComputeHashCode());
    EXPECT_EQ(1, Holding(true)->ComputeHashCode());
    EXPECT_EQ(0, Holding(false)->ComputeHashCode());
    // The string's code is the sum of its characters, 97 for "a" plus 98 for "b", which makes 195.
    // An empty string therefore gives 0, the same code as false, so equal codes do not imply equal
    // values.
    EXPECT_EQ(195, Holding(STRING(L"ab"))->ComputeHashCode());
    EXPECT_EQ(0, Holding(STRING())->ComputeHashCode());
}

TEST(FieldEquality, ComparesValuesOfOneTypeAndTextsAcrossTypes) {
    // Two adapters of one type compare their values. With different types the printed texts
    // decide: 10 prints as "10" and so differs from "010", and true prints as "true" and so
    // differs from 1, although the cell text "1" would parse as true.
    const struct {
        const char* what;
        PTR<CELLADAPTER> left;
        PTR<CELLADAPTER> right;
        bool equal;
    } rows[] = {
        {"same int", Holding(10), Holding(10), true},
        {"different int", Holding(10), Holding(11), false},
        {"bool", Holding(true), Holding(true), true},
        {"bool differs", Holding(true), Holding(false), false},
        {"string exact", Holding(STRING(L"Abc")), Holding(STRING(L"Abc")), true},
        {"string case", Holding(STRING(L"Abc")), Holding(STRING(L"abc")), false},
        {"int against string by text", Holding(10), Holding(STRING(L"10")), true},
        {"int against string, other spelling", Holding(10), Holding(STRING(L"010")), false},
        {"string against int by text", Holding(STRING(L"10")), Holding(10), true},
        {"bool against string by text", Holding(true), Holding(STRING(L"true")), true},
        {"bool against int by text", Holding(true), Holding(1), false},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.what);
        EXPECT_EQ(row.equal, row.left->IsEqualTo(row.right.GetPointer()));
    }
}

TEST(FieldEquality, ParsedExpectedValuesCompareByValue) {
    // This is how a checked cell is compared: the cell text is parsed into a new adapter
    // of the column's type.
    PTR<FIXTURE> fixture = new FIXTURE();
    // The column's type decides how the cell is understood. "0x0A" becomes the int 10 and "010"
    // the int 8, so both match by value, whereas in a STRING column "Yes" stays as written and
    // differs from "yes".
    const struct {
        PTR<CELLADAPTER> actual;
        const char* cell;
        bool equal;
    } rows[] = {
        {Holding(10), "0x0A", true},  {Holding(10), " 10", true},   {Holding(8), "010", true},
        {Holding(true), "yes", true}, {Holding(false), "No", true}, {Holding(STRING(L"yes")), "Yes", false},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.cell);
        PTR<CELLADAPTER> expected;
        row.actual->NewInstanceParse(fixture.GetPointer(), expected, Wide(row.cell));
        // The parsed value is on the left and the actual one on the right. Both have the column's
        // type, so spelling no longer matters for int and bool.
        EXPECT_EQ(row.equal, expected->IsEqualTo(row.actual.GetPointer()));
    }
}

TEST(FieldEquality, IsEqualValueWithAnotherTypeFailsTheNullCheck) {
    // Not reachable through IsEqualTo, which checks the types first.
    PTR<FITFIELD<int>> left = Holding(1);
    // This class offers the same equality interface as an int field without being a FITFIELD<int>.
    // The call below runs the method of left, so the override returning true is not consulted and
    // cannot hide the failure.
    class OTHER : public CELLEQUITABLE<int> {
    public:
        bool IsEqualValue(CELLEQUITABLE<int>*) override { return true; }
    } other;
    EXPECT_EQ("AssertNotNull failed", CatchException([&] { left->IsEqualValue(&other); }).Text());
}

// Records what the parse hook was asked to do.
class HOOKFIXTURE : public FIXTURE {
public:
    // The text is recorded before the base class parses it, so a text that fails is recorded too.
    // The call to the base must stay: it does the actual conversion into the adapter.
    void WriteToAdapter(PTR<CELLADAPTER>& aAdapter, STRING aText) override {
        hookCalls.push_back(Narrow(aText));
        FIXTURE::WriteToAdapter(aAdapter, aText);
    }
    std::vector<std::string> hookCalls;
};

TEST(FieldNewInstanceParse, ParsesThroughTheFixtureHookIntoAFreshAdapter) {
    PTR<HOOKFIXTURE> fixture = new HOOKFIXTURE();
    // The value 5 differs from the 16 parsed below, so a parse that went into the column's
    // variable instead of the new adapter would show.
    int variable = 5;
    FITFIELD<int> column{RUNTIMEADAPTER()};
    column.BindVariable(&variable);

    PTR<CELLADAPTER> expected;
    column.NewInstanceParse(fixture.GetPointer(), expected, STRING(L"0x10"));
    ASSERT_TRUE(expected != null);
    // The hook runs exactly once and sees the cell text before conversion. The adapter then prints
    // 16, which is hexadecimal 0x10 in plain decimal.
    EXPECT_EQ(std::vector<std::string>{"0x10"}, fixture->hookCalls);
    EXPECT_EQ("16", Read<int>(expected.GetPointer()));
    EXPECT_EQ(5, variable);  // the column's own variable is untouched
    // The out-handle is the sole owner. A higher count would mean that a reference taken during
    // parsing was not given back and the adapter would leak.
    EXPECT_EQ(1, dynamic_cast<REFCOUNTED*>(expected.GetPointer())->GetReferenceCount());
    // The new adapter must not appear among the fixture's declared fields, or a later search by
    // name could come across a temporary value.
    EXPECT_EQ(nullptr, fixture->fields.GetHead());

    // A parse failure passes through and leaves the out-handle as it was.
    PTR<CELLADAPTER> before = expected;
    EXPECT_EQ("PARSEEXCEPTION",
              CatchException([&] { column.NewInstanceParse(fixture.GetPointer(), expected, STRING(L"abc")); }).name);
    // The comparison is of identity, not of value. Because the second handle keeps the old adapter
    // alive, a replacement could not be given the same address and pass by chance.
    EXPECT_TRUE(expected == before);
}

TEST(FieldBinding, ReadsAndWritesTheBoundVariable) {
    STRING variable(L"first");
    FITFIELD<STRING> field{RUNTIMEADAPTER()};
    // The adapter's own value is released when it is bound (the leak checker sees it).
    field.WriteToFixtureVar(STRING(L"owned"));
    field.BindVariable(&variable);
    // Binding neither copies "owned" into the variable nor keeps it for reading: from here on the
    // variable is the field's value.
    EXPECT_EQ("first", Read<STRING>(&field));
    // Assigning to the variable directly must show through the adapter, which proves that the
    // binding refers to the variable and holds no copy made when it was bound.
    variable = L"second";
    EXPECT_EQ("second", Read<STRING>(&field));
    field.WriteToFixtureVar(STRING(L"third"));
    EXPECT_EQ("third", Narrow(variable));
}

TEST(FieldGetFixtureValue, FailsForValueTypesAndNonFixtures) {
    FITFIELD<int> intField{RUNTIMEADAPTER()};
    FITFIELD<bool> boolField{RUNTIMEADAPTER()};
    EXPECT_EQ("Field is not a FIXTURE type", CatchException([&] { intField.GetFixtureValue(); }).Text());
    EXPECT_EQ("Field is not a FIXTURE type", CatchException([&] { boolField.GetFixtureValue(); }).Text());

    // A STRING field gets as far as a run-time cast, so the message depends on its state. With
    // nothing written or bound there is no object to cast, while a bound STRING exists but is not
    // a FIXTURE.
    FITFIELD<STRING> unset{RUNTIMEADAPTER()};
    EXPECT_EQ("Null pointer exception in safe_dynamic_cast", CatchException([&] { unset.GetFixtureValue(); }).Text());
    STRING variable(L"text");
    FITFIELD<STRING> bound{RUNTIMEADAPTER()};
    bound.BindVariable(&variable);
    EXPECT_EQ("dynamic_cast failed to relate INTYPE to OUTTYPE",
              CatchException([&] { bound.GetFixtureValue(); }).Text());
}

TEST(FieldInvoke, IsRefused) {
    PTR<FIXTURE> fixture = new FIXTURE();
    // The fixture passed below is a valid one, so the refusal comes from the adapter being a field
    // and not from its arguments.
    FITFIELD<int> field{RUNTIMEADAPTER()};
    PTR<CELLADAPTER> out;
    EXPECT_EQ("You may not call Invoke on a Field-type cell",
              CatchException([&] { field.Invoke(out, fixture); }).Text());
}

TEST(VoidField, RefusesEveryValueOperation) {
    PTR<FIXTURE> fixture = new FIXTURE();
    PTR<CELLADAPTER> field = new FITFIELD<void>(RUNTIMEADAPTER());
    PTR<CELLADAPTER> out;
    STRING text;
    // The lambdas put off every call until CatchException runs it. They capture by reference, so
    // all rows work on the same field, out-handle and text.
    const struct {
        const char* message;
        std::function<void()> action;
    } rows[] = {
        {"Cannot assign to void", [&] { field->WriteToFixtureVar(STRING(L"x")); }},
        {"Cannot read from void", [&] { field->ReadFromFixtureVar(text); }},
        {"Not a fixture", [&] { field->GetFixtureValue(); }},
        {"Not a method", [&] { field->Invoke(out, fixture); }},
        {"Cannot get hashcode to void", [&] { field->ComputeHashCode(); }},
        {"Cannot test hashcode for equality", [&] { field->IsEqualTo(field.GetPointer()); }},
    };
    for (const auto& row : rows) {
        EXPECT_EQ(row.message, CatchException(row.action).Text());
    }
    // The name is the one thing a void field does store. It has to, because the result of calling
    // a void method is such a field, named after the method in this form.
    field->SetName(STRING(L"<Press() return value>"));
    EXPECT_EQ("<Press() return value>", Narrow(field->GetName()));
    EXPECT_TRUE(field->IsField());
    EXPECT_FALSE(field->IsMethod());

    // A new instance ignores the text.
    field->NewInstanceParse(fixture.GetPointer(), out, STRING(L"anything"));
    ASSERT_TRUE(out != null);
    EXPECT_STREQ("void", out->GetType());
    // Parsing must give a separate instance even though there is no value to hold. Handing out the
    // field itself would make the expected and the actual adapter one object.
    EXPECT_TRUE(out.GetPointer() != field.GetPointer());
}

TEST(RunTimeAdapters, NeverEnterAFieldList) {
    PTR<FIXTURE> fixture = new FIXTURE();
    // The fixture has to exist before this call, because the fields default-constructed after it
    // join that fixture's list.
    BeginDeclarations();
    {
        FITFIELD<int> runTime{RUNTIMEADAPTER()};
        EXPECT_EQ(0, fixture->fields.GetCount());
        FITFIELD<int> declared;
        EXPECT_EQ(1, fixture->fields.GetCount());
        // The single reference belongs to the list. The adapter is a local variable, so no handle
        // owns it.
        EXPECT_EQ(1, declared.GetReferenceCount());
        // The list must let go before the inner block ends. Otherwise the local adapter would be
        // destroyed while the list still counted a reference to it.
        fixture->fields.Reset();
    }
    EndDeclarations();
    // Outside a declaration a default-constructed field stays out of the list as well.
    FITFIELD<int> outside;
    EXPECT_EQ(0, fixture->fields.GetCount());
    EXPECT_EQ(0, outside.GetReferenceCount());
}

// A declared adapter gives back its list's reference when its fixture destroys it; a PTR that
// still holds it then would be left dangling, and the count's check ends the program instead.
TEST(DeclaredAdaptersDeathTest, AnAdapterStillHeldWhenItIsDestroyedEndsTheProgram) {
    // The statement runs in a child process, so ending the program there leaves the other tests
    // alone. The list and the outer handle give the adapter two references; Reset takes back one,
    // and the adapter goes out of scope with the other still counted.
    EXPECT_DEATH(
        {
            PTR<CELLADAPTER> held;
            PTR<FIXTURE> fixture = new FIXTURE();
            BeginDeclarations();
            {
                FITFIELD<int> declared;
                held = &declared;
                fixture->fields.Reset();
            }
        },
        "a REFCOUNTED object is destroyed while still referenced");
}

}  // namespace
}  // namespace DRAVIX
