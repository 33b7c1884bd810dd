// The reports of a run with what differs from run to run taken out, so that they compare with
// golden files: the times and dates of a summary page or a JUnit report, the seconds and the start
// of a results file.
#pragma once

#include <string>

namespace DRAVIX {
namespace TESTING {

// A summary page or a JUnit report with its times replaced by TIME and its dates by DATE.
std::string WithoutTimes(const std::string& aReport);

// A results file with its seconds replaced by TIME and its start by DATE.
std::string WithoutResultTimes(const std::string& aResults);

}  // namespace TESTING
}  // namespace DRAVIX
