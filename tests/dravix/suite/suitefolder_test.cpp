// Finding the documents of a suite folder: which names count, their order, and the walk's end
// when links lead in circles.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <sys/stat.h>
#include <vector>

#include "dravix/suite/SuiteFolder.h"

namespace DRAVIX {
namespace {

namespace fs = std::filesystem;

TEST(SuiteFolder, ListsDocumentsInByteOrderOfTheirRelativePaths) {
    char pattern[] = "/tmp/dravix-suitefolder-XXXXXX";
    ASSERT_NE(nullptr, mkdtemp(pattern));
    const fs::path root = pattern;
    for (const char* file :
         {"b.html", "a.HTM", "Z.Html", "a-b/c.htm", "a/c.html", "a/b/deep.html", "notes.txt", "page.html.bak",
          "x.xhtml", ".hidden.html", ".git/config.html", "out/old.html", "\xc3\xa9t\xc3\xa9.html"}) {
        fs::create_directories((root / file).parent_path());
        std::ofstream(root / file) << "<table></table>";
    }
    // A link back up (a loop), a link to a folder elsewhere, a link to nothing, a pipe.
    fs::create_directory_symlink("..", root / "a/b/up");
    fs::create_directories(root / "../" / (root.filename().string() + "-elsewhere"));
    const fs::path elsewhere = root.parent_path() / (root.filename().string() + "-elsewhere");
    std::ofstream(elsewhere / "linked.html") << "<table></table>";
    fs::create_directory_symlink(elsewhere, root / "link");
    fs::create_symlink("missing.html", root / "dangling.html");
    ASSERT_EQ(0, mkfifo((root / "pipe.html").c_str(), 0600));

    std::vector<SUITEDOCUMENT> documents;
    std::string error;
    ASSERT_TRUE(ListSuiteDocuments(root.string(), FOLDERIDENTITY::Of((root / "out").string()), documents, error));
    std::vector<std::string> listed;
    for (const SUITEDOCUMENT& document : documents) {
        listed.push_back(document.path + (document.problem.empty() ? "" : " (" + document.problem + ")"));
    }
    const std::vector<std::string> expected = {
        "Z.Html",  // upper case sorts before lower case
        "a-b/c.htm",
        "a.HTM",  // "-" (0x2D) < "." (0x2E) < "/" (0x2F)
        "a/b/deep.html",
        "a/c.html",
        "b.html",
        "dangling.html",  // listed; its run reports that it cannot be read
        "link/linked.html",
        "pipe.html (not a regular file)",
        "\xc3\xa9t\xc3\xa9.html",  // bytes above 0x7F last
    };
    EXPECT_EQ(expected, listed);

    EXPECT_FALSE(ListSuiteDocuments((root / "none").string(), FOLDERIDENTITY(), documents, error));
    EXPECT_EQ("No such file or directory", error);
    fs::remove_all(root);
    fs::remove_all(elsewhere);
}

TEST(SuiteFolder, DocumentNamesEndInHtmlOrHtmInAnyCase) {
    for (const char* name : {"a.html", "a.HTML", "a.hTm", ".htm", "a.b.Htm"}) {
        EXPECT_TRUE(IsDocumentName(name)) << name;
    }
    for (const char* name : {"a.ht", "a.html~", "ahtml", "a.xhtml.txt", "htm", ""}) {
        EXPECT_FALSE(IsDocumentName(name)) << name;
    }
}

}  // namespace
}  // namespace DRAVIX
