#include "Options.h"

#include <cstdlib>
#include <cstring>

namespace loopback {

namespace {

bool ParseNumber(const std::string& aText, int aMin, int aMax, int& aValue) {
    // Nine digits at most keep the value within 999999999, which fits a 32-bit int, so the
    // conversion can't overflow. Signs and spaces are refused, and so is "0000000001" for its
    // length. On failure aValue keeps what it had.
    if (aText.empty() || aText.size() > 9 || aText.find_first_not_of("0123456789") != std::string::npos) return false;
    long value = std::strtol(aText.c_str(), nullptr, 10);
    if (value < aMin || value > aMax) return false;
    aValue = static_cast<int>(value);
    return true;
}

}  // namespace

const char* UsageText() {
    return "usage: msgr-loopback --dir DIR --log FILE [--ready FILE]\n"
           "         [--ns ADDR:PORT]... [--sb ADDR:PORT] [--nexus ADDR:PORT] [--login ADDR:PORT]...\n"
           "         [--closed ADDR:PORT]... [--account EMAIL:PASSWORD]... [--offline EMAIL]...\n"
           "         [--ring-again] [--answer-once EMAIL]...\n"
           "         [--rule TRIGGER=ACTION[*COUNT]]... [--script FILE]...\n"
           "         [--dalogin HOST/PATH] [--lifetime SECONDS] [--idle-timeout SECONDS] [--pause-ms MS]\n"
           "         [--faults SEED:PERCENT:CONNECTIONS]\n"
           "       msgr-loopback --self-test\n"
           "Addresses must lie in 127.0.0.0/8 (or be \"localhost\"); port 0 picks a free port.\n"
           "See tools/msgr-loopback/README.md for the script syntax.\n";
}

bool ParseCommandLine(int aArgc, char** aArgv, Options& aOptions, std::string& aError) {
    // A flag followed by a text: a list flag adds one more text, any other replaces its value.
    struct TextFlag {
        const char* name;
        std::vector<std::string>* list;
        std::string* single;
    };
    const TextFlag texts[] = {
        {"--ns", &aOptions.notification, nullptr},
        {"--sb", &aOptions.switchboard, nullptr},
        {"--nexus", &aOptions.nexus, nullptr},
        {"--login", &aOptions.login, nullptr},
        {"--account", &aOptions.accounts, nullptr},
        {"--offline", &aOptions.offline, nullptr},
        {"--answer-once", &aOptions.answerOnce, nullptr},
        {"--rule", &aOptions.rules, nullptr},
        {"--script", &aOptions.scripts, nullptr},
        {"--closed", &aOptions.closed, nullptr},
        {"--dir", nullptr, &aOptions.certificateDir},
        {"--log", nullptr, &aOptions.logPath},
        {"--ready", nullptr, &aOptions.readyPath},
        {"--dalogin", nullptr, &aOptions.daLogin},
        {"--faults", nullptr, &aOptions.faults},
    };
    struct NumberFlag {
        const char* name;
        int* value;
        int min;
        int max;
    };
    const NumberFlag numbers[] = {
        {"--lifetime", &aOptions.lifetimeSeconds, 1, 86400},
        {"--idle-timeout", &aOptions.idleSeconds, 1, 3600},
        {"--pause-ms", &aOptions.pauseMs, 0, 10000},
    };

    for (int i = 1; i < aArgc; ++i) {
        std::string flag = aArgv[i];
        if (flag == "--self-test") {
            aOptions.selfTest = true;
            continue;
        }
        if (flag == "--ring-again") {
            aOptions.ringAgain = true;
            continue;
        }
        if (flag == "--help" || flag == "-h") {
            aOptions.help = true;
            continue;
        }
        bool known = false;
        auto value = [&]() -> const char* {
            if (i + 1 >= aArgc) return nullptr;
            return aArgv[++i];
        };
        for (const TextFlag& entry : texts) {
            if (flag != entry.name) continue;
            known = true;
            const char* text = value();
            if (text == nullptr) {
                aError = flag + " needs a value";
                return false;
            }
            if (entry.list != nullptr) {
                entry.list->push_back(text);
            } else {
                *entry.single = text;
            }
        }
        for (const NumberFlag& entry : numbers) {
            if (flag != entry.name) continue;
            known = true;
            const char* text = value();
            if (text == nullptr || !ParseNumber(text, entry.min, entry.max, *entry.value)) {
                aError =
                    flag + " needs a number from " + std::to_string(entry.min) + " to " + std::to_string(entry.max);
                return false;
            }
        }
        if (!known) {
            aError = "unknown argument \"" + flag + "\"";
            return false;
        }
    }
    if (aOptions.help || aOptions.selfTest) return true;
    if (aOptions.certificateDir.empty() || aOptions.logPath.empty()) {
        aError = "--dir and --log are required";
        return false;
    }
    return true;
}

}  // namespace loopback
