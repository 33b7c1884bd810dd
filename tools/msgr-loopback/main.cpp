// msgr-loopback: a messenger notification server, switchboard, Passport nexus and login
// server for tests, serving only on loopback addresses. See README.md next to this file.
#include "Options.h"
#include "SelfTest.h"
#include "Server.h"

#include <signal.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <fstream>

namespace {

// Writes the ready line to aPath through a temporary file, so that a reader polling for
// the file never sees half a line.
bool WriteReadyFile(const std::string& aPath, const std::string& aLine) {
    std::string temporary = aPath + ".tmp";
    {
        std::ofstream file(temporary, std::ios::binary | std::ios::trunc);
        if (!(file << aLine << "\n")) return false;
    }
    return std::rename(temporary.c_str(), aPath.c_str()) == 0;
}

}  // namespace

int main(int aArgc, char** aArgv) {
    loopback::Options options;
    std::string error;
    if (!loopback::ParseCommandLine(aArgc, aArgv, options, error)) {
        std::fprintf(stderr, "msgr-loopback: %s\n%s", error.c_str(), loopback::UsageText());
        return 2;
    }
    if (options.help) {
        std::fputs(loopback::UsageText(), stdout);
        return 0;
    }

    // A peer that vanishes must not kill the server through SIGPIPE; the signals that stop
    // it are taken by the main thread alone (every later thread inherits the mask).
    ::signal(SIGPIPE, SIG_IGN);
    sigset_t stopSignals;
    sigemptyset(&stopSignals);
    sigaddset(&stopSignals, SIGTERM);
    sigaddset(&stopSignals, SIGINT);
    sigaddset(&stopSignals, SIGHUP);
    pthread_sigmask(SIG_BLOCK, &stopSignals, nullptr);

    if (options.selfTest) return loopback::RunSelfTest() ? 0 : 1;

    loopback::Server server;
    if (!server.Start(options, error)) {
        std::fprintf(stderr, "msgr-loopback: %s\n", error.c_str());
        return 2;
    }
    std::string ready = server.ReadyLine();
    if (!options.readyPath.empty() && !WriteReadyFile(options.readyPath, ready)) {
        std::fprintf(stderr, "msgr-loopback: cannot write %s\n", options.readyPath.c_str());
        server.Stop();
        return 2;
    }
    std::printf("%s\n", ready.c_str());
    std::fflush(stdout);

    // The server never outlives its lifetime, so a test that forgets to stop it leaves
    // nothing running for long.
    auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(options.lifetimeSeconds);
    int received = 0;
    while (std::chrono::steady_clock::now() < deadline) {
        timespec wait{1, 0};
        int signal = ::sigtimedwait(&stopSignals, nullptr, &wait);
        if (signal > 0) {
            received = signal;
            break;
        }
    }
    server.Stop();
    std::printf("STOPPED %s\n", received != 0 ? "signal" : "lifetime");
    std::fflush(stdout);
    if (!options.readyPath.empty()) std::remove(options.readyPath.c_str());
    return 0;
}
