#include "MemorySetup.h"

#include <cstdio>
#include <cstdlib>
#include <mimalloc.h>

namespace ZEDOZOV {

namespace {

// Large pages halve the time of a large run: most of it was page faults, and a 2 MB page is one
// fault where ordinary pages are 512. The system backs them with transparent huge pages, which
// mimalloc asks for on every segment it maps from now on. Setting an option only writes
// mimalloc's table of options, which it reads when it maps memory; nothing needs mimalloc to
// have started yet.
//
// mimalloc maps a block of more than a few megabytes on its own, and such a mapping does not
// always get large pages: the decoded text of a document of 6.5 MB was read with 6,600 page
// faults, ten times those of the whole rest of its run. An arena reserved at start-up on large
// pages serves such blocks as it serves the others. Reserving takes address space, not memory:
// only the pages touched become resident. 1 GiB is the most that mimalloc maps in one piece at
// the alignment large pages need; what a larger document needs beyond it comes from mappings of
// its own, as before.
const long kArenaKibibytes = 1024 * 1024;

// mimalloc commits the first segment of every thread but the main one page by page, on ordinary
// pages, to spare short threads memory. The parser's helper thread builds half of a large
// document's tree: on ordinary pages that took 15 times the page faults of the whole run and a
// quarter more memory. The other threads (the message session's worker) are few and live long.
void EnableLargePages(int, char**, char**) {
    mi_option_enable(mi_option_large_os_pages);
    mi_option_set(mi_option_reserve_os_memory, kArenaKibibytes);
    mi_option_set(mi_option_eager_commit_delay, 0);
}

// The functions of an executable's pre-initialisation array run before the initialisers of every
// shared library, whose start-up (the C++ runtime's, the TLS library's) takes the first blocks of
// the process; mimalloc maps its first segment for them, and what that segment serves, the
// small blocks of a short run above all, would otherwise stay on ordinary pages.
__attribute__((section(".preinit_array"), used)) void (*const gEnableLargePages)(int, char**,
                                                                                 char**) = &EnableLargePages;

}  // namespace

const char* AllocatorName() {
    static char name[96];
    if (name[0] == '\0') {
        void* probe = calloc(1, 16);
        bool served = mi_is_in_heap_region(probe);
        free(probe);
        int version = mi_version();
        snprintf(name, sizeof name, "%smimalloc %d.%d.%d, large OS pages %s",
                 served ? "" : "another malloc (a sanitizer's) in front of ", version / 100, version / 10 % 10,
                 version % 10, mi_option_is_enabled(mi_option_large_os_pages) ? "on" : "off");
    }
    return name;
}

}  // namespace ZEDOZOV
