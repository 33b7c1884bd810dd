/*
 * Turns text into 32-bit integers and builds strings from printf formats. Both conversions share
 * one parser, Convert, which reports failure through its result; they differ in their answer to
 * that, an exception or the caller's default.
 */
#include "zorvant/MsmText.h"

#include <climits>
#include <cstdarg>
#include <cstdio>

#include "platform/PlatformException.h"

namespace ZORVANT {

namespace {

bool Convert(const std::string& aText, int& aValue) noexcept {
    std::size_t i = 0;
    while (i < aText.size() && aText[i] == ' ') ++i;
    bool bNegative = false;
    if (i < aText.size() && (aText[i] == '+' || aText[i] == '-')) {
        bNegative = aText[i] == '-';
        ++i;
    }
    if (i == aText.size()) return false;
    long long value = 0;
    for (; i < aText.size(); ++i) {
        char c = aText[i];
        if (c < '0' || c > '9') return false;
        value = value * 10 + (c - '0');
        // Tested after each digit, so value cannot overflow however long the text is. One more
        // than INT_MAX passes here because "-2147483648" needs it; without the minus sign the
        // range test below refuses it.
        if (value > static_cast<long long>(INT_MAX) + 1) return false;
    }
    if (bNegative) value = -value;
    if (value < INT_MIN || value > INT_MAX) return false;
    aValue = static_cast<int>(value);
    return true;
}

}  // namespace

int StrToInt(const std::string& aText) {
    int value = 0;
    if (!Convert(aText, value)) throw platform::Exception("'" + aText + "' is not a valid integer value");
    return value;
}

int StrToIntDef(const std::string& aText, int aDefault) noexcept {
    int value = 0;
    return Convert(aText, value) ? value : aDefault;
}

std::string FormatText(const char* aFormat, ...) {
    va_list args;
    va_start(args, aFormat);
    va_list copy;
    va_copy(copy, args);
    // This pass only measures. It uses up its argument list, so it works on a copy and leaves args
    // for the pass that writes.
    const int length = std::vsnprintf(nullptr, 0, aFormat, copy);
    va_end(copy);
    std::string text(static_cast<std::size_t>(length > 0 ? length : 0), '\0');
    std::vsnprintf(text.data(), text.size() + 1, aFormat, args);
    va_end(args);
    return text;
}

}  // namespace ZORVANT
