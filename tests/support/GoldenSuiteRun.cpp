#include "support/GoldenSuiteRun.h"

#include <gtest/gtest.h>

#include <map>

#include "support/FileContents.h"
#include "support/GoldenFile.h"
#include "support/ProgramTestHelper.h"
#include "support/ReportTimes.h"

namespace DRAVIX {
namespace TESTING {

namespace {

// Every file the run wrote below out, the reports without what differs from run to run. A report
// the run did not write stays missing rather than becoming an empty file, which an update would
// write as a golden file.
std::map<std::string, std::string> WrittenFiles(const std::filesystem::path& aWork) {
    std::map<std::string, std::string> written = FilesWithBytes(aWork / "out");
    if (auto page = written.find("dravix-summary.html"); page != written.end()) {
        page->second = WithoutTimes(page->second);
    }
    if (auto results = written.find("dravix-results.json"); results != written.end()) {
        results->second = WithoutResultTimes(results->second);
    }
    return written;
}

// What an earlier run wrote is removed first, its JUnit report too: a run that writes no report
// must not be compared by the report of the run before it.
PROGRAMOUTCOME RunSuite(const std::string& aRunner, const std::filesystem::path& aWork, const std::string& aJobs,
                        JUNITREPORT aJUnit) {
    std::filesystem::remove_all(aWork / "out");
    std::filesystem::remove(aWork / "junit.xml");
    std::vector<std::string> arguments = {"-Dravix", "suite", "out", aJobs};
    if (aJUnit == JUNITREPORT::COMPARED) arguments.insert(arguments.begin(), "--junit=junit.xml");
    return RunProgram(aRunner, arguments, aWork.string());
}

}  // namespace

void ExpectGoldenSuiteRun(const std::string& aRunner, const std::filesystem::path& aGolden,
                          const std::filesystem::path& aWork, const std::vector<std::string>& aJobs,
                          const std::string& aExpectedError, JUNITREPORT aJUnit) {
    std::filesystem::copy(aGolden / "suite", aWork / "suite", std::filesystem::copy_options::recursive);
    if (UpdatingGoldenFiles()) {
        RewriteGoldenFile(aGolden / "expected.txt", RunSuite(aRunner, aWork, "--jobs=1", aJUnit).output);
        const std::map<std::string, std::string> written = WrittenFiles(aWork);
        for (const auto& [file, text] : written) {
            RewriteGoldenFile(aGolden / "expected" / file, text);
        }
        for (const std::string& file : FilesBelow(aGolden / "expected")) {
            if (written.count(file) == 0) RemoveGoldenFile(aGolden / "expected" / file);
        }
        if (aJUnit == JUNITREPORT::COMPARED) {
            RewriteGoldenFile(aGolden / "expected-junit.xml",
                              WithoutTimes(ReadWholeFile((aWork / "junit.xml").string())));
        }
    }
    const std::map<std::string, std::string> expected = FilesWithBytes(aGolden / "expected");
    for (const std::string& jobs : aJobs) {
        SCOPED_TRACE(jobs);
        PROGRAMOUTCOME outcome = RunSuite(aRunner, aWork, jobs, aJUnit);
        EXPECT_EQ(ReadWholeFile((aGolden / "expected.txt").string()), outcome.output);
        EXPECT_EQ(aExpectedError, outcome.error);
        EXPECT_EQ(0, outcome.exitCode);
        EXPECT_EQ(expected, WrittenFiles(aWork));
        if (aJUnit == JUNITREPORT::COMPARED) {
            EXPECT_EQ(ReadWholeFile((aGolden / "expected-junit.xml").string()),
                      WithoutTimes(ReadWholeFile((aWork / "junit.xml").string())));
        }
    }
}

}  // namespace TESTING
}  // namespace DRAVIX
