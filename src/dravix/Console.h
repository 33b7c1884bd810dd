// Console output of wide framework text. The run driver and the fixture engine print their
// lines on standard output through the C library's stdio; wide text is encoded with the same
// windows-1252 encoder that writes documents, so characters that came from a document print as
// the bytes they were read from, and plain ASCII prints unchanged. Main thread only.
#pragma once

#include <string>

#include "tools/String.h"

namespace DRAVIX {

// Writes aText (encoded as windows-1252) to standard output.
void PrintWide(const STRING& aText);

// Writes aText followed by a line feed, as printf("%S\n", text) would.
void PrintWideLine(const STRING& aText);

// The bytes PrintWide would write for aText.
std::string ConsoleBytes(const STRING& aText);

}  // namespace DRAVIX
