// A Markdown document: a file whose name ends in .md or .markdown (in any letter case), read as
// CommonMark with GitHub's tables and made into a complete HTML page, which is then parsed, run
// and written as an HTML document is.
//
// The page is UTF-8, titled by the document's first heading (by its file name when it has none),
// with a small stylesheet of its own that makes tables, marks and code readable, and the
// document's tags (front matter, FrontMatter.h) in a <meta name="dravix-tags"> element rather
// than in the text. Every pipe table is a test table (MarkdownRenderer.h); a table's start tag
// names the line of its header row (SourceLine.h).
//
// A Markdown document is UTF-8: its bytes are checked before anything is rendered, and a byte
// that is not UTF-8, or a NUL byte (a binary file), is an error that names the line it is on.
// A byte-order mark at the start is passed over.
//
// Plain values and functions; the page is the caller's. Main thread only (see Object.h): the page
// is framework text.
#pragma once

#include <string>

#include "tools/String.h"

namespace DRAVIX {

// Whether aName names a Markdown document: it ends in ".md" or ".markdown", in any letter case.
bool IsMarkdownName(const std::string& aName);

struct MARKDOWNPAGE {
    // The HTML page: as windows-1252 bytes when each of its characters has one (bytesHeld; the
    // page is then parsed from its bytes, see PARSE), else as text.
    bool bytesHeld = false;
    std::string bytes;
    STRING text;
    // How many tables it holds: pipe tables, and tables of the raw HTML in it.
    int tables = 0;
};

// Makes the page of the Markdown document aBytes, whose file is aName (for the title of a
// document without a heading); aShownName is how error reasons name the document. Throws
// IOEXCEPTION "<aShownName>:<line>: ..." for a byte that is not UTF-8 or a NUL byte, and
// IOEXCEPTION when the page would be larger than a text can hold or memory runs out. aBytes is
// released as soon as it is rendered, to keep the peak memory of a large document down.
void MakeMarkdownPage(std::string&& aBytes, const std::string& aName, const std::string& aShownName,
                      MARKDOWNPAGE& aPage);

// Why a Markdown document that holds no table cannot be run, for its error mark.
extern const char kNoMarkdownTable[];

}  // namespace DRAVIX
