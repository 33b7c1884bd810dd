/*
 * Runs the server as a child process and turns the files it writes into values for the caller.
 * Start spawns it and polls the ready file, whose fields go into a map. Field looks them up there,
 * and Endpoint, Host, Port and ClientEnvironment build on it, so they have content only after
 * Start succeeded. Records reads the log from disk again on each call. Stop ends and reaps the
 * child, and a pid_ of -1 marks that there is none.
 */
#include "Launcher.h"

#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <thread>

extern char** environ;

namespace loopback {

// A missing file and an empty one look the same here. Start relies on that while it waits for the
// ready file.
std::string ReadWholeFile(const std::string& aPath) {
    std::ifstream in(aPath, std::ios::binary);
    std::ostringstream text;
    text << in.rdbuf();
    return text.str();
}

// aArguments needs at least one entry, the program. Its strings and the local entries must outlive
// the spawn call, as argv and envp only point into them.
pid_t SpawnProcess(const std::vector<std::string>& aArguments, const SpawnOptions& aOptions, std::string& aError) {
    std::vector<char*> argv;
    for (const std::string& argument : aArguments) argv.push_back(const_cast<char*>(argument.c_str()));
    argv.push_back(nullptr);
    // The added entries come before the inherited ones. Both stay in the list when a name occurs
    // twice, and a lookup that takes the first match finds the added one.
    std::vector<std::string> entries(aOptions.environment);
    for (char** variable = environ; *variable != nullptr; ++variable) entries.push_back(*variable);
    // Pointers are taken only once entries is complete, because growing the vector could move the
    // strings.
    std::vector<char*> envp;
    for (const std::string& entry : entries) envp.push_back(const_cast<char*>(entry.c_str()));
    envp.push_back(nullptr);

    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    if (!aOptions.outputPath.empty()) {
        posix_spawn_file_actions_addopen(&actions, 1, aOptions.outputPath.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    }
    // The child carries out the actions in the order they were added, so descriptor 1 already
    // leads to the output file when it is copied to 2. Of the three choices for standard error,
    // errorToOutput wins over the descriptor, and the descriptor over the path.
    if (aOptions.errorToOutput) {
        posix_spawn_file_actions_adddup2(&actions, 1, 2);
    } else if (aOptions.errorDescriptor != -1) {
        posix_spawn_file_actions_adddup2(&actions, aOptions.errorDescriptor, 2);
    } else if (!aOptions.errorPath.empty()) {
        posix_spawn_file_actions_addopen(&actions, 2, aOptions.errorPath.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    }
    pid_t pid = -1;
    // posix_spawn returns the error number itself instead of setting errno, and takes argv[0] as a
    // path without searching PATH.
    const int error = posix_spawn(&pid, argv[0], &actions, nullptr, argv.data(), envp.data());
    posix_spawn_file_actions_destroy(&actions);
    if (error != 0) {
        aError = "cannot start " + aArguments[0] + ": " + std::strerror(error);
        return -1;
    }
    return pid;
}

bool Launcher::Start(const std::string& aProgram, const std::string& aFolder, const std::vector<std::string>& aFlags,
                     int aLifetimeSeconds, std::string& aError) {
    folder_ = aFolder;
    std::error_code ignored;
    std::filesystem::create_directories(folder_, ignored);
    // A ready file left by an earlier run in this folder would be accepted at once, with the ports
    // of a server that is gone.
    std::filesystem::remove(folder_ + "/ready", ignored);
    std::vector<std::string> arguments = {aProgram,
                                          "--dir",
                                          folder_ + "/srv",
                                          "--log",
                                          folder_ + "/record.log",
                                          "--ready",
                                          folder_ + "/ready",
                                          "--lifetime",
                                          std::to_string(aLifetimeSeconds)};
    arguments.insert(arguments.end(), aFlags.begin(), aFlags.end());
    SpawnOptions options;
    options.outputPath = folder_ + "/server.out";
    options.errorPath = folder_ + "/server.err";
    pid_ = SpawnProcess(arguments, options, aError);
    if (pid_ < 0) return false;

    // The server writes its ready file by renaming a complete one into place, so a line read
    // here is never half written.
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(60);
    for (;;) {
        const std::string line = ReadWholeFile(folder_ + "/ready");
        if (line.rfind("READY", 0) == 0) {
            std::istringstream words(line);
            std::string word;
            while (words >> word) {
                const std::size_t equals = word.find('=');
                if (equals != std::string::npos) fields_[word.substr(0, equals)] = word.substr(equals + 1);
            }
            return true;
        }
        int status = 0;
        // A match means the child has ended and is now reaped. Its id may be reused, so pid_ is
        // cleared to keep Stop from signalling another process.
        if (::waitpid(pid_, &status, WNOHANG) == pid_) {
            pid_ = -1;
            aError = "msgr-loopback ended before it was ready: " + ReadWholeFile(folder_ + "/server.err");
            return false;
        }
        if (std::chrono::steady_clock::now() > deadline) {
            Stop();
            aError = "msgr-loopback was not ready within a minute";
            return false;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
}

void Launcher::Stop() {
    // The guard matters beyond saving work: kill with -1 addresses every process the caller may
    // signal, and with 0 its own process group.
    if (pid_ <= 0) return;
    ::kill(pid_, SIGTERM);
    int status = 0;
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(5);
    // Zero means the child is still running. Its id, once reaped, or an error ends the loop.
    while (::waitpid(pid_, &status, WNOHANG) == 0) {
        if (std::chrono::steady_clock::now() > deadline) {
            ::kill(pid_, SIGKILL);
            ::waitpid(pid_, &status, 0);
            break;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    pid_ = -1;
}

std::string Launcher::Field(const std::string& aKey) const {
    const auto found = fields_.find(aKey);
    return found == fields_.end() ? "" : found->second;
}

// For "a:1,b:2" index 1 gives "b:2" and index 2 gives "". An absent field is an empty list and
// gives "" too.
std::string Launcher::Endpoint(const std::string& aKind, std::size_t aIndex) const {
    std::stringstream list(Field(aKind));
    std::string item;
    for (std::size_t i = 0; std::getline(list, item, ','); ++i) {
        if (i == aIndex) return item;
    }
    return "";
}

std::string Launcher::Host() const {
    return HostOf(Endpoint("ns"));
}

int Launcher::Port() const {
    return PortOf(Endpoint("ns"));
}

// The nexus is passed as a URL including its port, the login server by port alone.
std::vector<std::string> Launcher::ClientEnvironment() const {
    return {"SSL_CERT_FILE=" + Field("ca"), "MSM_PASSPORT_NEXUS=https://" + Endpoint("nexus") + "/rdr/pprdr.asp",
            "MSM_PASSPORT_PORT=" + std::to_string(PortOf(Endpoint("login")))};
}

std::vector<Record> Launcher::Records() const {
    std::vector<Record> records;
    std::istringstream lines(ReadWholeFile(folder_ + "/record.log"));
    std::string line;
    while (std::getline(lines, line)) {
        // "<SERVICE> <address>:<port> <connection> <direction> <text>"; the text may be empty.
        Record record;
        std::string* fields[] = {&record.service, &record.endpoint, &record.connection, &record.direction};
        std::size_t at = 0;
        for (std::string* field : fields) {
            const std::size_t space = line.find(' ', at);
            *field = line.substr(at, space == std::string::npos ? std::string::npos : space - at);
            at = space == std::string::npos ? line.size() : space + 1;
        }
        record.text = line.substr(at);
        records.push_back(std::move(record));
    }
    return records;
}

// The last colon separates the port, so "[::1]:80" gives "[::1]". Without a colon the whole text
// is returned.
std::string HostOf(const std::string& aEndpoint) {
    return aEndpoint.substr(0, aEndpoint.rfind(':'));
}

// Gives 0 when there is no colon or no number after it, so Port is 0 before a ready line was read.
int PortOf(const std::string& aEndpoint) {
    const std::size_t colon = aEndpoint.rfind(':');
    return colon == std::string::npos ? 0 : std::atoi(aEndpoint.c_str() + colon + 1);
}

}  // namespace loopback
