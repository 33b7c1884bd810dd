// The results of one command line, gathered for the exit code and the reports: DOCUMENTRESULT is
// one document's outcome, SUITERESULT one "-Dravix" run (a single document, or every document of
// a folder), RUNREPORT all runs of the command line in the order they ran.
//
// Texts are bytes: names as the file system and the command line give them, reasons as the
// console prints them. Plain copyable values; main thread only (see Object.h).
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "dravix/engine/Counts.h"

namespace DRAVIX {

struct RUNOPTIONS;

struct DOCUMENTRESULT {
    // From best to worst; a document takes the worst verdict that applies. A document that was
    // not run has no verdict of its own: it is SKIPPED.
    enum VERDICT { PASSED, WRONG, EXCEPTIONS, FAILEDRUN, SKIPPED };

    VERDICT Verdict() const;

    // The relative path in a folder run, the input name for a single document.
    std::string name;
    // Where the annotated document was written, relative to the suite's output folder in a
    // folder run, as given for a single document.
    std::string output;
    TALLY counts;
    // The document could not be run (unreadable or unparsable input, output that cannot be
    // written, a crash, a time-out); reason says why and the counts are not results.
    bool failedRun = false;
    // The document was not run (the run was interrupted first, its tags left it out, an earlier
    // document failed under --fail-fast); reason says why.
    bool skipped = false;
    std::string reason;
    // The tags it declares.
    std::vector<std::string> tags;
    // Where its marks found something ("table 2, row 5, column 3: expected 7, actual 8"; for a
    // Markdown document with its source line first, "docs/checkout.md:12: table 1, ..."), the
    // first of them, as the console prints them, and how many there were in all.
    std::vector<std::string> findings;
    size_t findingsTotal = 0;
    double seconds = 0;
};

struct SUITERESULT {
    // The input and output names as given on the command line.
    std::string name;
    std::string output;
    bool folder = false;
    // When the run started, in seconds since 1970, and how long it took.
    int64_t startTime = 0;
    double seconds = 0;
    std::vector<DOCUMENTRESULT> documents;

    // The sum of the documents' counts. A failed run adds what it counted before it failed (the
    // error mark of an unparsable document, nothing for a crash).
    TALLY Totals() const;
};

class RUNREPORT {
public:
    // Whether the next document of the command line belongs to the shard of aOptions; every
    // call moves on by one position, so it is asked once per document in run order. The position
    // modulo the number of shards decides, unless shardMembers says for each position.
    bool TakeShardPosition(const RUNOPTIONS& aOptions);
    std::vector<bool> shardMembers;

    // How many documents of the runs were not run.
    size_t SkippedDocuments() const;

    // 2 when the command line was a usage error, a document could not be run or the report
    // could not be written, 1 when a document has wrong cells or exceptions, else 0.
    int ExitCode() const;

    std::vector<SUITERESULT> suites;
    // --fail-fast saw a failure: no later document of the command line is started.
    bool stoppedByFailure = false;
    // The counts the counts line shows: those of the last run (a folder's totals), none before a
    // run or after a usage error.
    std::optional<TALLY> lastCounts;
    // Why the command line was refused before anything ran (a run would have written over a
    // document); empty when it was not.
    std::string refusal;
    bool usageError = false;
    bool reportFailed = false;

private:
    long position = 0;
};

}  // namespace DRAVIX
