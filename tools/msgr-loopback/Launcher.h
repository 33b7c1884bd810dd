// Starting and stopping the loopback messenger server from another program (the tests and the
// benchmarks), and reading back what it recorded. The server opens its own listeners on port 0
// and names the ports it got in its ready line, so no caller ever picks a port itself.
//
// Ownership: a Launcher owns the server process it started; its destructor stops it (SIGTERM,
// SIGKILL after five seconds) and waits for it. The folder given to Start is the caller's and is
// left in place. Not copyable. Use from one thread.
#pragma once

#include <sys/types.h>

#include <map>
#include <string>
#include <vector>

namespace loopback {

// How SpawnProcess wires the child's output. Empty paths leave the stream inherited.
struct SpawnOptions {
    std::vector<std::string> environment;  // "NAME=value" entries added before the caller's own
    std::string outputPath;                // standard output to this file (created, truncated)
    std::string errorPath;                 // standard error to this file
    int errorDescriptor = -1;              // or standard error to a copy of this descriptor
    bool errorToOutput = false;            // or standard error where standard output goes
};

// Starts aArguments[0] with the arguments after it. Returns the child's id, or -1 with aError.
pid_t SpawnProcess(const std::vector<std::string>& aArguments, const SpawnOptions& aOptions, std::string& aError);

// One entry of the server's record log (see README.md).
struct Record {
    std::string service;     // NS, SB, NEXUS or LOGIN
    std::string endpoint;    // the listener as address:port
    std::string connection;  // unique within the run
    std::string direction;   // "<" received, ">" sent, "*" event, "=" delivered
    std::string text;        // escaped as the record log escapes it
};

class Launcher {
public:
    Launcher() = default;
    Launcher(const Launcher&) = delete;
    Launcher& operator=(const Launcher&) = delete;
    ~Launcher() { Stop(); }

    // Starts aProgram (the built msgr-loopback) with its files in aFolder (created when missing:
    // the certificates below srv/, record.log, ready, server.out, server.err), the given lifetime
    // and aFlags (accounts, listeners, rules), and waits up to a minute for its ready line.
    // False with aError when it cannot start or ends before it is ready.
    // REQUIRES: not started yet.
    bool Start(const std::string& aProgram, const std::string& aFolder, const std::vector<std::string>& aFlags,
               int aLifetimeSeconds, std::string& aError);
    // Stops the server and waits for it; nothing when it is not running.
    void Stop();

    const std::string& Folder() const { return folder_; }
    // A field of the ready line ("ns", "sb", "nexus", "login", "closed", "ca", ...); "" when absent.
    std::string Field(const std::string& aKey) const;
    // The aIndex-th listener of a kind as address:port; "" when there is none.
    std::string Endpoint(const std::string& aKind, std::size_t aIndex = 0) const;
    // The address and the port of the first notification server.
    std::string Host() const;
    int Port() const;
    // What a client needs to log in here: SSL_CERT_FILE, MSM_PASSPORT_NEXUS and MSM_PASSPORT_PORT
    // as "NAME=value" entries.
    std::vector<std::string> ClientEnvironment() const;

    // The record log as it stands, entry by entry.
    std::vector<Record> Records() const;

private:
    std::string folder_;
    pid_t pid_ = -1;
    std::map<std::string, std::string> fields_;
};

// The whole content of a file; "" when it cannot be read.
std::string ReadWholeFile(const std::string& aPath);

// The address and the port of an "address:port" text.
std::string HostOf(const std::string& aEndpoint);
int PortOf(const std::string& aEndpoint);

}  // namespace loopback
