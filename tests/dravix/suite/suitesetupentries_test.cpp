// The entries of a folder run with its SuiteSetUp and SuiteTearDown documents: where they stand,
// what each entry awaits, and which folders list none because none of their documents starts.
#include <gtest/gtest.h>

#include <set>
#include <string>
#include <vector>

#include "dravix/suite/SuiteSetUpEntries.h"

namespace DRAVIX {
namespace {

const std::vector<std::string> kDocuments = {"a.html",          "other/o.html", "sub/b.html",
                                             "sub/deep/d.html", "sub/e.html",   "z.html"};

// A run of kDocuments with suite documents at three depths: "sub/deep/" has only a tear-down,
// "other/" only a set-up.
PLANNEDRUN NestedRun() {
    PLANNEDRUN run;
    run.input = "suite";
    run.output = "out";
    run.folder = true;
    run.setUps = {{"SuiteSetUp.html", SETUPDOCUMENT::SUITESETUP},
                  {"SuiteTearDown.html", SETUPDOCUMENT::SUITETEARDOWN},
                  {"SetUp.html", SETUPDOCUMENT::SETUP},
                  {"other/SuiteSetUp.md", SETUPDOCUMENT::SUITESETUP},
                  {"sub/SuiteSetUp.html", SETUPDOCUMENT::SUITESETUP},
                  {"sub/SuiteTearDown.html", SETUPDOCUMENT::SUITETEARDOWN},
                  {"sub/deep/suiteteardown.md", SETUPDOCUMENT::SUITETEARDOWN}};
    return run;
}

// kDocuments as a run schedules them; those not in aStarting are left out by their tags.
std::vector<SCHEDULEDDOCUMENT> Documents(const std::set<std::string>& aStarting) {
    std::vector<SCHEDULEDDOCUMENT> documents;
    for (const std::string& path : kDocuments) {
        SCHEDULEDDOCUMENT document{"suite/" + path, "out/" + path, path, "", "", {}};
        if (aStarting.count(path) == 0) {
            document.skipReason = "not run: it carries the excluded tag slow";
        }
        documents.push_back(document);
    }
    return documents;
}

// Each entry as "<index> <name>", then " < <first awaited>[..<last awaited>]" and " (clean-up)".
std::vector<std::string> Shown(const std::vector<SCHEDULEDDOCUMENT>& aEntries) {
    std::vector<std::string> shown;
    for (size_t index = 0; index < aEntries.size(); ++index) {
        const SCHEDULEDDOCUMENT& entry = aEntries[index];
        std::string line = std::to_string(index) + " " + entry.name;
        if (entry.firstAwaited < entry.endAwaited) {
            line += " < " + std::to_string(entry.firstAwaited);
            if (entry.endAwaited - entry.firstAwaited > 1) {
                line += ".." + std::to_string(entry.endAwaited - 1);
            }
        }
        shown.push_back(line + (entry.cleanUp ? " (clean-up)" : ""));
    }
    return shown;
}

TEST(SuiteSetUpEntries, EachFolderIsBracketedAndItsEntriesAwaitItsSetUp) {
    const std::vector<SCHEDULEDDOCUMENT> entries =
        WithSuiteSetUps(NestedRun(), Documents({"a.html", "sub/b.html", "sub/deep/d.html", "sub/e.html", "z.html"}));
    const std::vector<std::string> expected = {
        "0 SuiteSetUp.html",
        "1 a.html < 0",
        "2 other/o.html < 0",  // "other/" lists nothing: its only document does not start
        "3 sub/SuiteSetUp.html < 0",
        "4 sub/b.html < 3",
        "5 sub/deep/d.html < 3",  // the innermost set-up, which awaited the outer one
        "6 sub/deep/suiteteardown.md < 5 (clean-up)",
        "7 sub/e.html < 3",
        "8 sub/SuiteTearDown.html < 3..7 (clean-up)",
        "9 z.html < 0",
        "10 SuiteTearDown.html < 0..9 (clean-up)",
    };
    EXPECT_EQ(expected, Shown(entries));
    EXPECT_EQ("suite/sub/deep/suiteteardown.md", entries[6].input);
    EXPECT_EQ("out/sub/deep/suiteteardown.html", entries[6].output);
}

// A folder below which no document starts lists neither its set-up nor its tear-down; the
// documents left out still stand in its stretch of the list, each reported as skipped.
TEST(SuiteSetUpEntries, OnlyFoldersWithADocumentToStartListTheirSuiteDocuments) {
    const struct {
        std::set<std::string> starting;
        std::vector<std::string> names;
    } cases[] = {
        {{"z.html"},
         {"SuiteSetUp.html", "a.html", "other/o.html", "sub/b.html", "sub/deep/d.html", "sub/e.html", "z.html",
          "SuiteTearDown.html"}},
        {{"sub/deep/d.html"},
         {"SuiteSetUp.html", "a.html", "other/o.html", "sub/SuiteSetUp.html", "sub/b.html", "sub/deep/d.html",
          "sub/deep/suiteteardown.md", "sub/e.html", "sub/SuiteTearDown.html", "z.html", "SuiteTearDown.html"}},
        {{"other/o.html"},
         {"SuiteSetUp.html", "a.html", "other/SuiteSetUp.md", "other/o.html", "sub/b.html", "sub/deep/d.html",
          "sub/e.html", "z.html", "SuiteTearDown.html"}},
        {{}, kDocuments},
    };
    for (const auto& c : cases) {
        std::vector<std::string> names;
        for (const SCHEDULEDDOCUMENT& entry : WithSuiteSetUps(NestedRun(), Documents(c.starting))) {
            names.push_back(entry.name);
        }
        EXPECT_EQ(c.names, names);
    }
    // A document that cannot be run at all starts nothing either.
    std::vector<SCHEDULEDDOCUMENT> broken = Documents({});
    broken[5].skipReason.clear();
    broken[5].problem = "not a regular file";
    EXPECT_EQ(kDocuments.size(), WithSuiteSetUps(NestedRun(), broken).size());
}

}  // namespace
}  // namespace DRAVIX
