/*
 * Builds HTML tables by joining strings: the first row names the fixture, the second its columns,
 * and the third holds one set of values, with the expected result under the column ending in "()".
 * Arguments are inserted without HTML escaping, so markup in them becomes part of the document.
 */
#include "support/RunnerDocuments.h"

namespace DRAVIX {
namespace TESTING {

// The expected sum is text, so a test can pass a wrong one: 2, 3 and "6" give a row that must
// fail.
std::string SumDocument(int aX, int aY, const std::string& aExpected) {
    return "<table><tr><td>test.Arithmetic</td></tr><tr><td>x</td><td>y</td><td>sum()</td></tr><tr><td>" +
           std::to_string(aX) + "</td><td>" + std::to_string(aY) + "</td><td>" + aExpected + "</td></tr></table>";
}

std::string TaggedSumDocument(int aX, int aY, const std::string& aExpected, const std::string& aTags) {
    // Without tags the head stays empty, rather than holding a meta element with empty content.
    const std::string head = aTags.empty() ? std::string() : "<meta name=\"dravix-tags\" content=\"" + aTags + "\">";
    return "<html><head>" + head + "</head><body>" + SumDocument(aX, aY, aExpected) + "</body></html>";
}

std::string CrashDocument() {
    return "<table><tr><td>test.Crash</td></tr><tr><td>crash()</td></tr><tr><td>true</td></tr></table>";
}

std::string HangDocument(const std::string& aPidFile) {
    return "<table><tr><td>test.Hang</td></tr><tr><td>pidFile</td><td>hang()</td></tr><tr><td>" + aPidFile +
           "</td><td>true</td></tr></table>";
}

std::string JournalDocument(const std::string& aJournal, const std::string& aEntry, int aMilliseconds) {
    return "<table><tr><td>test.Journal</td></tr><tr><td>journal</td><td>entry</td><td>milliseconds</td>"
           "<td>noted()</td></tr><tr><td>" +
           aJournal + "</td><td>" + aEntry + "</td><td>" + std::to_string(aMilliseconds) +
           "</td><td>true</td></tr></table>";
}

std::string WaitDocument(int aMilliseconds) {
    return "<table><tr><td>test.Wait</td></tr><tr><td>milliseconds</td><td>done()</td></tr><tr><td>" +
           std::to_string(aMilliseconds) + "</td><td>true</td></tr></table>";
}

}  // namespace TESTING
}  // namespace DRAVIX
