// Small documents for the fixtures of the test runner (support/runner), as the tests of one
// document, of folder runs and of run safety write them into their work folders.
#pragma once

#include <string>

namespace DRAVIX {
namespace TESTING {

// One test.Arithmetic row: right when aExpected is aX + aY.
std::string SumDocument(int aX, int aY, const std::string& aExpected);

// SumDocument as a whole page that declares aTags in its head (none when empty).
std::string TaggedSumDocument(int aX, int aY, const std::string& aExpected, const std::string& aTags = "");

// One test.Crash row: the process aborts.
std::string CrashDocument();

// One test.Wait row: the document takes aMilliseconds.
std::string WaitDocument(int aMilliseconds);

// One test.Journal row: "<aEntry> start" and, aMilliseconds later, "<aEntry> end" are appended to
// the file aJournal, as lines of their own.
std::string JournalDocument(const std::string& aJournal, const std::string& aEntry, int aMilliseconds);

// One test.Hang row: a helper process is started and its id written to aPidFile, and the
// document then waits far longer than any test.
std::string HangDocument(const std::string& aPidFile);

}  // namespace TESTING
}  // namespace DRAVIX
