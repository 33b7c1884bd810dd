// Golden files: expected output kept in files beside the tests, compared byte for byte with what
// the program produced, and rewritten from it on request.
//
// With DRAVIX_UPDATE_GOLDEN=1 in the environment the tests that use these helpers do not compare
// but write what the program produced into their expected files, and name on standard error each
// file they rewrote; a file that already holds the output is left untouched, so a run over an
// unchanged tree changes nothing. What is rewritten is then reviewed as a diff like any change
// (CONTRIBUTING.md, "Updating golden files"). Without the variable, or with any other value, they
// compare.
#pragma once

#include <filesystem>
#include <string>

namespace DRAVIX {
namespace TESTING {

// Whether this run rewrites golden files (DRAVIX_UPDATE_GOLDEN=1) instead of comparing with them.
bool UpdatingGoldenFiles();

// Expects the file aExpected to hold exactly aActual. When golden files are being rewritten, a
// file that holds anything else, or is missing, is written with aActual instead.
void ExpectGoldenFile(const std::filesystem::path& aExpected, const std::string& aActual);

// Writes aText as the whole content of the golden file aPath, unless it holds exactly that
// already, and names a rewritten file on standard error. For a test that makes a golden file of
// more than one output (a session transcript keeps its set-up beside the lines it expects).
// REQUIRES: UpdatingGoldenFiles().
void RewriteGoldenFile(const std::filesystem::path& aPath, const std::string& aText);

// Removes the golden file aPath, which the program no longer writes, and names it on standard
// error. REQUIRES: UpdatingGoldenFiles().
void RemoveGoldenFile(const std::filesystem::path& aPath);

}  // namespace TESTING
}  // namespace DRAVIX
