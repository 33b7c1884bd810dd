// The fixed failures of the fixture-container adapter.
#include "dravix/engine/FitFixtureContainer.h"

#include "dravix/engine/CellAdapter.h"

namespace DRAVIX {

namespace {

// A container only carries a fixture; every operation on it but the hash code and the parameter
// question is refused, naming the operation.
[[noreturn]] void Refuse(const wchar_t* aOperation) {
    const STRING reason = STRING(L"Cannot ") + aOperation + L" on FITFIXTURECONTAINER CELLADAPTER";
    ThrowAdapterException(reason.GetBuffer());
}

}  // namespace

void FITFIXTURECONTAINER::WriteToFixtureVar(const STRING&) {
    Refuse(L"WriteToFixtureVar");
}

void FITFIXTURECONTAINER::ReadFromFixtureVar(STRING&) {
    Refuse(L"ReadFromFixtureVar");
}

void FITFIXTURECONTAINER::SetName(const STRING&) {
    Refuse(L"SetName");
}

const STRING& FITFIXTURECONTAINER::GetName() {
    Refuse(L"GetName");
}

const char* FITFIXTURECONTAINER::GetType() {
    Refuse(L"GetType");
}

bool FITFIXTURECONTAINER::IsMethod() {
    Refuse(L"IsMethod");
}

bool FITFIXTURECONTAINER::IsField() {
    Refuse(L"IsField");
}

void FITFIXTURECONTAINER::NewInstanceParse(FIXTURE*, PTR<CELLADAPTER>&, const STRING&) {
    Refuse(L"NewInstanceParse");
}

void FITFIXTURECONTAINER::Invoke(PTR<CELLADAPTER>&, PTR<FIXTURE>&) {
    Refuse(L"Invoke");
}

int FITFIXTURECONTAINER::ComputeHashCode() {
    return 0;
}

bool FITFIXTURECONTAINER::TakesParameter() {
    return false;
}

}  // namespace DRAVIX
