/*
 * Splits the documents of a planned run into tests and set-up documents, and ties each test to the
 * set-ups that apply to it. SortOutSetUpDocuments first goes through the whole list, filing the
 * set-ups by folder and role in a map, and only then looks up the remaining documents, since a
 * set-up may come later in the list than a test it serves. Folders are handled as path prefixes
 * ending in "/", with "" for the suite folder, so climbing to a parent and testing what lies below
 * are plain string work.
 */
#include "dravix/suite/SetUpDocuments.h"

#include <map>
#include <strings.h>
#include <utility>

#include "dravix/engine/Console.h"
#include "dravix/run/OutputPath.h"

namespace DRAVIX {

namespace {

const SETUPDOCUMENT::ROLE kRoles[] = {SETUPDOCUMENT::SETUP, SETUPDOCUMENT::TEARDOWN, SETUPDOCUMENT::SUITESETUP,
                                      SETUPDOCUMENT::SUITETEARDOWN};

// The folder above aFolder (as SuiteFolderOf gives it): "a/" for "a/b/", "" for "a/".
// REQUIRES: aFolder is not empty.
std::string ParentFolderOf(const std::string& aFolder) {
    // The trailing slash goes first; with it, SuiteFolderOf would return aFolder itself and the
    // climb in Nearest would not end.
    return SuiteFolderOf(aFolder.substr(0, aFolder.size() - 1));
}

std::string Quoted(const std::string& aName) {
    return "'" + EscapeControls(aName) + "'";
}

typedef std::map<std::pair<std::string, SETUPDOCUMENT::ROLE>, std::string> SETUPSBYFOLDER;

// The document of aRole that applies to a document in aFolder: the one of aFolder, else of the
// nearest folder above it; empty when no folder on the way has one.
std::string Nearest(const SETUPSBYFOLDER& aSetUps, std::string aFolder, SETUPDOCUMENT::ROLE aRole) {
    for (;;) {
        auto found = aSetUps.find(std::make_pair(aFolder, aRole));
        if (found != aSetUps.end()) {
            return found->second;
        }
        // The suite folder has been looked up by now, so there is nothing left above it. For
        // "a/b/" the folders tried are "a/b/", "a/" and "".
        if (aFolder.empty()) {
            return std::string();
        }
        aFolder = ParentFolderOf(aFolder);
    }
}

}  // namespace

const char* RoleName(SETUPDOCUMENT::ROLE aRole) {
    switch (aRole) {
        case SETUPDOCUMENT::SETUP: return "SetUp";
        case SETUPDOCUMENT::TEARDOWN: return "TearDown";
        case SETUPDOCUMENT::SUITESETUP: return "SuiteSetUp";
        case SETUPDOCUMENT::SUITETEARDOWN: return "SuiteTearDown";
    }
    return "SetUp";
}

bool RunsOnItsOwn(SETUPDOCUMENT::ROLE aRole) {
    return aRole == SETUPDOCUMENT::SUITESETUP || aRole == SETUPDOCUMENT::SUITETEARDOWN;
}

bool SetUpRoleOf(const std::string& aPath, SETUPDOCUMENT::ROLE& aRole) {
    const size_t slash = aPath.rfind('/');
    const std::string name = slash == std::string::npos ? aPath : aPath.substr(slash + 1);
    // No document extension holds a dot of its own, so the name ends at the last one.
    const size_t dot = name.rfind('.');
    if (dot == std::string::npos || !IsDocumentName(name)) {
        return false;
    }
    // "setup.html" gives "setup" and matches; "SetUp.old.html" gives "SetUp.old" and stays an
    // ordinary document.
    const std::string stem = name.substr(0, dot);
    for (SETUPDOCUMENT::ROLE role : kRoles) {
        if (strcasecmp(stem.c_str(), RoleName(role)) == 0) {
            aRole = role;
            return true;
        }
    }
    return false;
}

std::string SuiteFolderOf(const std::string& aPath) {
    const size_t slash = aPath.rfind('/');
    return slash == std::string::npos ? std::string() : aPath.substr(0, slash + 1);
}

void SortOutSetUpDocuments(PLANNEDRUN& aRun) {
    SETUPSBYFOLDER byFolder;
    std::vector<SUITEDOCUMENT> documents;
    for (SUITEDOCUMENT& document : aRun.documents) {
        SETUPDOCUMENT::ROLE role = SETUPDOCUMENT::SETUP;
        if (!document.problem.empty() || !SetUpRoleOf(document.path, role)) {
            documents.push_back(std::move(document));
            continue;
        }
        const std::string folder = SuiteFolderOf(document.path);
        // emplace keeps the first path of a folder and role, so known.first->second is the earlier
        // document when a second one turns up, such as setup.md beside SetUp.html.
        auto known = byFolder.emplace(std::make_pair(folder, role), document.path);
        if (!known.second && aRun.setUpProblem.empty()) {
            // Either could be meant, and running neither is better than guessing.
            const std::string shownFolder =
                folder.empty() ? aRun.input : JoinPath(aRun.input, folder.substr(0, folder.size() - 1));
            aRun.setUpProblem = "the documents " + Quoted(JoinPath(aRun.input, known.first->second)) + " and " +
                                Quoted(JoinPath(aRun.input, document.path)) + " are both the " + RoleName(role) +
                                " document of the folder " + Quoted(shownFolder);
        }
        // The path is still intact here, because only the branch above moves the document away. A
        // duplicate is added as well.
        aRun.setUps.push_back(SETUPDOCUMENT{document.path, role});
    }
    for (SUITEDOCUMENT& document : documents) {
        const std::string folder = SuiteFolderOf(document.path);
        document.setUp = Nearest(byFolder, folder, SETUPDOCUMENT::SETUP);
        document.tearDown = Nearest(byFolder, folder, SETUPDOCUMENT::TEARDOWN);
    }
    aRun.documents = std::move(documents);
}

bool Uses(const SUITEDOCUMENT& aDocument, const SETUPDOCUMENT& aSetUp) {
    switch (aSetUp.role) {
        case SETUPDOCUMENT::SETUP: return aDocument.setUp == aSetUp.path;
        case SETUPDOCUMENT::TEARDOWN: return aDocument.tearDown == aSetUp.path;
        case SETUPDOCUMENT::SUITESETUP:
        case SETUPDOCUMENT::SUITETEARDOWN: break;
    }
    // The slash at the end of the folder takes part in the comparison, so "a/" covers "a/b/c.html"
    // but not "ab/c.html". A set-up in the suite folder has the empty prefix, which every path
    // starts with.
    const std::string folder = SuiteFolderOf(aSetUp.path);
    return aDocument.path.compare(0, folder.size(), folder) == 0;
}

}  // namespace DRAVIX
