// The column fixture: header binding and the per-row walk.
#include "dravix/ColumnFixture.h"

#include "dravix/Parse.h"
#include "dravix/Runner.h"
#include "tools/Exception.h"
#include "tools/Value.h"

namespace DRAVIX {

static REGISTERFIXTURECLASS<COLUMNFIXTURE> registerColumnFixture("DRAVIX::COLUMNFIXTURE", "fit.ColumnFixture");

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
                if (text.EndsWith("()")) {
                    adapter = FindTest(owner, text.Substring(0, text.Length() - 2));
                } else {
                    adapter = FindField(owner, text);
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
        try {
            ExecuteRow();
        } catch (EXCEPTION* e) {
            MarkException(aCell, e);
        }
        rowExecuted = true;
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
