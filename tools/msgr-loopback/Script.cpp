#include "Script.h"

#include <algorithm>
#include <cctype>
#include <cstdlib>
#include <fstream>
#include <string_view>

#include "Address.h"
#include "RecordLog.h"

namespace loopback {

namespace {

struct TriggerInfo {
    Trigger trigger;
    const char* name;
    // Words this trigger takes besides the common ones; numbers are always taken.
    std::vector<std::string> words;
};

const std::vector<TriggerInfo>& Triggers() {
    static const std::vector<TriggerInfo> kTriggers = {
        {Trigger::NsConnect, "ns.connect", {}},
        {Trigger::NsVer, "ns.ver", {}},
        {Trigger::NsCvr, "ns.cvr", {}},
        {Trigger::NsUsrI, "ns.usr-i", {"xfr", "fields4"}},
        {Trigger::NsUsrS, "ns.usr-s", {}},
        {Trigger::NsChg, "ns.chg", {}},
        {Trigger::NsXfrSb, "ns.xfr-sb", {"nocki", "nospace"}},
        {Trigger::NsOut, "ns.out", {}},
        {Trigger::SbConnect, "sb.connect", {}},
        {Trigger::SbUsr, "sb.usr", {}},
        {Trigger::SbCal, "sb.cal", {"joi", "ring", "ring-joi"}},
        {Trigger::SbMsg, "sb.msg", {"nak", "ack", "bye"}},
        {Trigger::SbOut, "sb.out", {}},
        {Trigger::NexusGet, "nexus.get", {"none", "one"}},
        {Trigger::LoginGet, "login.get", {"http10", "noinfo"}},
    };
    return kTriggers;
}

// Exactly three digits, so 911 is a number while 91 and 0911 are not.
bool IsNumber(const std::string& aText) {
    return aText.size() == 3 && aText.find_first_not_of("0123456789") == std::string::npos;
}

// A decimal number from aMin to aMax, digits only.
bool IsCount(const std::string& aText, long aMin, long aMax) {
    // The limit of six digits keeps the value well inside a long, so strtol cannot overflow.
    // Leading zeros count as digits too: 0000001 is refused.
    if (aText.empty() || aText.size() > 6 || aText.find_first_not_of("0123456789") != std::string::npos) return false;
    long value = std::strtol(aText.c_str(), nullptr, 10);
    return value >= aMin && value <= aMax;
}

std::string Trim(const std::string& aText) {
    std::size_t first = aText.find_first_not_of(" \t\r\n");
    if (first == std::string::npos) return "";
    std::size_t last = aText.find_last_not_of(" \t\r\n");
    return aText.substr(first, last - first + 1);
}

bool IsHostDelimiter(char aChar) {
    return std::string_view(" \t\r\n,;=/'\"<>()[]").find(aChar) != std::string_view::npos;
}

// A raw reply must not send the client beyond loopback either: every "scheme://HOST" and
// every "HOST:PORT" it names has to be a loopback host (or a placeholder filled in with
// one). Returns the first offending host, empty when there is none.
std::string ForeignHost(const std::string& aText) {
    for (std::size_t at = aText.find("://"); at != std::string::npos; at = aText.find("://", at + 3)) {
        std::size_t end = aText.find_first_of("/:?#'\" \t\r\n,", at + 3);
        std::string host = aText.substr(at + 3, end == std::string::npos ? std::string::npos : end - at - 3);
        if (!host.empty() && host[0] != '{' && !IsLoopbackHost(host)) return host;
    }
    for (std::size_t colon = aText.find(':'); colon != std::string::npos; colon = aText.find(':', colon + 1)) {
        if (colon + 1 >= aText.size() || !std::isdigit(static_cast<unsigned char>(aText[colon + 1]))) continue;
        std::size_t start = colon;
        while (start > 0 && !IsHostDelimiter(aText[start - 1]) && aText[start - 1] != ':') --start;
        std::string host = aText.substr(start, colon - start);
        // Also false for an empty host, which keeps host[0] and host.back() below from being read
        // on an empty string.
        bool named = host.find_first_not_of("0123456789") != std::string::npos;
        if (named && host[0] != '{' && host.back() != '}' && !IsLoopbackHost(host)) return host;
    }
    return "";
}

}  // namespace

bool Script::AddRule(const std::string& aRule, std::string& aError) {
    std::size_t equals = aRule.find('=');
    if (equals == std::string::npos) {
        aError = "rule \"" + aRule + "\" has no '='";
        return false;
    }
    std::string triggerText = Trim(aRule.substr(0, equals));
    std::string actionText = aRule.substr(equals + 1);
    auto info = std::find_if(Triggers().begin(), Triggers().end(),
                             [&](const TriggerInfo& aInfo) { return triggerText == aInfo.name; });
    if (info == Triggers().end()) {
        aError = "unknown trigger \"" + triggerText + "\"";
        return false;
    }
    Rule rule{info->trigger, Action{}, -1};
    // A raw text may itself contain '*', so a raw action carries its count before the
    // text ("raw*2:TEXT"); other actions may also put it after their argument
    // ("xfr:127.0.0.2:4000*2").
    std::string head = actionText;
    std::string argument;
    bool isRaw =
        actionText.rfind("raw", 0) == 0 || actionText.rfind("flood", 0) == 0 || actionText.rfind("stream", 0) == 0;
    std::size_t colon = actionText.find(':');
    if (colon != std::string::npos) {
        head = actionText.substr(0, colon);
        argument = actionText.substr(colon + 1);
    }
    std::size_t star = head.find('*');
    if (!isRaw && star == std::string::npos && colon != std::string::npos) {
        // "xfr:127.0.0.2:4000*2": the count follows the argument.
        star = argument.rfind('*');
        if (star != std::string::npos) {
            std::string countText = argument.substr(star + 1);
            argument = argument.substr(0, star);
            head += "*" + countText;
            star = head.find('*');
        }
    }
    if (star != std::string::npos) {
        std::string countText = Trim(head.substr(star + 1));
        head = head.substr(0, star);
        if (!IsCount(countText, 0, 999999)) {
            aError = "bad count in rule \"" + aRule + "\"";
            return false;
        }
        rule.remaining = std::strtol(countText.c_str(), nullptr, 10);
    }
    head = Trim(head);
    static const std::vector<std::string> kCommon = {"ok",    "silent", "close", "raw",
                                                     "error", "split",  "flood", "stream"};
    bool known = std::find(kCommon.begin(), kCommon.end(), head) != kCommon.end() ||
                 std::find(info->words.begin(), info->words.end(), head) != info->words.end() || IsNumber(head);
    if (!known) {
        aError = "trigger " + triggerText + " does not take the action \"" + head + "\"";
        return false;
    }
    if (IsNumber(head)) {
        rule.action.name = "error";
        rule.action.number = std::atoi(head.c_str());
        if (!argument.empty()) {
            if (rule.action.number != 302 || info->trigger != Trigger::LoginGet) {
                aError = "only login.get=302 takes an argument, in \"" + aRule + "\"";
                return false;
            }
            if (!IsLoopbackHost(Trim(argument))) {
                aError = "redirect host \"" + argument + "\" is not a loopback address";
                return false;
            }
        }
        rule.action.argument = Trim(argument);
    } else if (head == "error") {
        if (!IsNumber(Trim(argument))) {
            aError = "error needs a three-digit number, in \"" + aRule + "\"";
            return false;
        }
        rule.action.name = "error";
        rule.action.number = std::atoi(Trim(argument).c_str());
    } else if (head == "raw") {
        rule.action.name = "raw";
        rule.action.argument = Unescape(argument);
        std::string foreign = ForeignHost(rule.action.argument);
        if (!foreign.empty()) {
            aError = "raw reply names \"" + foreign + "\", which is not a loopback address";
            return false;
        }
    } else if (head == "split") {
        // "split:SIZE:MS": the normal reply in pieces of SIZE bytes, MS milliseconds apart.
        std::size_t colon = argument.find(':');
        std::string size = Trim(argument.substr(0, colon));
        std::string pause = colon == std::string::npos ? "" : Trim(argument.substr(colon + 1));
        if (!IsCount(size, 1, 65536) || !IsCount(pause, 0, 10000)) {
            aError = "split needs SIZE:MS (1 to 65536 bytes, 0 to 10000 ms), in \"" + aRule + "\"";
            return false;
        }
        rule.action.name = "split";
        rule.action.number = std::atoi(size.c_str());
        rule.action.pauseMs = std::atoi(pause.c_str());
    } else if (head == "flood" || head == "stream") {
        // "flood:HEAD|REPEAT": HEAD once, then REPEAT for as long as the client takes it.
        // "stream:MS:HEAD|REPEAT": the same at the pace of one REPEAT every MS milliseconds.
        std::string texts = argument;
        if (head == "stream") {
            const std::size_t colon = argument.find(':');
            const std::string interval = argument.substr(0, colon);
            if (colon == std::string::npos || !IsCount(interval, 1, 10000)) {
                aError = "stream needs MS:HEAD|REPEAT (1 to 10000 ms), in \"" + aRule + "\"";
                return false;
            }
            rule.action.pauseMs = std::atoi(interval.c_str());
            texts = argument.substr(colon + 1);
        }
        std::size_t bar = texts.find('|');
        if (bar == std::string::npos || bar + 1 == texts.size()) {
            aError = head + " needs HEAD|REPEAT with a REPEAT that is not empty, in \"" + aRule + "\"";
            return false;
        }
        rule.action.name = head;
        rule.action.argument = Unescape(texts.substr(0, bar));
        rule.action.repeat = Unescape(texts.substr(bar + 1));
        for (const std::string* text : {&rule.action.argument, &rule.action.repeat}) {
            std::string foreign = ForeignHost(*text);
            if (!foreign.empty()) {
                aError = head + " text names \"" + foreign + "\", which is not a loopback address";
                return false;
            }
        }
    } else if (head == "bye") {
        // "bye:EMAIL": after the message, EMAIL leaves the switchboard.
        if (Trim(argument).empty()) {
            aError = "bye needs the account that leaves, in \"" + aRule + "\"";
            return false;
        }
        rule.action.name = head;
        rule.action.argument = Trim(argument);
    } else if (head == "xfr" && !argument.empty()) {
        std::string error;
        if (!ParseLoopbackEndpoint(Trim(argument), error)) {
            aError = "xfr target: " + error;
            return false;
        }
        rule.action.name = head;
        rule.action.argument = Trim(argument);
    } else {
        if (!argument.empty()) {
            aError = "action \"" + head + "\" takes no argument, in \"" + aRule + "\"";
            return false;
        }
        rule.action.name = head;
    }
    std::lock_guard<std::mutex> lock(mutex_);
    rules_.push_back(rule);
    return true;
}

bool Script::LoadFile(const std::string& aPath, std::string& aError) {
    std::ifstream input(aPath);
    if (!input) {
        aError = "cannot read script " + aPath;
        return false;
    }
    std::string line;
    int number = 0;
    while (std::getline(input, line)) {
        // Counts blank and comment lines as well, so the number in an error is the line an editor
        // shows.
        ++number;
        std::string rule = Trim(line);
        // The line is trimmed before this test, so an indented '#' starts a comment too.
        if (rule.empty() || rule[0] == '#') continue;
        std::string error;
        // Loading stops at the first bad line; rules from the lines above it stay in the list.
        if (!AddRule(rule, error)) {
            aError = aPath + ":" + std::to_string(number) + ": " + error;
            return false;
        }
    }
    return true;
}

Action Script::Next(Trigger aTrigger) {
    std::lock_guard<std::mutex> lock(mutex_);
    for (Rule& rule : rules_) {
        // A used-up rule stays in the list at 0 and is skipped, which lets the next rule of the
        // same trigger take over. A rule without a count never reaches 0, so it hides later rules
        // of its trigger.
        if (rule.trigger != aTrigger || rule.remaining == 0) continue;
        if (rule.remaining > 0) --rule.remaining;
        // Returned as a copy made while the lock is held, so the caller can use it without the
        // mutex.
        return rule.action;
    }
    return Action{};
}

}  // namespace loopback
