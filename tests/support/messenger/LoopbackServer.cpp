/*
 * Starts child processes through the loopback launcher and answers questions about the server's
 * traffic. The constructor brings the server up and copies its address and client environment; the
 * queries then filter Records() by service and direction, calling it afresh each time, so a later
 * call can see more than an earlier one.
 */
#include "support/messenger/LoopbackServer.h"

#include <stdexcept>

namespace DRAVIX {
namespace TESTING {

pid_t Spawn(const std::vector<std::string>& aArguments, const std::vector<std::string>& aEnvironment,
            const std::string& aStdout, const std::string& aStderr, int aStderrDescriptor) {
    loopback::SpawnOptions options;
    options.environment = aEnvironment;
    options.outputPath = aStdout;
    options.errorPath = aStderr;
    options.errorDescriptor = aStderrDescriptor;
    std::string error;
    const pid_t pid = loopback::SpawnProcess(aArguments, options, error);
    // The launcher reports failure by a negative id and a message, which becomes the exception's
    // text.
    if (pid < 0) throw std::runtime_error(error);
    return pid;
}

LOOPBACKSERVER::LOOPBACKSERVER(const std::vector<std::string>& aFlags) {
    std::string error;
    if (!server.Start(std::string(DRAVIX_BINARY_DIR) + "/tools/msgr-loopback", scratch.Path(), aFlags, 900, error)) {
        // Throwing here still destroys the members already built, so the temporary folder is
        // removed.
        throw std::runtime_error(error);
    }
    host = server.Host();
    port = server.Port();
    environment = server.ClientEnvironment();
}

std::vector<std::string> LOOPBACKSERVER::Received(const std::string& aService) const {
    std::vector<std::string> received;
    for (const RECORD& record : Records()) {
        if (record.service == aService && record.direction == "<") received.push_back(record.text);
    }
    return received;
}

std::vector<std::string> LOOPBACKSERVER::Delivered() const {
    std::vector<std::string> delivered;
    for (const RECORD& record : Records()) {
        if (record.service == "SB" && record.direction == "=") delivered.push_back(record.text);
    }
    return delivered;
}

int LOOPBACKSERVER::Connections(const std::string& aService) const {
    int count = 0;
    for (const RECORD& record : Records()) {
        // rfind with position 0 tests only for a prefix, so a record with "accepted" further in is
        // not counted.
        if (record.service == aService && record.direction == "*" && record.text.rfind("accepted", 0) == 0) ++count;
    }
    return count;
}

}  // namespace TESTING
}  // namespace DRAVIX
