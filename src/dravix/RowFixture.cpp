// The row fixture: the query, the keys of expected and actual rows, and the marks.
#include "dravix/RowFixture.h"

#include <vector>

#include "dravix/ForeignException.h"
#include "dravix/Parse.h"
#include "dravix/RowMatching.h"
#include "dravix/RowShape.h"
#include "dravix/Runner.h"
#include "tools/Exception.h"
#include "tools/Failure.h"
#include "tools/ThrownGuard.h"

namespace DRAVIX {

static REGISTERFIXTURECLASS<ROWFIXTURE> registerRowFixture("DRAVIX::ROWFIXTURE", "fit.RowFixture");

namespace {

// Keys as MatchRows compares them: a readable value is "=" and its text, a value that could
// not be read is "!", and a blank expected cell is the empty key, which matches anything.
const wchar_t* const kValueKey = L"=";
const wchar_t* const kFailedKey = L"!";

// Runs aBody; whatever it throws is marked on aCell, and the answer is false.
template <class BODY>
bool MarkedOnFailure(FIXTURE& aFixture, PTR<PARSE>& aCell, BODY aBody) {
    return RunGuarded(
        aBody, [&](std::unique_ptr<EXCEPTION> e) { aFixture.MarkException(aCell, e.release()); },
        [&](std::unique_ptr<FAILURE> f) { aFixture.MarkFailure(aCell, f.release()); },
        [&] { aFixture.MarkException(aCell, new EXCEPTION(ForeignExceptionReason())); });
}

// The cells of aRow, by column.
std::vector<PTR<PARSE>> CellsOf(PTR<PARSE>& aRow) {
    std::vector<PTR<PARSE>> cells;
    for (PTR<PARSE> cell = aRow->firstChild; cell != null; cell = PTR<PARSE>(cell->next)) cells.push_back(cell);
    return cells;
}

// Drops the column bindings and the first row object when the table is done, however it
// ends: the bindings refer to adapters inside that object, so they must go before the
// objects are released.
class BINDINGS {
public:
    BINDINGS(DYNARRAY<PTR<CELLADAPTER>>& aColumns, PTR<FIXTURE>& aPrototype)
        : columns(aColumns), prototype(aPrototype) {}
    BINDINGS(const BINDINGS&) = delete;
    BINDINGS& operator=(const BINDINGS&) = delete;
    ~BINDINGS() {
        columns.Reset();
        prototype = null;
    }

private:
    DYNARRAY<PTR<CELLADAPTER>>& columns;
    PTR<FIXTURE>& prototype;
};

}  // namespace

ROWFIXTURE::ROWFIXTURE() {}

VALUE<FIXTURE> ROWFIXTURE::GetTargetFixture() {
    if (prototype != null) return VALUE<FIXTURE>(prototype.GetPointer());
    return COLUMNFIXTURE::GetTargetFixture();
}

void ROWFIXTURE::Query(DYNARRAY<PTR<FIXTURE>>& /*aRows*/) {
    throw new EXCEPTION(L"fit.RowFixture has no rows of its own: a table names a row fixture derived from "
                        L"DRAVIX::ROWFIXTURE, whose Query gives the rows to check.");
}

void ROWFIXTURE::RunTable(PTR<PARSE>& aTable) {
    PTR<PARSE> nameCell = aTable->firstChild->firstChild;
    PTR<PARSE> header = aTable->firstChild->next;
    if (header == null || header->firstChild == null) {
        throw new EXCEPTION(L"The table has no header row: the row after the fixture's name names the columns.");
    }
    std::vector<PTR<PARSE>> expectedRows;
    for (PTR<PARSE> row = header->next; row != null; row = PTR<PARSE>(row->next)) expectedRows.push_back(row);
    PTR<PARSE> lastRow = expectedRows.empty() ? header : expectedRows.back();
    // Taken before anything is marked, so that added rows copy no marks.
    ROWSHAPE shape(lastRow);

    DYNARRAY<PTR<FIXTURE>> objects;
    if (!MarkedOnFailure(*this, nameCell, [&] { Query(objects); })) return;
    for (int i = 0; i < objects.GetSize(); ++i) {
        if (objects[i] == null) {
            STRING reason;
            reason.Format(L"Query gave an empty row handle at position %i.", i);
            throw new EXCEPTION(reason);
        }
    }

    BINDINGS bindings(columnAdapters, prototype);
    PTR<PARSE> headerCells = header->firstChild;
    if (objects.GetSize() > 0) {
        prototype = objects[0];
        BindHeader(headerCells);
    } else {
        columnAdapters.Reset();
        columnAdapters.Extend(headerCells->Size());
    }
    // The column fixture's per-row hook has no place in a row table; checks go straight on.
    rowExecuted = true;

    std::vector<int> keyColumns;
    for (int column = 0; column < columnAdapters.GetSize(); ++column) {
        if (columnAdapters[column] != null) keyColumns.push_back(column);
    }
    const size_t keyCount = keyColumns.size();

    // The adapter that reads each key column's expected texts as values of the column's type:
    // a field's own adapter, or the first result of a test.
    std::vector<PTR<CELLADAPTER>> parsers(keyCount);
    for (size_t k = 0; k < keyCount; ++k) {
        if (columnAdapters[keyColumns[k]]->IsField()) parsers[k] = columnAdapters[keyColumns[k]];
    }

    std::vector<std::vector<STRING>> actualKeys(static_cast<size_t>(objects.GetSize()), std::vector<STRING>(keyCount));
    for (int r = 0; r < objects.GetSize(); ++r) {
        for (size_t k = 0; k < keyCount; ++k) {
            PTR<CELLADAPTER>& adapter = columnAdapters[keyColumns[k]];
            STRING& key = actualKeys[r][k];
            key = kFailedKey;
            // A value that cannot be read keeps the failed key; the cell that shows it will
            // say why.
            RunGuarded(
                [&] {
                    STRING text;
                    if (adapter->IsField()) {
                        adapter->ReadFromOtherFixture(text, objects[r]);
                    } else {
                        PTR<CELLADAPTER> result;
                        adapter->Invoke(result, objects[r]);
                        result->ReadFromFixtureVar(text);
                        if (parsers[k] == null) parsers[k] = result;
                    }
                    key = STRING(kValueKey) + text;
                },
                [] {});
        }
    }

    // Rows without cells have nothing to mark and take no part; neither do rows with a cell
    // that does not parse, which is marked instead.
    std::vector<int> taking;
    std::vector<std::vector<STRING>> expectedKeys;
    for (size_t e = 0; e < expectedRows.size(); ++e) {
        std::vector<PTR<PARSE>> cells = CellsOf(expectedRows[e]);
        if (cells.empty()) continue;
        std::vector<STRING> keys(keyCount);
        bool parsed = true;
        for (size_t k = 0; k < keyCount; ++k) {
            if (static_cast<size_t>(keyColumns[k]) >= cells.size()) continue;
            PTR<PARSE>& cell = cells[keyColumns[k]];
            STRING text = cell->GetText();
            if (text.Length() == 0) continue;
            if (text.IsEqual("error")) {
                keys[k] = kFailedKey;
            } else if (parsers[k] == null) {
                keys[k] = STRING(kValueKey) + text;
            } else {
                parsed = MarkedOnFailure(*this, cell, [&] {
                             PTR<CELLADAPTER> value;
                             parsers[k]->NewInstanceParse(prototype.GetPointer(), value, text);
                             STRING canonical;
                             value->ReadFromFixtureVar(canonical);
                             keys[k] = STRING(kValueKey) + canonical;
                         }) && parsed;
            }
        }
        if (!parsed) continue;
        taking.push_back(static_cast<int>(e));
        expectedKeys.push_back(std::move(keys));
    }

    ROWMATCH match = MatchRows(expectedKeys, actualKeys);

    // Marked in the order of the document, so that the messages printed on the way come in
    // the order of the cells.
    std::vector<int> pairedWith(taking.size(), -1);
    for (const auto& pair : match.pairs) pairedWith[pair.first] = pair.second;
    for (size_t t = 0; t < taking.size(); ++t) {
        PTR<PARSE>& row = expectedRows[taking[t]];
        if (pairedWith[t] < 0) {
            PTR<PARSE> first = row->firstChild;
            MarkWrong(first);
            first->AppendToBody(LabelText(STRING(L"missing")));
            continue;
        }
        PTR<FIXTURE>& object = objects[pairedWith[t]];
        int column = 0;
        for (PTR<PARSE> cell = row->firstChild; cell != null; cell = PTR<PARSE>(cell->next), ++column) {
            if (column < columnAdapters.GetSize()) {
                CheckCell(cell, columnAdapters[column], object);
            } else {
                MarkIgnored(cell);
            }
        }
    }

    DYNARRAY<STRING> blanks;
    blanks.Extend(columnAdapters.GetSize());
    for (int s : match.surplus) {
        PTR<PARSE> added = shape.NewRow(blanks);
        AppendSibling(lastRow, added);
        lastRow = added;
        // A blank cell shows the object's value, uncounted; a note column stays empty.
        int column = 0;
        for (PTR<PARSE> cell = added->firstChild; cell != null; cell = PTR<PARSE>(cell->next), ++column) {
            if (columnAdapters[column] != null) CheckCell(cell, columnAdapters[column], objects[s]);
        }
        PTR<PARSE> first = added->firstChild;
        MarkWrong(first);
        first->AppendToBody(LabelText(STRING(L"surplus")));
    }
}

} // namespace DRAVIX
