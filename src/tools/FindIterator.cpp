/*
 * Turns a path pattern into directory entries handed out one at a time. The constructor splits the
 * pattern into folder and name part and looks for the first entry at once, so a search that cannot
 * start fails there and not in a later call. Without a wildcard the one path is examined directly;
 * with one, the folder is opened and read step by step as HasNext or Next asks for more. Both ways
 * fill the single waiting entry, and the waiting flag tells whether it is still to be handed out.
 */
#include "tools/FindIterator.h"

#include <cerrno>
#include <cstring>
#include <ctime>
#include <dirent.h>
#include <sys/stat.h>

#include "tools/Exception.h"

namespace DRAVIX {

namespace {

// Built by appending, because GCC 12 at -O3 reports a false overlap (-Wrestrict) on
// the operator+ chain of std::string.
std::string JoinPath(const std::string& aFolder, const char* aName) {
    std::string path;
    path.reserve(aFolder.size() + 1 + strlen(aName));
    path.append(aFolder);
    path.push_back('/');
    path.append(aName);
    return path;
}

bool HasWildcard(const std::string& aName) {
    return aName.find_first_of("*?") != std::string::npos;
}

// "*" matches any run of characters, "?" exactly one. Backtracks only to the last
// star, so the time is bounded by the product of the two lengths.
bool MatchesPattern(const char* aName, const char* aPattern) {
    // On a mismatch the last star takes one more character and matching resumes after it. Name
    // "aab" with "*ab": the star first takes nothing, "a" matches and "b" fails against the second
    // "a"; the star then takes the first "a" and "ab" matches the rest.
    const char* starPattern = nullptr;
    const char* starName = nullptr;
    while (*aName != '\0') {
        if (*aPattern == '*') {
            starPattern = aPattern++;
            starName = aName;
        } else if (*aPattern == '?' || *aPattern == *aName) {
            ++aPattern;
            ++aName;
        } else if (starPattern != nullptr) {
            aPattern = starPattern + 1;
            aName = ++starName;
        } else {
            return false;
        }
    }
    // Stars left over match an empty run, so "ab*" accepts "ab".
    while (*aPattern == '*') {
        ++aPattern;
    }
    return *aPattern == '\0';
}

int ToDosTime(time_t aTime) {
    struct tm local;
    if (localtime_r(&aTime, &local) == nullptr) {
        return 0;
    }
    // 13:45:30 gives 26624 + 1440 + 15 = 28079. Halving the seconds makes them fit five bits, so
    // 30 and 31 come out the same.
    return (local.tm_hour << 11) | (local.tm_min << 5) | (local.tm_sec / 2);
}

}  // namespace

FINDFILEINFO::FINDFILEINFO() : fileTime(0), isDirectory(0), modified(0) {}

FINDFILEINFO::FINDFILEINFO(const STRING& aFileName, int aFileTime, int aIsDirectory, int64_t aModified)
    : fileName(aFileName), fileTime(aFileTime), isDirectory(aIsDirectory), modified(aModified) {}

FINDFILEINFO::FINDFILEINFO(const FINDFILEINFO& aOther)
    : fileName(aOther.fileName),
      fileTime(aOther.fileTime),
      isDirectory(aOther.isDirectory),
      modified(aOther.modified) {}

FINDFILEINFO& FINDFILEINFO::operator=(const FINDFILEINFO& aOther) {
    fileName = aOther.fileName;
    fileTime = aOther.fileTime;
    isDirectory = aOther.isDirectory;
    modified = aOther.modified;
    return *this;
}

FINDFILEINFO::~FINDFILEINFO() = default;

VALUE<FINDITERATOR> FINDITERATOR::Create(const STRING& aPattern) {
    return VALUE<FINDITERATOR>(new FINDITERATORIMPL(aPattern));
}

FINDITERATORIMPL::FAILURECLASS FINDITERATORIMPL::ClassifyStartError(int aErrno) {
    switch (aErrno) {
        case ENOENT:
        case ENOTDIR:
        case ENAMETOOLONG:
        case ELOOP: return NOTHINGFOUND;
        case EINVAL: return BADPATHSPEC;
        default: return SEARCHERROR;
    }
}

FINDITERATORIMPL::FINDITERATORIMPL(const STRING& aPattern) : directory(nullptr), waiting(false), single(false) {
    // File names go to the C library as 8-bit text, narrowed as everywhere else.
    DYNARRAY<char> narrow;
    aPattern.ToNarrow(narrow);
    const std::string pattern(narrow.GetData());
    size_t separator = pattern.find_last_of("/\\");
    if (separator == std::string::npos) {
        folder.assign(1, '.');
        namePattern.assign(pattern.data(), pattern.size());
    } else {
        // A separator at position 0 is the root itself and is kept; cutting there would leave an
        // empty folder.
        folder.assign(pattern.data(), separator == 0 ? 1 : separator);
        namePattern.assign(pattern.data() + separator + 1, pattern.size() - separator - 1);
    }
    // Windows accepts both separators; the POSIX calls need forward slashes.
    for (char& c : folder) {
        if (c == '\\') {
            c = '/';
        }
    }
    // A pattern that ends in a separator, such as "reports/", names no entry: nothing is opened
    // and HasNext stays false.
    if (namePattern.empty()) {
        return;
    }

    int error = 0;
    if (!HasWildcard(namePattern)) {
        single = true;
        std::string path = JoinPath(folder, namePattern.c_str());
        if (Describe(path.c_str(), namePattern.c_str())) {
            waiting = true;
            return;
        }
        // Saved at once, since later library calls may overwrite errno.
        error = errno;
    } else {
        directory = opendir(folder.c_str());
        if (directory != nullptr) {
            // A folder that opens but holds no match gives an empty iteration, not an exception.
            waiting = Fetch();
            return;
        }
        error = errno;
    }

    switch (ClassifyStartError(error)) {
        case NOTHINGFOUND: return;
        case BADPATHSPEC: throw new IOEXCEPTION(STRING(L"Bad pathspec, search failed:  ") + aPattern);
        case SEARCHERROR: throw new IOEXCEPTION(STRING(L"IOEXCEPTION while searching for:  ") + aPattern);
    }
}

FINDITERATORIMPL::~FINDITERATORIMPL() {
    EndSearch();
}

void FINDITERATORIMPL::EndSearch() {
    // The null check lets this run both at the end of the entries and again from the destructor,
    // with the stream closed once.
    if (directory != nullptr) {
        closedir(static_cast<DIR*>(directory));
        directory = nullptr;
    }
}

bool FINDITERATORIMPL::Describe(const char* aPath, const char* aName) {
    struct stat info;
    // A link is described by its target; a dangling link by the link itself.
    if (stat(aPath, &info) != 0 && lstat(aPath, &info) != 0) {
        return false;
    }
    entry = FINDFILEINFO(STRING(aName), ToDosTime(info.st_mtime), S_ISDIR(info.st_mode) ? 1 : 0,
                         static_cast<int64_t>(info.st_mtime));
    return true;
}

bool FINDITERATORIMPL::Fetch() {
    // After the end the stream is null, so further calls keep returning false.
    if (directory == nullptr) {
        return false;
    }
    DIR* stream = static_cast<DIR*>(directory);
    for (;;) {
        struct dirent* found = readdir(stream);
        if (found == nullptr) {
            // The end, or an error while reading: either way the iteration is over.
            EndSearch();
            return false;
        }
        if (!MatchesPattern(found->d_name, namePattern.c_str())) {
            continue;
        }
        std::string path = JoinPath(folder, found->d_name);
        // An entry that can no longer be examined, for instance one deleted since it was read, is
        // skipped and the search goes on.
        if (Describe(path.c_str(), found->d_name)) {
            return true;
        }
    }
}

bool FINDITERATORIMPL::HasNext() {
    if (!waiting && !single) {
        waiting = Fetch();
    }
    return waiting;
}

FINDFILEINFO FINDITERATORIMPL::Next() {
    if (!HasNext()) {
        throw new BOUNDSEXCEPTION(L"No more files");
    }
    // Clearing the flag consumes the entry; the caller gets a copy, which the next Fetch does not
    // change.
    waiting = false;
    return entry;
}

}  // namespace DRAVIX
