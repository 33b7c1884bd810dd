#include "tools/StringWriter.h"

namespace DRAVIX {

STRINGWRITER::STRINGWRITER() : closed(false) {}

STRINGWRITER::~STRINGWRITER() {
    // During destruction this reaches STRINGWRITER's own Close, not an override in a derived
    // class.
    Close();
}

void STRINGWRITER::Write(const STRING& aText) {
    text += aText;
}

void STRINGWRITER::Append(const wchar_t* aText) {
    if (aText != nullptr) {
        text += aText;
    }
}

void STRINGWRITER::Printf(const wchar_t* aFormat, ...) {
    va_list arguments;
    va_start(arguments, aFormat);
    const wchar_t* formatted = FormatToScratch(aFormat, arguments);
    va_end(arguments);
    text += formatted;
}

void STRINGWRITER::Close() {
    closed = true;
}

STRING STRINGWRITER::GetString() {
    return text;
}

}  // namespace DRAVIX
