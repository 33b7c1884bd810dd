// The command line of msgr-loopback (see README.md next to this file).
// Plain value type; copyable.
#pragma once

#include <string>
#include <vector>

namespace loopback {

struct Options {
    std::string certificateDir;             // --dir
    std::string logPath;                    // --log
    std::string readyPath;                  // --ready (optional)
    std::vector<std::string> notification;  // --ns ADDRESS:PORT (repeatable)
    std::vector<std::string> switchboard;   // --sb ADDRESS:PORT
    std::vector<std::string> nexus;         // --nexus ADDRESS:PORT
    std::vector<std::string> login;         // --login ADDRESS:PORT (repeatable, one port)
    std::vector<std::string> closed;        // --closed ADDRESS:PORT (repeatable)
    std::vector<std::string> accounts;      // --account EMAIL:PASSWORD
    std::vector<std::string> offline;       // --offline EMAIL
    std::vector<std::string> answerOnce;    // --answer-once EMAIL
    std::vector<std::string> rules;         // --rule RULE
    std::vector<std::string> scripts;       // --script FILE
    std::string daLogin;                    // --dalogin HOST/PATH
    int lifetimeSeconds = 900;              // --lifetime
    int idleSeconds = 180;                  // --idle-timeout
    int pauseMs = 300;                      // --pause-ms
    std::string faults;                     // --faults SEED:PERCENT:CONNECTIONS
    bool ringAgain = false;                 // --ring-again
    bool selfTest = false;                  // --self-test
    bool help = false;                      // --help
};

// Fills aOptions; false with aError for unknown flags, missing values, out-of-range numbers.
bool ParseCommandLine(int aArgc, char** aArgv, Options& aOptions, std::string& aError);

const char* UsageText();

}  // namespace loopback
