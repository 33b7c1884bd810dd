// FITTESTBASE: the common base of test adapters, which bind a table column to a method of a
// fixture that returns a value (the typed ones are in FitTest.h). A test has no value of its own:
// every value operation fails with a fixed message, and invoking it yields a new result adapter
// that holds what the method returned. The engine finds a fixture's tests by this base.
//
// Ownership and copying as for every CELLADAPTER. Threads: main thread only (see Object.h).
#pragma once

#include "dravix/engine/CellAdapter.h"
#include "tools/Ptr.h"
#include "tools/String.h"

namespace DRAVIX {

class FITTESTBASE : public CELLADAPTER {
public:
    FITTESTBASE() {}

    // A test has no variable: both fail with "Invalid operation for tests".
    void WriteToFixtureVar(const STRING& aText) override;
    void ReadFromFixtureVar(STRING& aOut) override;
    // Invokes this test on aFixture and reads the result.
    void ReadFromOtherFixture(STRING& aOut, PTR<FIXTURE>& aFixture) override;
    void SetName(const STRING& aName) override;
    const STRING& GetName() override;
    const char* GetType() override;
    bool IsMethod() override;
    bool IsField() override;
    FIXTURE* GetFixtureValue() override;
    void NewInstanceParse(FIXTURE* aFixture, PTR<CELLADAPTER>& aOut, const STRING& aText) override;
    void Invoke(PTR<CELLADAPTER>& aOut, PTR<FIXTURE>& aFixture) override;
    int ComputeHashCode() override;
    bool IsEqualTo(CELLADAPTER* aOther) override;

    // Whether the test takes a parameter: false here and in every test but FITTEST_ENTER.
    virtual bool TakesParameter();
    // The adapter of parameter aIndex, into which the action fixture's "enter" writes the
    // cell before it invokes the test. Fails with "GetParameterAdapter not implemented for
    // this FITTEST" for tests without a parameter.
    virtual void GetParameterAdapter(PTR<CELLADAPTER>& aOut, int aIndex);
    // How many parameters the test takes: 1 when TakesParameter, 0 otherwise, here; a method
    // declared with FIT_METHOD takes up to four. The lookups of column headers, "press" and
    // "check" (no parameter) and of "enter" (one) compare this count, so a method of two or
    // more parameters is reached by script tables alone.
    virtual int ParameterCount();

private:
    STRING name;
};

// The method aName among aFixture's own tests that takes aParameters parameters, the one declared
// last, or null. With aFailOnDuplicate a second such method throws an EXCEPTION ("too many
// implementations") instead. Every lookup of a method by its name and parameters comes here, so
// that each table finds the same one.
CELLADAPTER* FindMethod(FIXTURE& aFixture, const STRING& aName, int aParameters, bool aFailOnDuplicate = false);

}  // namespace DRAVIX
