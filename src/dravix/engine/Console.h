// Console output of wide framework text. The run driver and the fixture engine print their
// lines on standard output through the C library's stdio. Wide text is encoded in the encoding
// of the document being run (see CONSOLEENCODING), so characters that came from a document
// print as the bytes they were read from, and plain ASCII prints unchanged; outside a document
// run the encoding is windows-1252. Threads: main thread only (see Object.h).
#pragma once

#include <cstdio>
#include <string>

#include "tools/Charset.h"
#include "tools/String.h"

namespace DRAVIX {

// Writes aText, encoded for the console, to standard output.
void PrintWide(const STRING& aText);

// Writes aText followed by a line feed, as printf("%S\n", text) would.
void PrintWideLine(const STRING& aText);

// Writes bytes that are console text already (a child's output, a line made of names) to aStream.
void WriteBytes(FILE* aStream, const std::string& aBytes);

// The bytes PrintWide would write for aText, for lines written by other means (standard
// error, a summary).
std::string ConsoleBytes(const STRING& aText);
std::string ConsoleBytes(const wchar_t* aText, size_t aLength);

// aBytes with every control character (the bytes below 0x20, and 0x7F) written as an escape
// ("\n", "\r", "\t", "\x1b"), for console lines that show a name: a file name may hold any of
// them, and printed raw one would break the line in two or move the terminal's cursor.
std::string EscapeControls(const std::string& aBytes);
// The same for wide text: the characters below U+0020, and U+007F.
STRING EscapeControls(const STRING& aText);

// The encoding console lines are printed in now.
TEXTENCODING GetConsoleEncoding();

// Makes the console print in a document's encoding for as long as the object lives, and
// restores the encoding before it on destruction, also when an exception unwinds. Not copyable.
class CONSOLEENCODING {
public:
    explicit CONSOLEENCODING(TEXTENCODING aEncoding);
    CONSOLEENCODING(const CONSOLEENCODING&) = delete;
    CONSOLEENCODING& operator=(const CONSOLEENCODING&) = delete;
    ~CONSOLEENCODING();

private:
    TEXTENCODING previous;
};

}  // namespace DRAVIX
