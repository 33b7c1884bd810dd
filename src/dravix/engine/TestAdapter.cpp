// The common behaviour of test adapters: everything but Invoke and GetType fails or
// reports a method.
#include "dravix/engine/TestAdapter.h"

#include "dravix/engine/Fixture.h"
#include "tools/Exception.h"

namespace DRAVIX {

void FITTESTBASE::WriteToFixtureVar(const STRING&) {
    ThrowAdapterException(L"Invalid operation for tests");
}

void FITTESTBASE::ReadFromFixtureVar(STRING&) {
    ThrowAdapterException(L"Invalid operation for tests");
}

// Reads from the adapter that Invoke puts in result, because this test's own ReadFromFixtureVar
// throws. An override of Invoke has to fill result, which is dereferenced straight after.
void FITTESTBASE::ReadFromOtherFixture(STRING& aOut, PTR<FIXTURE>& aFixture) {
    PTR<CELLADAPTER> result;
    Invoke(result, aFixture);
    result->ReadFromFixtureVar(aOut);
}

void FITTESTBASE::SetName(const STRING& aName) {
    name = aName;
}

const STRING& FITTESTBASE::GetName() {
    return name;
}

const char* FITTESTBASE::GetType() {
    ThrowAdapterException(L"GetType not implemented for this FITTEST");
}

bool FITTESTBASE::IsMethod() {
    return true;
}

bool FITTESTBASE::IsField() {
    return false;
}

FIXTURE* FITTESTBASE::GetFixtureValue() {
    ThrowAdapterException(L"Fit test not a FIXTURE");
}

void FITTESTBASE::NewInstanceParse(FIXTURE*, PTR<CELLADAPTER>&, const STRING&) {
    ThrowAdapterException(L"Cannot perform a new instance parse on function-type cells");
}

void FITTESTBASE::Invoke(PTR<CELLADAPTER>&, PTR<FIXTURE>&) {
    ThrowAdapterException(L"Invoke not implemented for this FITTEST");
}

int FITTESTBASE::ComputeHashCode() {
    ThrowAdapterException(L"Cant get a hash code for methods yet");
}

bool FITTESTBASE::IsEqualTo(CELLADAPTER*) {
    ThrowAdapterException(L"Cant test for equality for methods yet");
}

bool FITTESTBASE::TakesParameter() {
    return false;
}

void FITTESTBASE::GetParameterAdapter(PTR<CELLADAPTER>&, int) {
    ThrowAdapterException(L"GetParameterAdapter not implemented for this FITTEST");
}

// Asks the virtual TakesParameter, so a test that overrides that one alone already counts as 1; a
// test with more parameters has to override this as well, or FindMethod will not match it by its
// real count.
int FITTESTBASE::ParameterCount() {
    return TakesParameter() ? 1 : 0;
}

// Walks on after a match, so a later one replaces an earlier. With two tests "add" of no
// parameters and a third of one, a search for 0 returns the second, or throws on reaching it when
// aFailOnDuplicate is set; the third differs in count and is no duplicate.
CELLADAPTER* FindMethod(FIXTURE& aFixture, const STRING& aName, int aParameters, bool aFailOnDuplicate) {
    CELLADAPTER* kept = nullptr;
    for (CELLADAPTER* adapter = aFixture.tests.GetHead(); adapter != nullptr; adapter = adapter->GetNext()) {
        FITTESTBASE* test = dynamic_cast<FITTESTBASE*>(adapter);
        if (test != nullptr && test->IsMethod() && test->GetName().IsEqual(aName) &&
            test->ParameterCount() == aParameters) {
            // The exception is thrown as a pointer, so a handler has to catch a pointer type.
            if (kept != nullptr && aFailOnDuplicate) throw new EXCEPTION(L"too many implementations");
            kept = adapter;
        }
    }
    return kept;
}

}  // namespace DRAVIX
