// Conversions between cell text and field values, and the value-less adapter.
#include "dravix/FitField.h"

#include <cwchar>

namespace DRAVIX {

// Throws a heap-allocated exception by pointer, so the handler that catches EXCEPTION* has to
// delete it. Control does not come back from here, which is why value-returning methods below can
// end with this call and no return statement.
void ThrowAdapterException(const wchar_t* aReason) {
    throw new EXCEPTION(aReason);
}

void FIELDCONVERSION<int>::Format(STRING& aOut, int aValue) {
    // Written by hand rather than through the formatter: it yields exactly the "%i"
    // text and is called for every compared or shown cell.
    wchar_t digits[16];
    // The digits come out lowest first, so the buffer is filled from its end. For -42, position
    // goes 16, 15, 14 for the digits and 13 for the sign, and the last three characters are
    // appended.
    int position = 16;
    // Negating as unsigned keeps the lowest int defined: -2147483648 gives the magnitude
    // 2147483648, which has no positive int.
    unsigned int magnitude = aValue < 0 ? 0u - static_cast<unsigned int>(aValue) : static_cast<unsigned int>(aValue);
    // The body runs before the test so that zero still yields one digit, "0".
    do {
        digits[--position] = static_cast<wchar_t>(L'0' + magnitude % 10);
        magnitude /= 10;
    } while (magnitude != 0);
    if (aValue < 0) digits[--position] = L'-';
    aOut.Reset();
    aOut.Append(digits + position, 16 - position);
}

bool FIELDCONVERSION<int>::Parse(int* aDestination, const STRING& aText) {
    int value = 0;
    // "%i" takes the base from the prefix: "0x1F" reads as 31 and "010" as 8. Comparing with 1
    // rejects both text without a number (0) and empty text (EOF). The local value leaves the
    // destination untouched on failure.
    if (std::swscanf(aText.GetBuffer(), L"%i", &value) != 1) return false;
    *aDestination = value;
    return true;
}

void FIELDCONVERSION<bool>::Format(STRING& aOut, bool aValue) {
    // Both words are also the first entries in the lists of Parse, so a formatted value reads back
    // as itself.
    aOut = aValue ? L"true" : L"false";
}

// Tries the true words, then the false words, ignoring case. Text in neither list returns false
// and leaves the destination as it was.
bool FIELDCONVERSION<bool>::Parse(bool* aDestination, const STRING& aText) {
    static const wchar_t* const trueWords[] = {L"true", L"yes", L"1"};
    static const wchar_t* const falseWords[] = {L"false", L"no", L"0"};
    const wchar_t* text = aText.GetBuffer();
    for (const wchar_t* word : trueWords) {
        if (CompareIgnoreCase(text, word) == 0) {
            *aDestination = true;
            return true;
        }
    }
    for (const wchar_t* word : falseWords) {
        if (CompareIgnoreCase(text, word) == 0) {
            *aDestination = false;
            return true;
        }
    }
    return false;
}

void FIELDCONVERSION<STRING>::Format(STRING& aOut, const STRING& aValue) {
    aOut = aValue;
}

// Text needs no conversion, so this cannot report a parse failure, even for an empty cell.
bool FIELDCONVERSION<STRING>::Parse(STRING* aDestination, const STRING& aText) {
    *aDestination = aText;
    return true;
}

int FIELDCONVERSION<STRING>::Hash(const STRING& aValue) {
    return aValue.HashCode();
}

bool FIELDCONVERSION<STRING>::Equal(const STRING& aLeft, const STRING& aRight) {
    return aLeft.IsEqual(aRight);
}

STRING ParseFailureMessage(const STRING& aName, const wchar_t* aTypeText, const STRING& aText) {
    STRING message(L"Failed to parse a field:  expected type");
    // An unnamed field leaves out the whole name clause; one named age adds: for field named
    // "age".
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

// There is no value behind this adapter, so whatever would read, write, hash, compare or invoke
// one throws, while the questions about name and kind are answered.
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
    ThrowAdapterException(L"Not a fixture");
}

// The fixture and the text are ignored, and aOut receives a fresh adapter that does not take over
// this one's name.
void FITFIELD<void>::NewInstanceParse(FIXTURE*, PTR<CELLADAPTER>& aOut, const STRING&) {
    aOut = new FITFIELD<void>(RUNTIMEADAPTER());
}

void FITFIELD<void>::Invoke(PTR<CELLADAPTER>&, PTR<FIXTURE>&) {
    ThrowAdapterException(L"Not a method");
}

int FITFIELD<void>::ComputeHashCode() {
    ThrowAdapterException(L"Cannot get hashcode to void");
}

bool FITFIELD<void>::IsEqualTo(CELLADAPTER*) {
    ThrowAdapterException(L"Cannot test hashcode for equality");
}

} // namespace DRAVIX
