/*
 * Compares output with expected files, or rewrites those files when the environment asks for it.
 * ExpectGoldenFile chooses between the two on each call.
 */
#include "support/GoldenFile.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "support/FileContents.h"

namespace DRAVIX {
namespace TESTING {

bool UpdatingGoldenFiles() {
    const char* value = std::getenv("DRAVIX_UPDATE_GOLDEN");
    return value != nullptr && std::strcmp(value, "1") == 0;
}

void ExpectGoldenFile(const std::filesystem::path& aExpected, const std::string& aActual) {
    if (UpdatingGoldenFiles()) {
        RewriteGoldenFile(aExpected, aActual);
        return;
    }
    // Checked separately because a missing file reads as empty and would otherwise equal an empty
    // output.
    EXPECT_TRUE(std::filesystem::exists(aExpected)) << aExpected.string() << " is missing";
    EXPECT_EQ(ReadWholeFile(aExpected.string()), aActual) << "the expected file " << aExpected.string();
}

void RewriteGoldenFile(const std::filesystem::path& aPath, const std::string& aText) {
    // Without the existence test, an empty aText would match a missing file, which would then
    // never be created.
    if (std::filesystem::exists(aPath) && ReadWholeFile(aPath.string()) == aText) {
        return;
    }
    WriteWholeFile(aPath, aText);
    // WriteWholeFile returns no status, so reading back is how a failed write shows. A failure
    // returns here, before the file is named as rewritten.
    ASSERT_EQ(aText, ReadWholeFile(aPath.string())) << "could not rewrite " << aPath.string();
    fprintf(stderr, "DRAVIX_UPDATE_GOLDEN: rewrote %s\n", aPath.c_str());
}

void RemoveGoldenFile(const std::filesystem::path& aPath) {
    // remove returns false when there was no such file, which fails the test.
    ASSERT_TRUE(std::filesystem::remove(aPath)) << "could not remove " << aPath.string();
    fprintf(stderr, "DRAVIX_UPDATE_GOLDEN: removed %s\n", aPath.c_str());
}

}  // namespace TESTING
}  // namespace DRAVIX
