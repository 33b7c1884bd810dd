// Support for the message fixture's end-to-end tests: a loopback messenger server started as a
// child process on free loopback ports, and runs of the built zedozov against it with the
// environment pointing the Passport login at that server. Both programs are the ones this build
// made (DRAVIX_BINARY_DIR).
//
// Ownership: LOOPBACKSERVER owns its child process and its scratch folder; its destructor stops
// the server (SIGTERM, then waits). Not copyable. Test-thread only.
#pragma once

#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

extern char** environ;

namespace MSMTESTING {

inline std::string ReadFile(const std::string& aPath) {
    std::ifstream in(aPath, std::ios::binary);
    std::ostringstream text;
    text << in.rdbuf();
    return text.str();
}

inline void WriteFile(const std::string& aPath, const std::string& aText) {
    std::ofstream out(aPath, std::ios::binary);
    out << aText;
}

// A fresh folder below the system's temporary folder, removed by the destructor.
class SCRATCH {
public:
    SCRATCH() {
        std::string pattern = (std::filesystem::temp_directory_path() / "msm-e2e-XXXXXX").string();
        if (mkdtemp(pattern.data()) == nullptr) throw std::runtime_error("mkdtemp failed");
        path = pattern;
    }
    ~SCRATCH() {
        std::error_code ignored;
        std::filesystem::remove_all(path, ignored);
    }
    SCRATCH(const SCRATCH&) = delete;
    SCRATCH& operator=(const SCRATCH&) = delete;
    std::string operator/(const std::string& aName) const { return path + "/" + aName; }

    std::string path;
};

// Starts aArguments[0] with the others, the extra environment entries added, standard output and
// standard error going to the named files (empty: inherited), or standard error to the descriptor
// aStderrDescriptor when that is not -1 (the child gets a copy; the caller keeps its own).
// Returns the child's id.
inline pid_t Spawn(const std::vector<std::string>& aArguments, const std::vector<std::string>& aEnvironment,
                   const std::string& aStdout, const std::string& aStderr, int aStderrDescriptor = -1) {
    std::vector<char*> argv;
    for (const std::string& argument : aArguments) argv.push_back(const_cast<char*>(argument.c_str()));
    argv.push_back(nullptr);
    std::vector<std::string> entries(aEnvironment);
    for (char** variable = environ; *variable != nullptr; ++variable) entries.push_back(*variable);
    std::vector<char*> envp;
    for (const std::string& entry : entries) envp.push_back(const_cast<char*>(entry.c_str()));
    envp.push_back(nullptr);

    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    if (!aStdout.empty()) {
        posix_spawn_file_actions_addopen(&actions, 1, aStdout.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    }
    if (aStderrDescriptor != -1) {
        posix_spawn_file_actions_adddup2(&actions, aStderrDescriptor, 2);
    } else if (!aStderr.empty()) {
        posix_spawn_file_actions_addopen(&actions, 2, aStderr.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    }
    pid_t pid = -1;
    const int error = posix_spawn(&pid, argv[0], &actions, nullptr, argv.data(), envp.data());
    posix_spawn_file_actions_destroy(&actions);
    if (error != 0) throw std::runtime_error("cannot start " + aArguments[0]);
    return pid;
}

// The value of key=value in a READY line ("" when absent).
inline std::string ReadyField(const std::string& aLine, const std::string& aKey) {
    std::istringstream fields(aLine);
    std::string field;
    while (fields >> field) {
        if (field.rfind(aKey + "=", 0) == 0) return field.substr(aKey.size() + 1);
    }
    return "";
}

// One entry of the server's record log.
struct RECORD {
    std::string service;     // NS, SB, NEXUS or LOGIN
    std::string connection;  // unique within the run
    std::string direction;   // "<" received, ">" sent, "*" event
    std::string text;        // escaped: CR as \r, LF as \n
};

class LOOPBACKSERVER {
public:
    // Accounts, offline accounts and rules as the server's command-line flags.
    explicit LOOPBACKSERVER(const std::vector<std::string>& aFlags) {
        std::vector<std::string> arguments = {std::string(DRAVIX_BINARY_DIR) + "/tools/msgr-loopback",
                                              "--dir", scratch / "srv", "--log", scratch / "record.log",
                                              "--ready", scratch / "ready", "--lifetime", "900"};
        arguments.insert(arguments.end(), aFlags.begin(), aFlags.end());
        pid = Spawn(arguments, {}, scratch / "server.out", scratch / "server.err");
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(60);
        std::string ready;
        while (ready.find("pid=") == std::string::npos) {
            int status = 0;
            if (waitpid(pid, &status, WNOHANG) == pid) {
                pid = -1;
                throw std::runtime_error("msgr-loopback ended: " + ReadFile(scratch / "server.err"));
            }
            if (std::chrono::steady_clock::now() > deadline) throw std::runtime_error("msgr-loopback not ready");
            std::this_thread::sleep_for(std::chrono::milliseconds(20));
            ready = ReadFile(scratch / "ready");
        }
        const std::string ns = ReadyField(ready, "ns");
        host = ns.substr(0, ns.find(':'));
        port = std::stoi(ns.substr(ns.find(':') + 1));
        const std::string login = ReadyField(ready, "login");
        environment = {"SSL_CERT_FILE=" + ReadyField(ready, "ca"),
                       "MSM_PASSPORT_NEXUS=https://" + ReadyField(ready, "nexus") + "/rdr/pprdr.asp",
                       "MSM_PASSPORT_PORT=" + login.substr(login.rfind(':') + 1)};
    }
    ~LOOPBACKSERVER() {
        if (pid > 0) {
            kill(pid, SIGTERM);
            int status = 0;
            waitpid(pid, &status, 0);
        }
    }
    LOOPBACKSERVER(const LOOPBACKSERVER&) = delete;
    LOOPBACKSERVER& operator=(const LOOPBACKSERVER&) = delete;

    std::vector<RECORD> Records() const {
        std::vector<RECORD> records;
        std::istringstream lines(ReadFile(scratch / "record.log"));
        std::string line;
        while (std::getline(lines, line)) {
            std::istringstream fields(line);
            RECORD record;
            std::string address;
            fields >> record.service >> address >> record.connection >> record.direction;
            std::getline(fields, record.text);
            if (!record.text.empty() && record.text[0] == ' ') record.text.erase(0, 1);
            records.push_back(record);
        }
        return records;
    }

    // The lines (and MSG payloads) the service received, in order, over all its connections.
    std::vector<std::string> Received(const std::string& aService) const {
        std::vector<std::string> received;
        for (const RECORD& record : Records()) {
            if (record.service == aService && record.direction == "<") received.push_back(record.text);
        }
        return received;
    }

    // What the switchboard handed each recipient, in order: "<recipient> <text>", the text with
    // its UTF-8 characters as they are and CR, LF, TAB and the backslash escaped.
    std::vector<std::string> Delivered() const {
        std::vector<std::string> delivered;
        for (const RECORD& record : Records()) {
            if (record.service == "SB" && record.direction == "=") delivered.push_back(record.text);
        }
        return delivered;
    }

    int Connections(const std::string& aService) const {
        int count = 0;
        for (const RECORD& record : Records()) {
            if (record.service == aService && record.direction == "*" && record.text.rfind("accepted", 0) == 0) ++count;
        }
        return count;
    }

    SCRATCH scratch;
    pid_t pid = -1;
    std::string host;
    int port = 0;
    // What zedozov needs to log in at this server.
    std::vector<std::string> environment;
};

struct RUN {
    std::string output;  // the annotated document
    std::string out;     // standard output
    std::string err;     // standard error
};

// Runs aDocument through zedozov with the server's environment.
inline RUN RunZedozov(const LOOPBACKSERVER& aServer, const std::string& aDocument) {
    const SCRATCH& scratch = aServer.scratch;
    WriteFile(scratch / "in.html", aDocument);
    const pid_t pid = Spawn({std::string(DRAVIX_BINARY_DIR) + "/src/app/zedozov", "-Dravix", scratch / "in.html",
                             scratch / "out.html"},
                            aServer.environment, scratch / "stdout.txt", scratch / "stderr.txt");
    int status = 0;
    waitpid(pid, &status, 0);
    return RUN{ReadFile(scratch / "out.html"), ReadFile(scratch / "stdout.txt"), ReadFile(scratch / "stderr.txt")};
}

// The lines of aText (without their LF).
inline std::vector<std::string> Lines(const std::string& aText) {
    std::vector<std::string> lines;
    std::istringstream in(aText);
    std::string line;
    while (std::getline(in, line)) lines.push_back(line);
    return lines;
}

// The bgcolor of the last cell of every row of the message tables, leaving out their name and
// header rows; "" for a cell without one.
inline std::vector<std::string> LastCellColours(const std::string& aDocument) {
    std::vector<std::string> colours;
    std::size_t row = 0;
    while ((row = aDocument.find("<tr>", row)) != std::string::npos) {
        const std::size_t end = aDocument.find("</tr>", row);
        const std::string text = aDocument.substr(row, end - row);
        row = end;
        if (text.find("<td>zorvant.fixture_msm</td>") != std::string::npos ||
            text.find("<td>Host</td>") != std::string::npos) {
            continue;
        }
        const std::size_t cell = text.rfind("<td");
        const std::string tag = text.substr(cell, text.find('>', cell) - cell);
        const std::size_t colour = tag.find("bgcolor=\"");
        colours.push_back(colour == std::string::npos ? "" : tag.substr(colour + 9, 7));
    }
    return colours;
}

}  // namespace MSMTESTING
