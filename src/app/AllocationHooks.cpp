// The allocation hooks through which the framework takes all of its storage: the C library's
// malloc and free. In zedozov (and in the benchmarks that measure its road) mimalloc is the
// process allocator behind them (see MemorySetup.h), so the framework, the C++ runtime and the
// libraries share one allocator. A sanitizer build puts the sanitizer's malloc in front of
// mimalloc; the hooks stay the same, and the sanitizer sees every framework block.
#include <cstdlib>

#include "tools/Object.h"

namespace DRAVIX {

ALLOCATEFUNCTION AllocateHook() {
    return &malloc;
}

RELEASEFUNCTION ReleaseHook() {
    return &free;
}

}  // namespace DRAVIX
