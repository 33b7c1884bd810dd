// ROWFIXTURE: checks a collection of the product's (orders in a database, files in a folder,
// lines of a report) against a table. A subclass overrides Query, which fills an array with one
// object per actual row: a fixture object whose class declares the columns' fields and tests
// with the declaration macros. The table's second row names the columns as in a column table
// ("name" a field, "name()" a test); every later row is an expected row.
//
// Expected and actual rows are paired by their cells' texts, column by column from the left
// (MatchRows in RowMatching.h tells the rule, duplicates included); the order of the rows does
// not matter. An expected cell is compared as the column's value written back as text, so
// "0x0A" finds 10 in an int column, and "12.50" finds 12.5 in a double column; a blank cell
// matches anything, and "error" matches a value that cannot be read. Then:
//   - the cells of a paired row are checked against its object as CheckCell does (right,
//     wrong, an error, or the value in grey for a blank cell);
//   - an expected row without an actual row is wrong on its first cell, labelled "missing";
//   - an actual row without an expected row is added at the end of the table, its cells showing
//     the object's values, wrong on its first cell, labelled "surplus".
// A missing or surplus row counts one wrong; the checked cells count as their marks.
//
// The header is bound to the fields and tests of the first object Query gives (rows are meant
// to be of one class), with the column fixture's rules: a note column binds nothing, and a
// header that ends in "()" but names no test, or names a test without the "()", is an error on
// the header cell that lists the row class's fields and tests. When Query gives no rows the
// header binds nothing and every expected row is missing. An expected cell that does not parse
// as its column's type is an error on that cell, and its row takes no part in the matching.
// Cells beyond the header's columns are ignored. Tests of row objects may be called more than
// once per row (to match, then to check), so they should not change the object.
//
// Errors become marks: a Query that throws (a framework EXCEPTION or FAILURE, or anything
// else), a table without a header row, or a table naming fit.RowFixture itself (whose Query has
// nothing to give) is an error on the table's first cell, and the expected rows stay unmarked.
//
// Registered as "DRAVIX::ROWFIXTURE" and "fit.RowFixture".
//
// Ownership: the row objects live while the table runs; the column bindings (which refer to
// adapters inside the first row object) are dropped before the objects are released. Copying:
// not copyable. Threads: main thread only (see Object.h).
#pragma once

#include "dravix/ColumnFixture.h"
#include "tools/DynArray.h"
#include "tools/Ptr.h"

namespace DRAVIX {

class ROWFIXTURE : public COLUMNFIXTURE {
public:
    ROWFIXTURE();

    // Matches the table's rows with the rows Query gives and marks them, as above.
    void RunTable(PTR<PARSE>& aTable) override;
    // While a table runs, the first row object: the header binds to its class's members.
    VALUE<FIXTURE> GetTargetFixture() override;

    // Appends one object per actual row to aRows. The base throws an EXCEPTION that says a
    // subclass must give the rows.
    virtual void Query(DYNARRAY<PTR<FIXTURE>>& aRows);

private:
    // The first row object while a table runs; null otherwise.
    PTR<FIXTURE> prototype;
};

} // namespace DRAVIX
