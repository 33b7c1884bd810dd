// OBJECT is the root of every framework class; MANAGED is the abstract base of objects whose
// lifetime is shared through PTR (see RefCounted.h and Ptr.h).
//
// Ownership: every framework object, and the element storage of DYNARRAY and STRING, is
// allocated through the two allocation hooks declared here, never through the language
// allocator directly. The program that links the framework may define AllocateHook and
// ReleaseHook itself; the library carries replaceable (weak) definitions that hand out the
// C library's malloc and free.
//
// Copyability: OBJECT has no data, so copying it copies nothing.
//
// Thread rule of the whole framework, stated here once; other headers refer to it. Every
// framework object (everything derived from OBJECT, STRING and DYNARRAY included, and every
// PTR) is created, used and destroyed on the main thread, the one thread that runs the
// documents; a folder run's documents run in child processes, each on its own main thread.
// Nothing in the framework is synchronised: reference counts are plain integers, and
// program-wide state (the fixture registry and the declaration in progress, the footnote
// counter, the console encoding, the formatting scratch buffer, the character-set registry)
// is read and written without locks, so not even objects that are never shared may be used
// elsewhere. Other threads (the messenger session's worker, signal handlers) touch no
// framework object: the worker hands its text to the main thread through the message window.
// One other thread builds framework objects: the parser's helper (ParseScanner.h) builds the
// elements of the second part of a large document, which nothing else can reach while it runs.
// It uses the allocation hooks (only when they are the C library's), the text of those elements
// and a piece pool of its own, and nothing program-wide; the main thread waits for it before it
// touches the elements, which are the main thread's from then on.
// Only code that keeps no state and takes no framework object may be called from any thread,
// and its header says so (Utf8.h, EncodingDeclaration.h, CaseTable.h, FormatWide.h,
// SplitPath.h), as do the small owners of a descriptor (FileDescriptor.h, Spool.h,
// ReplacementFile.h), which one thread at a time may use.
//
// The conventions of the whole code base (names, layers, errors, comments) are in CONTRIBUTING.md
// at the root of the repository.
#pragma once

#include <cstddef>

namespace DRAVIX {

class STRING;

// The allocation function takes a byte count and returns storage or null; the release
// function takes storage obtained from the allocation function (never null).
typedef void* (*ALLOCATEFUNCTION)(size_t aByteCount);
typedef void (*RELEASEFUNCTION)(void* aStorage);

// Return the allocation and release functions the framework uses for all its storage.
ALLOCATEFUNCTION AllocateHook();
RELEASEFUNCTION ReleaseHook();

// Return aByteCount bytes of storage from the allocation hook, filled with zero bytes.
// Throws std::bad_alloc when the hook returns null, so that no constructor runs on null.
void* AllocateZeroed(size_t aByteCount);

// Return aByteCount bytes of storage from the allocation hook, with unspecified content, for
// storage whose unused part is never read. Throws std::bad_alloc when the hook returns null.
void* AllocateStorage(size_t aByteCount);

// Hand storage back to the release hook; a null aStorage is ignored.
void ReleaseStorage(void* aStorage);

// The byte count of the last request the allocation hook refused (0 when none was), so that a run
// that runs out of memory can say how much it asked for. Any thread.
size_t LastRefusedAllocation();

class OBJECT {
public:
    virtual ~OBJECT() {}

    // A short description of the object: "OBJECT @ 0x" and its address in lower-case
    // hexadecimal without leading zeros. Declared here, defined with STRING.
    virtual STRING ToString() const;

    // Framework objects are allocated through the hooks.
    static void* operator new(size_t aByteCount);
    static void* operator new[](size_t aByteCount);
    static void operator delete(void* aStorage) noexcept;
    static void operator delete[](void* aStorage) noexcept;
    // Placement forms, so that derived classes can still be constructed in given storage.
    static void* operator new(size_t, void* aPlace) noexcept { return aPlace; }
    static void operator delete(void*, void*) noexcept {}
};

class MANAGED : public virtual OBJECT {
public:
    virtual ~MANAGED() {}

    // Count one more holder; returns the object itself.
    virtual MANAGED* AddReference() = 0;

    // Count one holder less. Returns true exactly when no holder is left; the object is
    // then deleted when aDeleteWhenUnreferenced is true, and must not be touched again.
    virtual bool RemoveReference(bool aDeleteWhenUnreferenced) = 0;
};

}  // namespace DRAVIX
