/*
 * Condenses the results of a command line into verdicts, totals and an exit code. ExitCode builds
 * on each document's Verdict, while TakeShardPosition advances a counter kept in the report, so
 * positions run on across suites.
 */
#include "dravix/run/RunReport.h"

#include "dravix/run/RunOptions.h"

namespace DRAVIX {

DOCUMENTRESULT::VERDICT DOCUMENTRESULT::Verdict() const {
    // The order matters: a skipped or failed document is settled before its counts are looked at.
    if (skipped) {
        return SKIPPED;
    }
    if (failedRun) {
        return FAILEDRUN;
    }
    if (counts.exceptions > 0) {
        return EXCEPTIONS;
    }
    return counts.wrong > 0 ? WRONG : PASSED;
}

TALLY SUITERESULT::Totals() const {
    TALLY totals;
    for (const DOCUMENTRESULT& document : documents) {
        totals += document.counts;
    }
    return totals;
}

bool RUNREPORT::TakeShardPosition(const RUNOPTIONS& aOptions) {
    long mine = position++;
    if (!shardMembers.empty()) {
        // A position past the end of shardMembers belongs to no shard here.
        return static_cast<size_t>(mine) < shardMembers.size() && shardMembers[static_cast<size_t>(mine)];
    }
    // With shardCount 3 and shardIndex 2, positions 2, 5 and 8 are taken.
    return mine % aOptions.shardCount == aOptions.shardIndex;
}

size_t RUNREPORT::SkippedDocuments() const {
    size_t skipped = 0;
    for (const SUITERESULT& suite : suites) {
        for (const DOCUMENTRESULT& document : suite.documents) {
            skipped += document.skipped;
        }
    }
    return skipped;
}

int RUNREPORT::ExitCode() const {
    int code = usageError || reportFailed || !refusal.empty() ? 2 : 0;
    for (const SUITERESULT& suite : suites) {
        for (const DOCUMENTRESULT& document : suite.documents) {
            DOCUMENTRESULT::VERDICT verdict = document.Verdict();
            int documentCode = verdict == DOCUMENTRESULT::FAILEDRUN                                      ? 2
                               : verdict == DOCUMENTRESULT::PASSED || verdict == DOCUMENTRESULT::SKIPPED ? 0
                                                                                                         : 1;
            // The code only ever rises, so a later passing document cannot hide an earlier
            // failure.
            if (documentCode > code) {
                code = documentCode;
            }
        }
    }
    return code;
}

}  // namespace DRAVIX
