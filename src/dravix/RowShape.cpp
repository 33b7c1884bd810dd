/*
 * Captures a table row's markup and builds new rows and cells from it. The constructor copies tags
 * and white space out of a row, NewRow calls NewCell for each body and chains the results, and
 * AppendSibling links a finished element into the document. A new row's own trailer is left for
 * AppendSibling to fill in.
 */
#include "dravix/RowShape.h"

#include "tools/Assert.h"

namespace DRAVIX {

namespace {

// Empty text counts as white space, so WhiteSpaceOr keeps an empty leader instead of using the
// default.
bool IsWhiteSpace(const STRING& aText) {
    const wchar_t* text = aText.GetBuffer();
    for (int i = 0; i < aText.Length(); ++i) {
        if (text[i] != L' ' && text[i] != L'\t' && text[i] != L'\r' && text[i] != L'\n') return false;
    }
    return true;
}

// aText when it is white space only, otherwise aDefault.
STRING WhiteSpaceOr(const STRING& aText, const wchar_t* aDefault) {
    return IsWhiteSpace(aText) ? aText : STRING(aDefault);
}

}  // namespace

ROWSHAPE::ROWSHAPE(const PTR<PARSE>& aRow) {
    // These defaults stand only for a null row; a row without cells still gives its own tags.
    row.leader = L"\n";
    row.tag = L"<tr>";
    row.end = L"</tr>";
    if (aRow == null) return;
    row.leader = WhiteSpaceOr(aRow->leader, L"\n");
    row.tag = aRow->tag;
    row.end = aRow->end;
    PTR<PARSE> cell = aRow->firstChild;
    while (cell != null) {
        PIECE piece;
        piece.leader = WhiteSpaceOr(cell->leader, L"");
        piece.tag = cell->tag;
        piece.end = cell->end;
        cells.Add(piece);
        if (cell->next == null) cellTrailer = WhiteSpaceOr(cell->trailer, L"");
        PTR<PARSE> following = cell->next;
        cell = following;
    }
}

PTR<PARSE> ROWSHAPE::NewCell(int aColumn, const STRING& aBody) const {
    PTR<PARSE> cell = new PARSE(STRING(L"td"), aBody, PTR<PARSE>(), PTR<PARSE>());
    if (cells.GetSize() == 0) return cell;
    // Columns past the end reuse the last piece: with three cells captured, column 5 takes index
    // 2.
    const PIECE& piece = cells[aColumn < cells.GetSize() ? aColumn : cells.GetSize() - 1];
    cell->leader = piece.leader;
    cell->tag = piece.tag;
    cell->end = piece.end;
    return cell;
}

PTR<PARSE> ROWSHAPE::NewRow(const DYNARRAY<STRING>& aBodies) const {
    PTR<PARSE> first;
    PTR<PARSE> last;
    for (int column = 0; column < aBodies.GetSize(); ++column) {
        PTR<PARSE> cell = NewCell(column, aBodies[column]);
        if (first == null) {
            first = cell;
        } else {
            last->next = cell;
        }
        last = cell;
    }
    // With no bodies there is no last cell, and the row is built empty.
    if (last != null) last->trailer = cellTrailer;
    PTR<PARSE> made = new PARSE(STRING(L"tr"), STRING(), first, PTR<PARSE>());
    made->leader = row.leader;
    made->tag = row.tag;
    made->end = row.end;
    return made;
}

void AppendSibling(PTR<PARSE>& aLast, const PTR<PARSE>& aElement) {
    DRAVIX_ASSERT(aLast != null && aLast->next == null);
    // The trailer must be copied before it is cleared below, or the text would be lost. aLast
    // itself does not move on, so a caller adding several elements must advance its own handle.
    aElement->trailer = aLast->trailer;
    aLast->trailer = STRING();
    aLast->next = aElement;
}

}  // namespace DRAVIX
