// zedozov's global operator new and delete: malloc and free, with std::bad_alloc when malloc has
// no memory left.
//
// Debian's mimalloc, linked to the program (MemorySetup.h), replaces operator new as well as
// malloc, and its operator new calls abort() when memory runs out instead of throwing: it is C,
// and throws nothing. Every place that turns a failed allocation into a message for the user
// ("Not enough memory to render the Markdown document of ... bytes", and the reader's, the
// parser's) catches std::bad_alloc, so under mimalloc's operator new a document too large for the
// memory ended the process with SIGABRT and no word. These definitions, in the executable, come
// before the shared library's in the lookup; malloc and free are still mimalloc's, so every block
// comes from where it came before. The aligned forms stay the library's: nothing of ours asks for
// more than the default alignment.
//
// Only the plain build has them (src/app/CMakeLists.txt): a sanitizer build keeps its own
// operator new, which checks that what new gave is released by the matching delete.
#include <cstdlib>
#include <new>

namespace {

void* Allocate(std::size_t aSize) {
    // malloc(0) may return nullptr; new must give a distinct block.
    std::size_t size = aSize == 0 ? 1 : aSize;
    for (;;) {
        if (void* block = std::malloc(size)) {
            return block;
        }
        std::new_handler handler = std::get_new_handler();
        if (handler == nullptr) {
            throw std::bad_alloc();
        }
        handler();
    }
}

void* AllocateOrNull(std::size_t aSize) noexcept {
    try {
        return Allocate(aSize);
    } catch (const std::bad_alloc&) {
        return nullptr;
    }
}

}  // namespace

void* operator new(std::size_t aSize) {
    return Allocate(aSize);
}

void* operator new[](std::size_t aSize) {
    return Allocate(aSize);
}

void* operator new(std::size_t aSize, const std::nothrow_t&) noexcept {
    return AllocateOrNull(aSize);
}

void* operator new[](std::size_t aSize, const std::nothrow_t&) noexcept {
    return AllocateOrNull(aSize);
}

void operator delete(void* aBlock) noexcept {
    std::free(aBlock);
}

void operator delete[](void* aBlock) noexcept {
    std::free(aBlock);
}

void operator delete(void* aBlock, std::size_t) noexcept {
    std::free(aBlock);
}

void operator delete[](void* aBlock, std::size_t) noexcept {
    std::free(aBlock);
}

void operator delete(void* aBlock, const std::nothrow_t&) noexcept {
    std::free(aBlock);
}

void operator delete[](void* aBlock, const std::nothrow_t&) noexcept {
    std::free(aBlock);
}
