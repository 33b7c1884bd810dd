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

// An 8 MB document of one pipe table (rendered on two threads) under two limits of address space:
// the smaller runs out while md4c renders it, the larger while its rows are run.
TEST_F(OutOfMemoryTest, AMarkdownDocumentTooLargeForMemorySaysSo) {
#if defined(__SANITIZE_ADDRESS__) || defined(__SANITIZE_THREAD__)
    GTEST_SKIP() << "address-space limits do not apply under a sanitizer";
#endif
    std::string document = "| fit.Fixture | a | b |\n| --- | --- | --- |\n";
    for (int i = 0; document.size() < (size_t(8) << 20); ++i) {
        document += "| " + std::to_string(i) + " | x" + std::to_string(i) + " | y |\n";
    }
    WriteWholeFile(work / "big.md", document);
    const std::string size = std::to_string(document.size());
    const struct {
        rlim_t limit;
        std::string reason;
    } cases[] = {
        {rlim_t(80) << 20, "big.md: Not enough memory to render the Markdown document of " + size + " bytes\n"},
        {rlim_t(200) << 20, "big.md: Not enough memory to run the document of " + size + " bytes: a request for "},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.limit);
        PROGRAMOUTCOME outcome =
            RunProgram(ZEDOZOV_PATH, {"--exit-code", "-Dravix", "big.md", "out.html"}, work.string(), {}, c.limit);
        EXPECT_EQ(0u, outcome.output.find(c.reason)) << outcome.output << outcome.error;
        EXPECT_EQ(std::string::npos, outcome.output.find("bad_alloc")) << outcome.output;
        EXPECT_EQ(2, outcome.exitCode);
    }
}

}  // namespace
}  // namespace DRAVIX
