// The entry of zedozov and of every runner built with dravix_add_runner (it is the library
// Dravix::main): "zedozov -Dravix in.html out.html" runs every table of in.html through the
// fixture named in its first cell, writes the annotated document to out.html and prints the
// tally. The whole command line (options included) is handled by the library, so that a runner
// built with a product's own fixtures behaves the same; the fixtures are those linked into the
// program. The framework's storage comes from the allocation hooks the program defines or, as in
// zedozov, from the library's defaults: the C library's malloc and free, behind which zedozov puts
// mimalloc as the process allocator (MemorySetup.h).
#include "dravix/cli/CommandLine.h"

int main(int argc, char** argv) {
    return DRAVIX::ZedozovMain(argc, argv);
}
