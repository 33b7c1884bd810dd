// The column fixture: header binding and the per-row walk.
#include "dravix/ColumnFixture.h"

#include "dravix/FitTest.h"
#include "dravix/Parse.h"
#include "dravix/Runner.h"
#include "tools/Exception.h"
#include "tools/Value.h"

namespace DRAVIX {

static REGISTERFIXTURECLASS<COLUMNFIXTURE> registerColumnFixture("DRAVIX::COLUMNFIXTURE", "fit.ColumnFixture");

namespace {

// Appends aName to aNames unless it is there already, so that a member declared twice is
// listed once.
void AddOnce(DYNARRAY<STRING>& aNames, const STRING& aName) {
    for (int i = 0; i < aNames.GetSize(); ++i) {
        if (aNames[i].IsEqual(aName)) return;
    }
    aNames.Add(aName);
}

STRING JoinedOrNone(const DYNARRAY<STRING>& aNames) {
    if (aNames.GetSize() == 0) return STRING(L"none");
    STRING text = aNames[0];
    for (int i = 1; i < aNames.GetSize(); ++i) text += STRING(L", ") + aNames[i];
    return text;
}

// "Fields: a, b.  Tests: c(), d()." -- every header a column table of aFixture can bind, in
// declaration order, so that a mistyped header shows the right spelling next to it.
STRING HeaderChoices(FIXTURE* aFixture) {
    DYNARRAY<STRING> fields;
    for (CELLADAPTER* adapter = aFixture->fields.GetHead(); adapter != nullptr; adapter = adapter->GetNext()) {
        if (adapter->IsField()) AddOnce(fields, adapter->GetName());
    }
    DYNARRAY<STRING> tests;
    for (CELLADAPTER* adapter = aFixture->tests.GetHead(); adapter != nullptr; adapter = adapter->GetNext()) {
        FITTESTBASE* test = dynamic_cast<FITTESTBASE*>(adapter);
        if (test != nullptr && test->IsMethod() && !test->TakesParameter()) AddOnce(tests, test->GetName() + L"()");
    }
    return STRING(L"Fields: ") + JoinedOrNone(fields) + L".  Tests: " + JoinedOrNone(tests) + L".";
}

}  // namespace

COLUMNFIXTURE::COLUMNFIXTURE() : rowExecuted(false) {}

void COLUMNFIXTURE::RunRows(PTR<PARSE>& aRows) {
    // A table without a header row arrives here with an empty handle; the access throws
    // and the table's walk marks it on the fixture-name cell.
    PTR<PARSE> header = aRows->firstChild;
    BindHeader(header);
    PTR<PARSE> body = aRows->next;
    try {
        FIXTURE::RunRows(body);
    } catch (...) {
        // Only EXCEPTION pointers are handled inside the walk; anything else (a FAILURE
        // from a row hook, a foreign exception) leaves it without TableDone. The bindings
        // must not outlive the table then: they hold adapters that are members of the
        // subclass, which are destroyed before this class's members when the fixture dies.
        columnAdapters.Reset();
        throw;
    }
}

void COLUMNFIXTURE::BindHeader(PTR<PARSE>& aCells) {
    columnAdapters.Reset();
    columnAdapters.Extend(aCells->Size());
    PTR<PARSE> cell = aCells;
    for (int column = 0; cell != null; ++column) {
        try {
            STRING text = cell->GetText();
            if (text.Length() != 0) {
                PTR<FIXTURE> owner;
                VALUE<CELLADAPTER> adapter;
                // A header that is plainly meant for a member but binds none would leave its
                // column unchecked while the table looks green: it is an error on the header.
                // Any other header that names nothing is a note column and stays unbound.
                STRING problem;
                if (text.EndsWith("()")) {
                    adapter = FindTest(owner, text.Substring(0, text.Length() - 2));
                    if (adapter == null) problem = STRING(L"The header \"") + text + L"\" names no test of this fixture.";
                } else {
                    adapter = FindField(owner, text);
                    if (adapter == null && FindTest(owner, text) != null) {
                        problem = STRING(L"The header \"") + text + L"\" names a test but no field: write \"" + text +
                                  L"()\" to check the test.";
                    }
                }
                if (problem.Length() != 0) {
                    MarkException(cell, new EXCEPTION(problem + L"  " + HeaderChoices(owner.GetPointer())));
                }
                columnAdapters[column] = adapter.GetPointer();
            }
        } catch (EXCEPTION* e) {
            MarkException(aCells, e);
        }
        PTR<PARSE> following = cell->next;
        cell = following;
    }
}

void COLUMNFIXTURE::RunRow(PTR<PARSE>& aRow) {
    rowExecuted = false;
    try {
        BeginRow();
        FIXTURE::RunRow(aRow);
        if (!rowExecuted) ExecuteRow();
    } catch (EXCEPTION* e) {
        PTR<PARSE> first = aRow->Leaf().GetPointer();
        MarkException(first, e);
    }
}

void COLUMNFIXTURE::RunCell(PTR<PARSE>& aCell, int aColumn) {
    // Outside the cell's own handler on purpose: a cell beyond the header's columns is
    // reported by the array's bounds check, which the caller marks on the cell.
    PTR<CELLADAPTER> adapter = columnAdapters[aColumn];
    try {
        STRING text = aCell->GetText();
        if (text.Length() == 0) {
            CheckCell(aCell, adapter);
        } else if (adapter == null) {
            MarkIgnored(aCell);
        } else if (adapter->IsField()) {
            WriteToAdapter(adapter, text);
        } else if (adapter->IsMethod()) {
            CheckCell(aCell, adapter);
        }
    } catch (EXCEPTION* e) {
        MarkException(aCell, e);
    }
}

void COLUMNFIXTURE::CheckCell(PTR<PARSE>& aCell, PTR<CELLADAPTER>& aAdapter, PTR<FIXTURE> aTarget) {
    PTR<FIXTURE> target = aTarget;
    if (target == null) target = this;
    if (!rowExecuted) {
        rowExecuted = true;
        try {
            ExecuteRow();
        } catch (EXCEPTION* e) {
            // The error mark replaces the cell's content; the check that still follows compares
            // the value with what the tester wrote, not with the error text.
            STRING written = aCell->GetText();
            MarkException(aCell, e);
            if (aAdapter != null) {
                CheckCellText(aCell, written, aAdapter, target);
                return;
            }
        }
    }
    FIXTURE::CheckCell(aCell, aAdapter, target);
}

void COLUMNFIXTURE::CheckCell(PTR<PARSE>& aCell, PTR<CELLADAPTER>& aAdapter) {
    CheckCell(aCell, aAdapter, PTR<FIXTURE>());
}

void COLUMNFIXTURE::TableDone(EXCEPTION*& aPending) {
    columnAdapters.Reset();
    FIXTURE::TableDone(aPending);
}

void COLUMNFIXTURE::BeginRow() {}

void COLUMNFIXTURE::ExecuteRow() {}

} // namespace DRAVIX
