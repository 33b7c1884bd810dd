/*
 * Turns the process arguments into a RUNOPTIONS and prints the usage and version texts. A single
 * table drives both sides: ParseOptions looks an option up there by its long name and passes its
 * value to the row's setter through Apply, and PrintHelp prints the same rows. The setters check a
 * value and report only success or failure; Apply and ParseOptions word the error. The shard can
 * also come from the environment, which needs ParseOptions to have run first, because a shard
 * given as an option wins.
 */
#include "dravix/cli/Options.h"

#include <cmath>
#include <cstdlib>

#include "dravix/document/DocumentTags.h"
#include "dravix/engine/Symbols.h"

#ifndef DRAVIX_VERSION
// Stands in when the build defines no version. A definition from the build has to be a string
// literal too, since PrintVersion prints it with %s.
#define DRAVIX_VERSION "unknown"
#endif

namespace DRAVIX {

namespace {

// A whole number in decimal, nothing else (no sign, no blanks), within [aLow, aHigh].
bool ParseWholeNumber(const std::string& aText, long aLow, long aHigh, long& aValue) {
    // Nine digits at most keep the number below 1000000000, which fits a long of 32 bits, so
    // strtol cannot overflow. Leading zeros count towards the nine.
    if (aText.empty() || aText.size() > 9 || aText.find_first_not_of("0123456789") != std::string::npos) {
        return false;
    }
    aValue = std::strtol(aText.c_str(), nullptr, 10);
    return aValue >= aLow && aValue <= aHigh;
}

// "I/N" with 0 <= I < N.
bool ParseShard(const std::string& aIndex, const std::string& aCount, RUNOPTIONS& aOptions) {
    long index = 0;
    long count = 0;
    // The count is read first because it bounds the index: "3/4" gives count 4 and allows 0 to 3,
    // while "4/4" is refused. A count of 0 fails before count - 1 is used as a limit. aOptions is
    // untouched unless both numbers are valid.
    if (!ParseWholeNumber(aCount, 1, 1000000, count) || !ParseWholeNumber(aIndex, 0, count - 1, index)) {
        return false;
    }
    aOptions.shardIndex = static_cast<int>(index);
    aOptions.shardCount = static_cast<int>(count);
    return true;
}

// An option without a value: it switches a flag on.
template <bool RUNOPTIONS::*FLAG>
bool SetFlag(const std::string&, RUNOPTIONS& aOptions) {
    // FLAG is a template argument, so each flag has a plain function that fits the table's apply
    // pointer. It must not return false: the flags' rows have a null valueRule, which Apply would
    // add to its message.
    aOptions.*FLAG = true;
    return true;
}

bool SetJunit(const std::string& aValue, RUNOPTIONS& aOptions) {
    aOptions.junitGiven = true;
    aOptions.junitFile = aValue;
    return !aValue.empty();
}

bool SetJobs(const std::string& aValue, RUNOPTIONS& aOptions) {
    long jobs = 0;
    if (!ParseWholeNumber(aValue, 1, RUNOPTIONS::kMaxJobs, jobs)) {
        return false;
    }
    aOptions.jobs = static_cast<int>(jobs);
    return true;
}

// Splits at the first slash, so "1/2/3" leaves "2/3" as the count and is refused for its slash.
// shardGiven is set even for a bad value, which does no harm as ParseOptions then fails as a
// whole.
bool SetShard(const std::string& aValue, RUNOPTIONS& aOptions) {
    size_t slash = aValue.find('/');
    aOptions.shardGiven = true;
    return slash != std::string::npos && ParseShard(aValue.substr(0, slash), aValue.substr(slash + 1), aOptions);
}

// "5", "0.5", ".5" and "5." pass; signs, exponents and blanks do not. Zero passes as well and
// means no limit for a single document, since RunSingleDocument starts the timed run only above
// zero.
bool SetTimeout(const std::string& aValue, RUNOPTIONS& aOptions) {
    // Seconds as a plain decimal number: digits with at most one decimal point.
    if (aValue.empty() || aValue.size() > 12 || aValue.find_first_not_of("0123456789.") != std::string::npos ||
        aValue.find('.') != aValue.rfind('.') || aValue == ".") {
        return false;
    }
    aOptions.timeoutSeconds = std::strtod(aValue.c_str(), nullptr);
    return std::isfinite(aOptions.timeoutSeconds);
}

// The reason SplitTagList gives in problem is dropped: the user sees the row's valueRule instead.
bool SetTags(const std::string& aValue, RUNOPTIONS& aOptions) {
    std::string problem;
    aOptions.tagsGiven = true;
    return SplitTagList(aValue, aOptions.tags, problem);
}

// "name=value", the name a symbol name (a letter followed by letters, digits or "_",
// engine/Symbols.h); the value may be empty and may hold "=". Repeatable.
bool SetDefine(const std::string& aValue, RUNOPTIONS& aOptions) {
    // Only the first "=" separates, so "A=b=c" defines A as "b=c" and "A=" defines it as empty.
    // Definitions are appended in the order given, and a repeated name is not merged here.
    const size_t equals = aValue.find('=');
    if (equals == std::string::npos || !SYMBOLS::IsName(STRING(aValue.substr(0, equals).c_str()))) {
        return false;
    }
    aOptions.definitions.push_back(SYMBOLDEFINITION{aValue.substr(0, equals), aValue.substr(equals + 1)});
    return true;
}

bool SetExcludeTags(const std::string& aValue, RUNOPTIONS& aOptions) {
    std::string problem;
    return SplitTagList(aValue, aOptions.excludeTags, problem);
}

bool SetTimings(const std::string& aValue, RUNOPTIONS& aOptions) {
    aOptions.timingsFile = aValue;
    return !aValue.empty();
}

// One row of the table. A row whose apply can fail needs a valueRule, and a row with a shortName
// needs a valueName, because both are used without a null check. shortName serves the help text
// alone; ParseOptions recognises "-j" by code of its own.
struct OPTION {
    const char* name;       // the long name, without "--"
    char shortName;         // 0 when the option has no short form
    const char* valueName;  // null for an option without a value
    const char* valueRule;  // what a valid value looks like, for the error message
    bool (*apply)(const std::string& aValue, RUNOPTIONS& aOptions);
    const char* help;  // lines of the help text, separated by "\n"
};

// The help lists the rows in this order. The jobs rule spells its limit out as text, so it has to
// be kept in step with RUNOPTIONS::kMaxJobs.
const OPTION kOptions[] = {
    {"exit-code", 0, nullptr, nullptr, SetFlag<&RUNOPTIONS::exitCode>,
     "exit with 1 when a document has wrong cells or\n"
     "exceptions, 2 when a document could not be run or\n"
     "the command line is wrong, else 0 (without this\n"
     "option the exit code is always 0)"},
    {"junit", 0, "FILE", "a file name", SetJunit,
     "write a JUnit XML report of the run to FILE;\n"
     "without this option it goes to $XML_OUTPUT_FILE\n"
     "when that is set"},
    {"jobs", 'j', "N", "a whole number from 1 to 4096", SetJobs,
     "run up to N documents of a folder at once\n"
     "(default 1)"},
    {"shard", 0, "I/N", "I/N with 0 <= I < N", SetShard,
     "run only the documents whose position in the run\n"
     "is I modulo N (counting from 0); without this\n"
     "option TEST_SHARD_INDEX and TEST_TOTAL_SHARDS\n"
     "give the shard when they are set"},
    {"timeout", 0, "SECONDS", "a number of seconds", SetTimeout,
     "stop a document that takes longer than SECONDS\n"
     "and report it as a failed run (default: no limit)"},
    {"tags", 0, "LIST", "a comma-separated list of tags (letters, digits, '.', '_', '-')", SetTags,
     "run only the documents of a folder that carry\n"
     "one of the tags in LIST (comma-separated); the\n"
     "others are reported as skipped"},
    {"exclude-tags", 0, "LIST", "a comma-separated list of tags (letters, digits, '.', '_', '-')", SetExcludeTags,
     "leave out the documents that carry one of the\n"
     "tags in LIST; they are reported as skipped"},
    {"fail-fast", 0, nullptr, nullptr, SetFlag<&RUNOPTIONS::failFast>,
     "start no further document once one has wrong\n"
     "cells, exceptions or a failed run; those not\n"
     "started are reported as skipped"},
    {"rerun-failed", 0, nullptr, nullptr, SetFlag<&RUNOPTIONS::rerunFailed>,
     "run only the documents of a folder that did not\n"
     "pass in the output folder's dravix-results.json"},
    {"timings", 0, "FILE", "a file name", SetTimings,
     "balance the shards by the documents' times in\n"
     "the results file FILE (a dravix-results.json)"},
    {"watch", 0, nullptr, nullptr, SetFlag<&RUNOPTIONS::watch>,
     "after the run, run each document again when it\n"
     "(or a set-up document of it) changes, until\n"
     "Ctrl-C"},
    {"define", 0, "NAME=VALUE", "NAME=VALUE, NAME a letter followed by letters, digits or _", SetDefine,
     "start every document with the symbol NAME set to\n"
     "VALUE, as a cell reading $NAME= would set it; may\n"
     "be given more than once"},
    {"help", 0, nullptr, nullptr, SetFlag<&RUNOPTIONS::help>, "print this text and exit"},
    {"version", 0, nullptr, nullptr, SetFlag<&RUNOPTIONS::version>, "print the program name and version and exit"},
};

// Matches whole names only, so "--job" is unknown rather than short for "--jobs". The result
// points into the static table and stays valid.
const OPTION* FindLong(const std::string& aName) {
    for (const OPTION& option : kOptions) {
        if (aName == option.name) {
            return &option;
        }
    }
    return nullptr;
}

// aSpelling is the option as the user wrote it, so "-j 0" is reported as option '-j' and
// "--jobs=0" as option '--jobs'.
bool Apply(const OPTION& aOption, const std::string& aSpelling, const std::string& aValue, RUNOPTIONS& aOptions,
           std::string& aError) {
    if (aOption.apply(aValue, aOptions)) {
        return true;
    }
    aError = "invalid value '" + aValue + "' for option '" + aSpelling + "': expected " + aOption.valueRule;
    return false;
}

}  // namespace

// Collects what is not an option in kept and swaps it in only on success. For example, "prog -j 4
// -Dravix in out --exit-code" leaves "prog -Dravix in out", with jobs 4 and exitCode set.
bool ParseOptions(std::vector<std::string>& aArguments, RUNOPTIONS& aOptions, std::string& aError) {
    std::vector<std::string> kept;
    if (!aArguments.empty()) {
        kept.push_back(aArguments[0]);
    }
    for (size_t i = 1; i < aArguments.size(); ++i) {
        const std::string& argument = aArguments[i];
        // Has to be tested before the "--" prefix below, which would otherwise take it for an
        // option with an empty name.
        if (argument == "--") {
            kept.insert(kept.end(), aArguments.begin() + static_cast<long>(i) + 1, aArguments.end());
            break;
        }
        if (argument.compare(0, 2, "--") == 0) {
            size_t equals = argument.find('=');
            // The name ends at the first "=": in "--shard=1/4" it stands at 7, so five characters
            // from position 2 give "shard".
            std::string name = argument.substr(2, equals == std::string::npos ? std::string::npos : equals - 2);
            std::string spelling = "--" + name;
            const OPTION* option = FindLong(name);
            if (option == nullptr) {
                aError = "unknown option '" + spelling + "'";
                return false;
            }
            std::string value;
            if (option->valueName == nullptr) {
                // Even an empty value is refused for a flag, so "--help=" is an error.
                if (equals != std::string::npos) {
                    aError = "option '" + spelling + "' takes no value";
                    return false;
                }
            } else if (equals != std::string::npos) {
                // "--junit=" yields an empty value here and does not reach for the next argument;
                // SetJunit then refuses it.
                value = argument.substr(equals + 1);
            } else if (i + 1 < aArguments.size()) {
                // The next argument is the value whatever it looks like, so "--junit --help" names
                // a file "--help". Advancing i keeps the loop from reading it again.
                value = aArguments[++i];
            } else {
                aError = "option '" + spelling + "' needs a value";
                return false;
            }
            if (!Apply(*option, spelling, value, aOptions, aError)) {
                return false;
            }
            continue;
        }
        // The only short option is -j, alone or joined to its number; any other word starting
        // with "-" (the flag "-Dravix", a file named "-junk.html") is an ordinary argument, as
        // it always was.
        if (argument == "-j" || (argument.size() > 2 && argument.compare(0, 2, "-j") == 0 &&
                                 argument.find_first_not_of("0123456789", 2) == std::string::npos)) {
            // Used without a null check, so the table must keep a row named "jobs".
            const OPTION* jobs = FindLong("jobs");
            std::string value = argument.substr(2);
            if (value.empty()) {
                if (i + 1 >= aArguments.size()) {
                    aError = "option '-j' needs a value";
                    return false;
                }
                value = aArguments[++i];
            }
            if (!Apply(*jobs, "-j", value, aOptions, aError)) {
                return false;
            }
            continue;
        }
        kept.push_back(argument);
    }
    aArguments.swap(kept);
    return true;
}

bool ApplyShardEnvironment(RUNOPTIONS& aOptions, std::string& aError, const char* (*aGetEnvironment)(const char*)) {
    if (aOptions.shardGiven) {
        return true;
    }
    const char* total = aGetEnvironment("TEST_TOTAL_SHARDS");
    const char* index = aGetEnvironment("TEST_SHARD_INDEX");
    // An empty total counts as unset, and an index without a total is ignored. A total without an
    // index is an error.
    if (total == nullptr || *total == '\0') {
        return true;
    }
    if (index == nullptr || !ParseShard(index, total, aOptions)) {
        // index may be null here, and a null pointer must not be appended to a string.
        aError = std::string("invalid shard in the environment: TEST_SHARD_INDEX='") + (index ? index : "") +
                 "', TEST_TOTAL_SHARDS='" + total + "'";
        return false;
    }
    return true;
}

void PrintHelp(FILE* aStream, const std::string& aProgram) {
    fprintf(aStream,
            "Usage:  %s [options] -Dravix <input> <output> ...\n"
            "Runs every table of each input document through the fixture named in its\n"
            "first cell and writes the annotated document to the output. An input folder\n"
            "runs every *.html and *.htm document below it into the same place below the\n"
            "output folder, which then also receives dravix-summary.html.\n"
            "\n"
            "Options:\n",
            aProgram.c_str());
    // The help texts start in this column. A head that leaves fewer than two blanks before it gets
    // a line of its own: "  --exclude-tags=LIST" has 21 characters, and 21 + 2 exceeds 22, while "
    // --timeout=SECONDS" with 19 still fits.
    const int column = 22;
    for (const OPTION& option : kOptions) {
        std::string head = "  ";
        if (option.shortName != 0) {
            head += std::string("-") + option.shortName + " " + option.valueName + ", ";
        }
        head += std::string("--") + option.name;
        if (option.valueName != nullptr) {
            head += std::string("=") + option.valueName;
        }
        std::string help = option.help;
        size_t start = 0;
        bool first = true;
        while (start <= help.size()) {
            size_t end = help.find('\n', start);
            std::string line = help.substr(start, end == std::string::npos ? std::string::npos : end - start);
            std::string lead = first ? head : std::string();
            if (lead.size() + 2 > static_cast<size_t>(column)) {
                fprintf(aStream, "%s\n", lead.c_str());
                lead.clear();
            }
            // Pads lead to the column; an empty lead, on continuation lines or after a long head,
            // becomes 22 blanks.
            fprintf(aStream, "%-*s%s\n", column, lead.c_str(), line.c_str());
            first = false;
            if (end == std::string::npos) {
                break;
            }
            start = end + 1;
        }
    }
}

void PrintVersion(FILE* aStream, const std::string& aProgram) {
    size_t slash = aProgram.find_last_of("/\\");
    std::string name = slash == std::string::npos ? aProgram : aProgram.substr(slash + 1);
    // The name is empty when the program path is empty or ends in a separator.
    fprintf(aStream, "%s (Dravix) %s\n", name.empty() ? "zedozov" : name.c_str(), DRAVIX_VERSION);
}

}  // namespace DRAVIX
