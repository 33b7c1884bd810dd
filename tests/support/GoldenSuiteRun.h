// A golden suite run through a test runner as a user runs it: a folder of documents kept beside
// the tests, with the console text, every file the run writes and (when it writes one) its JUnit
// report expected byte for byte (times and dates taken out), the same whatever the number of jobs. Under
// DRAVIX_UPDATE_GOLDEN=1 the expected files are rewritten first from a run with one job
// (GoldenFile.h).
#pragma once

#include <filesystem>
#include <string>
#include <vector>

namespace DRAVIX {
namespace TESTING {

// Whether the runs of a golden suite write a JUnit report, to be compared with its golden file.
enum class JUNITREPORT { COMPARED, NONE };

// Copies aGolden/suite into aWork/suite and runs "aRunner --junit=junit.xml -Dravix suite out J" in
// aWork for each J of aJobs, expecting the console text of aGolden/expected.txt, aExpectedError
// on standard error, exit code 0, the files of aGolden/expected/ below out (the summary page and
// the results file without their times) and aGolden/expected-junit.xml as the report. Under
// JUNITREPORT::NONE the runs leave out --junit=junit.xml, and there is no report to compare.
void ExpectGoldenSuiteRun(const std::string& aRunner, const std::filesystem::path& aGolden,
                          const std::filesystem::path& aWork, const std::vector<std::string>& aJobs,
                          const std::string& aExpectedError = "", JUNITREPORT aJUnit = JUNITREPORT::COMPARED);

}  // namespace TESTING
}  // namespace DRAVIX
