// The options of the command line: what is recognised where, what is left for the triples, and
// what is refused.
#include <gtest/gtest.h>

#include <cstdio>
#include <map>
#include <string>
#include <vector>

#include "dravix/cli/Options.h"

namespace DRAVIX {
namespace {

// The options that a row sets, written compactly so a row reads as one line.
std::string Describe(const RUNOPTIONS& aOptions) {
    std::string text;
    if (aOptions.exitCode) text += " exit-code";
    if (aOptions.help) text += " help";
    if (aOptions.version) text += " version";
    if (aOptions.junitGiven) text += " junit=" + aOptions.junitFile;
    if (aOptions.jobs != 1) text += " jobs=" + std::to_string(aOptions.jobs);
    if (aOptions.shardCount != 1) {
        text += " shard=" + std::to_string(aOptions.shardIndex) + "/" + std::to_string(aOptions.shardCount);
    }
    if (aOptions.timeoutSeconds != 0) {
        char seconds[32];
        snprintf(seconds, sizeof seconds, "%g", aOptions.timeoutSeconds);
        text += std::string(" timeout=") + seconds;
    }
    for (const SYMBOLDEFINITION& definition : aOptions.definitions) {
        text += " define " + definition.name + "=" + definition.value;
    }
    return text.empty() ? text : text.substr(1);
}

std::string Join(const std::vector<std::string>& aWords) {
    std::string text;
    for (const std::string& word : aWords) {
        text += (text.empty() ? "" : " ") + word;
    }
    return text;
}

struct OptionCase {
    std::vector<std::string> arguments;  // after the program path
    std::string options;                 // Describe() of the result, or the error
    std::string remaining;               // the arguments left for the triples
};

class ParseOptionsTest : public testing::TestWithParam<OptionCase> {};

TEST_P(ParseOptionsTest, TakesOutTheOptionsAndLeavesTheRest) {
    std::vector<std::string> arguments{"prog"};
    arguments.insert(arguments.end(), GetParam().arguments.begin(), GetParam().arguments.end());
    RUNOPTIONS options;
    std::string error;
    if (!ParseOptions(arguments, options, error)) {
        EXPECT_EQ(GetParam().options, "error: " + error);
        return;
    }
    EXPECT_EQ(GetParam().options, Describe(options));
    EXPECT_EQ("prog" + std::string(GetParam().remaining.empty() ? "" : " ") + GetParam().remaining, Join(arguments));
}

INSTANTIATE_TEST_SUITE_P(
    Rows, ParseOptionsTest,
    testing::Values(
        // Without options the arguments stay exactly as given, odd words and all.
        OptionCase{{"-Dravix", "a.html", "b.html"}, "", "-Dravix a.html b.html"},
        OptionCase{{"-x", "-", "-dravix", "a"}, "", "-x - -dravix a"},
        // Anywhere on the line, even between the flag and its names.
        OptionCase{
            {"-Dravix", "--exit-code", "a.html", "b.html", "--jobs=3"}, "exit-code jobs=3", "-Dravix a.html b.html"},
        // A value after "=" or as the next argument; -j with or without a blank.
        OptionCase{{"--junit", "r.xml", "--timeout", "2.5", "x"}, "junit=r.xml timeout=2.5", "x"},
        OptionCase{{"--junit=a=b.xml", "-j", "4"}, "junit=a=b.xml jobs=4", ""},
        OptionCase{{"-j12", "--shard=2/3"}, "jobs=12 shard=2/3", ""},
        OptionCase{{"--shard", "0/1", "--timeout=0"}, "", ""},
        // The last value wins, as with most GNU programs.
        OptionCase{{"-j2", "--jobs=5"}, "jobs=5", ""}, OptionCase{{"--help", "--version"}, "help version", ""},
        // "--" ends the options and is itself removed.
        OptionCase{{"--exit-code", "--", "--jobs=2", "--"}, "exit-code", "--jobs=2 --"},
        // Symbols, in the order given; the value may be empty or hold "=".
        OptionCase{{"--define", "who=zoe", "-Dravix", "a", "b", "--define=rate=1=2", "--define=empty="},
                   "define who=zoe define rate=1=2 define empty=",
                   "-Dravix a b"},
        OptionCase{{"--define=x_1=a", "--define", "x_1=b"}, "define x_1=a define x_1=b", ""},
        OptionCase{{"--define=1x=a"},
                   "error: invalid value '1x=a' for option '--define': expected NAME=VALUE, NAME a letter followed by "
                   "letters, digits or _",
                   ""},
        OptionCase{
            {"--define", "novalue"},
            "error: invalid value 'novalue' for option '--define': expected NAME=VALUE, NAME a letter followed by "
            "letters, digits or _",
            ""},
        OptionCase{{"--define==x"},
                   "error: invalid value '=x' for option '--define': expected NAME=VALUE, NAME a letter followed by "
                   "letters, digits or _",
                   ""},
        OptionCase{{"--define"}, "error: option '--define' needs a value", ""},
        // Refused: unknown names, missing or unwanted values, values out of range.
        OptionCase{{"--jobs=2", "--frobnicate"}, "error: unknown option '--frobnicate'", ""},
        OptionCase{{"--exit"}, "error: unknown option '--exit'", ""},
        OptionCase{{"--Help"}, "error: unknown option '--Help'", ""},
        OptionCase{{"--exit-code=yes"}, "error: option '--exit-code' takes no value", ""},
        OptionCase{{"--junit"}, "error: option '--junit' needs a value", ""},
        OptionCase{{"--junit="}, "error: invalid value '' for option '--junit': expected a file name", ""},
        OptionCase{{"-j"}, "error: option '-j' needs a value", ""},
        OptionCase{{"-j", "0"}, "error: invalid value '0' for option '-j': expected a whole number from 1 to 4096", ""},
        OptionCase{{"--jobs=4097"},
                   "error: invalid value '4097' for option '--jobs': expected a whole number from 1 to 4096",
                   ""},
        OptionCase{
            {"--jobs=+2"}, "error: invalid value '+2' for option '--jobs': expected a whole number from 1 to 4096", ""},
        // -j joined to anything but digits is a word like any other.
        OptionCase{{"-jx", "-j-1"}, "", "-jx -j-1"},
        OptionCase{
            {"--shard=3/3"}, "error: invalid value '3/3' for option '--shard': expected I/N with 0 <= I < N", ""},
        OptionCase{{"--shard=1"}, "error: invalid value '1' for option '--shard': expected I/N with 0 <= I < N", ""},
        OptionCase{
            {"--shard=0/0"}, "error: invalid value '0/0' for option '--shard': expected I/N with 0 <= I < N", ""},
        OptionCase{
            {"--shard=-1/2"}, "error: invalid value '-1/2' for option '--shard': expected I/N with 0 <= I < N", ""},
        OptionCase{
            {"--timeout=-1"}, "error: invalid value '-1' for option '--timeout': expected a number of seconds", ""},
        OptionCase{{"--timeout=1.2.3"},
                   "error: invalid value '1.2.3' for option '--timeout': expected a number of seconds",
                   ""}));

std::map<std::string, std::string> environment;

const char* FakeEnvironment(const char* aName) {
    auto found = environment.find(aName);
    return found == environment.end() ? nullptr : found->second.c_str();
}

TEST(ApplyShardEnvironment, TakesTheShardFromTheTestDriverUnlessTheCommandLineGaveOne) {
    struct Row {
        std::map<std::string, std::string> variables;
        std::vector<std::string> arguments;
        std::string expected;
    };
    const Row rows[] = {
        {{}, {}, ""},
        {{{"TEST_TOTAL_SHARDS", "4"}, {"TEST_SHARD_INDEX", "3"}}, {}, "shard=3/4"},
        {{{"TEST_TOTAL_SHARDS", ""}, {"TEST_SHARD_INDEX", "3"}}, {}, ""},
        {{{"TEST_TOTAL_SHARDS", "4"}, {"TEST_SHARD_INDEX", "3"}}, {"--shard=1/2"}, "shard=1/2"},
        {{{"TEST_TOTAL_SHARDS", "4"}, {"TEST_SHARD_INDEX", "3"}}, {"--shard=0/1"}, ""},
        {{{"TEST_TOTAL_SHARDS", "4"}},
         {},
         "error: invalid shard in the environment: TEST_SHARD_INDEX='', TEST_TOTAL_SHARDS='4'"},
        {{{"TEST_TOTAL_SHARDS", "2"}, {"TEST_SHARD_INDEX", "2"}},
         {},
         "error: invalid shard in the environment: TEST_SHARD_INDEX='2', TEST_TOTAL_SHARDS='2'"},
    };
    for (const Row& row : rows) {
        environment = row.variables;
        std::vector<std::string> arguments{"prog"};
        arguments.insert(arguments.end(), row.arguments.begin(), row.arguments.end());
        RUNOPTIONS options;
        std::string error;
        ASSERT_TRUE(ParseOptions(arguments, options, error));
        std::string outcome =
            ApplyShardEnvironment(options, error, FakeEnvironment) ? Describe(options) : "error: " + error;
        EXPECT_EQ(row.expected, outcome) << Join(row.arguments);
    }
    environment.clear();
}

TEST(PrintHelp, NamesEveryOptionWithinEightyColumns) {
    char* text = nullptr;
    size_t size = 0;
    FILE* stream = open_memstream(&text, &size);
    PrintHelp(stream, "prog");
    fclose(stream);
    std::string help(text, size);
    free(text);
    EXPECT_EQ(0u, help.find("Usage:  prog [options] -Dravix <input> <output>"));
    for (const char* option :
         {"--exit-code", "--junit=FILE", "-j N, --jobs=N", "--shard=I/N", "--timeout=SECONDS", "--help", "--version"}) {
        EXPECT_NE(std::string::npos, help.find("\n  " + std::string(option) + " ")) << option;
    }
    size_t start = help.find('\n') + 1;
    while (start < help.size()) {
        size_t end = help.find('\n', start);
        EXPECT_LT(end - start, 80u) << help.substr(start, end - start);
        start = end + 1;
    }
}

}  // namespace
}  // namespace DRAVIX
