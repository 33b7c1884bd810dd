#include "dravix/Console.h"

#include <cstdio>
#include <vector>

#include "tools/Charset.h"

namespace DRAVIX {

void PrintWide(const STRING& aText) {
    size_t length = static_cast<size_t>(aText.Length());
    if (length == 0) {
        return;
    }
    // Console lines are short; a longer text gets a buffer of its own.
    char shortBuffer[512];
    std::vector<char> longBuffer;
    char* bytes = shortBuffer;
    if (length > sizeof shortBuffer) {
        longBuffer.resize(length);
        bytes = longBuffer.data();
    }
    EncodeWindows1252(aText.GetBuffer(), length, bytes);
    fwrite(bytes, 1, length, stdout);
}

void PrintWideLine(const STRING& aText) {
    PrintWide(aText);
    fputc('\n', stdout);
}

std::string ConsoleBytes(const STRING& aText) {
    std::string bytes(static_cast<size_t>(aText.Length()), '\0');
    EncodeWindows1252(aText.GetBuffer(), bytes.size(), bytes.data());
    return bytes;
}

}  // namespace DRAVIX
