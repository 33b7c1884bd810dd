// Fixture classes that exist only for the cell-binding tests. They are declared with the
// declaration macros exactly as a real fixture class is; each test file that needs them
// registers them itself, so no other test binary sees them.
#pragma once

#include <string>

#include "dravix/binding/Declaration.h"
#include "dravix/fixtures/ActionFixture.h"
#include "dravix/fixtures/ColumnFixture.h"
#include "support/EngineTestHelper.h"
#include "tools/Exception.h"
#include "tools/Failure.h"

namespace SAMPLES {

// A column fixture that adds two numbers and keeps a log of the order in which the column
// fixture calls it: "B" BeginRow, "W<text>" a field write, "X" ExecuteRow, "T<name>" a test.
class CALCULATOR : public DRAVIX::COLUMNFIXTURE {
public:
    BEGIN_FIT_DECLARATION(SAMPLES, CALCULATOR, DRAVIX::COLUMNFIXTURE)
    FIT_FIELD(int, Left)
    FIT_FIELD(int, Right)
    FIT_FIELD(bool, Negate)
    FIT_FIELD(DRAVIX::STRING, Label)
    FIT_TEST(int, Sum)
    FIT_TEST(bool, Positive)
    FIT_TEST(DRAVIX::STRING, Describe)
    FIT_TEST(int, Broken)
    END_FIT_DECLARATION()

    int Sum() {
        log += "TSum;";
        return Negate ? -(Left + Right) : Left + Right;
    }
    bool Positive() { return Sum() > 0; }
    DRAVIX::STRING Describe() { return Label + L"=" + Sum(); }
    int Broken() { throw new DRAVIX::EXCEPTION(L"broken on purpose"); }

    void BeginRow() override {
        log += "B;";
        if (failBegin) throw new DRAVIX::EXCEPTION(L"begin failed");
    }
    void ExecuteRow() override {
        log += "X;";
        if (failExecute) throw new DRAVIX::EXCEPTION(L"execute failed");
        if (failExecuteWithFailure) throw new DRAVIX::FITFAILED(DRAVIX::STRING(L"execute"));
    }
    void WriteToAdapter(DRAVIX::PTR<DRAVIX::CELLADAPTER>& aAdapter, DRAVIX::STRING aText) override {
        log += "W" + DRAVIX::TESTING::Narrow(aText) + ";";
        DRAVIX::COLUMNFIXTURE::WriteToAdapter(aAdapter, aText);
    }

    // The log of the instance most recently destroyed, so that a test can read it after
    // the table walk released the fixture.
    ~CALCULATOR() override { lastLog = log; }

    std::string log;
    inline static std::string lastLog;
    inline static bool failBegin = false;
    inline static bool failExecute = false;
    inline static bool failExecuteWithFailure = false;
};

// An actor for the action fixture. Its tests are named in lower camel case, as the action
// fixture camel-cases the second cell of a row.
class COUNTER : public DRAVIX::FIXTURE {
public:
    BEGIN_FIT_DECLARATION(SAMPLES, COUNTER, DRAVIX::FIXTURE)
    FIT_FIELD(int, count)
    FIT_TEST(void, increment)
    FIT_TEST(int, total)
    FIT_TEST(bool, isEven)
    FIT_TEST(DRAVIX::STRING, fail)
    END_FIT_DECLARATION()

    void increment() { ++count; }
    int total() { return count; }
    bool isEven() { return count % 2 == 0; }
    DRAVIX::STRING fail() { throw new DRAVIX::EXCEPTION(L"counter failed"); }
};

// Declared by hand rather than with the macros, to give two fields one name and two tests
// one name: lookups must find the member declared last.
class DUPLICATES : public DRAVIX::FIXTURE {
public:
    typedef DRAVIX::FIXTURE FITDECLARATIONBASE;
    static const char* FitBaseClassText() { return "DRAVIX::FIXTURE"; }
    static const char* FitClassWord() { return "SAMPLESDUPLICATES"; }

    struct PROVIDEFIELDINFO_first {
        static const char* FieldName() { return "same"; }
        static int* FieldPointer(DRAVIX::FIXTURE* aFixture) {
            return &DRAVIX::GetFixtureSubclass<DUPLICATES>(aFixture)->first;
        }
    };
    struct PROVIDEFIELDINFO_second {
        static const char* FieldName() { return "same"; }
        static int* FieldPointer(DRAVIX::FIXTURE* aFixture) {
            return &DRAVIX::GetFixtureSubclass<DUPLICATES>(aFixture)->second;
        }
    };
    struct PROVIDETESTCALLER_one {
        static int CallTest(DRAVIX::PTR<DRAVIX::FIXTURE>&) { return 1; }
    };
    struct PROVIDETESTCALLER_two {
        static int CallTest(DRAVIX::PTR<DRAVIX::FIXTURE>&) { return 2; }
    };
    struct PROVIDETESTNAME_same {
        static const char* TestName() { return "same"; }
    };

    DRAVIX::BeginDeclaration begin;
    int first = 1;
    DRAVIX::FITFIELD<int> firstField;
    DRAVIX::SETFIELDINFO<PROVIDEFIELDINFO_first> firstInfo;
    int second = 2;
    DRAVIX::FITFIELD<int> secondField;
    DRAVIX::SETFIELDINFO<PROVIDEFIELDINFO_second> secondInfo;
    DRAVIX::FITTEST_AUTO<int, PROVIDETESTCALLER_one> oneTest;
    DRAVIX::SETTESTNAME<PROVIDETESTNAME_same> oneName;
    DRAVIX::FITTEST_AUTO<int, PROVIDETESTCALLER_two> twoTest;
    DRAVIX::SETTESTNAME<PROVIDETESTNAME_same> twoName;
    DRAVIX::EndDeclaration end{begin};
};

// Names the wrong fixture base in its declaration, so its first field's declaration fails
// and the construction is abandoned half-way.
class MISDECLARED : public DRAVIX::COLUMNFIXTURE {
public:
    BEGIN_FIT_DECLARATION(SAMPLES, MISDECLARED, DRAVIX::ACTIONFIXTURE)
    FIT_FIELD(int, Value)
    END_FIT_DECLARATION()
};

}  // namespace SAMPLES
