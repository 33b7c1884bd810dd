// Running a built program from a test: its standard output and error, and how it ended.
#pragma once

#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <sys/types.h>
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
// environment variables aEnvironment set on top of this process's and, when aAddressSpace is not
// 0, at most that many bytes of address space. The program is given aProgramName as its name
// (argv[0]), or aProgram when that is empty, as a shell gives the path it ran.
PROGRAMOUTCOME RunProgram(const std::string& aProgram, const std::vector<std::string>& aArguments,
                          const std::string& aFolder,
                          const std::vector<std::pair<std::string, std::string>>& aEnvironment = {},
                          unsigned long aAddressSpace = 0, const std::string& aProgramName = "");

// Starts aProgram with aArguments in the folder aFolder, its standard output and error going
// nowhere, and returns at once with its process id. The caller reaps it.
pid_t StartProgram(const std::string& aProgram, const std::vector<std::string>& aArguments, const std::string& aFolder);

// The process id a document's fixture wrote into aPidFile, waiting up to ten seconds for it; 0
// when none came.
pid_t WaitForPidFile(const std::string& aPidFile);

// Whether the process aProcess stops running within a few seconds. A process whose parent is gone
// is reaped by whoever adopts it (or, in a container whose first process reaps nothing, is left a
// zombie), so a zombie counts as ended.
bool EndsSoon(pid_t aProcess);

// A test with a fresh folder of its own under aFolder in the build tree, named after the test;
// the folder is kept when the test fails, so what the program left can be looked at.
template <const char* aFolder>
class WORKFOLDERTEST : public testing::Test {
protected:
    void SetUp() override {
        work = std::filesystem::path(DRAVIX_BINARY_DIR) / aFolder /
               testing::UnitTest::GetInstance()->current_test_info()->name();
        std::filesystem::remove_all(work);
        std::filesystem::create_directories(work);
    }
    void TearDown() override {
        if (!HasFailure()) {
            std::filesystem::remove_all(work);
        }
    }

    std::filesystem::path work;
};

}  // namespace TESTING
}  // namespace DRAVIX
