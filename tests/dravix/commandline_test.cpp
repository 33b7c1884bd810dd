// The command-line entry: tokenizing, the usage line, several triples, and the results record.
#include <gtest/gtest.h>

#include <cstdlib>
#include <fstream>
#include <string>
#include <unistd.h>

#include "dravix/CommandLine.h"
#include "dravix/Results.h"
#include "engine_test_helper.h"

namespace DRAVIX {
namespace {

using TESTING::Narrow;
using TESTING::Wide;

// Each test gets its own temporary folder as working directory, so the documents and outputs can
// be named by short relative names. Run feeds a line to RunCommandLine and leaves what came back
// in two members: the tally in results, the captured standard output in console. The working
// directory belongs to the whole process, so tests on this fixture cannot share a process in
// parallel threads.
class CommandLineTest : public testing::Test {
protected:
    void SetUp() override {
        // mkdtemp overwrites the X characters in place, so this has to be a writable array, and
        // folder is copied from it only afterwards.
        char pattern[] = "/tmp/dravix-commandline-XXXXXX";
        ASSERT_NE(nullptr, mkdtemp(pattern));
        folder = pattern;
        // Taken before the chdir below; afterwards it would name the temporary folder, and
        // TearDown could not leave it.
        ASSERT_NE(nullptr, getcwd(previous, sizeof previous));
        ASSERT_EQ(0, chdir(folder.c_str()));
        // The unnamed stream is destroyed at the end of the statement, which flushes and closes
        // the file before a run opens it.
        std::ofstream("one.html") << "<table><tr><td>fit.Fixture</td></tr><tr><td>a</td></tr></table>";
        // One cell more in the second row than one.html, so this document tallies 2 ignored
        // instead of 1 and a test can tell whose counts it sees.
        std::ofstream("two.html")
            << "<table><tr><td>fit.Fixture</td></tr><tr><td>a</td><td>b</td></tr></table>";
    }
    void TearDown() override {
        ASSERT_EQ(0, chdir(previous));
        std::string command = "rm -rf '" + folder + "'";
        ASSERT_EQ(0, system(command.c_str()));
    }

    // Returns the run's code. Every call replaces console, while results is handed on as the
    // previous call left it.
    int Run(const std::string& aCommandLine) {
        testing::internal::CaptureStdout();
        int result = RunCommandLine(Wide(aCommandLine), &results, true);
        console = testing::internal::GetCapturedStdout();
        return result;
    }

    std::string folder;
    char previous[4096];
    RESULTS results;
    std::string console;
};

TEST_F(CommandLineTest, TooFewTokensOrNoFlagNameNoRun) {
    for (const char* line : {"", "prog", "prog -Dravix one.html", "prog a b c",
                             "prog -dravix one.html out.html", "prog \"\" -Dravix one.html"}) {
        // The flag is matched with its case: "-dravix" with two names after it gives 0 and prints
        // nothing, like a line without the flag.
        EXPECT_EQ(0, Run(line)) << line;
        EXPECT_EQ("", console) << line;
    }
}

TEST_F(CommandLineTest, FlagWithOneNameAfterItIsAUsageError) {
    EXPECT_EQ(2, Run("prog extra -Dravix one.html"));
    EXPECT_EQ("usage:  prog -Dravix <input_file> <output_file>", console);
    // An empty text shows that no run started; a run that fails on open still writes a line of
    // four zeros.
    EXPECT_EQ(L'\0', results.countsText[0]);
}

TEST_F(CommandLineTest, OneRunFillsTheResults) {
    EXPECT_EQ(1, Run("prog -Dravix one.html out.html"));
    EXPECT_EQ("", console);
    EXPECT_EQ(1, results.ignores);
    EXPECT_EQ("0 right, 0 wrong, 1 ignored, 0 exceptions\n", Narrow(STRING(results.countsText)));
}

TEST_F(CommandLineTest, TwoTriplesRunInOrderAndTheLastTallyStays) {
    EXPECT_EQ(1, Run("prog -Dravix one.html out1.html -Dravix two.html out2.html"));
    EXPECT_TRUE(std::ifstream("out1.html").good());
    EXPECT_TRUE(std::ifstream("out2.html").good());
    // The tally of two.html alone; adding up both runs would give 3.
    EXPECT_EQ(2, results.ignores);
}

TEST_F(CommandLineTest, FailedRunStopsTheLaterRuns) {
    EXPECT_EQ(2, Run("prog -Dravix missing.html out1.html -Dravix two.html out2.html"));
    EXPECT_EQ("File error on open: No such file or directory\n", console);
    // Opening for reading fails when the file does not exist, which proves that the second triple
    // never wrote its output.
    EXPECT_FALSE(std::ifstream("out2.html").good());
    EXPECT_EQ("0 right, 0 wrong, 0 ignored, 0 exceptions\n", Narrow(STRING(results.countsText)));
}

TEST_F(CommandLineTest, QuotedNamesWithBlanksStayOneToken) {
    std::ofstream("with blank.html") << "<table><tr><td>fit.Fixture</td></tr><tr><td>a</td></tr></table>";
    EXPECT_EQ(1, Run("prog -Dravix \"with blank.html\" \"out put.html\""));
    EXPECT_TRUE(std::ifstream("out put.html").good());
}

TEST_F(CommandLineTest, EachRunIsRecordedWithItsOutcome) {
    std::ofstream("bad.html") << "<p>no table</p>";
    RUNOPTIONS options;
    RUNREPORT report;
    testing::internal::CaptureStdout();
    // Both the second and the third triple fail, but only the third stops the sequence: a document
    // without a table is recorded and the next triple still runs, while a file that cannot be
    // opened ends the run.
    EXPECT_EQ(2, RunCommandLine(Wide("prog -Dravix one.html o1.html -Dravix bad.html o2.html -Dravix none.html o3.html "
                                     "-Dravix two.html o4.html"),
                                &results, true, options, report));
    testing::internal::GetCapturedStdout();
    // The last triple does not run: the one before it returned 2.
    ASSERT_EQ(3u, report.suites.size());
    const DOCUMENTRESULT& one = report.suites[0].documents.at(0);
    EXPECT_EQ("one.html", one.name);
    EXPECT_EQ("o1.html", one.output);
    EXPECT_EQ("0 right, 0 wrong, 1 ignored, 0 exceptions", one.CountsText());
    EXPECT_EQ(DOCUMENTRESULT::PASSED, one.Verdict());
    const DOCUMENTRESULT& bad = report.suites[1].documents.at(0);
    EXPECT_EQ(DOCUMENTRESULT::FAILEDRUN, bad.Verdict());
    EXPECT_EQ("Unable to parse input: Can't find tag: table", bad.reason);
    const DOCUMENTRESULT& none = report.suites[2].documents.at(0);
    EXPECT_EQ(DOCUMENTRESULT::FAILEDRUN, none.Verdict());
    // The recorded reason has no line end, whereas the same message on the console closes with
    // one.
    EXPECT_EQ("File error on open: No such file or directory", none.reason);
    EXPECT_EQ(2, report.ExitCode());
}

TEST_F(CommandLineTest, AShardRunsEveryNthTripleOnly) {
    RUNOPTIONS options;
    // The index counts from 0: of the triples 0, 1 and 2, only 1 leaves remainder 1 when divided
    // by 2, so just o2.html is written.
    options.shardIndex = 1;
    options.shardCount = 2;
    RUNREPORT report;
    EXPECT_EQ(1, RunCommandLine(Wide("prog -Dravix one.html o1.html -Dravix two.html o2.html -Dravix one.html o3.html"),
                                &results, true, options, report));
    EXPECT_FALSE(std::ifstream("o1.html").good());
    EXPECT_TRUE(std::ifstream("o2.html").good());
    EXPECT_FALSE(std::ifstream("o3.html").good());
    ASSERT_EQ(1u, report.suites.size());
    EXPECT_EQ("two.html", report.suites[0].name);

    // A shard that runs none of the triples still has a counts line to print.
    RESULTS nothing;
    options.shardCount = 4;
    // The single triple has position 0, and 0 modulo 4 is not 3, so nothing runs, yet the code is
    // still 1.
    options.shardIndex = 3;
    RUNREPORT empty;
    EXPECT_EQ(1, RunCommandLine(Wide("prog -Dravix one.html o5.html"), &nothing, true, options, empty));
    EXPECT_EQ("0 right, 0 wrong, 0 ignored, 0 exceptions\n", Narrow(STRING(nothing.countsText)));
    EXPECT_TRUE(empty.suites.empty());
}

TEST(RunMain, ArgumentsWithBlanksAreQuotedOnceWhenJoined) {
    char previous[4096];
    ASSERT_NE(nullptr, getcwd(previous, sizeof previous));
    char pattern[] = "/tmp/dravix-runmain-XXXXXX";
    ASSERT_NE(nullptr, mkdtemp(pattern));
    ASSERT_EQ(0, chdir(pattern));
    std::ofstream("in put.html") << "<table><tr><td>fit.Fixture</td></tr><tr><td>a</td></tr></table>";
    char program[] = "prog";
    char flag[] = "-Dravix";
    char input[] = "in put.html";
    char output[] = "out.html";
    char* arguments[] = {program, flag, input, output};
    RESULTS results;
    testing::internal::CaptureStdout();
    // Joined without quotes, "in put.html" would split into two names and the document would not
    // be found; the one ignored cell below shows that it was read.
    EXPECT_EQ(1, RunMain(4, arguments, &results, true));
    testing::internal::GetCapturedStdout();
    EXPECT_EQ(1, results.ignores);
    ASSERT_EQ(0, chdir(previous));
    std::string command = std::string("rm -rf '") + pattern + "'";
    ASSERT_EQ(0, system(command.c_str()));
}

TEST(ZedozovMain, WithoutArgumentsTheUsageTextNamesTheProgram) {
    // An argument count of 0 cannot be produced through exec on current Linux kernels, so this
    // case is checked in the process.
    char* noArguments[] = {nullptr};
    testing::internal::CaptureStdout();
    // With a count of 0 there is no first argument to take a name from, so "zedozov" in the text
    // comes from the program itself.
    EXPECT_EQ(0, ZedozovMain(0, noArguments));
    EXPECT_EQ("\nUsage:  zedozov -Dravix <inputFile> <outputFile>\n"
              "Description:  Runs the Dravix libraries with all \"example\" modules linked in.  This\n"
              "              program is suitable for running the Fit Examples.\n\n",
              testing::internal::GetCapturedStdout());
}

TEST(Results, CountsTextIsTruncatedTo255Characters) {
    RESULTS results;
    std::wstring longText(300, L'x');
    results.SetCountsText(longText.c_str());
    // wcslen stops at 255, so a terminator follows the last character kept and the other 45 are
    // dropped.
    EXPECT_EQ(255u, wcslen(results.countsText));
    // A null pointer leaves the earlier text in place instead of clearing it, hence the same
    // length again.
    results.SetCountsText(static_cast<const wchar_t*>(nullptr));
    EXPECT_EQ(255u, wcslen(results.countsText));
}

}  // namespace
}  // namespace DRAVIX
