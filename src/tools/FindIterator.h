// FINDITERATOR: a reference-counted iterator over the directory entries that match a
// path pattern such as "reports/*.html" or "sub1/sub2". FINDITERATORIMPL implements it
// on the POSIX directory calls; FINDFILEINFO is the value describing one entry.
//
// Patterns: the part after the last "/" or "\" may hold "*" (any run of characters)
// and "?" (any one character); the folder part is taken literally. A pattern without
// wildcards names one entry, which is returned when it exists. Entries come in the
// order the directory yields them, "." and ".." included when the pattern matches
// them.
//
// Ownership: iterators are held through PTR<FINDITERATOR>; the open directory stream
// belongs to the iterator and is closed when the last PTR lets go. FINDFILEINFO is a
// plain copyable value.
// Threads: main thread only (see Object.h).
#pragma once

#include <cstdint>
#include <string>

#include "tools/RefCounted.h"
#include "tools/String.h"
#include "tools/Value.h"

namespace DRAVIX {

// One entry found by a search. Copyable.
class FINDFILEINFO {
public:
    FINDFILEINFO();
    FINDFILEINFO(const STRING& aFileName, int aFileTime, int aIsDirectory, int64_t aModified = 0);
    FINDFILEINFO(const FINDFILEINFO& aOther);
    FINDFILEINFO& operator=(const FINDFILEINFO& aOther);
    virtual ~FINDFILEINFO();

    // The entry's name without its folder.
    const STRING& GetFileName() const { return fileName; }

    // Time of day of the last write, local time, as an MS-DOS time word:
    // hours in bits 15-11, minutes in bits 10-5, seconds / 2 in bits 4-0.
    int GetFileTime() const { return fileTime; }

    // The last write in seconds since 1970 (UTC); 0 when the search did not say.
    int64_t GetModified() const { return modified; }

    // 1 for a folder, 0 otherwise.
    int IsDirectory() const { return isDirectory; }

private:
    STRING fileName;
    int fileTime;
    int isDirectory;
    int64_t modified;
};

class FINDITERATOR : public REFCOUNTED {
public:
    // Starts a search for aPattern. The caller stores the result in a PTR at once.
    // Throws IOEXCEPTION "Bad pathspec, search failed:  " + aPattern when the platform
    // rejects the pattern as invalid, and "IOEXCEPTION while searching for:  " +
    // aPattern for any other failure except "nothing found", which gives an iterator
    // whose HasNext() is false.
    static VALUE<FINDITERATOR> Create(const STRING& aPattern);

    // True when an entry is waiting; fetches one when none is. Calling it twice in a
    // row does not skip an entry.
    virtual bool HasNext() = 0;

    // The waiting entry (fetched first when needed); the entry is then consumed.
    // At the end throws BOUNDSEXCEPTION "No more files".
    virtual FINDFILEINFO Next() = 0;
};

class FINDITERATORIMPL : public FINDITERATOR {
public:
    // How a failed search start is reported.
    enum FAILURECLASS { NOTHINGFOUND, BADPATHSPEC, SEARCHERROR };

    // Classifies the errno value of a failed search start. Missing entries or folders,
    // malformed or too long names give an empty iteration; an invalid argument is a
    // bad pattern; everything else (access denied, I/O error) is a search error.
    static FAILURECLASS ClassifyStartError(int aErrno);

    explicit FINDITERATORIMPL(const STRING& aPattern);
    FINDITERATORIMPL(const FINDITERATORIMPL&) = delete;
    FINDITERATORIMPL& operator=(const FINDITERATORIMPL&) = delete;
    ~FINDITERATORIMPL() override;

    bool HasNext() override;
    FINDFILEINFO Next() override;

private:
    // Reads entries until one matches; false at the end or on an error.
    bool Fetch();
    // Fills the waiting entry from the named file; false when it cannot be examined.
    bool Describe(const char* aPath, const char* aName);
    void EndSearch();

    void* directory;          // the open DIR stream, null when no search is active
    bool waiting;             // an entry is fetched and not yet returned
    bool single;              // the pattern has no wildcard: at most one entry
    std::string folder;       // folder part of the narrowed pattern, "." when none
    std::string namePattern;  // name part of the narrowed pattern
    FINDFILEINFO entry;       // the waiting entry
};

}  // namespace DRAVIX
