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
// The reverse: the text of bytes in the console's encoding (a located line's prefix, a document's
// own bytes that a field holds). Lossless for both encodings, so that text read from a document
// comes back as it was read.
STRING ConsoleText(const std::string& aBytes);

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

// Locates the console lines of the document being run for as long as the object lives: the
// exception lines the engine prints (FIXTURE::MarkException and MarkFailure) then start with
// "<name>:<line>: " when the marked cell's line is known (SourceLines.h), else "<name>: ". A run
// sets it to the name its lines carry (the input as given, or the path in its suite); while none
// is set, lines are printed exactly as they always were. The findings of the reports name the
// same lines (FINDINGS::Describe). The destructor restores the location before it and forgets
// what the engine noted of the document's tables. aName is bytes as the console prints them.
// Not copyable.
class CONSOLELOCATION {
public:
    explicit CONSOLELOCATION(const std::string& aName);
    CONSOLELOCATION(const CONSOLELOCATION&) = delete;
    CONSOLELOCATION& operator=(const CONSOLELOCATION&) = delete;
    ~CONSOLELOCATION();

private:
    std::string previous;
};

// The name lines are located by now; empty when none is set.
const std::string& GetConsoleLocation();

// While the walk runs the tables of another file that run in the document's run (a set-up or
// tear-down document of a folder run), its lines are located by that file's name, aName; an empty
// name goes back to the document's. Set by the walk (SourceLines.h); forgotten when the location
// ends.
void SetLocatedSection(const std::string& aName);

// Writes aText as a line that starts with the location's "<name>: " (see CONSOLELOCATION), unless
// it names that location already; as PrintWideLine while no location is set.
void PrintLocatedLine(const STRING& aText);

// The start of a located line about source line aLine: "<name>:<line>: ", or "<name>: " when
// aLine is 0; empty when no location is set.
std::string LocationPrefix(int aLine);
// The same for a line of the file aSection, named as SetLocatedSection takes it (empty for the
// document's own), rather than of the file the walk is in now.
std::string LocationPrefix(int aLine, const std::string& aSection);

}  // namespace DRAVIX
