#include "dravix/Console.h"

#include <cstdio>
#include <vector>

#include "tools/Charset.h"

namespace DRAVIX {

void PrintWide(const STRING& aText) {
    const wchar_t* text = aText.GetBuffer();
    size_t length = static_cast<size_t>(aText.Length());
    std::vector<char> bytes(length);
    EncodeWindows1252(text, length, bytes.data());
    fwrite(bytes.data(), 1, length, stdout);
}

void PrintWideLine(const STRING& aText) {
    PrintWide(aText);
    fputc('\n', stdout);
}

}  // namespace DRAVIX
