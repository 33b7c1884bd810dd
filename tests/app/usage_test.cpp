// The usage texts, the options and the exit code of the built zedozov, checked by running the
// program and comparing its standard output (and error) byte for byte.
#include <gtest/gtest.h>

#include <cstdlib>
#include <fstream>
#include <sstream>
#include <string>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

namespace {

struct Outcome {
    std::string output;
    int exitCode;
    std::string error;
};

// Runs zedozov with exactly the given argument vector (which may be empty, so that the program
// sees an argument count of 0) and collects its standard output and standard error.
Outcome RunProgram(const std::vector<std::string>& aArguments) {
    int pipeEnds[2];
    EXPECT_EQ(0, pipe(pipeEnds));
    FILE* errors = tmpfile();
    pid_t child = fork();
    if (child == 0) {
        dup2(fileno(errors), 2);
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
    rewind(errors);
    while (size_t read = fread(buffer, 1, sizeof buffer, errors)) {
        outcome.error.append(buffer, read);
    }
    fclose(errors);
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
        UsageCase{{"prog", "extra", "-Dravix", "in.html"}, "usage:  prog -Dravix <input_file> <output_file>\n"},
        // A program path with a blank is quoted when joined and printed without the quotes.
        UsageCase{{"my prog", "extra", "-Dravix", "in.html"}, "usage:  my prog -Dravix <input_file> <output_file>\n"}));

TEST(Usage, MissingInputStillPrintsTheCountsLine) {
    Outcome outcome = RunProgram({"prog", "-Dravix", "/nonexistent/in.html", "/tmp/zedozov-unused.html"});
    EXPECT_EQ("File error on open: No such file or directory\n0 right, 0 wrong, 0 ignored, 0 exceptions\n\n",
              outcome.output);
    EXPECT_EQ(0, outcome.exitCode);
}

TEST(Options, HelpAndVersionPrintOnStandardOutputAndExitWithZero) {
    Outcome help = RunProgram({"prog", "-Dravix", "in.html", "out.html", "--help"});
    EXPECT_EQ(0u, help.output.find("Usage:  prog [options] -Dravix <input> <output>")) << help.output;
    EXPECT_NE(std::string::npos, help.output.find("  --exit-code "));
    EXPECT_EQ("", help.error);
    EXPECT_EQ(0, help.exitCode);

    Outcome version = RunProgram({"/some/folder/prog", "--version"});
    EXPECT_EQ(0u, version.output.find("prog (Dravix) ")) << version.output;
    EXPECT_EQ('\n', version.output.back());
    EXPECT_EQ(0, version.exitCode);
}

TEST(Options, AnUnknownOptionIsRefusedWithItsNameAndTheUsage) {
    Outcome outcome = RunProgram({"prog", "-Dravix", "in.html", "out.html", "--exit-cod"});
    EXPECT_EQ("", outcome.output);
    EXPECT_EQ(0u, outcome.error.find("prog: unknown option '--exit-cod'\nUsage:  prog [options]")) << outcome.error;
    EXPECT_NE(std::string::npos, outcome.error.find("  --timeout=SECONDS "));
    EXPECT_EQ(2, outcome.exitCode);
    EXPECT_EQ(2, RunProgram({"prog", "--jobs=none"}).exitCode);
}

// The exit code that --exit-code gives each kind of run, and the 0 that every run gives without
// it. The documents need no network: the message fixture with no host sends nothing and yields
// false.
TEST(ExitCode, ReflectsTheWorstDocumentOnlyWhenAskedFor) {
    char pattern[] = "/tmp/zedozov-exit-XXXXXX";
    ASSERT_NE(nullptr, mkdtemp(pattern));
    const std::string folder = pattern;
    const std::string message = "<table><tr><td>zorvant.fixture_msm</td></tr><tr><td>Host</td><td>SendMsg()</td></tr>";
    std::ofstream(folder + "/pass.html") << "<table><tr><td>fit.Fixture</td></tr><tr><td>a</td></tr></table>";
    std::ofstream(folder + "/right.html") << message << "<tr><td></td><td>false</td></tr></table>";
    std::ofstream(folder + "/wrong.html") << message << "<tr><td></td><td>true</td></tr></table>";
    std::ofstream(folder + "/error.html") << "<table><tr><td>fit.Fixture</td></tr></table>"
                                          << "<table><tr><td>no.Such</td></tr></table>";
    std::ofstream(folder + "/unparsable.html") << "<p>no table</p>";
    auto in = [&](const char* aName) { return folder + "/" + aName; };
    const std::string out = folder + "/out.html";

    struct Row {
        std::vector<std::string> arguments;
        int expected;
    };
    const Row rows[] = {
        {{"-Dravix", in("pass.html"), out}, 0},
        {{"-Dravix", in("right.html"), out}, 0},
        {{"-Dravix", in("wrong.html"), out}, 1},
        {{"-Dravix", in("error.html"), out}, 1},
        {{"-Dravix", in("unparsable.html"), out}, 2},
        {{"-Dravix", in("missing.html"), out}, 2},
        // Every run counts, not only the last one whose tally is printed.
        {{"-Dravix", in("wrong.html"), out, "-Dravix", in("pass.html"), out}, 1},
        {{"-Dravix", in("pass.html"), out, "-Dravix", in("missing.html"), out}, 2},
        // Usage errors: no run named, or a flag with one name after it.
        {{}, 2},
        {{"x", "-Dravix", in("pass.html")}, 2},
        {{"-Dravix", in("pass.html"), out, "-Dravix", in("pass.html")}, 2},
    };
    for (const Row& row : rows) {
        std::vector<std::string> plain{"prog"};
        plain.insert(plain.end(), row.arguments.begin(), row.arguments.end());
        std::vector<std::string> asked = plain;
        asked.push_back("--exit-code");
        Outcome withoutOption = RunProgram(plain);
        Outcome withOption = RunProgram(asked);
        std::string line;
        for (const std::string& argument : row.arguments) {
            line += argument + " ";
        }
        EXPECT_EQ(0, withoutOption.exitCode) << line;
        EXPECT_EQ(row.expected, withOption.exitCode) << line;
        // The option changes nothing else.
        EXPECT_EQ(withoutOption.output, withOption.output) << line;
    }
    // A report that cannot be written is said on standard error and counts as a failed run.
    Outcome unwritable = RunProgram(
        {"prog", "--exit-code", "--junit=" + folder + "/no/such/folder/report.xml", "-Dravix", in("pass.html"), out});
    EXPECT_EQ(2, unwritable.exitCode);
    EXPECT_EQ(
        "prog: cannot write the JUnit report '" + folder + "/no/such/folder/report.xml': No such file or directory\n",
        unwritable.error);
    std::string command = "rm -rf '" + folder + "'";
    ASSERT_EQ(0, system(command.c_str()));
}

}  // namespace
