// Fuzz target: one Markdown document through the whole run of a "-Dravix in.md out.html" triple:
// the UTF-8 check and the line of a bad byte, the front matter, md4c's reading of the document
// (tables, inline markup in cells, escapes, raw HTML, comments), the division of a large document
// between two threads, the page, its parse from bytes or text, the walk with located console
// lines, and writing. The run and its checks are the document target's (document_fuzzer.cpp),
// with the document named in.md.
#define FUZZ_DOCUMENT_NAME "in.md"
#include "document_fuzzer.cpp"
