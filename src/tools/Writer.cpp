#include "tools/Writer.h"

#include <cwchar>

namespace DRAVIX {

WRITER::~WRITER() = default;

const wchar_t* WRITER::FormatToScratch(const wchar_t* aFormat, va_list aArguments) {
    if (wcscmp(aFormat, L"%s") == 0) {
        // Printing a document passes every piece through "%s"; handing the piece on
        // unchanged gives the same text without copying it through the buffer.
        va_list copy;
        va_copy(copy, aArguments);
        const wchar_t* text = va_arg(copy, const wchar_t*);
        va_end(copy);
        return text != nullptr ? text : L"(null)";
    }
    return FormatIntoScratch(aFormat, aArguments, nullptr);
}

}  // namespace DRAVIX
