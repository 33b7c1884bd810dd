// zedozov: runs Fit-style test documents. "zedozov -Dravix in.html out.html" runs every table
// of in.html through the fixture named in its first cell, writes the annotated document to
// out.html and prints the tally. The exit code is always 0.
#include <cstdlib>

#include "dravix/CommandLine.h"
#include "tools/Object.h"

namespace DRAVIX {

// The program hands the framework the C library's allocator.
ALLOCATEFUNCTION AllocateHook() {
    return &malloc;
}

RELEASEFUNCTION ReleaseHook() {
    return &free;
}

}  // namespace DRAVIX

int main(int argc, char** argv) {
    return DRAVIX::ZedozovMain(argc, argv);
}
