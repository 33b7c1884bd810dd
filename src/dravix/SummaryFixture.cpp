#include "dravix/SummaryFixture.h"

#include "dravix/Parse.h"
#include "dravix/RowShape.h"
#include "dravix/Runner.h"

namespace DRAVIX {

static REGISTERFIXTURECLASS<SUMMARYFIXTURE> registerSummaryFixture("DRAVIX::SUMMARYFIXTURE", "fit.Summary");

SUMMARYFIXTURE::SUMMARYFIXTURE() {}

void SUMMARYFIXTURE::RunTable(PTR<PARSE>& aTable) {
    CLOCK& clock = *summary->clock;
    STRING counted = CountsText();
    if (counted.EndsWith("\n")) counted = counted.Substring(0, counted.Length() - 1);
    const struct {
        const wchar_t* key;
        STRING value;
    } entries[] = {
        // In the order of their keys.
        {L"counts", counted},
        {L"input file", summary->inputFile},
        {L"input update", summary->inputModified != 0 ? clock.DateAndTime(summary->inputModified) : STRING()},
        {L"output file", summary->outputFile},
        {L"run date", summary->runDate.time != 0 ? clock.DateAndTime(summary->runDate.time) : STRING()},
        {L"run elapsed time", summary->runElapsedTime != null ? summary->runElapsedTime->ToString() : STRING()},
    };

    PTR<PARSE> last(aTable->firstChild->Last().GetPointer());
    ROWSHAPE shape(last);
    PTR<PARSE> countsRow;
    for (const auto& entry : entries) {
        DYNARRAY<STRING> cells;
        cells.Add(EscapeHtml(STRING(entry.key)));
        cells.Add(EscapeHtml(entry.value));
        PTR<PARSE> row = shape.NewRow(cells);
        AppendSibling(last, row);
        last = row;
        if (countsRow == null) countsRow = row;
    }

    // The counts tell at a glance whether the run is clean so far; the colour is a state, not
    // a check, so it is not counted.
    PTR<PARSE> countsValue = countsRow->firstChild->next;
    PaintCell(countsValue, counts->wrong == 0 && counts->exceptions == 0 ? kRightColor : kWrongColor);
}

} // namespace DRAVIX
