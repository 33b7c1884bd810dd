// REPLACEMENTFILE: the new content of a file, written where nobody sees it and put in the file's
// place in one step once it is complete, so that the file holds either its old content or the
// whole new one, never a part.
//
// The bytes go to a file without a name (O_TMPFILE) in the folder of the file they replace, so
// that a run that dies before Commit (killed, out of memory, a crash in a fixture) leaves nothing
// behind and the old file as it was; Commit gives the new file a name beside the old one and
// renames it over the old one, which the system does atomically. Where the folder's file system
// has no nameless files, a file with a hidden name beside the target is used instead, and
// removed when the content is abandoned. The new file gets the old file's permission bits, or,
// for a new file, those that creating it with fopen would give. A target that is a symbolic link
// has its link target replaced, as writing through the link would.
//
// A target that exists and is no regular file (a device such as /dev/stdout or /dev/full, a
// pipe) cannot be replaced: it is opened and written directly, as before. So is an existing
// file in a folder where no new file can be made (a file writable in a folder that is not):
// it is then truncated only when writing starts, after the run.
//
// Ownership: owns the descriptor and, until Commit, the new content; the destructor abandons
// content that was not committed. Not copyable. One thread at a time.
#pragma once

#include <string>
#include <sys/types.h>

#include "tools/FileDescriptor.h"

namespace DRAVIX {

class REPLACEMENTFILE {
public:
    REPLACEMENTFILE() = default;
    REPLACEMENTFILE(const REPLACEMENTFILE&) = delete;
    REPLACEMENTFILE& operator=(const REPLACEMENTFILE&) = delete;
    ~REPLACEMENTFILE() { Abandon(); }

    // Makes the file for the new content of aPath; aPath itself is not touched. False, with errno
    // set, when no file can be made there (a missing or read-only folder, no permission).
    // REQUIRES: not open.
    bool Open(const char* aPath);

    bool IsOpen() const { return descriptor.IsOpen(); }

    // Where the new content is written, from its start; a file written directly is truncated
    // now. REQUIRES: IsOpen().
    int StartWriting();

    // Puts what was written in the target's place and closes the file. False, with errno set,
    // when that fails; the target is then as it was (a direct target holds what reached it).
    // REQUIRES: IsOpen().
    bool Commit();

    // Drops what was written; the target stays as it was. Does nothing when not open.
    void Abandon();

    // Replaces aPath's content with aBytes in one step. False, with errno set, when it cannot be
    // written; aPath is then as it was.
    static bool Replace(const char* aPath, const std::string& aBytes);

private:
    FILEDESCRIPTOR descriptor;
    std::string target;         // the file replaced, a symbolic link resolved
    std::string temporary;      // the hidden name of the new content, when it has one
    bool direct = false;        // the target is written directly
    bool truncateLate = false;  // a direct target is a regular file, truncated by StartWriting
    bool keepMode = false;      // the target exists; the new file takes mode
    mode_t mode = 0;
};

}  // namespace DRAVIX
