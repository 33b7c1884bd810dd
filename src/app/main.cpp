// zedozov: runs Fit-style test documents. "zedozov -Dravix in.html out.html" runs every table
// of in.html through the fixture named in its first cell, writes the annotated document to
// out.html and prints the tally. The exit code is always 0.
#include <cstdlib>

#include "Allocator.h"
#include "dravix/CommandLine.h"
#include "tools/Object.h"

namespace DRAVIX {

// The program hands the framework its storage allocator. Sanitizer builds keep the C library's,
// so that the sanitizer sees every framework block.
#if defined(__SANITIZE_ADDRESS__)
ALLOCATEFUNCTION AllocateHook() {
    return &malloc;
}

RELEASEFUNCTION ReleaseHook() {
    return &free;
}
#else
ALLOCATEFUNCTION AllocateHook() {
    return &ZEDOZOV::AllocateBlock;
}

RELEASEFUNCTION ReleaseHook() {
    return &ZEDOZOV::ReleaseBlock;
}
#endif

}  // namespace DRAVIX

int main(int argc, char** argv) {
    return DRAVIX::ZedozovMain(argc, argv);
}
