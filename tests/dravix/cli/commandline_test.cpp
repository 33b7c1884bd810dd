// The command-line entry: the words of the arguments, the usage line, several triples and what
// each run records.
#include <gtest/gtest.h>

#include <cstdlib>
#include <fstream>
#include <random>
#include <string>
#include <unistd.h>

#include "dravix/cli/CommandLine.h"
#include "dravix/cli/CommandWords.h"
#include "support/EngineTestHelper.h"
#include "tools/DynArray.h"

namespace DRAVIX {
namespace {

using TESTING::Narrow;
using TESTING::Wide;
using WORDS = std::vector<std::string>;

class CommandLineTest : public testing::Test {
protected:
    void SetUp() override {
        char pattern[] = "/tmp/dravix-commandline-XXXXXX";
        ASSERT_NE(nullptr, mkdtemp(pattern));
        folder = pattern;
        ASSERT_NE(nullptr, getcwd(previous, sizeof previous));
        ASSERT_EQ(0, chdir(folder.c_str()));
        std::ofstream("one.html") << "<table><tr><td>fit.Fixture</td></tr><tr><td>a</td></tr></table>";
        std::ofstream("two.html") << "<table><tr><td>fit.Fixture</td></tr><tr><td>a</td><td>b</td></tr></table>";
    }
    void TearDown() override {
        ASSERT_EQ(0, chdir(previous));
        std::string command = "rm -rf '" + folder + "'";
        ASSERT_EQ(0, system(command.c_str()));
    }

    RUNRESULT Run(const WORDS& aWords, const RUNOPTIONS& aOptions = RUNOPTIONS()) {
        report = RUNREPORT();
        testing::internal::CaptureStdout();
        RUNRESULT result = RunCommandLine(aWords, aOptions, report);
        console = testing::internal::GetCapturedStdout();
        return result;
    }

    std::string Counts() const { return report.lastCounts ? report.lastCounts->Text() : "none"; }

    std::string folder;
    char previous[4096];
    RUNREPORT report;
    std::string console;
};

TEST_F(CommandLineTest, TooFewWordsOrNoFlagNameNoRun) {
    for (const WORDS& words : {WORDS{}, WORDS{"prog"}, WORDS{"prog", "-Dravix", "one.html"},
                               WORDS{"prog", "a", "b", "c"}, WORDS{"prog", "-dravix", "one.html", "out.html"}}) {
        EXPECT_EQ(NORUN, Run(words)) << words.size();
        EXPECT_EQ("", console);
        EXPECT_EQ("none", Counts());
    }
}

TEST_F(CommandLineTest, FlagWithOneNameAfterItIsAUsageError) {
    EXPECT_EQ(RUNFAILED, Run({"prog", "extra", "-Dravix", "one.html"}));
    EXPECT_EQ("usage:  prog -Dravix <input_file> <output_file>", console);
    EXPECT_EQ("none", Counts());
    EXPECT_TRUE(report.usageError);
}

TEST_F(CommandLineTest, OneRunRecordsItsCounts) {
    EXPECT_EQ(RUNSUCCEEDED, Run({"prog", "-Dravix", "one.html", "out.html"}));
    EXPECT_EQ("", console);
    EXPECT_EQ("0 right, 0 wrong, 1 ignored, 0 exceptions", Counts());
}

TEST_F(CommandLineTest, TwoTriplesRunInOrderAndTheLastTallyStays) {
    EXPECT_EQ(RUNSUCCEEDED, Run({"prog", "-Dravix", "one.html", "out1.html", "-Dravix", "two.html", "out2.html"}));
    EXPECT_TRUE(std::ifstream("out1.html").good());
    EXPECT_TRUE(std::ifstream("out2.html").good());
    EXPECT_EQ("0 right, 0 wrong, 2 ignored, 0 exceptions", Counts());
}

TEST_F(CommandLineTest, FailedRunStopsTheLaterRuns) {
    EXPECT_EQ(RUNFAILED, Run({"prog", "-Dravix", "missing.html", "out1.html", "-Dravix", "two.html", "out2.html"}));
    EXPECT_EQ("File error on open: No such file or directory\n", console);
    EXPECT_FALSE(std::ifstream("out2.html").good());
    EXPECT_EQ("0 right, 0 wrong, 0 ignored, 0 exceptions", Counts());
}

TEST_F(CommandLineTest, EachRunIsRecordedWithItsOutcome) {
    std::ofstream("bad.html") << "<p>no table</p>";
    EXPECT_EQ(RUNFAILED, Run({"prog", "-Dravix", "one.html", "o1.html", "-Dravix", "bad.html", "o2.html", "-Dravix",
                              "none.html", "o3.html", "-Dravix", "two.html", "o4.html"}));
    // The last triple does not run: the one before it failed.
    ASSERT_EQ(3u, report.suites.size());
    const DOCUMENTRESULT& one = report.suites[0].documents.at(0);
    EXPECT_EQ("one.html", one.name);
    EXPECT_EQ("o1.html", one.output);
    EXPECT_EQ("0 right, 0 wrong, 1 ignored, 0 exceptions", one.counts.Text());
    EXPECT_EQ(DOCUMENTRESULT::PASSED, one.Verdict());
    const DOCUMENTRESULT& bad = report.suites[1].documents.at(0);
    EXPECT_EQ(DOCUMENTRESULT::FAILEDRUN, bad.Verdict());
    EXPECT_EQ("Unable to parse input: Can't find tag: table", bad.reason);
    const DOCUMENTRESULT& none = report.suites[2].documents.at(0);
    EXPECT_EQ(DOCUMENTRESULT::FAILEDRUN, none.Verdict());
    EXPECT_EQ("File error on open: No such file or directory", none.reason);
    EXPECT_EQ(2, report.ExitCode());
}

TEST_F(CommandLineTest, AShardRunsEveryNthTripleOnly) {
    RUNOPTIONS options;
    options.shardIndex = 1;
    options.shardCount = 2;
    EXPECT_EQ(RUNSUCCEEDED, Run({"prog", "-Dravix", "one.html", "o1.html", "-Dravix", "two.html", "o2.html", "-Dravix",
                                 "one.html", "o3.html"},
                                options));
    EXPECT_FALSE(std::ifstream("o1.html").good());
    EXPECT_TRUE(std::ifstream("o2.html").good());
    EXPECT_FALSE(std::ifstream("o3.html").good());
    ASSERT_EQ(1u, report.suites.size());
    EXPECT_EQ("two.html", report.suites[0].name);

    // A shard that runs none of the triples still has a counts line to print.
    options.shardCount = 4;
    options.shardIndex = 3;
    EXPECT_EQ(RUNSUCCEEDED, Run({"prog", "-Dravix", "one.html", "o5.html"}, options));
    EXPECT_EQ("0 right, 0 wrong, 0 ignored, 0 exceptions", Counts());
    EXPECT_TRUE(report.suites.empty());
}

// How the arguments become words: an argument with blanks stays one word, quotes are taken out
// (across arguments, up to the closing one), a doubled quote inside quotes is one quote, and
// empty arguments vanish.
TEST(CommandWords, ArgumentsBecomeWordsAsTheRunHasAlwaysReadThem) {
    const struct {
        WORDS arguments;
        WORDS words;
    } cases[] = {
        {{"prog", "-Dravix", "in put.html", "out.html"}, {"prog", "-Dravix", "in put.html", "out.html"}},
        {{"my prog", "extra"}, {"my prog", "extra"}},
        {{"prog", "", "-Dravix", ""}, {"prog", "-Dravix"}},
        {{"prog", "\"quoted name.html\""}, {"prog", "quoted name.html"}},
        {{"prog", "\"starts", "ends\"", "next"}, {"prog", "starts ends", "next"}},
        {{"prog", "say \"\"hi\"\""}, {"prog", "say \"hi\""}},
        {{"prog", "a\"b\"c"}, {"prog", "abc"}},
        {{"prog", "ends with\""}, {"prog", "ends with\""}},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(c.words, CommandWords(c.arguments)) << c.arguments.back();
    }
}

// The words are those that joining the arguments (quoting those with a blank that are not quoted
// yet) and splitting the joined text with the framework's tokenizer gives, for arguments made of
// blanks, quotes and letters in any order.
TEST(CommandWords, AgreeWithJoiningAndTokenizing) {
    std::mt19937 random(7);
    const char alphabet[] = {' ', '"', 'a', 'b'};
    for (int round = 0; round < 5000; ++round) {
        WORDS arguments;
        STRING joined;
        for (int i = 0, count = 1 + static_cast<int>(random() % 4); i < count; ++i) {
            std::string argument;
            for (int k = 0, length = static_cast<int>(random() % 5); k < length; ++k) {
                argument += alphabet[random() % 4];
            }
            arguments.push_back(argument);
            if (i > 0) {
                joined += STRING(" ");
            }
            bool quote = argument.find(' ') != std::string::npos && argument[0] != '"';
            joined += STRING(((quote ? "\"" : "") + argument + (quote ? "\"" : "")).c_str());
        }
        DYNARRAY<STRING> tokens;
        Tokenize(tokens, joined, STRING(" "));
        WORDS expected;
        for (int i = 0; i < tokens.GetSize(); ++i) {
            expected.push_back(Narrow(tokens[i]));
        }
        ASSERT_EQ(expected, CommandWords(arguments)) << Narrow(joined);
    }
}

TEST(ZedozovMain, WithoutArgumentsTheUsageTextNamesTheProgram) {
    // An argument count of 0 cannot be produced through exec on current Linux kernels, so this
    // case is checked in the process.
    char* noArguments[] = {nullptr};
    testing::internal::CaptureStdout();
    EXPECT_EQ(0, ZedozovMain(0, noArguments));
    EXPECT_EQ(
        "\nUsage:  zedozov -Dravix <inputFile> <outputFile>\n"
        "Description:  Runs the Dravix libraries with all \"example\" modules linked in.  This\n"
        "              program is suitable for running the Fit Examples.\n\n",
        testing::internal::GetCapturedStdout());
}

}  // namespace
}  // namespace DRAVIX
