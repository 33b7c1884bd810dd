/*
 * Masks the values that change between runs by regular expression, leaving the markup or key
 * around each one in place so that a missing element still shows as a difference.
 */
#include "support/ReportTimes.h"

#include <regex>

namespace DRAVIX {
namespace TESTING {

std::string WithoutTimes(const std::string& aReport) {
    std::string text = std::regex_replace(aReport, std::regex("<time datetime=\"[^\"]*\">[^<]*</time>"),
                                          "<time datetime=\"DATE\">DATE</time>");
    text =
        std::regex_replace(text, std::regex("<span class=\"time\">[^<]*</span>"), "<span class=\"time\">TIME</span>");
    text = std::regex_replace(text, std::regex("<td class=\"n time\">[^<]*</td>"), "<td class=\"n time\">TIME</td>");
    // The leading space keeps out attributes whose names merely end in "time".
    text = std::regex_replace(text, std::regex(" time=\"[0-9.]*\""), " time=\"TIME\"");
    return std::regex_replace(text, std::regex(" timestamp=\"[^\"]*\""), " timestamp=\"DATE\"");
}

std::string WithoutResultTimes(const std::string& aResults) {
    // The class admits exponents, so 1.5e-05 is replaced whole.
    std::string text = std::regex_replace(aResults, std::regex("\"seconds\": [0-9.e+-]+"), "\"seconds\": TIME");
    return std::regex_replace(text, std::regex("\"started\": [0-9]+"), "\"started\": DATE");
}

}  // namespace TESTING
}  // namespace DRAVIX
