// The allocation hooks through which the framework takes all of its storage. zedozov (and the
// document benchmark, which measures the same road) hands it ZEDOZOV's allocator; sanitizer
// builds keep the C library's, so that the sanitizer sees every framework block.
#include <cstdlib>

#include "Allocator.h"
#include "tools/Object.h"
#include "tools/PageRelease.h"

namespace DRAVIX {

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

RECYCLEFUNCTION RecycleHook() {
    return &ZEDOZOV::RecyclePages;
}
#endif

}  // namespace DRAVIX
