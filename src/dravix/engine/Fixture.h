// FIXTURE: the base class of every fixture and the engine that walks a parsed test document.
// The file runner hands the chain of table nodes to one top-level FIXTURE, which loads the
// fixture class named in each table's first cell, lets it walk the table row by row and cell
// by cell, and turns what goes wrong into error marks so that a faulty table never ends the run.
// The base class marks every body cell ignored; subclasses override the walking steps.
//
// Ownership: always held through PTR<FIXTURE>. The fixture shares its COUNTS, SUMMARY and
// SYMBOLS with every fixture linked from it, so one run of a tree of tables counts into one
// tally and hands values on through one symbol store (Symbols.h). The field and test lists chain the adapters that the fixture
// class declared (members of the fixture object, kept alive by one list reference each);
// ownedAdapters keeps alive the test adapters added at run time with AdoptTest.
// Not copyable. Threads: main thread only (see Object.h), like the whole walk.
//
// The order of the virtual operations below is part of the class's contract; subclasses append
// their own operations after them.
#pragma once

#include <cstdint>

#include "dravix/engine/Clock.h"
#include "dravix/engine/Counts.h"
#include "dravix/engine/Findings.h"
#include "tools/DynArray.h"
#include "tools/Ptr.h"
#include "tools/RefCounted.h"
#include "tools/SLink.h"
#include "tools/String.h"
#include "tools/Value.h"

namespace DRAVIX {

class CELLADAPTER;
class PARSE;
class SYMBOLS;
class EXCEPTION;
class FAILURE;

class FIXTURE : public REFCOUNTED, public virtual OBJECT {
public:
    // Measures the time since it was created, in milliseconds of process clock (or of the
    // steady clock of the CLOCK it was given).
    class RUNTIME : public REFCOUNTED, public virtual OBJECT {
    public:
        RUNTIME();
        explicit RUNTIME(const PTR<CLOCK>& aClock);
        // Minutes:seconds.hundredths up to ten minutes, hours:minutes:seconds above.
        // Each call measures anew, so repeated calls give growing times.
        STRING ToString() const override;

        // The process clock in milliseconds, widened to 64 bits.
        static int64_t ClockMilliseconds();
        // Formats a given elapsed time; ToString uses it with the time measured now.
        static STRING FormatElapsed(int64_t aElapsed);

        int64_t start;
        mutable int64_t elapsed;
        PTR<CLOCK> clock;
    };

    // The date record of the C runtime's timeb: seconds since 1970, milliseconds, time-zone
    // offset in minutes west of UTC and the daylight-saving flag.
    struct RUNDATE {
        int64_t time = 0;
        uint16_t millitm = 0;
        int16_t timezone = 0;
        int16_t dstflag = 0;
    };
    // The current date and time, as the C runtime's ftime would report it.
    static RUNDATE CurrentRunDate();
    // The same record read from aClock.
    static RUNDATE RunDateAt(CLOCK& aClock);

    // The facts of one run: file names, input file time, run date and elapsed-time recorder.
    class SUMMARY : public REFCOUNTED, public virtual OBJECT {
    public:
        SUMMARY() = default;
        SUMMARY(const SUMMARY&) = delete;
        SUMMARY& operator=(const SUMMARY&) = delete;

        STRING inputFile;
        // The input file's last-write time word as the directory search reports it; it is
        // only set when the search finds the file.
        int32_t inputLastUpdated = 0;
        // The input file's last modification in seconds since 1970, set with the time word;
        // 0 when unknown.
        int64_t inputModified = 0;
        STRING outputFile;
        RUNDATE runDate;
        PTR<RUNTIME> runElapsedTime;
        // The clock the run's date and elapsed time are read from, and every fixture of the
        // run that shows a time; a test pins the times by setting another.
        PTR<CLOCK> clock = SystemClock();
        // What the marks of the run found, cell by cell (see Findings.h); made by the first mark
        // that finds something, so that a run without wrong cells makes none.
        PTR<FINDINGS> findings;
    };

    // Creates the SUMMARY, the COUNTS and the SYMBOLS and makes this fixture the registry's current
    // declaration target, so that adapters declared by a subclass enter its lists.
    FIXTURE();
    FIXTURE(const FIXTURE&) = delete;
    FIXTURE& operator=(const FIXTURE&) = delete;
    ~FIXTURE() override;

    // Walks a whole document: the top-level fixture's entry point, called once per document.
    virtual void RunTables(PTR<PARSE>& aTables);
    // Runs the rows after the one with the fixture name.
    virtual void RunTable(PTR<PARSE>& aTable);
    virtual void RunRows(PTR<PARSE>& aRows);
    virtual void RunRow(PTR<PARSE>& aRow);
    // Runs each cell inside its own handler, so an exception marks only that cell.
    virtual void RunCells(PTR<PARSE>& aCells);
    virtual void RunCell(PTR<PARSE>& aCell, int aColumn);

    virtual void MarkRight(PTR<PARSE>& aCell);
    virtual void MarkWrong(PTR<PARSE>& aCell);
    virtual void MarkWrong(PTR<PARSE>& aCell, STRING aActual);
    virtual void AddInfo(PTR<PARSE>& aCell, STRING aMessage);
    virtual STRING InfoText(STRING aMessage);
    virtual void MarkIgnored(PTR<PARSE>& aCell);
    virtual void MarkError(PTR<PARSE>& aCell, STRING aMessage);
    // Prints the message on standard output, marks the cell and deletes the exception
    // (which may be null).
    virtual void MarkException(PTR<PARSE>& aCell, EXCEPTION* aException);
    // As MarkException, for the failure family; deletes the failure.
    virtual void MarkFailure(PTR<PARSE>& aCell, FAILURE* aFailure);
    virtual STRING CountsText();
    virtual STRING LabelText(STRING aText);
    // The parse hook through which field adapters turn cell text into values.
    virtual void WriteToAdapter(PTR<CELLADAPTER>& aAdapter, STRING aText);
    // Compares the cell with the adapter's value and marks it; never lets an exception out.
    virtual void CheckCell(PTR<PARSE>& aCell, PTR<CELLADAPTER>& aAdapter, PTR<FIXTURE> aTarget);
    virtual void CheckCell(PTR<PARSE>& aCell, PTR<CELLADAPTER>& aAdapter);
    // Called after the fixture walked its table with the exception the walk left behind (or
    // null); whatever pointer it leaves is marked on the table's first cell.
    virtual void TableDone(EXCEPTION*& aPending);
    // Called on a fresh instance of every registered class after each run.
    virtual void ResetStatics();
    virtual VALUE<FIXTURE> GetTargetFixture();
    virtual VALUE<CELLADAPTER> FindTest(PTR<FIXTURE>& aFixture, STRING aName);
    virtual VALUE<CELLADAPTER> FindTest(PTR<FIXTURE>& aFixture, STRING aName, bool aTakesParameter,
                                        bool aFailOnDuplicate);
    virtual VALUE<CELLADAPTER> FindField(PTR<FIXTURE>& aFixture, STRING aName);

    // CheckCell's comparison with the cell's expected text given rather than read from the
    // cell, which has been marked already when a failing row hook was reported on it.
    // REQUIRES: aAdapter is not null.
    void CheckCellText(PTR<PARSE>& aCell, const STRING& aText, PTR<CELLADAPTER>& aAdapter, PTR<FIXTURE> aTarget);

    // Lists a test adapter created on the heap and keeps it alive as long as this fixture.
    // REQUIRES: aAdapter was created with new and is not yet in any list.
    void AdoptTest(CELLADAPTER* aAdapter);

    // The first cell of the first row of the first table.
    VALUE<PARSE> FixtureNameCell(PTR<PARSE>& aTables);
    void LinkFixture(PTR<FIXTURE>& aFixture, PTR<PARSE>& aTables);
    void ReadTableArgs(PTR<PARSE>& aTables);
    void RunLinkedTables(PTR<PARSE>& aTables);
    void RunFollowingTables(PTR<PARSE>& aTables);
    // Lets aFixture finish its table (TableDone) while a throw that is no EXCEPTION leaves the
    // walk; what that finishing throws or leaves is dropped.
    static void FinishAfterForeignThrow(PTR<FIXTURE>& aFixture);

    // Colours the cell without counting it: for cells that show a state rather than a check.
    // REQUIRES: aColor is one of the four colour constants below (compared by address).
    static void PaintCell(PTR<PARSE>& aCell, const char* aColor);

    // Escapes a text for a cell body: "&", "<", double blanks and line breaks.
    static STRING EscapeHtml(const STRING& aText);
    // Joins blank-separated words, upper-casing the first letter of every word but the first.
    // Throws BOUNDSEXCEPTION when the text holds no word.
    static STRING ToCamelCase(const STRING& aText);

    PTR<SUMMARY> summary;
    PTR<COUNTS> counts;
    // The run's symbols: the top-level fixture's own, shared with every fixture it links.
    PTR<SYMBOLS> symbols;
    DYNARRAY<STRING> args;
    DYNARRAY<PTR<CELLADAPTER>> ownedAdapters;
    SLINKLIST<CELLADAPTER> fields;
    SLINKLIST<CELLADAPTER> tests;
};

// The four cell colours, inserted into a cell's start tag as a bgcolor attribute.
extern const char* const kRightColor;
extern const char* const kWrongColor;
extern const char* const kIgnoreColor;
extern const char* const kErrorColor;

}  // namespace DRAVIX
