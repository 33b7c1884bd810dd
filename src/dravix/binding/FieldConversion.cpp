// The conversions of the built-in field types.
#include "dravix/binding/FieldConversion.h"

#include <charconv>
#include <climits>
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "dravix/engine/Console.h"

namespace DRAVIX {

namespace {

// The white space the C library's numeric conversions skip in front of a number.
bool IsWhiteSpace(wchar_t aCharacter) {
    return aCharacter == L' ' || (aCharacter >= L'\t' && aCharacter <= L'\r');
}

// The characters of aText without white space at either end, as [aBegin, aEnd).
void TrimWhiteSpace(const STRING& aText, const wchar_t*& aBegin, const wchar_t*& aEnd) {
    aBegin = aText.GetBuffer();
    aEnd = aBegin + aText.Length();
    while (aBegin < aEnd && IsWhiteSpace(*aBegin)) ++aBegin;
    while (aEnd > aBegin && IsWhiteSpace(aEnd[-1])) --aEnd;
}

int DigitValue(wchar_t aCharacter) {
    if (aCharacter >= L'0' && aCharacter <= L'9') return aCharacter - L'0';
    if (aCharacter >= L'a' && aCharacter <= L'f') return aCharacter - L'a' + 10;
    if (aCharacter >= L'A' && aCharacter <= L'F') return aCharacter - L'A' + 10;
    return 99;
}

// Reads the whole trimmed text as one integer in the "%i" syntax and answers whether it is one
// and lies within [aLowest, aHighest]. The digits are gathered as an unsigned magnitude that
// refuses to overflow, so no text can wrap around into a small value.
bool ParseWholeInteger(const STRING& aText, long long aLowest, long long aHighest, long long* aValue) {
    const wchar_t* at;
    const wchar_t* end;
    TrimWhiteSpace(aText, at, end);
    bool negative = false;
    if (at < end && (*at == L'+' || *at == L'-')) {
        negative = *at == L'-';
        ++at;
    }
    int base = 10;
    if (end - at >= 2 && at[0] == L'0' && (at[1] == L'x' || at[1] == L'X')) {
        base = 16;
        at += 2;
    } else if (at < end && at[0] == L'0') {
        base = 8;
    }
    if (at == end) return false;
    unsigned long long magnitude = 0;
    for (; at < end; ++at) {
        int digit = DigitValue(*at);
        if (digit >= base) return false;
        if (magnitude > (ULLONG_MAX - static_cast<unsigned long long>(digit)) / static_cast<unsigned long long>(base)) {
            return false;
        }
        magnitude = magnitude * static_cast<unsigned long long>(base) + static_cast<unsigned long long>(digit);
    }
    if (negative) {
        // The most negative value has one more unit than the most positive one.
        unsigned long long limit = static_cast<unsigned long long>(-(aLowest + 1)) + 1;
        if (magnitude > limit) return false;
        *aValue = magnitude == 0 ? 0 : -static_cast<long long>(magnitude - 1) - 1;
    } else {
        if (magnitude > static_cast<unsigned long long>(aHighest)) return false;
        *aValue = static_cast<long long>(magnitude);
    }
    return true;
}

// Decimal digits with a leading "-": the "%i" text, written by hand because it is called for
// every compared or shown cell.
void FormatDecimal(STRING& aOut, long long aValue) {
    wchar_t digits[24];
    int position = 24;
    unsigned long long magnitude =
        aValue < 0 ? 0ull - static_cast<unsigned long long>(aValue) : static_cast<unsigned long long>(aValue);
    do {
        digits[--position] = static_cast<wchar_t>(L'0' + magnitude % 10);
        magnitude /= 10;
    } while (magnitude != 0);
    if (aValue < 0) digits[--position] = L'-';
    aOut.Reset();
    aOut.Append(digits + position, 24 - position);
}

// The position of a double on a line where neighbouring values are neighbouring integers, so
// that the distance between two values counts the doubles between them (units in the last
// place). Negative values are mirrored below zero; both zeros map to 0.
int64_t OrderedBits(double aValue) {
    int64_t bits;
    std::memcpy(&bits, &aValue, sizeof bits);
    return bits < 0 ? INT64_MIN - bits : bits;
}

}  // namespace

void FIELDCONVERSION<int>::Format(STRING& aOut, int aValue) {
    FormatDecimal(aOut, aValue);
}

bool FIELDCONVERSION<int>::Parse(int* aDestination, const STRING& aText) {
    long long value = 0;
    if (!ParseWholeInteger(aText, INT_MIN, INT_MAX, &value)) return false;
    *aDestination = static_cast<int>(value);
    return true;
}

void FIELDCONVERSION<long long>::Format(STRING& aOut, long long aValue) {
    FormatDecimal(aOut, aValue);
}

bool FIELDCONVERSION<long long>::Parse(long long* aDestination, const STRING& aText) {
    return ParseWholeInteger(aText, LLONG_MIN, LLONG_MAX, aDestination);
}

void FIELDCONVERSION<double>::Format(STRING& aOut, double aValue) {
    // Without a precision, to_chars writes the fewest digits that read back as the same value.
    char text[64];
    double magnitude = std::fabs(aValue);
    std::to_chars_result written = (magnitude >= 1e-4 && magnitude < 1e15) || magnitude == 0
                                       ? std::to_chars(text, text + sizeof text, aValue, std::chars_format::fixed)
                                       : std::to_chars(text, text + sizeof text, aValue);
    aOut = ConsoleText(std::string(text, written.ptr));
}

bool FIELDCONVERSION<double>::Parse(double* aDestination, const STRING& aText) {
    const wchar_t* at;
    const wchar_t* end;
    TrimWhiteSpace(aText, at, end);
    // from_chars reads a "-" but no "+": a "+" is taken off here, and a sign after it refused.
    bool plus = at < end && *at == L'+';
    if (plus) ++at;
    std::string text;
    for (; at < end; ++at) {
        if (*at > 0x7F) return false;
        text += static_cast<char>(*at);
    }
    if (text.empty() || (plus && text[0] == '-')) return false;
    double value = 0;
    std::from_chars_result read = std::from_chars(text.data(), text.data() + text.size(), value);
    if (read.ec != std::errc() || read.ptr != text.data() + text.size()) return false;
    *aDestination = value;
    return true;
}

int FIELDCONVERSION<double>::Hash(double aValue) {
    int64_t bits = OrderedBits(aValue);
    return static_cast<int>(bits ^ (bits >> 32));
}

bool FIELDCONVERSION<double>::Equal(double aLeft, double aRight) {
    if (std::isnan(aLeft) || std::isnan(aRight)) return std::isnan(aLeft) && std::isnan(aRight);
    if (aLeft == aRight) return true;
    // Infinities are only equal to themselves; a finite value next to the largest double is
    // not rounding noise of an infinity.
    if (std::isinf(aLeft) || std::isinf(aRight)) return false;
    int64_t left = OrderedBits(aLeft);
    int64_t right = OrderedBits(aRight);
    uint64_t distance = left > right ? static_cast<uint64_t>(left) - static_cast<uint64_t>(right)
                                     : static_cast<uint64_t>(right) - static_cast<uint64_t>(left);
    return distance <= 4;
}

void FIELDCONVERSION<bool>::Format(STRING& aOut, bool aValue) {
    aOut = aValue ? L"true" : L"false";
}

bool FIELDCONVERSION<bool>::Parse(bool* aDestination, const STRING& aText) {
    static const wchar_t* const kTrueWords[] = {L"true", L"yes", L"1"};
    static const wchar_t* const kFalseWords[] = {L"false", L"no", L"0"};
    const wchar_t* text = aText.GetBuffer();
    for (const wchar_t* word : kTrueWords) {
        if (CompareIgnoreCase(text, word) == 0) {
            *aDestination = true;
            return true;
        }
    }
    for (const wchar_t* word : kFalseWords) {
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

// A std::string holds the bytes of a text in the encoding of the document being run, which is the
// encoding its console lines print in: windows-1252 or UTF-8, both lossless for text read from
// the document.
void FIELDCONVERSION<std::string>::Format(STRING& aOut, const std::string& aValue) {
    aOut = ConsoleText(aValue);
}

bool FIELDCONVERSION<std::string>::Parse(std::string* aDestination, const STRING& aText) {
    *aDestination = ConsoleBytes(aText);
    return true;
}

int FIELDCONVERSION<std::string>::Hash(const std::string& aValue) {
    return ConsoleText(aValue).HashCode();
}

}  // namespace DRAVIX
