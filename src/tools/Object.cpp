#include "tools/Object.h"

#include <atomic>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <new>

#include "tools/String.h"

namespace DRAVIX {

// The host program may define its own hooks; these weak definitions give every program that
// does not the C library's allocator.
__attribute__((weak)) ALLOCATEFUNCTION AllocateHook() {
    return &std::malloc;
}
__attribute__((weak)) RELEASEFUNCTION ReleaseHook() {
    return &std::free;
}

namespace {

// The parser's helper thread allocates too, hence an atomic.
std::atomic<size_t> gLastRefusedAllocation{0};

}  // namespace

void* AllocateStorage(size_t aByteCount) {
    // Zero bytes is a valid request; asking the hook for at least one keeps a null result
    // meaning "out of memory" only.
    void* storage = AllocateHook()(aByteCount == 0 ? 1 : aByteCount);
    if (storage == nullptr) {
        gLastRefusedAllocation.store(aByteCount, std::memory_order_relaxed);
        throw std::bad_alloc();
    }
    return storage;
}

size_t LastRefusedAllocation() {
    return gLastRefusedAllocation.load(std::memory_order_relaxed);
}

void* AllocateZeroed(size_t aByteCount) {
    void* storage = AllocateStorage(aByteCount);
    std::memset(storage, 0, aByteCount);
    return storage;
}

void ReleaseStorage(void* aStorage) {
    if (aStorage != nullptr) ReleaseHook()(aStorage);
}

void* OBJECT::operator new(size_t aByteCount) {
    return AllocateStorage(aByteCount);
}
void* OBJECT::operator new[](size_t aByteCount) {
    return AllocateStorage(aByteCount);
}
void OBJECT::operator delete(void* aStorage) noexcept {
    ReleaseStorage(aStorage);
}
void OBJECT::operator delete[](void* aStorage) noexcept {
    ReleaseStorage(aStorage);
}

STRING OBJECT::ToString() const {
    // "%x" formats 32 bits; an address above 4 GiB is written as its high part followed by
    // the low part padded to eight digits, which is the whole address without leading zeros.
    uint64_t address = reinterpret_cast<uintptr_t>(this);
    unsigned int high = static_cast<unsigned int>(address >> 32);
    unsigned int low = static_cast<unsigned int>(address & 0xFFFFFFFFu);
    STRING text;
    if (high == 0) {
        text.Format(L"OBJECT @ 0x%x", low);
    } else {
        text.Format(L"OBJECT @ 0x%x%08x", high, low);
    }
    return text;
}

}  // namespace DRAVIX
