// The usage texts and the exit code of the built zedozov, checked by running the program and
// comparing its standard output byte for byte.
#include <gtest/gtest.h>

#include <string>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

namespace {

struct Outcome {
    std::string output;
    int exitCode;
};

// Runs zedozov with exactly the given argument vector (which may be empty, so that the program
// sees an argument count of 0) and collects its standard output.
Outcome RunProgram(const std::vector<std::string>& aArguments) {
    int pipeEnds[2];
    EXPECT_EQ(0, pipe(pipeEnds));
    pid_t child = fork();
    if (child == 0) {
        dup2(pipeEnds[1], 1);
        close(pipeEnds[0]);
        close(pipeEnds[1]);
        std::vector<char*> argv;
        for (const std::string& argument : aArguments) {
            argv.push_back(const_cast<char*>(argument.c_str()));
        }
        argv.push_back(nullptr);
        execv(ZEDOZOV_PATH, argv.data());
        _exit(127);
    }
    close(pipeEnds[1]);
    Outcome outcome;
    char buffer[4096];
    ssize_t count;
    while ((count = read(pipeEnds[0], buffer, sizeof buffer)) > 0) {
        outcome.output.append(buffer, static_cast<size_t>(count));
    }
    close(pipeEnds[0]);
    int status = 0;
    waitpid(child, &status, 0);
    outcome.exitCode = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    return outcome;
}

std::string LongUsage(const std::string& aProgram) {
    return "\nUsage:  " + aProgram +
           " -Dravix <inputFile> <outputFile>\n"
           "Description:  Runs the Dravix libraries with all \"example\" modules linked in.  This\n"
           "              program is suitable for running the Fit Examples.\n\n";
}

struct UsageCase {
    std::vector<std::string> arguments;
    std::string expected;
};

class UsageTest : public testing::TestWithParam<UsageCase> {};

TEST_P(UsageTest, PrintsTheUsageTextAndExitsWithZero) {
    Outcome outcome = RunProgram(GetParam().arguments);
    EXPECT_EQ(GetParam().expected, outcome.output);
    EXPECT_EQ(0, outcome.exitCode);
}

INSTANTIATE_TEST_SUITE_P(
    CommandLines, UsageTest,
    testing::Values(
        UsageCase{{"prog"}, LongUsage("prog")},
        // Three tokens are too few for a run, so the long text appears, not the one-line one.
        UsageCase{{"prog", "-Dravix", "in.html"}, LongUsage("prog")},
        UsageCase{{"prog", "a.html", "b.html", "c.html"}, LongUsage("prog")},
        UsageCase{{"prog", "-dravix", "in.html", "out.html"}, LongUsage("prog")},
        // Only one name after the flag: the one-line text, then the empty counts line.
        UsageCase{{"prog", "extra", "-Dravix", "in.html"},
                  "usage:  prog -Dravix <input_file> <output_file>\n"},
        // A program path with a blank is quoted when joined and printed without the quotes.
        UsageCase{{"my prog", "extra", "-Dravix", "in.html"},
                  "usage:  my prog -Dravix <input_file> <output_file>\n"}));

TEST(Usage, MissingInputStillPrintsTheCountsLine) {
    Outcome outcome = RunProgram({"prog", "-Dravix", "/nonexistent/in.html", "/tmp/zedozov-unused.html"});
    EXPECT_EQ("File error on open\n0 right, 0 wrong, 0 ignored, 0 exceptions\n\n", outcome.output);
    EXPECT_EQ(0, outcome.exitCode);
}

}  // namespace
