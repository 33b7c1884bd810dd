#include "dravix/cli/WritePlan.h"

#include <climits>
#include <cstdlib>
#include <dirent.h>
#include <memory>
#include <sys/stat.h>
#include <unistd.h>
#include <unordered_map>

#include "dravix/document/MarkdownDocument.h"
#include "dravix/engine/Console.h"
#include "dravix/report/ResultsFile.h"
#include "dravix/report/SummaryPage.h"
#include "dravix/run/OutputPath.h"
#include "dravix/suite/SetUpDocuments.h"

namespace DRAVIX {

namespace {

// Links followed in one lookup before its path counts as a loop, as the system counts them.
const int kMostLinks = 40;

std::string CurrentFolder() {
    char buffer[PATH_MAX];
    return getcwd(buffer, sizeof buffer) != nullptr ? std::string(buffer) : std::string("/");
}

std::string ParentOf(const std::string& aResolved) {
    size_t slash = aResolved.rfind('/');
    return slash == 0 || slash == std::string::npos ? std::string("/") : aResolved.substr(0, slash);
}

// aPath's parts after aStart, resolved onto the resolved folder aBase: an existing part through
// realpath (which resolves its links), a link that leads nowhere through its target, a missing
// part by name. aLinksLeft is the budget of the whole lookup, shared by the calls for the targets
// of links: a target of several link parts would otherwise get a budget of its own for each, and
// a loop such as "a -> a/../a" would cost a number of lookups that doubles with every link. A link
// met once the budget is spent is taken by its name, as a path the system calls a loop.
// aBase, and so every path resolved here, is absolute and ends in "/" only as the root.
std::string ResolveFrom(std::string aBase, const std::string& aPath, size_t aStart, int& aLinksLeft) {
    size_t start = aStart;
    while (start <= aPath.size()) {
        size_t end = aPath.find('/', start);
        if (end == std::string::npos) {
            end = aPath.size();
        }
        std::string part = aPath.substr(start, end - start);
        start = end + 1;
        if (part.empty() || part == ".") {
            continue;
        }
        if (part == "..") {
            aBase = ParentOf(aBase);
            continue;
        }
        std::string next = JoinPath(aBase, part);
        struct stat status;
        if (lstat(next.c_str(), &status) != 0) {
            aBase = next;
            continue;
        }
        if (S_ISLNK(status.st_mode) && aLinksLeft > 0) {
            char target[PATH_MAX];
            ssize_t length = readlink(next.c_str(), target, sizeof target - 1);
            if (length > 0) {
                --aLinksLeft;
                std::string linked(target, static_cast<size_t>(length));
                aBase = linked[0] == '/' ? ResolveFrom("/", linked, 1, aLinksLeft)
                                         : ResolveFrom(aBase, linked, 0, aLinksLeft);
                continue;
            }
        }
        aBase = next;
    }
    return aBase;
}

bool IsRegularFile(const std::string& aPath) {
    struct stat status;
    return stat(aPath.c_str(), &status) == 0 && S_ISREG(status.st_mode);
}

// Whether an existing folder holds anything besides an earlier run's summary page, so that it
// cannot be taken for an output folder inside a suite. A folder that does not exist holds nothing.
bool HoldsFilesOfItsOwn(const std::string& aFolder) {
    struct DIRCLOSER {
        void operator()(DIR* aDirectory) const { closedir(aDirectory); }
    };
    std::unique_ptr<DIR, DIRCLOSER> stream(opendir(aFolder.c_str()));
    if (!stream) {
        return false;
    }
    bool empty = true;
    while (dirent* entry = readdir(stream.get())) {
        std::string name = entry->d_name;
        if (name != "." && name != "..") {
            empty = false;
            break;
        }
    }
    return !empty && !IsRegularFile(JoinPath(aFolder, kSummaryPageName));
}

std::string Quoted(const std::string& aName) {
    return "'" + EscapeControls(aName) + "'";
}

// One path a run will write, and what it is, as a message names it.
struct PLANNEDWRITE {
    // A folder run's summary page and results file are both SUMMARYPAGE: a report of its own.
    enum KIND { OUTPUT, SUMMARYPAGE, JUNITREPORT };

    std::string resolved;
    std::string description;
    KIND kind;
    // The resolved input of the single triple that writes it, which it may replace.
    std::string ownInput;
};

// ResolvedPath for many files of few folders: each folder is resolved once, and a file by its
// name in it, unless the file is itself a link. A suite of a thousand documents in a folder
// then costs a thousand lstat calls rather than a realpath each.
class RESOLVER {
public:
    std::string Resolved(const std::string& aPath) {
        size_t slash = aPath.rfind('/');
        std::string name = slash == std::string::npos ? aPath : aPath.substr(slash + 1);
        if (name.empty() || name == "." || name == "..") {
            return ResolvedPath(aPath);
        }
        std::string folder = slash == std::string::npos ? std::string(".") : aPath.substr(0, slash == 0 ? 1 : slash);
        auto known = folders.find(folder);
        if (known == folders.end()) {
            known = folders.emplace(folder, ResolvedPath(folder)).first;
        }
        std::string path = JoinPath(known->second, name);
        struct stat status;
        if (lstat(path.c_str(), &status) == 0 && S_ISLNK(status.st_mode)) {
            return ResolvedPath(path);
        }
        return path;
    }

private:
    std::unordered_map<std::string, std::string> folders;
};

class WRITECHECK {
public:
    void AddDocument(const std::string& aShown) {
        std::string resolved = resolver.Resolved(aShown);
        documents.emplace(resolved, aShown);
        // Every folder on the way holds the document; a folder seen before already has its parents.
        for (std::string folder = ParentOf(resolved); holders.emplace(folder, aShown).second && folder != "/";
             folder = ParentOf(folder)) {
        }
    }

    // Returns the path written, resolved.
    std::string AddWrite(const std::string& aShown, const std::string& aDescription, PLANNEDWRITE::KIND aKind,
                         const std::string& aOwnInput = "") {
        writes.push_back(PLANNEDWRITE{resolver.Resolved(aShown), aDescription, aKind, aOwnInput});
        return writes.back().resolved;
    }

    std::string FindUnsafe() const {
        std::unordered_map<std::string, const PLANNEDWRITE*> reports;
        for (const PLANNEDWRITE& write : writes) {
            if (write.kind != PLANNEDWRITE::OUTPUT) {
                reports.emplace(write.resolved, &write);
            }
        }
        for (const PLANNEDWRITE& write : writes) {
            auto document = documents.find(write.resolved);
            const bool overDocument = document != documents.end() && write.resolved != write.ownInput;
            auto holder = holders.find(write.resolved);
            // A report in the place of an output would hide it. Two runs into one output folder
            // are the user's choice; the later summary page replaces the earlier one.
            auto report = reports.find(write.resolved);
            const bool overReport =
                report != reports.end() && report->second != &write &&
                !(report->second->kind == PLANNEDWRITE::SUMMARYPAGE && write.kind == PLANNEDWRITE::SUMMARYPAGE);
            if (!overDocument && holder == holders.end() && !overReport) {
                continue;
            }
            // A device (/dev/null, /dev/stdout) is written, not replaced: nothing is lost there. Only
            // a write that meets something is looked at, so a suite of many documents costs no
            // stat call per output.
            struct stat status;
            if (stat(write.resolved.c_str(), &status) == 0 && !S_ISREG(status.st_mode) && !S_ISDIR(status.st_mode)) {
                continue;
            }
            if (overDocument) {
                return write.description + " is the document " + Quoted(document->second) + " of this run";
            }
            if (holder != holders.end()) {
                return write.description + " is a folder that holds the document " + Quoted(holder->second) +
                       " of this run";
            }
            return report->second->description + " is also " + write.description;
        }
        return std::string();
    }

private:
    RESOLVER resolver;
    std::unordered_map<std::string, std::string> documents;
    std::unordered_map<std::string, std::string> holders;
    std::vector<PLANNEDWRITE> writes;
};

}  // namespace

std::string ResolvedPath(const std::string& aPath) {
    if (aPath.empty()) {
        return aPath;
    }
    if (char* resolved = realpath(aPath.c_str(), nullptr)) {
        std::string path(resolved);
        free(resolved);
        return path;
    }
    int linksLeft = kMostLinks;
    return aPath[0] == '/' ? ResolveFrom("/", aPath, 1, linksLeft) : ResolveFrom(CurrentFolder(), aPath, 0, linksLeft);
}

std::string FindUnsafeWrite(const std::vector<PLANNEDRUN>& aRuns, const std::string& aReportFile) {
    WRITECHECK check;
    for (const PLANNEDRUN& run : aRuns) {
        const std::string& input = run.input;
        const std::string& output = run.output;
        if (!run.folder) {
            check.AddDocument(input);
            // A document may be its own output, but a Markdown document's output is HTML: written
            // over its source, it would take the Markdown away.
            check.AddWrite(output, "the output " + Quoted(output) + " of " + Quoted(input), PLANNEDWRITE::OUTPUT,
                           IsMarkdownName(input) ? std::string() : ResolvedPath(input));
            continue;
        }
        const std::string suite = ResolvedPath(input);
        const std::string outputFolder = ResolvedPath(output);
        if (outputFolder == suite) {
            // The folder run refuses this itself, before it writes anything.
            continue;
        }
        if (outputFolder.compare(0, suite.size() + 1, suite + "/") == 0 && HoldsFilesOfItsOwn(output)) {
            return "the output folder " + Quoted(output) + " is inside the suite folder " + Quoted(input) +
                   " and holds files that are not an earlier run's results";
        }
        // A Markdown document is written as .html: beside an HTML document of that name both
        // would have one output, and the later would silently replace the earlier's.
        std::unordered_map<std::string, std::string> writers;
        auto add = [&](const std::string& aPath, bool aWritten) -> std::string {
            const std::string shown = JoinPath(input, aPath);
            check.AddDocument(shown);
            if (!aWritten) {
                return std::string();
            }
            const std::string written = JoinPath(output, OutputPathOf(aPath));
            auto writer = writers.emplace(
                check.AddWrite(written, "the output " + Quoted(written) + " of " + Quoted(shown), PLANNEDWRITE::OUTPUT),
                shown);
            return writer.second ? std::string()
                                 : "the documents " + Quoted(writer.first->second) + " and " + Quoted(shown) +
                                       " would both be written as " + Quoted(written);
        };
        for (const SUITEDOCUMENT& document : run.documents) {
            std::string refusal = document.problem.empty() ? add(document.path, true) : std::string();
            if (!refusal.empty()) {
                return refusal;
            }
        }
        // A SetUp or TearDown is only read, by the runs of the documents it applies to; a SuiteSetUp
        // or SuiteTearDown runs, and is written, as a document.
        for (const SETUPDOCUMENT& setUp : run.setUps) {
            std::string refusal = add(setUp.path, RunsOnItsOwn(setUp.role));
            if (!refusal.empty()) {
                return refusal;
            }
        }
        const std::string page = JoinPath(output, kSummaryPageName);
        check.AddWrite(page, "the summary page " + Quoted(page), PLANNEDWRITE::SUMMARYPAGE);
        const std::string results = JoinPath(output, kResultsFileName);
        check.AddWrite(results, "the results file " + Quoted(results), PLANNEDWRITE::SUMMARYPAGE);
    }
    if (!aReportFile.empty()) {
        check.AddWrite(aReportFile, "the JUnit report " + Quoted(aReportFile), PLANNEDWRITE::JUNITREPORT);
    }
    return check.FindUnsafe();
}

}  // namespace DRAVIX
