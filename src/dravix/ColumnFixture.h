// COLUMNFIXTURE: runs tables whose second row is a header naming one fixture member per
// column. A header ending in "()" names a test, any other header a field. Every later row
// is one test case: field cells are written into the fields from left to right, test
// cells are compared with the test's result, and ExecuteRow runs once per row before the
// first checked cell (or after the last cell when no cell is checked). By itself it
// declares no members; subclasses declare fields and tests (Declaration.h) and may
// override BeginRow and ExecuteRow. Registered as "DRAVIX::COLUMNFIXTURE" and
// "fit.ColumnFixture".
//
// Ownership: columnAdapters refers to the adapters bound to the current table's columns;
// the bindings are dropped when the table is done, or when something the walk does not
// handle leaves it. Declared adapters are members of the subclass and die before this
// class's members, so code that runs a table itself must call TableDone before it
// releases the fixture; a binding left behind would still reference a destroyed adapter,
// and the reference count's check ends the program there. Copying: not copyable.
// Threads: main thread only (see Object.h).
#pragma once

#include "dravix/CellAdapter.h"
#include "dravix/Fixture.h"
#include "tools/DynArray.h"
#include "tools/Ptr.h"

namespace DRAVIX {

class COLUMNFIXTURE : public FIXTURE {
public:
    COLUMNFIXTURE();

    // aRows is the header row: it binds the columns, then the rows after it run.
    void RunRows(PTR<PARSE>& aRows) override;
    // Runs one test case; an exception that escapes the row's cells is marked on the
    // row's first cell.
    void RunRow(PTR<PARSE>& aRow) override;
    // Writes, checks or ignores one cell by its column's binding. A cell beyond the
    // header's columns raises the array's index-out-of-bounds BOUNDSEXCEPTION.
    void RunCell(PTR<PARSE>& aCell, int aColumn) override;
    // Runs ExecuteRow first when the row has not run it yet, then checks the cell.
    void CheckCell(PTR<PARSE>& aCell, PTR<CELLADAPTER>& aAdapter, PTR<FIXTURE> aTarget) override;
    void CheckCell(PTR<PARSE>& aCell, PTR<CELLADAPTER>& aAdapter) override;
    // Drops the column bindings, so that no table inherits another table's columns.
    void TableDone(EXCEPTION*& aPending) override;

    // Called before the cells of each body row; does nothing here.
    virtual void BeginRow();
    // Called once per body row after its inputs; does nothing here.
    virtual void ExecuteRow();
    // Binds one column per header cell, from aCells (the header row's first cell) on. A
    // header naming no member leaves its column unbound (a note column); when it ends in
    // "()" but names no test, or names a test without the "()", the header cell is also
    // marked as an error that lists the fixture's fields and tests. An exception while
    // binding one header is marked on the header row's first cell and binding goes on.
    virtual void BindHeader(PTR<PARSE>& aCells);

    bool rowExecuted;
    DYNARRAY<PTR<CELLADAPTER>> columnAdapters;
};

} // namespace DRAVIX
