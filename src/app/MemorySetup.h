// zedozov's memory: mimalloc serves every allocation of the process, with large (2 MB) pages.
//
// A document run allocates millions of small blocks (the parse tree's elements and strings) and
// touches hundreds of megabytes; with the C library's malloc and ordinary pages, page faults and
// general-purpose bookkeeping were most of a large run. mimalloc is linked to the program (and
// to the benchmarks that measure the program's road), not to the engine libraries: a program
// that links only the engine keeps its own allocator.
//
// Debian's mimalloc replaces malloc and free for the whole process when it is linked (and
// operator new, whose failure aborts; the program defines its own, OperatorNew.cpp). Large OS
// pages are switched on in code, not through the environment, from the executable's
// pre-initialisation array, which runs before the initialisers of the shared libraries and so
// before the first block of the process is handed out: mimalloc's first segment, which serves
// most of a short run, gets large pages too, and so does the arena of address space reserved
// then, from which large blocks are served (see MemorySetup.cpp). A sanitizer build puts its own
// malloc in front of mimalloc: the options are still set, but mimalloc then serves nothing.
//
// Threads: the set-up runs before anything else of the process, on the main thread;
// AllocatorName may be called from any thread.
#pragma once

namespace ZEDOZOV {

// What serves malloc in this process, for reports: mimalloc with its version and whether large
// OS pages are on, or a note that another malloc (a sanitizer's) stands in front of it.
const char* AllocatorName();

}  // namespace ZEDOZOV
