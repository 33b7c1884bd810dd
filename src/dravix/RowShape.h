// ROWSHAPE: the markup of an existing table row -- its start and end tags, its cells' tags and
// the white space between them -- taken before the row is marked, so that the rows and cells a
// fixture adds to a table (the surplus rows of a row fixture, the summary's entries, the times
// of a timed action) look like their neighbours and print as well-formed markup.
//
// Only white space is copied from between the elements: the text before a row may hold other
// markup (a tbody start tag before the first row), which must not be repeated.
//
// Ownership: a ROWSHAPE keeps copies of the texts; the elements it builds are new and belong
// to the PTR<PARSE> that receives them. Copyable. Threads: main thread only (see Object.h).
#pragma once

#include "dravix/Parse.h"
#include "tools/DynArray.h"
#include "tools/Ptr.h"
#include "tools/String.h"

namespace DRAVIX {

class ROWSHAPE {
public:
    // The shape of aRow as it stands now. A null row, or a row without cells, gives plain
    // "<tr>" and "<td>" elements, each on a line of its own.
    explicit ROWSHAPE(const PTR<PARSE>& aRow);

    // A new cell shaped like the row's cell aColumn (its last cell for a column past the end),
    // holding aBody as markup: escape text before it goes in.
    PTR<PARSE> NewCell(int aColumn, const STRING& aBody) const;
    // A new row shaped like the row, with one cell per body.
    PTR<PARSE> NewRow(const DYNARRAY<STRING>& aBodies) const;

private:
    struct PIECE {
        STRING leader;
        STRING tag;
        STRING end;
    };
    PIECE row;
    DYNARRAY<PIECE> cells;
    // The white space between the last cell and the row's end tag.
    STRING cellTrailer;
};

// Links aElement after aLast, the last element of its sibling chain, and hands aLast's trailer
// (the text up to the parent's end tag) on to it, so that the text keeps its place.
// REQUIRES: aLast is not null and has no next.
void AppendSibling(PTR<PARSE>& aLast, const PTR<PARSE>& aElement);

}  // namespace DRAVIX
