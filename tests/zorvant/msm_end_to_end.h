// Support for the message fixture's end-to-end tests: a loopback messenger server started as a
// child process on the ports it picks itself, and runs of the built zedozov against it with the
// environment pointing the Passport login at that server. Both programs are the ones this build
// made (DRAVIX_BINARY_DIR).
//
// Ownership: LOOPBACKSERVER owns its scratch folder and, through its launcher, the server
// process, which its destructor stops. Not copyable. Test-thread only.
#pragma once

#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <stdexcept>
#include <string>
#include <vector>

#include "msgr-loopback/Launcher.h"

namespace MSMTESTING {

inline std::string ReadFile(const std::string& aPath) { return loopback::ReadWholeFile(aPath); }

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
    loopback::SpawnOptions options;
    options.environment = aEnvironment;
    options.outputPath = aStdout;
    options.errorPath = aStderr;
    options.errorDescriptor = aStderrDescriptor;
    std::string error;
    const pid_t pid = loopback::SpawnProcess(aArguments, options, error);
    if (pid < 0) throw std::runtime_error(error);
    return pid;
}

using RECORD = loopback::Record;

class LOOPBACKSERVER {
public:
    // Accounts, offline accounts and rules as the server's command-line flags. The server's
    // files (record.log, server.err, ...) are written into the scratch folder.
    explicit LOOPBACKSERVER(const std::vector<std::string>& aFlags) {
        std::string error;
        if (!server.Start(std::string(DRAVIX_BINARY_DIR) + "/tools/msgr-loopback", scratch.path, aFlags, 900, error)) {
            throw std::runtime_error(error);
        }
        host = server.Host();
        port = server.Port();
        environment = server.ClientEnvironment();
    }
    LOOPBACKSERVER(const LOOPBACKSERVER&) = delete;
    LOOPBACKSERVER& operator=(const LOOPBACKSERVER&) = delete;

    std::vector<RECORD> Records() const { return server.Records(); }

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
    // Declared after the folder it writes into, so that it stops before the folder is removed.
    loopback::Launcher server;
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
