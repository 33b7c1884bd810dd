// RUNOPTIONS: how a command line asks its documents to be run and reported, as its options give
// it (cli/Options.h reads them): the exit code's meaning, the JUnit report, the number of jobs,
// the shard, the time limit, which documents of a suite run and the symbols every document
// starts with.
//
// A plain value type; copyable. No shared state.
#pragma once

#include <string>
#include <vector>

namespace DRAVIX {

// One "--define name=value": the symbol name (already checked to be a name, engine/Symbols.h) and
// its value, as the command line gives them (bytes).
struct SYMBOLDEFINITION {
    std::string name;
    std::string value;
};

struct RUNOPTIONS {
    // The largest --jobs value; more would only exhaust the process's descriptors.
    static const int kMaxJobs = 4096;

    bool exitCode = false;
    bool help = false;
    bool version = false;
    bool junitGiven = false;
    // Where the JUnit report goes: the --junit file, or the test driver's $XML_OUTPUT_FILE when
    // the entry finds no --junit; empty for no report.
    std::string junitFile;
    int jobs = 1;
    // Run only the documents whose position in the run is shardIndex modulo shardCount.
    // shardCount 1 runs everything.
    int shardIndex = 0;
    int shardCount = 1;
    bool shardGiven = false;
    // 0 means no limit.
    double timeoutSeconds = 0;
    // Run only the documents of a folder that carry one of tags (all when it is empty), and none
    // that carries one of excludeTags.
    std::vector<std::string> tags;
    std::vector<std::string> excludeTags;
    bool tagsGiven = false;
    // Start no document once one has failed (wrong cells, exceptions or a failed run).
    bool failFast = false;
    // Run only the documents of a folder that did not pass in its output folder's results file.
    bool rerunFailed = false;
    // A results file whose documents' times balance the shards; empty for the split by position.
    std::string timingsFile;
    // After the run, run again each document that changes, until interrupted.
    bool watch = false;
    // The symbols each document's run starts with, in the order given; a later definition of a
    // name replaces an earlier one.
    std::vector<SYMBOLDEFINITION> definitions{};
    // Not an option: set by a program that ends right after the run (zedozov's entry), so the
    // last document's tree need not be released before it ends.
    bool processEndsAfterRun = false;
};

}  // namespace DRAVIX
