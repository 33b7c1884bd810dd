/*
 * Finds the documents below a suite folder and reads the tags they declare. PlanRun lists them
 * through ListSuiteDocuments and hands the list to SortOutSetUpDocuments; ReadTagsOf works on the
 * resulting list, so it has to come after. The walk keeps its own stack of folders instead of
 * recursing, and knows folders by device and inode, so that links and different spellings of a
 * path make no difference. Trouble with a single entry is noted in it or left to its run; only an
 * unreadable top folder makes the listing fail.
 */
#include "dravix/suite/SuiteFolder.h"

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <dirent.h>
#include <fcntl.h>
#include <memory>
#include <sys/stat.h>
#include <unistd.h>

#include "dravix/document/DocumentTags.h"
#include "dravix/document/FrontMatter.h"
#include "dravix/document/MarkdownDocument.h"
#include "dravix/run/OutputPath.h"
#include "dravix/suite/SetUpDocuments.h"
#include "tools/FileDescriptor.h"

namespace DRAVIX {

namespace {

// The tags of a document stand in its head; a head longer than this is no test document's.
const size_t kTagsReadAtMost = 64 * 1024;

struct DIRCLOSER {
    void operator()(DIR* aDirectory) const { closedir(aDirectory); }
};
using DIRECTORYSTREAM = std::unique_ptr<DIR, DIRCLOSER>;

// A folder still to be listed, with the identities of the folders on the way to it (itself
// included), which are the ones a link must not lead back to.
struct PENDING {
    std::string relative;  // "" for the suite folder itself, else ends with "/"
    std::vector<FOLDERIDENTITY> ancestors;
};

bool EndsWithIgnoringCase(const std::string& aText, const char* aEnd) {
    size_t length = strlen(aEnd);
    return aText.size() >= length && strncasecmp(aText.c_str() + aText.size() - length, aEnd, length) == 0;
}

}  // namespace

// On failure known stays false, and an unknown identity equals nothing, not even another unknown
// one. An output folder that does not exist yet therefore excludes nothing from the walk.
FOLDERIDENTITY FOLDERIDENTITY::Of(const std::string& aPath) {
    FOLDERIDENTITY identity;
    struct stat status;
    if (stat(aPath.c_str(), &status) == 0 && S_ISDIR(status.st_mode)) {
        identity.device = status.st_dev;
        identity.inode = status.st_ino;
        identity.known = true;
    }
    return identity;
}

bool IsDocumentName(const std::string& aName) {
    return EndsWithIgnoringCase(aName, ".html") || EndsWithIgnoringCase(aName, ".htm") || IsMarkdownName(aName);
}

bool ListSuiteDocuments(const std::string& aFolder, const FOLDERIDENTITY& aExcluded,
                        std::vector<SUITEDOCUMENT>& aDocuments, std::string& aError) {
    std::vector<PENDING> pending;
    // The suite folder's own identity starts the chain, so that a link deeper down that leads back
    // to it is caught too.
    pending.push_back(PENDING{"", {FOLDERIDENTITY::Of(aFolder)}});
    while (!pending.empty()) {
        // Taken out of the vector before the pop, since the folders pushed further down may
        // reallocate it.
        PENDING folder = std::move(pending.back());
        pending.pop_back();
        DIRECTORYSTREAM stream(opendir(JoinPath(aFolder, folder.relative).c_str()));
        if (!stream) {
            if (folder.relative.empty()) {
                aError = strerror(errno);
                return false;
            }
            // One unreadable subfolder does not end the walk: it becomes an entry with a problem,
            // which SortOutSetUpDocuments keeps among the documents.
            aDocuments.push_back(
                SUITEDOCUMENT{folder.relative, std::string("cannot read folder: ") + strerror(errno), {}, false});
            continue;
        }
        while (dirent* entry = readdir(stream.get())) {
            std::string name = entry->d_name;
            if (name.empty() || name[0] == '.') {
                continue;
            }
            std::string relative = folder.relative + name;
            struct stat status;
            // The flags of 0 follow links, so a linked folder is walked and a linked file is
            // judged by its target.
            if (fstatat(dirfd(stream.get()), entry->d_name, &status, 0) != 0) {
                // A broken link or an entry that cannot be examined: a document by its name is
                // still listed, and its run reports why it cannot be read.
                if (IsDocumentName(name)) {
                    aDocuments.push_back(SUITEDOCUMENT{relative, "", {}, false});
                }
                continue;
            }
            if (S_ISDIR(status.st_mode)) {
                FOLDERIDENTITY identity;
                identity.device = status.st_dev;
                identity.inode = status.st_ino;
                identity.known = true;
                // Only the folders on the way down are compared, not all those visited. A link in
                // "a/b/" to "a/" is passed over, while a folder reached by two separate links is
                // listed under both paths.
                if (identity == aExcluded ||
                    std::find(folder.ancestors.begin(), folder.ancestors.end(), identity) != folder.ancestors.end()) {
                    continue;
                }
                PENDING inner{relative + "/", folder.ancestors};
                inner.ancestors.push_back(identity);
                pending.push_back(std::move(inner));
            } else if (IsDocumentName(name)) {
                aDocuments.push_back(
                    SUITEDOCUMENT{relative, S_ISREG(status.st_mode) ? "" : "not a regular file", {}, false});
            }
        }
    }
    // readdir promises no order and the stack takes the folder pushed last first, so the order is
    // settled here. Capitals come before small letters: "B.html" before "a.html".
    std::sort(aDocuments.begin(), aDocuments.end(),
              [](const SUITEDOCUMENT& aLeft, const SUITEDOCUMENT& aRight) { return aLeft.path < aRight.path; });
    return true;
}

bool IsFolder(const std::string& aPath) {
    struct stat status;
    return stat(aPath.c_str(), &status) == 0 && S_ISDIR(status.st_mode);
}

void PlanRun(PLANNEDRUN& aRun) {
    aRun.folder = IsFolder(aRun.input);
    if (!aRun.folder) {
        return;
    }
    std::string error;
    if (!ListSuiteDocuments(aRun.input, FOLDERIDENTITY::Of(aRun.output), aRun.documents, error)) {
        aRun.documents.clear();
        aRun.listError = error;
        return;
    }
    SortOutSetUpDocuments(aRun);
}

void ReadTagsOf(PLANNEDRUN& aRun) {
    for (SUITEDOCUMENT& document : aRun.documents) {
        std::string problem;
        // The test of tagProblem stands last on purpose: after a first problem the tags of the
        // later documents are still read, and only the message is kept from being replaced.
        if (document.problem.empty() && !document.passedBefore &&
            !ReadDocumentTags(JoinPath(aRun.input, document.path), document.tags, problem) && aRun.tagProblem.empty()) {
            aRun.tagProblem = JoinPath(aRun.input, document.path) + ": " + problem;
        }
    }
}

bool ReadDocumentTags(const std::string& aPath, std::vector<std::string>& aTags, std::string& aProblem) {
    FILEDESCRIPTOR file(open(aPath.c_str(), O_RDONLY | O_CLOEXEC));
    if (!file.IsOpen()) {
        // The document's run reports why it cannot be read.
        return true;
    }
    std::string head(kTagsReadAtMost, '\0');
    size_t got = 0;
    // A read may return less than was asked for, so it is repeated until the buffer is full or the
    // file ends. An interrupted read is tried again; any other error ends the loop with what has
    // arrived so far.
    while (got < head.size()) {
        ssize_t count = read(file.Get(), &head[got], head.size() - got);
        if (count < 0 && errno == EINTR) {
            continue;
        }
        if (count <= 0) {
            break;
        }
        got += static_cast<size_t>(count);
    }
    // Cuts off the unused zero bytes, so that the tag readers see only what was read; an empty
    // file gives an empty head.
    head.resize(got);
    // A Markdown document declares its tags in its front matter.
    return IsMarkdownName(aPath) ? ReadMarkdownTags(head, aTags, aProblem) : ReadHtmlTags(head, aTags, aProblem);
}

}  // namespace DRAVIX
