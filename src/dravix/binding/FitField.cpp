// The parse-failure message and the value-less adapter.
#include "dravix/binding/FitField.h"

namespace DRAVIX {

STRING ParseFailureMessage(const STRING& aName, const wchar_t* aTypeText, const STRING& aText) {
    STRING message(L"Failed to parse a field:  expected type");
    // An adapter that was never given a name through SetName has an empty one, and the quoted
    // clause is then left out. With name "age", type text "int" and text "x" the message starts:
    // Failed to parse a field:  expected type for field named "age" was:  int.
    if (aName.Length() != 0) {
        message += L" for field named \"";
        message += aName;
        message += L"\"";
    }
    message += L" was:  ";
    message += aTypeText;
    message += L".  String that failed to parse to expected type was:  ";
    message += aText;
    return message;
}

void FITFIELD<void>::WriteToFixtureVar(const STRING&) {
    ThrowAdapterException(L"Cannot assign to void");
}

void FITFIELD<void>::ReadFromFixtureVar(STRING&) {
    ThrowAdapterException(L"Cannot read from void");
}

void FITFIELD<void>::SetName(const STRING& aName) {
    name = aName;
}

const STRING& FITFIELD<void>::GetName() {
    return name;
}

const char* FITFIELD<void>::GetType() {
    return "void";
}

bool FITFIELD<void>::IsMethod() {
    return false;
}

bool FITFIELD<void>::IsField() {
    return true;
}

FIXTURE* FITFIELD<void>::GetFixtureValue() {
    // No return follows, here or in the other refusing methods with a result, so they depend on
    // ThrowAdapterException never coming back.
    ThrowAdapterException(L"Not a fixture");
}

void FITFIELD<void>::NewInstanceParse(FIXTURE*, PTR<CELLADAPTER>& aOut, const STRING&) {
    // The new adapter starts unnamed; this one's name is not passed on.
    aOut = new FITFIELD<void>(RUNTIMEADAPTER());
}

void FITFIELD<void>::Invoke(PTR<CELLADAPTER>&, PTR<FIXTURE>&) {
    ThrowAdapterException(L"Not a method");
}

int FITFIELD<void>::ComputeHashCode() {
    ThrowAdapterException(L"Cannot get hashcode to void");
}

// Raises even for two void adapters: there is no fallback to comparing cell texts as in
// FITFIELDBASE.
bool FITFIELD<void>::IsEqualTo(CELLADAPTER*) {
    ThrowAdapterException(L"Cannot test hashcode for equality");
}

}  // namespace DRAVIX
