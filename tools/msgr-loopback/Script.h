// Scripted replies: rules "TRIGGER=ACTION[*COUNT]" that replace the normal reply at one
// point of the protocol, in the order given. A trigger's first rule with a count left is
// used and its count consumed; without a count a rule applies from then on for ever. When
// no rule applies the action is "ok", the normal behaviour. Counts are shared by all
// connections, so "ns.usr-i=911*3" answers the first three initial logins of the run.
// The README lists the triggers and the actions each accepts.
// Thread-safe: Next() may be called from every connection thread. Not copyable.
#pragma once

#include <mutex>
#include <string>
#include <vector>

namespace loopback {

enum class Trigger {
    NsConnect,
    NsVer,
    NsCvr,
    NsUsrI,
    NsUsrS,
    NsChg,
    NsXfrSb,
    NsOut,
    SbConnect,
    SbUsr,
    SbCal,
    SbMsg,
    SbOut,
    NexusGet,
    LoginGet,
};

struct Action {
    std::string name =
        "ok";  // "ok", "error", "silent", "close", "raw", "split", "flood", "stream", or a trigger's own word
    std::string argument;  // text after ':' (raw text and the first text of flood and stream already unescaped;
                           // the account of "bye"), may be empty
    int number = 0;        // the error or status number of "error"; the piece size of "split"
    int pauseMs = 0;       // the pause between the pieces of "split", between the lines of "stream"
    std::string repeat;    // the second text of flood and stream, sent again and again (unescaped)
};

class Script {
public:
    Script() = default;
    Script(const Script&) = delete;
    Script& operator=(const Script&) = delete;

    // Adds one rule; false with aError for an unknown trigger or an action the trigger
    // does not take.
    bool AddRule(const std::string& aRule, std::string& aError);
    // Adds every rule of a file: one per line, blank lines and lines starting with '#' skipped.
    bool LoadFile(const std::string& aPath, std::string& aError);
    // The action for the next occurrence of aTrigger (consumes one count).
    Action Next(Trigger aTrigger);

private:
    struct Rule {
        Trigger trigger;
        Action action;
        long remaining;  // -1: for ever
    };
    std::mutex mutex_;
    std::vector<Rule> rules_;  // guarded by mutex_
};

}  // namespace loopback
