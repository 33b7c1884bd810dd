#include "dravix/suite/SuiteSetUpEntries.h"

#include <map>
#include <string>

#include "dravix/run/OutputPath.h"
#include "dravix/suite/SetUpDocuments.h"

namespace DRAVIX {

namespace {

const size_t kNone = static_cast<size_t>(-1);

// A folder with a SuiteSetUp or a SuiteTearDown (or both), as the list is made.
struct SUITEFOLDER {
    std::string setUp;
    std::string tearDown;
    // A document below it is to start, so that its suite documents are listed.
    bool runs = false;
    // Its entries have begun: the index of the first, and of its SuiteSetUp when it has one.
    bool opened = false;
    size_t first = 0;
    size_t setUpIndex = kNone;
};

// The folders aPath lies in, from the suite folder in: "", "a/", "a/b/" for "a/b/c.html".
std::vector<std::string> FoldersOf(const std::string& aPath) {
    std::vector<std::string> folders(1);
    for (size_t slash = aPath.find('/'); slash != std::string::npos; slash = aPath.find('/', slash + 1)) {
        folders.push_back(aPath.substr(0, slash + 1));
    }
    return folders;
}

bool IsBelow(const std::string& aPath, const std::string& aFolder) {
    return aPath.compare(0, aFolder.size(), aFolder) == 0;
}

SCHEDULEDDOCUMENT EntryOf(const PLANNEDRUN& aRun, const std::string& aPath) {
    SCHEDULEDDOCUMENT entry{JoinPath(aRun.input, aPath), JoinPath(aRun.output, OutputPathOf(aPath)), aPath, "", "", {}};
    return entry;
}

// Makes the list, one entry after another; the folders whose entries have begun and not yet ended
// are kept from the outermost in.
class ENTRYLIST {
public:
    explicit ENTRYLIST(const PLANNEDRUN& aRun) : run(aRun) {}

    // Ends the folders aDocument is not below, begins those it is below, then adds it.
    void Add(SCHEDULEDDOCUMENT aDocument, std::map<std::string, SUITEFOLDER>& aFolders) {
        while (!open.empty() && !IsBelow(aDocument.name, open.back().first)) {
            CloseInnermost();
        }
        for (const std::string& folder : FoldersOf(aDocument.name)) {
            auto found = aFolders.find(folder);
            if (found != aFolders.end() && found->second.runs && !found->second.opened) {
                Open(found->first, found->second);
            }
        }
        AwaitInnermostSetUp(aDocument);
        entries.push_back(std::move(aDocument));
    }

    std::vector<SCHEDULEDDOCUMENT> Finish() {
        while (!open.empty()) {
            CloseInnermost();
        }
        return std::move(entries);
    }

private:
    // The innermost SuiteSetUp that has begun already ran those around it: awaiting it is enough.
    void AwaitInnermostSetUp(SCHEDULEDDOCUMENT& aEntry) const {
        for (auto folder = open.rbegin(); folder != open.rend(); ++folder) {
            if (folder->second->setUpIndex != kNone) {
                aEntry.firstAwaited = folder->second->setUpIndex;
                aEntry.endAwaited = folder->second->setUpIndex + 1;
                return;
            }
        }
    }

    void Open(const std::string& aFolder, SUITEFOLDER& aSuite) {
        aSuite.opened = true;
        aSuite.first = entries.size();
        if (!aSuite.setUp.empty()) {
            SCHEDULEDDOCUMENT setUp = EntryOf(run, aSuite.setUp);
            AwaitInnermostSetUp(setUp);
            aSuite.setUpIndex = entries.size();
            entries.push_back(std::move(setUp));
        }
        open.emplace_back(aFolder, &aSuite);
    }

    void CloseInnermost() {
        SUITEFOLDER& suite = *open.back().second;
        open.pop_back();
        if (suite.tearDown.empty()) {
            return;
        }
        SCHEDULEDDOCUMENT tearDown = EntryOf(run, suite.tearDown);
        tearDown.firstAwaited = suite.first;
        tearDown.endAwaited = entries.size();
        tearDown.cleanUp = true;
        entries.push_back(std::move(tearDown));
    }

    const PLANNEDRUN& run;
    std::vector<SCHEDULEDDOCUMENT> entries;
    std::vector<std::pair<std::string, SUITEFOLDER*>> open;
};

}  // namespace

std::vector<SCHEDULEDDOCUMENT> WithSuiteSetUps(const PLANNEDRUN& aRun, std::vector<SCHEDULEDDOCUMENT> aDocuments) {
    std::map<std::string, SUITEFOLDER> folders;
    for (const SETUPDOCUMENT& setUp : aRun.setUps) {
        if (setUp.role == SETUPDOCUMENT::SUITESETUP) {
            folders[SuiteFolderOf(setUp.path)].setUp = setUp.path;
        } else if (setUp.role == SETUPDOCUMENT::SUITETEARDOWN) {
            folders[SuiteFolderOf(setUp.path)].tearDown = setUp.path;
        }
    }
    if (folders.empty()) {
        return aDocuments;
    }
    for (const SCHEDULEDDOCUMENT& document : aDocuments) {
        if (!document.skipReason.empty() || !document.problem.empty()) {
            continue;
        }
        for (const std::string& folder : FoldersOf(document.name)) {
            auto found = folders.find(folder);
            if (found != folders.end()) {
                found->second.runs = true;
            }
        }
    }
    ENTRYLIST list(aRun);
    for (SCHEDULEDDOCUMENT& document : aDocuments) {
        list.Add(std::move(document), folders);
    }
    return list.Finish();
}

}  // namespace DRAVIX
