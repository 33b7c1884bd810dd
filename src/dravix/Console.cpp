/*
 * Encodes wide text with one process-wide encoding and writes the bytes to standard output, or
 * returns them as a string. CONSOLEENCODING objects swap that encoding for a scope.
 */
#include "dravix/Console.h"

#include <cstdio>
#include <vector>

namespace DRAVIX {

namespace {

TEXTENCODING gEncoding = TEXTENCODING::WINDOWS1252;

}  // namespace

void PrintWide(const STRING& aText) {
    size_t length = static_cast<size_t>(aText.Length());
    if (length == 0) {
        return;
    }
    // Console lines are short; a longer text gets a buffer of its own.
    char shortBuffer[512];
    std::vector<char> longBuffer;
    char* bytes = shortBuffer;
    // Worst-case size, so EncodeText cannot overrun the buffer. At 4 bytes per character, 128
    // characters just fit the short buffer and 129 need the long one.
    size_t room = MaxEncodedBytes(gEncoding) * length;
    if (room > sizeof shortBuffer) {
        longBuffer.resize(room);
        bytes = longBuffer.data();
    }
    fwrite(bytes, 1, EncodeText(gEncoding, aText.GetBuffer(), length, bytes), stdout);
}

void PrintWideLine(const STRING& aText) {
    PrintWide(aText);
    fputc('\n', stdout);
}

TEXTENCODING GetConsoleEncoding() {
    return gEncoding;
}

std::string ConsoleBytes(const STRING& aText) {
    return EncodeText(gEncoding, aText.GetBuffer(), static_cast<size_t>(aText.Length()));
}

std::string ConsoleBytes(const wchar_t* aText, size_t aLength) {
    return EncodeText(gEncoding, aText, aLength);
}

CONSOLEENCODING::CONSOLEENCODING(TEXTENCODING aEncoding) : previous(gEncoding) {
    gEncoding = aEncoding;
}

// Nested objects must end in reverse order of creation, or a stale encoding is put back.
CONSOLEENCODING::~CONSOLEENCODING() {
    gEncoding = previous;
}

}  // namespace DRAVIX
