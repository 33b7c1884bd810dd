// PARSE: one element of a parsed test document (a table, a row, a cell, or a wiki
// element above the tables) and the parser that builds the tree of them.
//
// The parser looks only for the start tags "<" + name of its tag list (one name per
// nesting level, matched in any letter case) and their end tags, and keeps everything
// around them verbatim in leader, tag, body, end and trailer. Printing a freshly parsed
// tree therefore reproduces the document character for character. Fixtures read cell
// text through GetText() and annotate cells by editing tag and body.
//
// Invariants: body is empty whenever firstChild is set; trailer is empty whenever next
// is set. Siblings are chained through next; a table's firstChild is its first row, a
// row's its first cell, a cell's its first nested table.
//
// Ownership: elements are reference counted and always held through PTR<PARSE>; each
// element owns its following siblings and its children through next and firstChild.
// GetAt, Last and Leaf hand out non-owning VALUEs that must not outlive the tree.
// Parsing, printing, sibling walks and the release of a tree use loops, not one stack
// frame per element, so documents with a million rows are handled in linear time. The
// parser reads the text once for all levels, holding one small entry per level open at
// the point it has reached; nesting deeper than kMaxTableNesting is rejected.
//
// Copying: not copyable. Threads: main thread only (see Object.h); the footnote counter is an
// unsynchronised program-wide static.
#pragma once

#include <string>

#include "tools/DynArray.h"
#include "tools/Ptr.h"
#include "tools/RefCounted.h"
#include "tools/String.h"
#include "tools/Value.h"
#include "tools/Writer.h"

namespace DRAVIX {

template <typename UNIT>
class PARSESCANNER;

class PARSE : public REFCOUNTED {
public:
    // Tables nested inside cells deeper than this are refused with a PARSEEXCEPTION
    // rather than parsed, so that no document can exhaust the stack of the code that
    // later walks the tree.
    static const int kMaxTableNesting = 500;

    // Parses aText with aTags (lower-case tag names, one per level, none holding "<") from
    // level 0. Throws PARSEEXCEPTION "Can't find tag: " + the tag of the failing level,
    // with the offset of the text that level was parsing.
    PARSE(const STRING& aText, const DYNARRAY<STRING>& aTags);

    // The same parse of a text the caller hands over. The part of the text already parsed
    // is let go as the parse goes on (once half of what is held lies behind the parse, the
    // rest is copied into a smaller block), so a large document is not held twice, as
    // text and as tree. aText is left empty, also when the parse fails.
    PARSE(STRING&& aText, const DYNARRAY<STRING>& aTags);

    // The same parse of a text the caller hands over as windows-1252 bytes (one character each),
    // for a text made as bytes in the first place (a Markdown document's page), which is then
    // never held as wide characters. aBytes is left empty, also when the parse fails.
    // REQUIRES: aBytes holds no NUL byte.
    PARSE(std::string&& aBytes, const DYNARRAY<STRING>& aTags);

    // Parses aText at aLevel; aOffset is the position of aText inside the whole
    // document and only shifts the offsets of error reports.
    PARSE(const STRING& aText, const DYNARRAY<STRING>& aTags, int aLevel, int aOffset);

    // Builds an element from scratch: leader a line feed, tag "<" + aTag + ">", body
    // aBody, end "</" + aTag + ">", trailer empty, and the given child and sibling.
    PARSE(const STRING& aTag, const STRING& aBody, const PTR<PARSE>& aFirstChild, const PTR<PARSE>& aNext);

    PARSE(const PARSE&) = delete;
    PARSE& operator=(const PARSE&) = delete;
    ~PARSE() override;

    // Inserts aText before the final ">" of tag, for example a bgcolor attribute.
    // REQUIRES: tag is not empty (Substring throws BOUNDSEXCEPTION otherwise).
    virtual void InsertIntoTag(const STRING& aText);

    // Appends aText to body.
    virtual void AppendToBody(const STRING& aText);

    // Number of elements from this one to the end of its sibling chain.
    virtual int Size();

    // The last element of the sibling chain.
    virtual VALUE<PARSE> Last();

    // Follows firstChild down as far as it goes.
    virtual VALUE<PARSE> Leaf();

    // The aI-th sibling from this one; an index past the end (or a negative one) gives
    // the last element.
    virtual VALUE<PARSE> GetAt(int aI);

    // GetAt(aI)'s firstChild, then GetAt(aJ) on it. An element without firstChild
    // throws EXCEPTION "Null pointer detected in PTR::operator->".
    virtual VALUE<PARSE> GetAt(int aI, int aJ);

    // GetAt(aI, aJ)'s firstChild, then GetAt(aK); throws as above.
    virtual VALUE<PARSE> GetAt(int aI, int aJ, int aK);

    // The plain text of body: HtmlToText(body).
    virtual STRING GetText();

    // Writes leader, tag, the children or body, end, then the following siblings or
    // trailer, each through aWriter.Write, so no character is altered.
    virtual void Print(WRITER& aWriter);

    // Prints this element and its following siblings into the file "Reports/footnotes/"
    // + n + ".html" (n counts the calls, program-wide) and returns a link to it. From
    // the 26th call on returns "[-]"; when the file cannot be written returns "[!]".
    virtual STRING Footnote();

    // Not supported: always throws EXCEPTION "PARSE::IsEqual not yet implemented".
    virtual bool IsEqual(const OBJECT& aOther);

    // The plain text of a cell body: line-break and paragraph tags become line feeds,
    // other tags are removed, white space is condensed and trimmed, and the entities
    // lt, gt, nbsp and quot, the typographic quotes and then every character reference are
    // unescaped. Linear in the length of aText (CellText.cpp).
    static STRING HtmlToText(const STRING& aText);

    STRING leader;
    STRING tag;
    STRING body;
    STRING end;
    STRING trailer;
    PTR<PARSE> next;
    PTR<PARSE> firstChild;

private:
    template <typename UNIT>
    friend class PARSESCANNER;

    // An element with every piece empty, filled in by the parser.
    PARSE();
};

}  // namespace DRAVIX
