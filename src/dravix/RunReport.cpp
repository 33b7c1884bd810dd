/*
 * Turns per-document tallies into verdicts, suite totals and the process exit code. A verdict is
 * derived from flags and counts on each call, and the exit code is the worst over all suites.
 * Sharding keeps a running position in the report, separate from the tallies.
 */
#include "dravix/RunReport.h"

#include "dravix/Options.h"

namespace DRAVIX {

DOCUMENTRESULT::VERDICT DOCUMENTRESULT::Verdict() const {
    // The order decides: a skipped or failed run hides its counts, and exceptions outrank wrong
    // cells.
    if (skipped) {
        return SKIPPED;
    }
    if (failedRun) {
        return FAILEDRUN;
    }
    if (exceptions > 0) {
        return EXCEPTIONS;
    }
    return wrong > 0 ? WRONG : PASSED;
}

std::string DOCUMENTRESULT::CountsText() const {
    return std::to_string(right) + " right, " + std::to_string(wrong) + " wrong, " + std::to_string(ignores) +
           " ignored, " + std::to_string(exceptions) + " exceptions";
}

DOCUMENTRESULT SUITERESULT::Totals() const {
    DOCUMENTRESULT totals;
    totals.name = name;
    for (const DOCUMENTRESULT& document : documents) {
        totals.right += document.right;
        totals.wrong += document.wrong;
        totals.ignores += document.ignores;
        totals.exceptions += document.exceptions;
    }
    totals.seconds = seconds;
    return totals;
}

bool RUNREPORT::TakeShardPosition(const RUNOPTIONS& aOptions) {
    // Every call uses up a position, taken or not, so shards must ask in the same order; with
    // shardCount 3, shardIndex 1 takes positions 1, 4, 7.
    long mine = position++;
    return mine % aOptions.shardCount == aOptions.shardIndex;
}

int RUNREPORT::ExitCode() const {
    int code = usageError || reportFailed || !refusal.empty() ? 2 : 0;
    for (const SUITERESULT& suite : suites) {
        for (const DOCUMENTRESULT& document : suite.documents) {
            DOCUMENTRESULT::VERDICT verdict = document.Verdict();
            int documentCode = verdict == DOCUMENTRESULT::FAILEDRUN                                    ? 2
                               : verdict == DOCUMENTRESULT::PASSED || verdict == DOCUMENTRESULT::SKIPPED ? 0
                                                                                                          : 1;
            // Only raises the code, so a later pass cannot lower an earlier 2.
            if (documentCode > code) {
                code = documentCode;
            }
        }
    }
    return code;
}

}  // namespace DRAVIX
