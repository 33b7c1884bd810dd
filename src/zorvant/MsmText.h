// Small text routines of the messenger session: the integer conversions of the platform's string
// library (strict, and with a default) and containment tests. Free functions without state; any
// thread may call them.
#pragma once

#include <string>

namespace ZORVANT {

// Converts a decimal integer: optional leading blanks, an optional sign, then digits only, within
// the range of a signed 32-bit number. Anything else throws platform::Exception with the message
// "'<text>' is not a valid integer value", as the platform's conversion does.
int StrToInt(const std::string& aText);

// The same conversion, returning aDefault instead of throwing.
int StrToIntDef(const std::string& aText, int aDefault) noexcept;

// printf-style formatting into a new string of any length.
std::string FormatText(const char* aFormat, ...) __attribute__((format(printf, 1, 2)));

inline bool Contains(const std::string& aText, const char* aPart) {
    return aText.find(aPart) != std::string::npos;
}

inline bool StartsWith(const std::string& aText, const char* aPrefix) {
    return aText.rfind(aPrefix, 0) == 0;
}

}  // namespace ZORVANT
