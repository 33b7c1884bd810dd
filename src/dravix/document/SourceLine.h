// Where in its source a table of a Markdown document stands. The Markdown reader writes the line
// of each pipe table's header row into the table's start tag as the attribute data-line="N"
// (1-based, counted in the Markdown file); the engine reads it back when it names a line on the
// console and in the reports.
//
// Only the table carries the line, not each row or cell: a tag that differs from row to row is a
// text of its own in every row, where equal tags share one copy (PiecePool.h), and a pipe table
// needs no more, since each of its rows is exactly one line of the source: the header row on the
// table's line, the delimiter row below it, then the body rows one line each.
//
// Plain functions; no state, any thread.
#pragma once

#include <cstddef>

#include "tools/String.h"

namespace DRAVIX {

// The attribute name, as the Markdown reader writes it.
extern const char kSourceLineAttribute[];

// The line a start tag names with data-line="N" (N from 1 on); 0 when it names none, or no line
// a document can have.
int SourceLineOfTag(const STRING& aTag);

// The number of line ends ("\n") in aLength bytes at aText: how many lines further on than its
// first the text's end is. The one count of lines of the Markdown reader and its renderer.
size_t CountLineEnds(const char* aText, size_t aLength);

// The line of row aRow (0 for the header row) of a pipe table whose header row is on line
// aTableLine.
inline int PipeTableRowLine(int aTableLine, int aRow) {
    return aRow == 0 ? aTableLine : aTableLine + aRow + 1;
}

}  // namespace DRAVIX
