// The loopback messenger server (tools/msgr-loopback) as the message fixture's end-to-end tests
// start it: a child process on the ports it picks itself, with its files in a temporary folder,
// and the environment that points a Passport login at it. The program is the one this build made
// (DRAVIX_BINARY_DIR).
//
// Ownership: LOOPBACKSERVER owns its temporary folder and, through its launcher, the server
// process, which its destructor stops. Not copyable. Test-thread only.
#pragma once

#include <sys/types.h>

#include <string>
#include <vector>

#include "msgr-loopback/Launcher.h"
#include "support/TemporaryFolder.h"

namespace DRAVIX {
namespace TESTING {

// Starts aArguments[0] with the others, the extra environment entries added, standard output and
// standard error going to the named files (empty: inherited), or standard error to the descriptor
// aStderrDescriptor when that is not -1 (the child gets a copy; the caller keeps its own).
// Returns the child's id; throws std::runtime_error when it cannot start.
pid_t Spawn(const std::vector<std::string>& aArguments, const std::vector<std::string>& aEnvironment,
            const std::string& aStdout, const std::string& aStderr, int aStderrDescriptor = -1);

using RECORD = loopback::Record;

class LOOPBACKSERVER {
public:
    // Accounts, offline accounts and rules as the server's command-line flags. The server's
    // files (record.log, server.err, ...) are written into the temporary folder. Throws
    // std::runtime_error when the server does not start.
    explicit LOOPBACKSERVER(const std::vector<std::string>& aFlags);
    LOOPBACKSERVER(const LOOPBACKSERVER&) = delete;
    LOOPBACKSERVER& operator=(const LOOPBACKSERVER&) = delete;

    std::vector<RECORD> Records() const { return server.Records(); }

    // The lines (and MSG payloads) the service received, in order, over all its connections.
    std::vector<std::string> Received(const std::string& aService) const;

    // What the switchboard handed each recipient, in order: "<recipient> <text>", the text with
    // its UTF-8 characters as they are and CR, LF, TAB and the backslash escaped.
    std::vector<std::string> Delivered() const;

    // How many connections the service accepted.
    int Connections(const std::string& aService) const;

    TEMPORARYFOLDER scratch;
    // Declared after the folder it writes into, so that it stops before the folder is removed.
    loopback::Launcher server;
    std::string host;
    int port = 0;
    // What zedozov needs to log in at this server.
    std::vector<std::string> environment;
};

}  // namespace TESTING
}  // namespace DRAVIX
