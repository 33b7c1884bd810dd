// zedozov: runs Fit-style test documents. "zedozov -Dravix in.html out.html" runs every table
// of in.html through the fixture named in its first cell, writes the annotated document to
// out.html and prints the tally. The whole command line (options included) is handled by the
// library, so that a runner built with a product's own fixtures behaves the same. The
// framework's storage comes from the allocation hooks in AllocationHooks.cpp.
#include "dravix/CommandLine.h"

int main(int argc, char** argv) {
    return DRAVIX::ZedozovMain(argc, argv);
}
