// WRITER: the interface through which annotated documents and footnote files are
// produced. STRINGWRITER collects text in memory; FILEWRITER collects it and writes
// it, encoded as windows-1252, to its file when closed.
//
// Ownership: a writer owns the text it collected. Copying: not copyable.
// Threads: main thread only (see Object.h). Printf of every writer formats through one shared,
// unsynchronised scratch buffer.
#pragma once

#include <cstdarg>

#include "tools/String.h"

namespace DRAVIX {

class WRITER {
public:
    WRITER() = default;
    WRITER(const WRITER&) = delete;
    WRITER& operator=(const WRITER&) = delete;
    virtual ~WRITER();

    // Appends aText.
    virtual void Write(const STRING& aText) = 0;

    // Appends the text that aFormat and the arguments produce (FormatWide rules:
    // "%s" takes a wide string, "%S" an 8-bit one).
    virtual void Printf(const wchar_t* aFormat, ...) = 0;

    // Ends the writer's work; what that means depends on the writer.
    virtual void Close() = 0;

protected:
    // Formats into the scratch buffer shared with STRING::Format and returns the
    // text; valid until the next formatting call. A format that is exactly
    // "%s" is not copied: its argument is returned as it is.
    static const wchar_t* FormatToScratch(const wchar_t* aFormat, va_list aArguments);
};

}  // namespace DRAVIX
