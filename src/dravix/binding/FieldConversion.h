// FIELDCONVERSION<T>: how values of one field type are read from cell text, written back as
// cell text, hashed and compared. FITFIELD<T> (FitField.h) carries every value between a
// cell and a fixture through it, so it is also the extension point for a program's own types:
// FIT_FIELD, FIT_TEST and FIT_ENTER (Declaration.h) accept every type T for which
// FIELDCONVERSION<T> is specialised.
//
// Built in: int, long long, double, bool, STRING and std::string. A program adds a type of its
// own by specialising the template in namespace DRAVIX, before the first fixture declaration
// that names the type:
//
//   template <>
//   struct DRAVIX::FIELDCONVERSION<Money> {
//       static const char* TypeText() { return "Money"; }            // GetType, for messages
//       static const wchar_t* ParseTypeText() { return L"Money"; }   // named by parse failures
//       static void Format(DRAVIX::STRING& aOut, const Money& aValue);       // replaces aOut
//       static bool Parse(Money* aDestination, const DRAVIX::STRING& aText);  // false: no Money
//       static int Hash(const Money& aValue);
//       static bool Equal(const Money& aLeft, const Money& aRight);
//   };
//
// Parse answers false and leaves *aDestination alone when the text is not a value of the type;
// the adapter then raises the parse-failure PARSEEXCEPTION that names ParseTypeText. Equal
// decides whether an expected cell is right. T must be default-constructible and
// copy-assignable. The conversions of the built-in types may be reused by a specialisation
// (for example FIELDCONVERSION<long long>::Parse for the digits of an amount).
//
// Ownership: the conversions are static functions without state. Threads: main thread only
// (see Object.h), like every STRING.
#pragma once

#include <string>

#include "tools/String.h"

namespace DRAVIX {

template <class T>
struct FIELDCONVERSION;

// Whether FIELDCONVERSION<T> is specialised, so that a field of an unknown type is refused
// with a message instead of a page of template errors.
template <class T>
concept HASFIELDCONVERSION = requires {
    FIELDCONVERSION<T>::TypeText();
};

template <>
struct FIELDCONVERSION<int> {
    // The type name GetType reports, and the one parse-failure messages name.
    static const char* TypeText() { return "signed int"; }
    static const wchar_t* ParseTypeText() { return L"int"; }
    // Decimal digits with a leading "-" for negative values.
    static void Format(STRING& aOut, int aValue);
    // The whole text, white space at either end aside, must be one number in the C "%i"
    // syntax (an optional sign, then hexadecimal after "0x", octal after a leading "0",
    // decimal otherwise) whose value fits 32 bits: "1,000", "12.9", "100abc" and
    // "99999999999" fail rather than yield a prefix or a wrapped value.
    static bool Parse(int* aDestination, const STRING& aText);
    static int Hash(int aValue) { return aValue; }
    static bool Equal(int aLeft, int aRight) { return aLeft == aRight; }
};

template <>
struct FIELDCONVERSION<long long> {
    static const char* TypeText() { return "signed long long"; }
    static const wchar_t* ParseTypeText() { return L"long long"; }
    static void Format(STRING& aOut, long long aValue);
    // As for int, with the 64-bit range.
    static bool Parse(long long* aDestination, const STRING& aText);
    static int Hash(long long aValue) { return static_cast<int>(aValue ^ (aValue >> 32)); }
    static bool Equal(long long aLeft, long long aRight) { return aLeft == aRight; }
};

template <>
struct FIELDCONVERSION<double> {
    static const char* TypeText() { return "double"; }
    static const wchar_t* ParseTypeText() { return L"double"; }
    // The shortest text that reads back as the same value: 12.5, not 12.500000. Values from
    // 0.0001 up to 10^15 are written with a decimal point only (1000000, 0.001), others in
    // whichever of the two notations is shorter (1e+20); "inf", "-inf" and "nan" as such.
    static void Format(STRING& aOut, double aValue);
    // The whole text, white space at either end aside, must be one decimal number (an
    // optional sign, digits with an optional decimal point, an optional exponent) or inf,
    // infinity or nan in any letter case. A value too large or too small for a double fails,
    // as do "1,5" and "12abc".
    static bool Parse(double* aDestination, const STRING& aText);
    // Of the bits; two values that Equal accepts within rounding noise may hash differently.
    static int Hash(double aValue);
    // Equal values, two NaNs, or values that differ only by floating-point rounding noise: at
    // most four units in the last place (0.1 + 0.2 equals 0.3). Anything further apart is a
    // different value, however close.
    static bool Equal(double aLeft, double aRight);
};

template <>
struct FIELDCONVERSION<bool> {
    static const char* TypeText() { return "bool"; }
    static const wchar_t* ParseTypeText() { return L"bool"; }
    // "true" or "false", lower case.
    static void Format(STRING& aOut, bool aValue);
    // The whole text, ignoring letter case: "true", "yes", "1" give true; "false", "no",
    // "0" give false; anything else (also with blanks around it) fails.
    static bool Parse(bool* aDestination, const STRING& aText);
    static int Hash(bool aValue) { return aValue ? 1 : 0; }
    static bool Equal(bool aLeft, bool aRight) { return aLeft == aRight; }
};

template <>
struct FIELDCONVERSION<STRING> {
    static const char* TypeText() { return "DRAVIX::STRING"; }
    static const wchar_t* ParseTypeText() { return L"DRAVIX::STRING"; }
    static void Format(STRING& aOut, const STRING& aValue);
    // Copies the text; always succeeds.
    static bool Parse(STRING* aDestination, const STRING& aText);
    // The sum of the character codes.
    static int Hash(const STRING& aValue);
    // Exact, case-sensitive equality of the whole texts.
    static bool Equal(const STRING& aLeft, const STRING& aRight);
};

// A std::string holds the cell's text as the document's own bytes: UTF-8 for a document that
// declares UTF-8, windows-1252 for every other document (the encoding its console lines print
// in). Both are lossless for text read from the document, so a value goes back unchanged.
template <>
struct FIELDCONVERSION<std::string> {
    static const char* TypeText() { return "std::string"; }
    static const wchar_t* ParseTypeText() { return L"std::string"; }
    static void Format(STRING& aOut, const std::string& aValue);
    // Copies the text; always succeeds.
    static bool Parse(std::string* aDestination, const STRING& aText);
    // The hash of the same text as a STRING.
    static int Hash(const std::string& aValue);
    // Exact equality of the bytes.
    static bool Equal(const std::string& aLeft, const std::string& aRight) { return aLeft == aRight; }
};

}  // namespace DRAVIX
