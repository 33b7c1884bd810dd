// Fuzz target: reading cell text as the values of typed fields and writing them back
// (FIELDCONVERSION of int, long long, double, bool, STRING and std::string). The input's bytes
// are read both as a windows-1252 document and as a UTF-8 one would give them.
//
// Checks, for every type: a value read from a text is written as a text that reads back as the
// same value, and equal values hash alike. The integers are also compared with the C library's
// reading of the same text (strtoll, base 0, the whole text, white space at either end aside),
// which the fields' "%i" syntax follows.
#include <cerrno>
#include <climits>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "dravix/binding/FieldConversion.h"
#include "tools/Charset.h"
#include "tools/Utf8.h"

namespace {

using DRAVIX::FIELDCONVERSION;
using DRAVIX::STRING;

[[noreturn]] void Fail(const char* aWhat, const STRING& aText) {
    std::string shown =
        DRAVIX::EncodeUtf8(aText.GetBuffer(), static_cast<size_t>(aText.Length()), DRAVIX::UTF8MODE::LOSSLESS);
    fprintf(stderr, "field conversion: %s for the text [%s]\n", aWhat, shown.c_str());
    abort();
}

// The value itself, for the types where reading back must give exactly what was written.
template <class T>
bool Same(const T& aLeft, const T& aRight) {
    return FIELDCONVERSION<T>::Equal(aLeft, aRight);
}
template <>
bool Same(const double& aLeft, const double& aRight) {
    return aLeft == aRight || (std::isnan(aLeft) && std::isnan(aRight));
}

template <class T>
void CheckRoundTrip(const STRING& aText) {
    T value{};
    if (!FIELDCONVERSION<T>::Parse(&value, aText)) {
        return;
    }
    STRING written;
    FIELDCONVERSION<T>::Format(written, value);
    T again{};
    if (!FIELDCONVERSION<T>::Parse(&again, written)) {
        Fail("a written value does not read back", aText);
    }
    if (!Same(value, again)) {
        Fail("a written value reads back as another value", aText);
    }
    if (FIELDCONVERSION<T>::Equal(value, again) && FIELDCONVERSION<T>::Hash(value) != FIELDCONVERSION<T>::Hash(again)) {
        Fail("equal values hash differently", aText);
    }
}

// What strtoll makes of the text as an integer field must read it: nothing but the number,
// white space at either end aside, within [aLowest, aHighest].
bool LibraryInteger(const STRING& aText, long long aLowest, long long aHighest, long long* aValue) {
    std::string narrow;
    for (int i = 0; i < aText.Length(); ++i) {
        wchar_t c = aText.GetBuffer()[i];
        if (c > 0x7F) {
            return false;  // no character beyond ASCII is a sign, a digit or white space here
        }
        narrow += static_cast<char>(c);
    }
    size_t end = narrow.find_last_not_of(" \t\n\v\f\r");
    narrow.erase(end == std::string::npos ? 0 : end + 1);
    size_t begin = narrow.find_first_not_of(" \t\n\v\f\r");
    narrow.erase(0, begin == std::string::npos ? narrow.size() : begin);
    if (narrow.empty()) {
        return false;
    }
    char* stop = nullptr;
    errno = 0;
    long long value = strtoll(narrow.c_str(), &stop, 0);
    if (errno != 0 || *stop != '\0' || value < aLowest || value > aHighest) {
        return false;
    }
    *aValue = value;
    return true;
}

template <class T>
void CheckInteger(const STRING& aText, long long aLowest, long long aHighest) {
    T value{};
    bool read = FIELDCONVERSION<T>::Parse(&value, aText);
    long long expected = 0;
    bool readByLibrary = LibraryInteger(aText, aLowest, aHighest, &expected);
    if (read != readByLibrary) {
        Fail(read ? "an integer field reads a text the C library refuses"
                  : "an integer field refuses a text the C library reads",
             aText);
    }
    if (read && static_cast<long long>(value) != expected) {
        Fail("an integer field reads another value than the C library", aText);
    }
    if (read) {
        STRING written;
        FIELDCONVERSION<T>::Format(written, value);
        std::string decimal = std::to_string(value);
        if (!written.IsEqual(decimal.c_str())) {
            Fail("an integer is not written as its decimal digits", aText);
        }
    }
}

void CheckAll(const STRING& aText) {
    CheckRoundTrip<int>(aText);
    CheckRoundTrip<long long>(aText);
    CheckRoundTrip<double>(aText);
    CheckRoundTrip<bool>(aText);
    CheckRoundTrip<STRING>(aText);
    CheckInteger<int>(aText, INT_MIN, INT_MAX);
    CheckInteger<long long>(aText, LLONG_MIN, LLONG_MAX);
    std::string bytes;
    FIELDCONVERSION<std::string>::Parse(&bytes, aText);
    STRING written;
    FIELDCONVERSION<std::string>::Format(written, bytes);
    std::string again;
    FIELDCONVERSION<std::string>::Parse(&again, written);
    if (again != bytes) {
        Fail("a std::string field does not keep its bytes", aText);
    }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* aData, size_t aSize) {
    const char* bytes = reinterpret_cast<const char*>(aData);
    // Cells end at a NUL, as documents do.
    std::wstring asWindows1252 = DRAVIX::DecodeText(DRAVIX::TEXTENCODING::WINDOWS1252, bytes, aSize);
    std::wstring asUtf8 = DRAVIX::DecodeText(DRAVIX::TEXTENCODING::UTF8, bytes, aSize);
    CheckAll(STRING(asWindows1252.c_str()));
    CheckAll(STRING(asUtf8.c_str()));
    return 0;
}
