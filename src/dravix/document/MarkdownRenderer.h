// Rendering the Markdown of a document into the HTML of its page body, with md4c (CommonMark and
// GitHub's tables, strikethrough, task lists and autolinks). Internal to document/: the
// document's reader (MarkdownDocument.h) checks the bytes, takes the front matter off and makes
// the page around the body.
//
// The HTML is what a reader of the document sees, in the shape the table parser reads: every
// pipe table becomes a <table> whose start tag names its header row's line (SourceLine.h), one
// <tr> per row and a <td> for every cell, the header row's too, so that the header row is the
// table's first row (the fixture's name and its arguments). Inline Markdown in a cell is rendered
// inside it. Raw HTML is kept as written, except inside a pipe table's cell a tag that the table
// parser would take for a table, a row or a cell of its own: it is shown as text, so that the
// rows and cells are those the Markdown says.
//
// md4c holds no object between calls (md_parse takes the text and returns), so nothing here owns
// a library handle; the renderer's state lives on the stack of one call.
// Threads: any; a call touches nothing shared.
#pragma once

#include <cstddef>
#include <string>

namespace DRAVIX {

struct MARKDOWNRENDERING {
    // The body's HTML, UTF-8.
    std::string html;
    // The text of the first heading as its HTML (characters escaped), empty when there is none.
    std::string title;
    // How many pipe tables the body holds.
    int tables = 0;
};

// Appends aLength bytes at aText to aOut with the characters that HTML text and double-quoted
// attributes give a meaning to (&, <, >, ") written as references.
void AppendEscapedHtml(std::string& aOut, const char* aText, size_t aLength);

// Renders aLength bytes at aText, whose first line is line aFirstLine of the document, into
// aResult. REQUIRES: the bytes are valid UTF-8 without a NUL byte, and fewer than 2^32. Returns
// false when md4c gives up (it does only when memory runs out).
bool RenderMarkdown(const char* aText, size_t aLength, int aFirstLine, MARKDOWNRENDERING& aResult);

}  // namespace DRAVIX
