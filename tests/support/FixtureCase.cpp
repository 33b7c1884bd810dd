/*
 * Parses a document, runs its tables while standard output is captured, and gathers marks, printed
 * text and counts into a TABLERUN. RunCase feeds it from a case folder, and ExpectCaseOutcome
 * hands the result to the golden file comparison.
 */
#include "support/FixtureCase.h"

#include <gtest/gtest.h>

#include "dravix/engine/Fixture.h"
#include "support/EngineTestHelper.h"
#include "support/FileContents.h"
#include "support/GoldenFile.h"

namespace DRAVIX {
namespace TESTING {

TABLERUN RunTables(const std::string& aDocument) {
    PTR<PARSE> tables = ParseTables(aDocument);
    PTR<FIXTURE> top = new FIXTURE();
    // Starts after parsing, so a throw from ParseTables leaves no capture open.
    testing::internal::CaptureStdout();
    try {
        top->RunTables(tables);
    } catch (...) {
        // Ends the capture, so that later runs can capture again.
        testing::internal::GetCapturedStdout();
        throw;
    }
    TABLERUN run;
    run.printed = testing::internal::GetCapturedStdout() + Narrow(top->CountsText());
    // The run marks the tree in place, so the tree that was parsed is the one to print.
    run.marked = PrintTree(tables);
    run.right = top->counts->right;
    run.wrong = top->counts->wrong;
    run.ignores = top->counts->ignores;
    run.exceptions = top->counts->exceptions;
    return run;
}

TABLERUN RunCase(const std::filesystem::path& aCase) {
    const std::filesystem::path document = aCase / "in.html";
    // This reports the missing path but does not stop: ReadWholeFile then returns an empty text,
    // which is still run.
    EXPECT_TRUE(std::filesystem::exists(document)) << document.string() << " is missing";
    return RunTables(ReadWholeFile(document.string()));
}

void ExpectCaseOutcome(const std::filesystem::path& aCase, const TABLERUN& aRun) {
    // A mismatch here does not end the function, so the printed text is checked too.
    ExpectGoldenFile(aCase / "expected.html", aRun.marked);
    ExpectGoldenFile(aCase / "expected.txt", aRun.printed);
}

}  // namespace TESTING
}  // namespace DRAVIX
