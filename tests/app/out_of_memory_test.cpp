// zedozov when memory runs out: a failed allocation of the C++ code reaches the handlers that name
// the document and what it needed, under mimalloc as under the C library's malloc, and the
// program ends with its failure code, not with SIGABRT and no word (which mimalloc's own operator
// new, calling abort(), gave).
#include <gtest/gtest.h>

#include <string>
#include <sys/resource.h>

#include "support/FileContents.h"
#include "support/ProgramTestHelper.h"

namespace DRAVIX {
namespace {

using TESTING::PROGRAMOUTCOME;
using TESTING::RunProgram;
using TESTING::WORKFOLDERTEST;
using TESTING::WriteWholeFile;

constexpr char kOutOfMemoryFolder[] = "tests/app/out-of-memory-work";

class OutOfMemoryTest : public WORKFOLDERTEST<kOutOfMemoryFolder> {};

// An 8 MB document of one pipe table (rendered on two threads) under limits of address space from
// too little to start the program to enough for the whole run. Where the program starts at all (a
// tiny document runs), the document either runs through or fails with the message that names it
// and its size: never an abort or a bare bad_alloc. Which limit runs out where depends on the
// machine (its libraries, its cores), so the limits are swept rather than fixed; somewhere in the
// sweep memory runs out.
TEST_F(OutOfMemoryTest, AMarkdownDocumentTooLargeForMemorySaysSo) {
#if defined(__SANITIZE_ADDRESS__) || defined(__SANITIZE_THREAD__)
    GTEST_SKIP() << "address-space limits do not apply under a sanitizer";
#endif
    std::string document = "| fit.Fixture | a | b |\n| --- | --- | --- |\n";
    for (int i = 0; document.size() < (size_t(8) << 20); ++i) {
        document += "| " + std::to_string(i) + " | x" + std::to_string(i) + " | y |\n";
    }
    WriteWholeFile(work / "big.md", document);
    WriteWholeFile(work / "tiny.md", "| fit.Fixture |\n| --- |\n");
    const std::string reason = "big.md: Not enough memory to ";
    const std::string size = " document of " + std::to_string(document.size()) + " bytes";
    int ranOut = 0;
    for (rlim_t megabytes = 40; megabytes <= 440; megabytes += 40) {
        SCOPED_TRACE(megabytes);
        const rlim_t limit = megabytes << 20;
        if (RunProgram(ZEDOZOV_PATH, {"-Dravix", "tiny.md", "tiny.html"}, work.string(), {}, limit).exitCode != 0) {
            continue;
        }
        PROGRAMOUTCOME outcome =
            RunProgram(ZEDOZOV_PATH, {"--exit-code", "-Dravix", "big.md", "out.html"}, work.string(), {}, limit);
        EXPECT_EQ(std::string::npos, outcome.output.find("bad_alloc")) << outcome.output;
        if (outcome.exitCode == 0) {
            continue;
        }
        EXPECT_EQ(2, outcome.exitCode) << outcome.output << outcome.error;
        EXPECT_EQ(0u, outcome.output.find(reason)) << outcome.output << outcome.error;
        EXPECT_NE(std::string::npos, outcome.output.find(size)) << outcome.output;
        ++ranOut;
    }
    EXPECT_GT(ranOut, 0) << "no limit of the sweep ran out of memory";
}

}  // namespace
}  // namespace DRAVIX
