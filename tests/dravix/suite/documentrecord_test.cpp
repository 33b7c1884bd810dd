// The record a document's child hands back carries the counts, the failure and the findings
// whatever they hold: line feeds and backslashes in a reason or a finding come back as they were.
#include <gtest/gtest.h>

#include "dravix/suite/DocumentRecord.h"

namespace DRAVIX {
namespace {

TEST(DocumentRecord, ComesBackAsItWasWritten) {
    const struct {
        std::string reason;
        std::vector<std::string> findings;
        bool failedRun;
    } cases[] = {
        {"", {}, false},
        {"Unable to parse input: Can't find tag: table", {"the document: Unable to parse input"}, true},
        {"two\nlines \\n and a \\ backslash\\", {"a\nb", "\\", ""}, false},
    };
    for (const auto& c : cases) {
        DOCUMENTRESULT written;
        written.counts = TALLY{3, 2, 1, 4};
        written.failedRun = c.failedRun;
        written.reason = c.reason;
        written.findings = c.findings;
        written.findingsTotal = c.findings.size() + 7;
        DOCUMENTRESULT read;
        ASSERT_TRUE(ReadRecord(RecordOf(written), read)) << RecordOf(written);
        EXPECT_EQ(written.counts.Text(), read.counts.Text());
        EXPECT_EQ(c.failedRun, read.failedRun);
        EXPECT_EQ(c.reason, read.reason);
        EXPECT_EQ(c.findings, read.findings);
        EXPECT_EQ(written.findingsTotal, read.findingsTotal);
    }
    DOCUMENTRESULT cut;
    EXPECT_FALSE(ReadRecord("1 2 3 4 0 0\nreason without its line end", cut));
    EXPECT_FALSE(ReadRecord("", cut));
}

}  // namespace
}  // namespace DRAVIX
