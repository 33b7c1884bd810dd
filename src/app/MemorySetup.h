// zedozov's memory: mimalloc serves every allocation of the process, with large (2 MB) pages.
//
// A document run allocates millions of small blocks (the parse tree's elements and strings) and
// touches hundreds of megabytes; with the C library's malloc and ordinary pages, page faults and
// general-purpose bookkeeping were most of a large run. mimalloc is linked to the program (and
// to the benchmarks that measure the program's road), not to the engine libraries: a program
// that links only the engine keeps its own allocator.
//
// Debian's mimalloc replaces malloc and free for the whole process when it is linked. Large OS
// pages are switched on in code as the program starts, before any of its static objects is
// constructed (a constructor of priority 101 runs before every constructor without a priority
// in the executable, and the engine's fixture registrations are such constructors), so that no
// environment setting is needed and the framework's first block already comes from segments
// with large pages. Only the few blocks that the shared libraries' own start-up takes come
// before it; they are kilobytes. A sanitizer build puts its own malloc in front of mimalloc:
// the option is still set, but mimalloc then serves nothing.
//
// Threads: the start-up runs before main, on the main thread; AllocatorName may be called from
// any thread.
#pragma once

namespace ZEDOZOV {

// What serves malloc in this process, for reports: mimalloc with its version and whether large
// OS pages are on, or a note that another malloc (a sanitizer's) stands in front of it.
const char* AllocatorName();

}  // namespace ZEDOZOV
