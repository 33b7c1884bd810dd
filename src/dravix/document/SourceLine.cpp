#include "dravix/document/SourceLine.h"

#include <cstring>
#include <cwchar>

namespace DRAVIX {

const char kSourceLineAttribute[] = "data-line";

size_t CountLineEnds(const char* aText, size_t aLength) {
    size_t count = 0;
    const char* end = aText + aLength;
    for (const char* p = aText;
         (p = static_cast<const char*>(memchr(p, '\n', static_cast<size_t>(end - p)))) != nullptr; ++p) {
        ++count;
    }
    return count;
}

int SourceLineOfTag(const STRING& aTag) {
    // The reader writes the attribute exactly so, lower case and double-quoted; tags of other
    // origins are not read for it.
    static const wchar_t kPattern[] = L" data-line=\"";
    const wchar_t* tag = aTag.GetBuffer();
    const wchar_t* found = std::wcsstr(tag, kPattern);
    if (found == nullptr) {
        return 0;
    }
    const wchar_t* digit = found + (sizeof kPattern / sizeof kPattern[0]) - 1;
    long long line = 0;
    for (; *digit >= L'0' && *digit <= L'9'; ++digit) {
        line = line * 10 + (*digit - L'0');
        if (line > 0x7FFFFFFF) {
            return 0;
        }
    }
    return *digit == L'"' ? static_cast<int>(line) : 0;
}

}  // namespace DRAVIX
