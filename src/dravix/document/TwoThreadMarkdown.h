// Rendering a large Markdown document on two threads. Internal to document/: the document's
// reader (MarkdownDocument.h) hands it the text that RenderMarkdown would render.
//
// md4c reads a document in one pass on one thread, and that pass is most of the time a Markdown
// document takes beyond an HTML one. A document of pipe tables divides into two that render to
// the same HTML as the whole: at a line that starts a table or a heading at the left margin after
// a blank line, nothing of a block before it reaches into it (a paragraph, a list, a quote ends at
// the blank line, emphasis and links within their paragraph), provided it is not inside a fenced
// code block or an HTML comment, and the document defines no link references (which CommonMark
// lets a link use from anywhere in the document) and holds no HTML block that a blank line does not
// end (<script>, <pre>, <style>, <textarea>, <?...?>, <!...>). A document without such a line near
// its middle is rendered on one thread.
//
// Threads: called on any thread; it starts one helper thread and joins it before it returns. The
// two renderings share nothing: each has its own part of the text (read only) and its own result,
// which hold plain bytes, no framework objects.
#pragma once

#include <cstddef>

#include "dravix/document/MarkdownRenderer.h"

namespace DRAVIX {

// Documents shorter than this are rendered on one thread.
inline constexpr size_t kTwoThreadMarkdownFrom = size_t(1) << 20;

// Renders as RenderMarkdown does, on two threads when aLength is at least aTwoThreadsFrom, the
// machine has two cores and the document divides (see above).
bool RenderMarkdownOnTwoThreads(const char* aText, size_t aLength, int aFirstLine, MARKDOWNRENDERING& aResult,
                                size_t aTwoThreadsFrom = kTwoThreadMarkdownFrom);

// Where the document divides (a line's offset; 0 when it does not), near aLength / 2.
size_t MarkdownDivision(const char* aText, size_t aLength);

}  // namespace DRAVIX
