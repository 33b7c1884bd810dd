// The fixed failures of the fixture-container adapter.
#include "dravix/FitFixtureContainer.h"

#include "dravix/FitField.h"

namespace DRAVIX {

// Reaching one of the throwing methods here means a container was used as if it were a single
// named value. Each message names the method that was called, so the reason alone identifies the
// wrong call.
void FITFIXTURECONTAINER::WriteToFixtureVar(const STRING&) {
    ThrowAdapterException(L"Cannot WriteToFixtureVar on FITFIXTURECONTAINER CELLADAPTER");
}

void FITFIXTURECONTAINER::ReadFromFixtureVar(STRING&) {
    ThrowAdapterException(L"Cannot ReadFromFixtureVar on FITFIXTURECONTAINER CELLADAPTER");
}

void FITFIXTURECONTAINER::SetName(const STRING&) {
    ThrowAdapterException(L"Cannot SetName on FITFIXTURECONTAINER CELLADAPTER");
}

// With no name to refer to, throwing also avoids having to return a reference to something.
const STRING& FITFIXTURECONTAINER::GetName() {
    ThrowAdapterException(L"Cannot GetName on FITFIXTURECONTAINER CELLADAPTER");
}

const char* FITFIXTURECONTAINER::GetType() {
    ThrowAdapterException(L"Cannot GetType on FITFIXTURECONTAINER CELLADAPTER");
}

bool FITFIXTURECONTAINER::IsMethod() {
    ThrowAdapterException(L"Cannot IsMethod on FITFIXTURECONTAINER CELLADAPTER");
}

bool FITFIXTURECONTAINER::IsField() {
    ThrowAdapterException(L"Cannot IsField on FITFIXTURECONTAINER CELLADAPTER");
}

void FITFIXTURECONTAINER::NewInstanceParse(FIXTURE*, PTR<CELLADAPTER>&, const STRING&) {
    ThrowAdapterException(L"Cannot NewInstanceParse on FITFIXTURECONTAINER CELLADAPTER");
}

void FITFIXTURECONTAINER::Invoke(PTR<CELLADAPTER>&, PTR<FIXTURE>&) {
    ThrowAdapterException(L"Cannot Invoke on FITFIXTURECONTAINER CELLADAPTER");
}

// Every container hashes to the same value, so equal containers cannot differ in hash, but the
// hash cannot tell two containers apart.
int FITFIXTURECONTAINER::ComputeHashCode() {
    return 0;
}

// Answered rather than refused, so a caller may ask this without handling an exception.
bool FITFIXTURECONTAINER::TakesParameter() {
    return false;
}

} // namespace DRAVIX
