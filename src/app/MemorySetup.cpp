#include "MemorySetup.h"

#include <cstdio>
#include <cstdlib>
#include <mimalloc.h>

namespace ZEDOZOV {

namespace {

// Large pages halve the time of a large run: most of it was page faults, and a 2 MB page is one
// fault where ordinary pages are 512. The system backs them with transparent huge pages, which
// mimalloc asks for on every segment it maps from now on.
__attribute__((constructor(101))) void EnableLargePages() {
    mi_option_enable(mi_option_large_os_pages);
}

}  // namespace

const char* AllocatorName() {
    static char name[96];
    if (name[0] == '\0') {
        void* probe = calloc(1, 16);
        bool served = mi_is_in_heap_region(probe);
        free(probe);
        int version = mi_version();
        snprintf(name, sizeof name, "%smimalloc %d.%d.%d, large OS pages %s",
                 served ? "" : "another malloc (a sanitizer's) in front of ",
                 version / 100, version / 10 % 10, version % 10,
                 mi_option_is_enabled(mi_option_large_os_pages) ? "on" : "off");
    }
    return name;
}

}  // namespace ZEDOZOV
