// The source line of a marked cell, for the located console lines and notes of a run (see
// CONSOLELOCATION in Console.h). The Markdown reader writes the line of each pipe table into its
// start tag (document/SourceLine.h), and each row of a pipe table is one line of the source, so a
// cell's line is its table's line and its row's place in the table. The walk tells which table it
// is running (NoteTableRun), and the first cell asked about in a table indexes that table's rows
// once; a cell that a fixture added after the table was noted (a surplus row, a time cell) is
// given its table's line.
//
// The state is the walk's: it holds the table being run and its index, is kept only while a
// location is set, and is forgotten when the location ends. Main thread only (see Object.h).
#pragma once

#include <string>

#include "tools/Ptr.h"

namespace DRAVIX {

class PARSE;

// The chain of tables a document run walks; a cell is searched for among their first cells when
// it is not one of the running table's.
void NoteDocumentTables(const PTR<PARSE>& aTables);

// A part of the chain whose tables come from another file (a set-up or tear-down document), from
// aFirst to aLast: while the walk runs them (and the tables nested in them) the lines are located
// by aName (SetLocatedSection). aFirst with an empty name marks where the document's own tables
// start again. Noted after NoteDocumentTables, before the walk.
void NoteSection(const PTR<PARSE>& aFirst, const PARSE* aLast, const std::string& aName);

// The table the walk is about to run.
void NoteTableRun(const PTR<PARSE>& aTable);

// Where a located line about a cell points: the cell's line in its file's source (its own tag's,
// its row's, or its table's; 0 when none is known), and that file, named as NoteSection named its
// tables (a set-up or tear-down document's name), or empty when the cell is the document's own.
struct CELLSOURCE {
    int line = 0;
    std::string section;
};

// Where aCell is. The file is the one whose tables the walk runs, or, for the first cell of a
// table the walk has left (where a failure that its fixture leaves at the end is marked), that
// table's file. All empty while no location is set.
CELLSOURCE CellSource(const PARSE* aCell);

// Forgets the tables noted.
void ForgetSourceLines();

}  // namespace DRAVIX
