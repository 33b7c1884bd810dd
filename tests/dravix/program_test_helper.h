// Running a built program from a test: its standard output and error, and how it ended.
#pragma once

#include <string>
#include <utility>
#include <vector>

namespace DRAVIX {
namespace TESTING {

struct PROGRAMOUTCOME {
    std::string output;
    std::string error;
    // The exit status, or 128 + the signal that ended the program.
    int exitCode = -1;
};

// Runs aProgram with aArguments (after the program name) in the folder aFolder, with the
// environment variables aEnvironment set on top of this process's.
PROGRAMOUTCOME RunProgram(const std::string& aProgram, const std::vector<std::string>& aArguments,
                          const std::string& aFolder,
                          const std::vector<std::pair<std::string, std::string>>& aEnvironment = {});

// The whole content of a file, empty when it cannot be read.
std::string ReadWholeFile(const std::string& aPath);

}  // namespace TESTING
}  // namespace DRAVIX
