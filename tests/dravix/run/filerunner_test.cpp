// The file runner: comment stripping, output folders, reading, the wiki rule and the failures
// that end a run with result 2.
#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <sstream>
#include <string>
#include <sys/stat.h>
#include <unistd.h>

#include "dravix/document/BodyComments.h"
#include "dravix/run/FileRunner.h"
#include "support/CatchException.h"
#include "support/EngineTestHelper.h"
#include "support/FileContents.h"
#include "support/TemporaryFolder.h"
#include "tools/Exception.h"
#include "tools/Failure.h"
#include "tools/FileWriter.h"

namespace DRAVIX {
namespace {

using TESTING::CatchException;
using TESTING::Narrow;
using TESTING::ReadWholeFile;
using TESTING::TEMPORARYFOLDER;
using TESTING::Wide;
using TESTING::WriteWholeFile;

struct StripCase {
    const char* input;
    const char* expected;
};

class StripCommentsTest : public testing::TestWithParam<StripCase> {};

TEST_P(StripCommentsTest, RemovesCommentsAfterTheBodyTag) {
    EXPECT_EQ(GetParam().expected, Narrow(StripCommentsAfterBody(Wide(GetParam().input))));
}

INSTANTIATE_TEST_SUITE_P(Texts, StripCommentsTest,
                         testing::Values(
                             // No body tag: comments are removed from the start.
                             StripCase{"a<!-- x -->b<!--y-->c", "abc"},
                             // Comments in the head stay; the body tag is found in any letter case.
                             StripCase{"<head><!-- h --></head><BoDy>x<!-- <table> -->y",
                                       "<head><!-- h --></head><BoDy>xy"},
                             // An unterminated comment removes everything from its start.
                             StripCase{"<body>keep<!-- open <table>", "<body>keep"},
                             // "<!-->" closes itself.
                             StripCase{"<body>a<!-->b", "<body>ab"},
                             // A comment start formed across a removed comment is removed as well.
                             StripCase{"<body>1<!<!-- x -->-- y -->2", "<body>12"},
                             // ... and its end too: here both markers of "<!-->" run across the cut.
                             StripCase{"<body><!-<!--x-->->y", "<body>y"},
                             // The end marker must follow the start marker.
                             StripCase{"<body>-->a<!--b-->c", "<body>-->ac"},
                             // A comment straddling the body tag is not removed, because the search starts at it.
                             StripCase{"<!-- <body> -->x", "<!-- <body> -->x"}, StripCase{"", ""}));

// Runs each test in a fresh, empty working folder.
class FileRunnerTest : public testing::Test {
protected:
    void SetUp() override {
        ASSERT_NE(nullptr, getcwd(previous, sizeof previous));
        ASSERT_EQ(0, chdir(folder.c_str()));
    }
    // The folder itself goes with the fixture, once the test has left it.
    void TearDown() override { ASSERT_EQ(0, chdir(previous)); }

    static void WriteFile(const std::string& aName, const std::string& aText) { WriteWholeFile(aName, aText); }
    static std::string ReadFile(const std::string& aName) { return ReadWholeFile(aName); }
    static bool IsFolder(const std::string& aName) {
        struct stat info;
        return stat(aName.c_str(), &info) == 0 && S_ISDIR(info.st_mode);
    }

    // Runs one document; returns Run's result and collects the console text.
    int Run(const std::string& aInput, const std::string& aOutput, FILERUNNER* aRunner = nullptr) {
        runner = aRunner != nullptr ? aRunner : new FILERUNNER();
        DYNARRAY<STRING> args;
        args.Add(STRING("zedozov"));
        args.Add(STRING("-Dravix"));
        args.Add(Wide(aInput));
        args.Add(Wide(aOutput));
        testing::internal::CaptureStdout();
        int result = runner->Run(args);
        console = testing::internal::GetCapturedStdout();
        return result;
    }

    TEMPORARYFOLDER scratch;
    const std::string& folder = scratch.Path();
    char previous[4096];
    PTR<FILERUNNER> runner;
    std::string console;
};

TEST_F(FileRunnerTest, PrepareOutputPathCreatesMissingFoldersInOrder) {
    PTR<FILERUNNER> fileRunner(new FILERUNNER());
    EXPECT_EQ("sub1/sub2/out.html", Narrow(fileRunner->PrepareOutputPath(STRING("sub1/sub2/out.html"))));
    EXPECT_TRUE(IsFolder("sub1/sub2"));
    EXPECT_EQ("a/b/c.html", Narrow(fileRunner->PrepareOutputPath(STRING("a\\b\\\\c.html"))));
    EXPECT_TRUE(IsFolder("a/b"));
    EXPECT_EQ("out.html", Narrow(fileRunner->PrepareOutputPath(STRING("out.html"))));
    std::string rooted = folder + "/r/x";
    EXPECT_EQ(rooted, Narrow(fileRunner->PrepareOutputPath(Wide(rooted))));
    EXPECT_TRUE(IsFolder(folder + "/r"));
}

TEST_F(FileRunnerTest, FolderThatIsAFileEndsTheRunWithTwo) {
    WriteFile("in.html", "<table><tr><td>fit.Fixture</td></tr></table>");
    WriteFile("taken", "");
    EXPECT_EQ(2, Run("in.html", "taken/out.html"));
    EXPECT_EQ("Failed to find directory 'taken', already exists as a file\n", console);
}

TEST_F(FileRunnerTest, FolderThatCannotBeCreatedReportsTheErrorNumber) {
    PTR<FILERUNNER> fileRunner(new FILERUNNER());
    EXPECT_EQ("Create folder failed, errno == 2",
              CatchException<IOEXCEPTION>([&] { fileRunner->EnsureDirectory(STRING("missing/child")); }).Text());
}

TEST_F(FileRunnerTest, MissingInputPrintsTheReaderReasonAfterCreatingFolders) {
    EXPECT_EQ(2, Run("nothing.html", "made/out.html"));
    EXPECT_EQ("File error on open: No such file or directory\n", console);
    EXPECT_TRUE(IsFolder("made"));
    EXPECT_FALSE(std::ifstream("made/out.html").good());
    EXPECT_EQ("0 right, 0 wrong, 0 ignored, 0 exceptions\n", Narrow(runner->fixture->CountsText()));
    EXPECT_EQ("nothing.html", Narrow(runner->fixture->summary->inputFile));
    EXPECT_EQ("made/out.html", Narrow(runner->fixture->summary->outputFile));
}

TEST_F(FileRunnerTest, CommentedTableIsNotRunAndHeadCommentStays) {
    WriteFile("in.html",
              "<html><head><!-- <table><tr><td>fit.Fixture</td></tr><tr><td>h</td></tr></table> -->"
              "</head><body><!-- <table><tr><td>Foo</td></tr></table> -->"
              "<table><tr><td>fit.Fixture</td></tr><tr><td>x</td></tr></table></body></html>");
    EXPECT_EQ(1, Run("in.html", "out.html"));
    EXPECT_EQ("", console);
    // The head comment is parsed as an ordinary table and runs too.
    EXPECT_EQ(
        "<html><head><!-- <table><tr><td>fit.Fixture</td></tr><tr><td bgcolor=\"#efefef\">h"
        "</td></tr></table> --></head><body><table><tr><td>fit.Fixture</td></tr><tr>"
        "<td bgcolor=\"#efefef\">x</td></tr></table></body></html>",
        ReadFile("out.html"));
}

TEST_F(FileRunnerTest, WikiDocumentRunsOnlyTheFirstWikiElement) {
    WriteFile("in.html",
              "<p><table><tr><td>fit.Fixture</td></tr><tr><td>outside</td></tr></table>"
              "<wiki><table><tr><td>fit.Fixture</td></tr><tr><td>in</td></tr></table></wiki>"
              "<wiki><table><tr><td>fit.Fixture</td></tr><tr><td>later</td></tr></table></wiki>");
    EXPECT_EQ(1, Run("in.html", "out.html"));
    std::string out = ReadFile("out.html");
    EXPECT_NE(std::string::npos, out.find("<td bgcolor=\"#efefef\">in</td>"));
    EXPECT_NE(std::string::npos, out.find("<td>outside</td>"));
    EXPECT_NE(std::string::npos, out.find("<td>later</td>"));
    EXPECT_EQ(1, runner->fixture->counts->ignores);
}

TEST_F(FileRunnerTest, WikiTestLooksAtTheInputBeforeCommentsAreStripped) {
    // The only "<wiki>" is inside a body comment; the document is still parsed with the wiki
    // level, finds no wiki element and is reported as unparsable.
    WriteFile("in.html", "<body><!-- <wiki> --><table><tr><td>fit.Fixture</td></tr><tr><td>x</td></tr></table>");
    EXPECT_EQ(1, Run("in.html", "out.html"));
    EXPECT_EQ("An unhandled exception occurred:  Can't find tag: wiki\n", console);
}

TEST_F(FileRunnerTest, UnparsableDocumentIsReplacedByOneMarkedBodyNode) {
    WriteFile("in.html", "<p>no tables here</p>");
    EXPECT_EQ(1, Run("in.html", "out.html"));
    EXPECT_EQ("An unhandled exception occurred:  Can't find tag: table\n", console);
    EXPECT_EQ(
        "\n<body bgcolor=\"#ffffcf\">Unable to parse input. Input ignored.<hr><pre>"
        "An unhandled exception occurred: &nbsp;Can't find tag: table</pre></body>",
        ReadFile("out.html"));
    EXPECT_EQ(1, runner->fixture->counts->exceptions);
}

TEST_F(FileRunnerTest, SecondRunReplacesTheOutputFile) {
    WriteFile("in.html", "<table><tr><td>fit.Fixture</td></tr></table>");
    WriteFile("out.html", "an older and much longer output text");
    EXPECT_EQ(1, Run("in.html", "out.html"));
    EXPECT_EQ("<table><tr><td>fit.Fixture</td></tr></table>", ReadFile("out.html"));
}

// Writes part of the document and then lets something other than an EXCEPTION escape.
class BREAKINGRUNNER : public FILERUNNER {
public:
    void Process() override {
        output->Write(STRING("half a document"));
        throw 42;
    }
};

TEST_F(FileRunnerTest, ForeignThrowLeavesTheOpenedOutputFileWithoutText) {
    WriteFile("in.html", "<table><tr><td>fit.Fixture</td></tr></table>");
    WriteFile("out.html", "an older output text");
    EXPECT_EQ(2, Run("in.html", "out.html", new BREAKINGRUNNER()));
    EXPECT_EQ("Unknown exception caught\n", console);
    runner = null;
    EXPECT_EQ("", ReadFile("out.html"));
}

// A failure that leaves the walk reaches the runner as something other than an EXCEPTION.
class COUNTEDFAILURE : public FAILURE {
public:
    static int deleted;
    COUNTEDFAILURE() : FAILURE(STRING("left the walk")) {}
    ~COUNTEDFAILURE() override { ++deleted; }
};
int COUNTEDFAILURE::deleted = 0;

class FAILINGRUNNER : public FILERUNNER {
public:
    void Process() override { throw new COUNTEDFAILURE(); }
};

TEST_F(FileRunnerTest, FailureOutOfTheRunIsReportedAsUnknownAndReleased) {
    WriteFile("in.html", "<table><tr><td>fit.Fixture</td></tr></table>");
    COUNTEDFAILURE::deleted = 0;
    EXPECT_EQ(2, Run("in.html", "out.html", new FAILINGRUNNER()));
    EXPECT_EQ("Unknown exception caught\n", console);
    EXPECT_EQ(1, COUNTEDFAILURE::deleted);
}

TEST_F(FileRunnerTest, BytesOfAnyEncodingPassThroughUnchanged) {
    std::string document = "<table><tr><td>fit.Fixture</td></tr><tr><td>\xc3\xa9\x80\x81\xff</td></tr></table>";
    WriteFile("in.html", document);
    EXPECT_EQ(1, Run("in.html", "out.html"));
    std::string expected = document;
    expected.replace(expected.find("<td>\xc3"), 4, "<td bgcolor=\"#efefef\">");
    EXPECT_EQ(expected, ReadFile("out.html"));
}

TEST_F(FileRunnerTest, WrongNumberOfArgumentsPrintsTheUsageLine) {
    PTR<FILERUNNER> fileRunner(new FILERUNNER());
    DYNARRAY<STRING> args;
    args.Add(STRING("prog"));
    args.Add(STRING("-Dravix"));
    testing::internal::CaptureStdout();
    EXPECT_EQ(2, fileRunner->Run(args));
    EXPECT_EQ("usage:  prog -Dravix <input_file> <output_file>", testing::internal::GetCapturedStdout());
}

}  // namespace
}  // namespace DRAVIX
