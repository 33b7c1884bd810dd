/*
 * Starts child processes with fork and execv and watches how they end. RunProgram blocks until its
 * child has finished and returns the captured text with the exit code, while StartProgram returns
 * at once. WaitForPidFile and EndsSoon poll at 50 ms steps, the first for an id that appears in a
 * file, the second for the end of a process that need not be a child of this one.
 */
#include "support/ProgramTestHelper.h"

#include "support/FileContents.h"

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <sstream>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

namespace DRAVIX {
namespace TESTING {

namespace {

// The child wrote through a duplicate of this descriptor, which shares its file offset, so without
// the rewind reading would begin at the end. Closing a tmpfile stream also deletes the file.
std::string ReadStream(FILE* aFile) {
    std::string text;
    rewind(aFile);
    char buffer[4096];
    while (size_t count = fread(buffer, 1, sizeof buffer, aFile)) {
        text.append(buffer, count);
    }
    fclose(aFile);
    return text;
}

}  // namespace

PROGRAMOUTCOME RunProgram(const std::string& aProgram, const std::vector<std::string>& aArguments,
                          const std::string& aFolder,
                          const std::vector<std::pair<std::string, std::string>>& aEnvironment,
                          unsigned long aAddressSpace, const std::string& aProgramName) {
    // Files rather than pipes: the program may write much to both without anyone reading.
    FILE* output = tmpfile();
    FILE* error = tmpfile();
    fflush(stdout);
    fflush(stderr);
    pid_t child = fork();
    if (child == 0) {
        if (chdir(aFolder.c_str()) != 0) {
            // _exit skips the exit handlers and stream buffers copied from the parent. 126 means
            // the folder could not be entered, 127 below that execv failed.
            _exit(126);
        }
        for (const auto& variable : aEnvironment) {
            setenv(variable.first.c_str(), variable.second.c_str(), 1);
        }
        if (aAddressSpace != 0) {
            struct rlimit limit = {aAddressSpace, aAddressSpace};
            setrlimit(RLIMIT_AS, &limit);
        }
        dup2(fileno(output), 1);
        dup2(fileno(error), 2);
        std::vector<char*> argv;
        argv.push_back(const_cast<char*>(aProgramName.empty() ? aProgram.c_str() : aProgramName.c_str()));
        for (const std::string& argument : aArguments) {
            argv.push_back(const_cast<char*>(argument.c_str()));
        }
        argv.push_back(nullptr);
        execv(aProgram.c_str(), argv.data());
        _exit(127);
    }
    PROGRAMOUTCOME outcome;
    int status = 0;
    waitpid(child, &status, 0);
    // A program ended by abort (signal 6) gives 128 + 6 = 134.
    outcome.exitCode = WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
    outcome.output = ReadStream(output);
    outcome.error = ReadStream(error);
    return outcome;
}

pid_t StartProgram(const std::string& aProgram, const std::vector<std::string>& aArguments,
                   const std::string& aFolder) {
    // freopen in the child flushes the stream it replaces, so text still buffered at the fork
    // would be printed twice.
    fflush(stdout);
    fflush(stderr);
    pid_t child = fork();
    if (child == 0) {
        if (chdir(aFolder.c_str()) != 0 || !freopen("/dev/null", "w", stdout) || !freopen("/dev/null", "w", stderr)) {
            _exit(126);
        }
        std::vector<char*> argv;
        argv.push_back(const_cast<char*>(aProgram.c_str()));
        for (const std::string& argument : aArguments) {
            argv.push_back(const_cast<char*>(argument.c_str()));
        }
        argv.push_back(nullptr);
        execv(aProgram.c_str(), argv.data());
        _exit(127);
    }
    return child;
}

pid_t WaitForPidFile(const std::string& aPidFile) {
    pid_t process = 0;
    // 200 attempts of 50 ms make the ten seconds; a file that is absent or empty leaves process at
    // 0.
    for (int attempt = 0; attempt < 200 && process == 0; ++attempt) {
        usleep(50000);
        std::ifstream(aPidFile) >> process;
    }
    return process;
}

bool EndsSoon(pid_t aProcess) {
    for (int attempt = 0; attempt < 100; ++attempt) {
        std::string stat = ReadWholeFile("/proc/" + std::to_string(aProcess) + "/stat");
        // The program name stands in parentheses and may itself hold a ')', so the last one is
        // sought: in "12 (a) b) Z 1" the state Z is two characters after it. Text without a ')'
        // counts as ended.
        size_t end = stat.rfind(')');
        if (end == std::string::npos || end + 2 >= stat.size() || stat[end + 2] == 'Z' || stat[end + 2] == 'X') {
            return true;
        }
        usleep(50000);
    }
    return false;
}

}  // namespace TESTING
}  // namespace DRAVIX
