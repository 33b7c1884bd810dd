// The files of the folder-run tests: writing a document, reading what a run left below a folder,
// and reports without the times and dates that differ from run to run. Header-only, for the
// tests of this folder.
#pragma once

#include <filesystem>
#include <fstream>
#include <map>
#include <regex>
#include <string>

#include "support/ProgramTestHelper.h"

namespace DRAVIX {
namespace SUITETEST {

// Writes aText to aPath, making the folders on its way.
inline void WriteFile(const std::filesystem::path& aPath, const std::string& aText) {
    std::filesystem::create_directories(aPath.parent_path());
    std::ofstream(aPath, std::ios::binary) << aText;
}

// Every file below aFolder with its bytes, by its path relative to aFolder.
inline std::map<std::string, std::string> FilesWithBytes(const std::filesystem::path& aFolder) {
    std::map<std::string, std::string> files;
    for (const std::filesystem::directory_entry& entry : std::filesystem::recursive_directory_iterator(aFolder)) {
        if (entry.is_regular_file()) {
            files[std::filesystem::relative(entry.path(), aFolder).string()] =
                TESTING::ReadWholeFile(entry.path().string());
        }
    }
    return files;
}

// A summary page or a JUnit report with its times replaced by TIME and its dates by DATE.
inline std::string WithoutTimes(const std::string& aReport) {
    std::string text = std::regex_replace(aReport, std::regex("<time datetime=\"[^\"]*\">[^<]*</time>"),
                                          "<time datetime=\"DATE\">DATE</time>");
    text =
        std::regex_replace(text, std::regex("<span class=\"time\">[^<]*</span>"), "<span class=\"time\">TIME</span>");
    text = std::regex_replace(text, std::regex("<td class=\"n time\">[^<]*</td>"), "<td class=\"n time\">TIME</td>");
    text = std::regex_replace(text, std::regex(" time=\"[0-9.]*\""), " time=\"TIME\"");
    return std::regex_replace(text, std::regex(" timestamp=\"[^\"]*\""), " timestamp=\"DATE\"");
}

// A results file with its times and its start replaced by TIME and DATE.
inline std::string WithoutResultTimes(const std::string& aResults) {
    std::string text = std::regex_replace(aResults, std::regex("\"seconds\": [0-9.e+-]+"), "\"seconds\": TIME");
    return std::regex_replace(text, std::regex("\"started\": [0-9]+"), "\"started\": DATE");
}

}  // namespace SUITETEST
}  // namespace DRAVIX
