// The set-up documents of a suite folder as a run is planned: which names take which role, which
// SetUp and TearDown each document gets, and two documents of one role in one folder.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "dravix/suite/SetUpDocuments.h"
#include "dravix/suite/SuiteFolder.h"
#include "support/FileContents.h"
#include "support/TemporaryFolder.h"

namespace DRAVIX {
namespace {

using TESTING::TEMPORARYFOLDER;
using TESTING::WriteWholeFile;

// Plans a folder run of aRoot, whose files are aFiles.
PLANNEDRUN PlanOf(const TEMPORARYFOLDER& aRoot, const std::vector<std::string>& aFiles) {
    for (const std::string& file : aFiles) {
        WriteWholeFile(aRoot / file, "<table><tr><td>test.Arithmetic</td></tr></table>");
    }
    PLANNEDRUN run;
    run.input = aRoot.Path();
    run.output = aRoot / "out";
    PlanRun(run);
    return run;
}

// Each document as "<path> <- <set-up>, <tear-down>", "-" for none.
std::vector<std::string> DocumentsWithSetUps(const PLANNEDRUN& aRun) {
    std::vector<std::string> documents;
    for (const SUITEDOCUMENT& document : aRun.documents) {
        documents.push_back(document.path + " <- " + (document.setUp.empty() ? "-" : document.setUp) + ", " +
                            (document.tearDown.empty() ? "-" : document.tearDown));
    }
    return documents;
}

TEST(SetUpDocuments, TheFourRolesAreKnownByTheNameInAnyCaseAndExtension) {
    const struct {
        const char* path;
        const char* role;  // nullptr: an ordinary document
    } cases[] = {
        {"SetUp.html", "SetUp"},
        {"setup.HTM", "SetUp"},
        {"a/b/SETUP.md", "SetUp"},
        {"TearDown.markdown", "TearDown"},
        {"suitesetup.Html", "SuiteSetUp"},
        {"x/SuiteTearDown.htm", "SuiteTearDown"},
        {"SetUps.html", nullptr},
        {"Set Up.html", nullptr},
        {"SetUp.txt", nullptr},
        {"SetUp", nullptr},
        {"SetUp.html.bak", nullptr},
        {"SetUp.test.html", nullptr},
        {"SetUp/a.html", nullptr},   // a folder of that name is an ordinary folder
        {"a/SetUp.html/", nullptr},  // a folder that cannot be read
    };
    for (const auto& c : cases) {
        SETUPDOCUMENT::ROLE role = SETUPDOCUMENT::SETUP;
        const bool known = SetUpRoleOf(c.path, role);
        EXPECT_EQ(c.role != nullptr, known) << c.path;
        if (known && c.role != nullptr) {
            EXPECT_STREQ(c.role, RoleName(role)) << c.path;
        }
    }
}

// A document's SetUp is the one of its own folder or, when that has none, of the nearest folder
// above; its TearDown is looked for on its own. None of the four runs as a document.
TEST(SetUpDocuments, EachDocumentGetsTheNearestSetUpAndTearDown) {
    TEMPORARYFOLDER root;
    const PLANNEDRUN run =
        PlanOf(root, {"SetUp.html", "teardown.MD", "SuiteSetUp.htm", "SetUpx.html", "a.html", "b/SETUP.markdown",
                      "b/c.html", "b/d/TearDown.Html", "b/d/SuiteTearDown.html", "b/d/e.md", "b/d/f/h.html",
                      "b/d/f/suitesetup.HTML", "f/g.html", "setup-notes.html", "out/SetUp.html"});
    EXPECT_EQ("", run.setUpProblem);
    const std::vector<std::string> expected = {
        "SetUpx.html <- SetUp.html, teardown.MD",
        "a.html <- SetUp.html, teardown.MD",
        "b/c.html <- b/SETUP.markdown, teardown.MD",
        "b/d/e.md <- b/SETUP.markdown, b/d/TearDown.Html",
        "b/d/f/h.html <- b/SETUP.markdown, b/d/TearDown.Html",
        "f/g.html <- SetUp.html, teardown.MD",
        "setup-notes.html <- SetUp.html, teardown.MD",
    };
    EXPECT_EQ(expected, DocumentsWithSetUps(run));
    std::vector<std::string> setUps;
    for (const SETUPDOCUMENT& setUp : run.setUps) {
        setUps.push_back(setUp.path + " " + RoleName(setUp.role));
    }
    const std::vector<std::string> expectedSetUps = {
        "SetUp.html SetUp",           "SuiteSetUp.htm SuiteSetUp",
        "b/SETUP.markdown SetUp",     "b/d/SuiteTearDown.html SuiteTearDown",
        "b/d/TearDown.Html TearDown", "b/d/f/suitesetup.HTML SuiteSetUp",
        "teardown.MD TearDown",
    };
    EXPECT_EQ(expectedSetUps, setUps);
}

TEST(SetUpDocuments, AFolderWithoutSetUpsLeavesItsDocumentsAsTheyWere) {
    TEMPORARYFOLDER root;
    const PLANNEDRUN run = PlanOf(root, {"a.html", "b/c.md"});
    EXPECT_EQ((std::vector<std::string>{"a.html <- -, -", "b/c.md <- -, -"}), DocumentsWithSetUps(run));
    EXPECT_TRUE(run.setUps.empty());
}

// Two documents of one role in one folder are refused with both names as the command line shows
// them; the same role in two folders is the rule, not a conflict.
TEST(SetUpDocuments, TwoOfOneRoleInOneFolderAreAProblemNamingBoth) {
    const struct {
        std::vector<std::string> files;
        std::string problem;  // "@" stands for the suite folder's name
    } cases[] = {
        {{"a/SetUp.html", "a/setup.md", "SetUp.html"},
         "the documents '@/a/SetUp.html' and '@/a/setup.md' are both the SetUp document of the folder '@/a'"},
        {{"SuiteTearDown.htm", "suiteteardown.HTML", "a/SuiteTearDown.htm"},
         "the documents '@/SuiteTearDown.htm' and '@/suiteteardown.HTML' are both the SuiteTearDown document of the "
         "folder '@'"},
        {{"a/SetUp.html", "b/SetUp.md", "a/TearDown.html", "a/SuiteSetUp.html", "a/SuiteTearDown.md"}, ""},
    };
    for (const auto& c : cases) {
        TEMPORARYFOLDER root;
        std::string expected = c.problem;
        for (size_t at = expected.find('@'); at != std::string::npos; at = expected.find('@', at + 1)) {
            expected.replace(at, 1, root.Path());
        }
        EXPECT_EQ(expected, PlanOf(root, c.files).setUpProblem);
    }
}

// What a change of a set-up document touches: the documents it is the SetUp or TearDown of, and
// every document below the folder of a SuiteSetUp or SuiteTearDown.
TEST(SetUpDocuments, ADocumentUsesItsOwnSetUpsAndThoseOfTheFoldersItLiesIn) {
    TEMPORARYFOLDER root;
    const PLANNEDRUN run = PlanOf(root, {"SetUp.html", "SuiteSetUp.html", "a.html", "b/SetUp.html", "b/c.html",
                                         "b/SuiteTearDown.html", "bb/d.html"});
    auto document = [&run](const std::string& aPath) {
        for (const SUITEDOCUMENT& listed : run.documents) {
            if (listed.path == aPath) return listed;
        }
        ADD_FAILURE() << aPath << " is not listed";
        return SUITEDOCUMENT{};
    };
    const struct {
        const char* document;
        SETUPDOCUMENT setUp;
        bool uses;
    } cases[] = {
        {"a.html", {"SetUp.html", SETUPDOCUMENT::SETUP}, true},
        {"b/c.html", {"SetUp.html", SETUPDOCUMENT::SETUP}, false},  // its own folder's comes first
        {"b/c.html", {"b/SetUp.html", SETUPDOCUMENT::SETUP}, true},
        {"bb/d.html", {"SetUp.html", SETUPDOCUMENT::SETUP}, true},
        {"b/c.html", {"SuiteSetUp.html", SETUPDOCUMENT::SUITESETUP}, true},
        {"b/c.html", {"b/SuiteTearDown.html", SETUPDOCUMENT::SUITETEARDOWN}, true},
        {"bb/d.html", {"b/SuiteTearDown.html", SETUPDOCUMENT::SUITETEARDOWN}, false},  // "bb/" is not below "b/"
        {"a.html", {"b/SuiteTearDown.html", SETUPDOCUMENT::SUITETEARDOWN}, false},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(c.uses, Uses(document(c.document), c.setUp)) << c.document << " " << c.setUp.path;
    }
}

}  // namespace
}  // namespace DRAVIX
