// SPOOL: a nameless temporary file that holds bytes a writer has produced but may not yet put
// in its real file.
//
// FILEWRITER keeps a large output here instead of in memory: an annotated document can be
// twice the size of its input, and holding it until the writer is closed would add that much to
// the run's memory. The file is made in the folder of the output (so it lives on the same disk,
// not in a memory-backed temporary folder) with O_TMPFILE: it has no name, no other process can
// open it, and the system removes it when it is closed or the program ends, however it ends.
//
// Ownership: owns its file descriptor, closed by the destructor. Copying: not copyable.
// Threads: one thread at a time.
#pragma once

#include <cstddef>

namespace DRAVIX {

class SPOOL {
public:
    SPOOL() = default;
    ~SPOOL();
    SPOOL(const SPOOL&) = delete;
    SPOOL& operator=(const SPOOL&) = delete;

    // Makes the file in the folder of aFileName (the current folder when the name has no "/").
    // False when the system cannot make one there; the spool then stays unusable.
    bool Open(const char* aFileName);

    // Appends aLength bytes. On a failed or short write (a full disk) false is returned, the
    // spool keeps only the pieces appended before, and it refuses every later piece; the caller
    // keeps those bytes elsewhere.
    bool Append(const char* aBytes, size_t aLength);

    // Writes everything held to the file descriptor aTarget at its current position. False, with
    // errno set, when that fails (a full disk); part of the bytes may have reached aTarget.
    bool CopyTo(int aTarget) const;

    // Closes the file; its bytes are gone.
    void Close();

private:
    int fd = -1;
    size_t size = 0;
    bool refusing = false;
};

}  // namespace DRAVIX
