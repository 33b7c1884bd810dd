// STRINGWRITER: a WRITER that collects text in memory.
//
// Ownership: owns the collected text; GetString() hands out a copy. Closing only sets
// a flag: text written after Close() is still appended.
// Copying: not copyable. Threads: main thread only (see Object.h).
#pragma once

#include "tools/Writer.h"

namespace DRAVIX {

class STRINGWRITER : public WRITER {
public:
    STRINGWRITER();
    ~STRINGWRITER() override;

    // Appends aText, before and after Close() alike.
    void Write(const STRING& aText) override;

    // Appends the formatted text.
    void Printf(const wchar_t* aFormat, ...) override;

    // Sets the closed flag.
    void Close() override;

    // A copy of the collected text.
    virtual STRING GetString();

    bool IsClosed() const { return closed; }

    // The collected text without a copy; valid until the writer next changes.
    const STRING& GetText() const { return text; }

    // Appends the NUL-terminated aText; a null pointer appends nothing.
    void Append(const wchar_t* aText);

private:
    bool closed;
    STRING text;
};

}  // namespace DRAVIX
