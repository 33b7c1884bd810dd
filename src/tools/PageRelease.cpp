#include "tools/PageRelease.h"

#include <cstdint>
#include <sys/mman.h>
#include <unistd.h>

namespace DRAVIX {

__attribute__((weak)) RECYCLEFUNCTION RecycleHook() {
    return nullptr;
}

void ReleasePages(const void* aBegin, const void* aEnd) {
    static const RECYCLEFUNCTION recycle = RecycleHook();
    if (recycle != nullptr && recycle(aBegin, aEnd)) {
        return;
    }
    static const uintptr_t page = static_cast<uintptr_t>(sysconf(_SC_PAGESIZE));
    uintptr_t begin = (reinterpret_cast<uintptr_t>(aBegin) + page - 1) / page * page;
    uintptr_t end = reinterpret_cast<uintptr_t>(aEnd) / page * page;
    if (end > begin) {
        // The advice only drops the pages' content; the range stays mapped, so the owner
        // may still write to it and release it as usual.
        madvise(reinterpret_cast<void*>(begin), end - begin, MADV_DONTNEED);
    }
}

} // namespace DRAVIX
