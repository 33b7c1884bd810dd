// Runs every golden document case through the built zedozov and compares the console text and
// each expected output file byte for byte. A case folder holds:
//   args            the command line after the program name (blank-separated words)
//   expected.txt    the expected standard output
//   expected/...    the expected files, by their path relative to the working folder
//   absent          optional: paths that must not exist after the run, one per line
//   requires-zorvant  optional marker: the case needs the message fixture linked in
//   runner          optional: the name of the test runner to use instead of zedozov (one built
//                   in this folder with test-only fixtures)
//   expected-stderr.txt  optional: the expected standard error (otherwise it is not compared)
//   anything else   input files, copied into the working folder before the run; each is
//                   given the same modification time (kInputModified), so that a document
//                   that shows its input's time reads the same on every checkout
// With DRAVIX_UPDATE_GOLDEN=1 the expected files a case has (expected.txt, expected-stderr.txt
// and those below expected/) are rewritten from the run instead (support/GoldenFile.h); an output
// that a case should newly expect is added to its expected/ folder by hand.
#include <gtest/gtest.h>

#include <cstdio>
#include <fcntl.h>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <sys/stat.h>
#include <vector>

#include "support/FileContents.h"
#include "support/GoldenFile.h"
#include "support/ProgramTestHelper.h"

namespace {

namespace fs = std::filesystem;
using DRAVIX::TESTING::ExpectGoldenFile;
using DRAVIX::TESTING::PROGRAMOUTCOME;

// 2024-03-05 14:07:08 UTC.
const time_t kInputModified = 1709647628;

// Gives aPath, and every file below it, the modification time kInputModified.
void SetInputTimes(const fs::path& aPath) {
    const struct timespec times[2] = {{kInputModified, 0}, {kInputModified, 0}};
    EXPECT_EQ(0, utimensat(AT_FDCWD, aPath.c_str(), times, 0)) << aPath;
    if (fs::is_directory(aPath)) {
        for (const fs::directory_entry& entry : fs::directory_iterator(aPath)) SetInputTimes(entry.path());
    }
}

std::string ReadFile(const fs::path& aPath) {
    return DRAVIX::TESTING::ReadWholeFile(aPath.string());
}

std::vector<std::string> Words(const std::string& aText) {
    std::vector<std::string> words;
    std::istringstream stream(aText);
    std::string word;
    while (stream >> word) {
        words.push_back(word);
    }
    return words;
}

// Runs aProgram (zedozov unless given) in aFolder with the given arguments, which must end with
// exit status 0. Every program is named "zedozov", as a user starts it, since the usage text
// shows the name.
PROGRAMOUTCOME RunProgram(const fs::path& aFolder, const std::vector<std::string>& aArguments,
                          const std::string& aProgram = ZEDOZOV_PATH) {
    PROGRAMOUTCOME outcome = DRAVIX::TESTING::RunProgram(aProgram, aArguments, aFolder.string(), {}, 0, "zedozov");
    EXPECT_EQ(0, outcome.exitCode);
    return outcome;
}

bool IsCaseControlFile(const std::string& aName) {
    return aName == "args" || aName == "expected.txt" || aName == "expected" || aName == "absent" ||
           aName == "requires-zorvant" || aName == "runner" || aName == "expected-stderr.txt";
}

class DocumentCase : public testing::TestWithParam<std::string> {};

TEST_P(DocumentCase, ProducesTheExpectedOutputAndConsoleText) {
    const fs::path source = fs::path(DOCUMENT_CASES_DIR) / GetParam();
#ifndef DRAVIX_HAVE_ZORVANT
    if (fs::exists(source / "requires-zorvant")) {
        GTEST_SKIP() << "the message fixture is not linked in";
    }
#endif
    const fs::path work = fs::path(DOCUMENT_WORK_DIR) / GetParam();
    fs::remove_all(work);
    fs::create_directories(work);
    for (const fs::directory_entry& entry : fs::directory_iterator(source)) {
        if (!IsCaseControlFile(entry.path().filename().string())) {
            fs::copy(entry.path(), work / entry.path().filename(), fs::copy_options::recursive);
            SetInputTimes(work / entry.path().filename());
        }
    }

    std::string program = ZEDOZOV_PATH;
    if (fs::exists(source / "runner")) {
        program = (fs::path(DOCUMENT_RUNNER_DIR) / Words(ReadFile(source / "runner")).at(0)).string();
    }
    const PROGRAMOUTCOME run = RunProgram(work, Words(ReadFile(source / "args")), program);
    ExpectGoldenFile(source / "expected.txt", run.output);
    if (fs::exists(source / "expected-stderr.txt")) {
        ExpectGoldenFile(source / "expected-stderr.txt", run.error);
    }

    const fs::path expected = source / "expected";
    if (fs::exists(expected)) {
        for (const fs::directory_entry& entry : fs::recursive_directory_iterator(expected)) {
            if (!entry.is_regular_file()) {
                continue;
            }
            fs::path relative = fs::relative(entry.path(), expected);
            ASSERT_TRUE(fs::exists(work / relative)) << relative;
            ExpectGoldenFile(entry.path(), ReadFile(work / relative));
        }
    }
    if (fs::exists(source / "absent")) {
        for (const std::string& path : Words(ReadFile(source / "absent"))) {
            EXPECT_FALSE(fs::exists(work / path)) << path;
        }
    }
}

INSTANTIATE_TEST_SUITE_P(Cases, DocumentCase, testing::ValuesIn(DRAVIX::TESTING::FolderNames(DOCUMENT_CASES_DIR)),
                         [](const testing::TestParamInfo<std::string>& aInfo) {
                             std::string name = aInfo.param;
                             for (char& c : name) {
                                 if (!isalnum(static_cast<unsigned char>(c))) {
                                     c = '_';
                                 }
                             }
                             return name;
                         });

// A document of many megabytes takes other roads through the program than the small cases (its
// text is given back while it is parsed, its output waits in a temporary file): it must still be
// marked exactly as its tables are one by one. The document repeats one table, so the expected
// output is the marked table, taken from a run of a document holding it once, repeated.
TEST(LargeDocument, IsMarkedLikeEachOfItsTables) {
    const std::string head = "<html><head><title>large</title></head><body>\n";
    const std::string tail = "</body></html>\n";
    std::string table = "<table border=\"1\">\n<tr><td>fit.Fixture</td><td>argument</td></tr>\n";
    for (int row = 0; row < 40; ++row) {
        table += "<tr><td>cell " + std::to_string(row) + "</td><td>some <b>bold</b> text</td><td>" +
                 std::to_string(row * 7) + "</td></tr>\n";
    }
    table += "</table>\n<p>between tables</p>\n";

    const fs::path work = fs::path(DOCUMENT_WORK_DIR) / "large-document";
    fs::remove_all(work);
    fs::create_directories(work);
    std::ofstream(work / "one.html", std::ios::binary) << head << table << tail;
    std::string oneConsole = RunProgram(work, {"-Dravix", "one.html", "one-out.html"}).output;
    std::string one = ReadFile(work / "one-out.html");
    ASSERT_EQ(0u, one.find(head));
    ASSERT_EQ(one.size() - tail.size(), one.rfind(tail));
    std::string marked = one.substr(head.size(), one.size() - head.size() - tail.size());
    ASSERT_NE(marked, table);

    const size_t copies = (size_t(9) << 20) / table.size() + 1;
    {
        std::ofstream many(work / "many.html", std::ios::binary);
        many << head;
        for (size_t i = 0; i < copies; ++i) {
            many << table;
        }
        many << tail;
    }
    std::string manyConsole = RunProgram(work, {"-Dravix", "many.html", "many-out.html"}).output;
    std::string expected = head;
    expected.reserve(head.size() + copies * marked.size() + tail.size());
    for (size_t i = 0; i < copies; ++i) {
        expected += marked;
    }
    expected += tail;
    std::string output = ReadFile(work / "many-out.html");
    EXPECT_EQ(expected.size(), output.size());
    EXPECT_TRUE(expected == output);

    // The tally of the large run is the tally of one table, times the copies.
    int right, wrong, ignored, exceptions;
    ASSERT_EQ(4, sscanf(oneConsole.c_str(), "%d right, %d wrong, %d ignored, %d exceptions", &right, &wrong, &ignored,
                        &exceptions));
    EXPECT_GT(ignored, 0);
    const long n = static_cast<long>(copies);
    EXPECT_EQ(std::to_string(right * n) + " right, " + std::to_string(wrong * n) + " wrong, " +
                  std::to_string(ignored * n) + " ignored, " + std::to_string(exceptions * n) + " exceptions\n\n",
              manyConsole);
    fs::remove_all(work);
}

}  // namespace
