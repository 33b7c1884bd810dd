/*
 * Brackets the base class's run of the table and of each row with extra cells. The header cells go
 * in before the commands run, the timing cells after each row has finished, so a row that throws
 * gets none.
 */
#include "dravix/TimedActionFixture.h"

#include "dravix/FieldConversion.h"
#include "dravix/Parse.h"
#include "dravix/RowShape.h"
#include "dravix/Runner.h"

namespace DRAVIX {

static REGISTERFIXTURECLASS<TIMEDACTIONFIXTURE> registerTimedActionFixture("DRAVIX::TIMEDACTIONFIXTURE",
                                                                           "fit.TimedActionFixture");

namespace {

// Adds cells holding aFirst and aSecond (markup) after the last cell of aRow, shaped like the
// row's cells as they were before the row ran.
void AppendCells(PTR<PARSE>& aRow, const ROWSHAPE& aShape, const STRING& aFirst, const STRING& aSecond) {
    if (aRow->firstChild == null) return;
    PTR<PARSE> last(aRow->firstChild->Last().GetPointer());
    // Counted before anything is appended, so the two new cells take the next two column
    // positions.
    int column = aRow->firstChild->Size();
    PTR<PARSE> first = aShape.NewCell(column, aFirst);
    AppendSibling(last, first);
    AppendSibling(first, aShape.NewCell(column + 1, aSecond));
}

}  // namespace

TIMEDACTIONFIXTURE::TIMEDACTIONFIXTURE() {}

void TIMEDACTIONFIXTURE::RunTable(PTR<PARSE>& aTable) {
    PTR<PARSE> first = aTable->firstChild;
    AppendCells(first, ROWSHAPE(first), STRING(L"time"), STRING(L"split"));
    ACTIONFIXTURE::RunTable(aTable);
}

void TIMEDACTIONFIXTURE::RunRow(PTR<PARSE>& aRow) {
    // Captured before the base class runs the row, because AppendCells needs the cells' earlier
    // shape.
    ROWSHAPE shape(aRow);
    CLOCK& clock = *summary->clock;
    int64_t started = clock.WallMilliseconds();
    // The wall clock gives the displayed start; the duration comes from the steady clock, which
    // clock adjustments don't disturb.
    int64_t steadyStart = clock.SteadyMilliseconds();
    ACTIONFIXTURE::RunRow(aRow);
    int64_t took = clock.SteadyMilliseconds() - steadyStart;
    STRING split;
    // 1500 ms gives 1.5; 999 ms leaves the split empty.
    if (took >= 1000) FIELDCONVERSION<double>::Format(split, static_cast<double>(took) / 1000.0);
    AppendCells(aRow, shape, clock.TimeOfDay(started / 1000), split);
}

} // namespace DRAVIX
