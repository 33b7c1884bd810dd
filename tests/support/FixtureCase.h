// Golden cases of the fixture tests. A case is a folder holding a document (in.html), the
// document as the run marks it (expected.html) and what the run printed followed by its counts
// line (expected.txt): the files of a golden document case of tests/documents, but run here, in
// the test's own process, through a fresh top-level fixture as the file runner runs one, so that
// a test can set up and look into the fixture classes it registers. The expected files are
// compared byte for byte and rewritten in the golden update mode (GoldenFile.h); no helper spells
// out the marks.
#pragma once

#include <filesystem>
#include <string>

namespace DRAVIX {
namespace TESTING {

struct TABLERUN {
    std::string marked;   // the document as the run left it
    std::string printed;  // what the run printed, then its counts line, as zedozov's console shows them
    int right = 0, wrong = 0, ignores = 0, exceptions = 0;
};

// Runs the tables of aDocument through a fresh top-level fixture. What the walk does not handle
// (a FAILURE, say) passes through to the caller.
TABLERUN RunTables(const std::string& aDocument);

// Runs the document of the case folder aCase.
TABLERUN RunCase(const std::filesystem::path& aCase);

// Expects the run to have marked and printed what the case's expected files say.
void ExpectCaseOutcome(const std::filesystem::path& aCase, const TABLERUN& aRun);

}  // namespace TESTING
}  // namespace DRAVIX
