/*
 * Turns the paths a run is given into the paths it writes to, and creates the folders on the way.
 * PrepareOutputPath does the splitting and rebuilding and hands each growing folder prefix to a
 * callback; MakeFolders passes EnsureFolder as that callback. The std::string functions work on
 * byte paths and, apart from IsSameFile, never touch the file system.
 */
#include "dravix/run/OutputPath.h"

#include <cerrno>
#include <sys/stat.h>
#include <sys/types.h>

#include "dravix/document/MarkdownDocument.h"
#include "tools/DynArray.h"
#include "tools/Exception.h"
#include "tools/FindIterator.h"
#include "tools/Ptr.h"
#include "tools/SplitPath.h"

namespace DRAVIX {

namespace {

// Joins a path piece to the path built so far with exactly one "/" between them.
STRING JoinPath(const STRING& aPath, const STRING& aPiece) {
    if (aPath.Length() == 0) {
        return aPiece;
    }
    if (aPath.EndsWith("/")) {
        return aPath + aPiece;
    }
    return aPath + "/" + aPiece;
}

}  // namespace

std::string NameBytes(const STRING& aName) {
    DYNARRAY<char> narrow;
    aName.ToNarrow(narrow);
    // The length is passed explicitly, so the copy does not stop at a zero byte.
    return std::string(&narrow[0], static_cast<size_t>(aName.Length()));
}

std::string OutputPathOf(const std::string& aPath) {
    if (!IsMarkdownName(aPath)) {
        return aPath;
    }
    // Only the last dot counts: "notes.v2.md" becomes "notes.v2.html".
    return aPath.substr(0, aPath.rfind('.')) + ".html";
}

std::string JoinPath(const std::string& aFolder, const std::string& aRelative) {
    if (aRelative.empty()) {
        return aFolder;
    }
    if (!aFolder.empty() && aFolder.back() == '/') {
        return aFolder + aRelative;
    }
    return aFolder + "/" + aRelative;
}

STRING PrepareOutputPath(const STRING& aPath, const std::function<void(const STRING&)>& aEnsureFolder) {
    STRING drive;
    STRING directory;
    STRING name;
    STRING extension;
    SplitPath(aPath, &drive, &directory, &name, &extension);
    DYNARRAY<STRING> pieces;
    Tokenize(pieces, directory, STRING("\\/"));
    STRING path = drive;
    // The pieces carry no separators, so the root is put back here; without it "/a/b.html" would
    // turn into a path relative to the current folder.
    if (directory.StartsWith("\\") || directory.StartsWith("/")) {
        path += STRING("/");
    }
    for (int i = 0; i < pieces.GetSize(); ++i) {
        path = JoinPath(path, pieces[i]);
        // Outermost first, because mkdir creates one level only: for "a/b/c.html" the calls get
        // "a", then "a/b".
        aEnsureFolder(path);
    }
    return JoinPath(path, name + extension);
}

void EnsureFolder(const STRING& aPath) {
    PTR<FINDITERATOR> search(FINDITERATOR::Create(aPath).GetPointer());
    if (search->HasNext()) {
        if (search->Next().IsDirectory()) {
            return;
        }
        throw new EXCEPTION(STRING("Failed to find directory '") + aPath + "', already exists as a file");
    }
    DYNARRAY<char> narrow;
    aPath.ToNarrow(narrow);
    if (mkdir(&narrow[0], 0777) == 0) {
        return;
    }
    // The error number is taken before the message is built, since building it allocates and
    // may change errno.
    const int error = errno;
    // Something else may have created the path between the search and mkdir, so this counts as
    // success.
    if (error == EEXIST) {
        return;
    }
    throw new IOEXCEPTION(STRING("Create folder failed, errno == ") + error);
}

// Inode numbers are unique only within one device, so both are compared. If either path cannot be
// examined, the answer is false.
bool IsSameFile(const std::string& aFirst, const std::string& aSecond) {
    struct stat first;
    struct stat second;
    return stat(aFirst.c_str(), &first) == 0 && stat(aSecond.c_str(), &second) == 0 && first.st_dev == second.st_dev &&
           first.st_ino == second.st_ino;
}

void MakeFolders(const STRING& aFolder) {
    // The name after the last separator is a folder too.
    PrepareOutputPath(aFolder + "/", EnsureFolder);
}

}  // namespace DRAVIX
