#include "dravix/engine/Fixture.h"

#include "dravix/document/Parse.h"
#include "dravix/engine/CellAdapter.h"
#include "dravix/engine/Console.h"
#include "dravix/engine/FixtureRegistry.h"
#include "dravix/engine/SourceLines.h"
#include "dravix/engine/Symbols.h"
#include "dravix/engine/TestAdapter.h"
#include "tools/Exception.h"
#include "tools/Failure.h"

namespace DRAVIX {

static REGISTERFIXTURECLASS<FIXTURE> registerFixture("DRAVIX::FIXTURE", "fit.Fixture");

FIXTURE::FIXTURE() : summary(new SUMMARY()), counts(new COUNTS()), symbols(new SYMBOLS()) {
    SetCurrentDeclarationTarget(this, &fields, &tests);
}

FIXTURE::~FIXTURE() {
    ClearCurrentDeclarationTarget(this);
    // The declared adapters are members of the subclass and are already gone when this body
    // runs; the lists must forget them without touching a single link.
    fields.Reset();
    tests.Reset();
}

void FIXTURE::RunTables(PTR<PARSE>& aTables) {
    summary->runDate = RunDateAt(*summary->clock);
    summary->runElapsedTime = new RUNTIME(summary->clock);
    if (aTables == null) {
        return;
    }
    NoteDocumentTables(aTables);
    PTR<PARSE> name(FixtureNameCell(aTables).GetPointer());
    if (name == null) {
        return;
    }
    // The first table's fixture walks the later tables itself, before its TableDone hook runs.
    // An exception that the hook leaves behind is therefore only marked: walking the later
    // tables again would mark and count every one of their cells twice.
    bool walked = false;
    try {
        PTR<FIXTURE> fixture;
        LinkFixture(fixture, aTables);
        try {
            fixture->RunLinkedTables(aTables);
        } catch (EXCEPTION*) {
            throw;
        } catch (...) {
            // Something that is no EXCEPTION (a std::exception of a later table's actor) ends the
            // walk of the document. The first table's fixture is done with its table then too, and
            // must say so before it is released: a column fixture still holds the bindings of its
            // columns, which are members of the fixture and must be let go before it dies.
            FinishAfterForeignThrow(fixture);
            throw;
        }
        walked = true;
        EXCEPTION* pending = nullptr;
        fixture->TableDone(pending);
        if (pending != nullptr) {
            throw pending;
        }
    } catch (EXCEPTION* e) {
        MarkException(name, e);
        if (!walked) {
            RunFollowingTables(aTables);
        }
    }
}

void FIXTURE::FinishAfterForeignThrow(PTR<FIXTURE>& aFixture) {
    EXCEPTION* pending = nullptr;
    try {
        aFixture->TableDone(pending);
    } catch (EXCEPTION* e) {
        delete e;
    } catch (...) {
        // The throw being handled is the one the caller reports; this one adds nothing to it.
    }
    delete pending;
}

VALUE<PARSE> FIXTURE::FixtureNameCell(PTR<PARSE>& aTables) {
    return aTables->GetAt(0, 0, 0);
}

void FIXTURE::LinkFixture(PTR<FIXTURE>& aFixture, PTR<PARSE>& aTables) {
    // Every table's run starts here, the first's and each later one's alike.
    NoteTableRun(aTables);
    STRING text = FixtureNameCell(aTables)->GetText();
    LoadFixture(aFixture, text);
    aFixture->counts = counts;
    aFixture->summary = summary;
    aFixture->symbols = symbols;
    aFixture->ReadTableArgs(aTables);
}

void FIXTURE::ReadTableArgs(PTR<PARSE>& aTables) {
    args.Reset();
    PTR<PARSE> cell = FixtureNameCell(aTables)->next;
    while (cell != null) {
        args.Add(cell->GetText());
        PTR<PARSE> following = cell->next;
        cell = following;
    }
}

void FIXTURE::RunLinkedTables(PTR<PARSE>& aTables) {
    try {
        ReadTableArgs(aTables);
        RunTable(aTables);
    } catch (EXCEPTION* e) {
        PTR<PARSE> name(FixtureNameCell(aTables).GetPointer());
        MarkException(name, e);
        return;
    }
    RunFollowingTables(aTables);
}

void FIXTURE::RunFollowingTables(PTR<PARSE>& aTables) {
    PTR<PARSE> table = aTables->next;
    while (table != null) {
        PTR<PARSE> name(FixtureNameCell(table).GetPointer());
        if (name != null) {
            try {
                EXCEPTION* pending = nullptr;
                PTR<FIXTURE> fixture;
                LinkFixture(fixture, table);
                try {
                    fixture->RunTable(table);
                } catch (EXCEPTION* e) {
                    pending = e;
                }
                fixture->TableDone(pending);
                if (pending != nullptr) {
                    throw pending;
                }
            } catch (EXCEPTION* e) {
                MarkException(name, e);
            }
        }
        PTR<PARSE> following = table->next;
        table = following;
    }
}

void FIXTURE::RunTable(PTR<PARSE>& aTable) {
    PTR<PARSE> rows = aTable->firstChild->next;
    RunRows(rows);
}

void FIXTURE::RunRows(PTR<PARSE>& aRows) {
    PTR<PARSE> row = aRows;
    while (row != null) {
        PTR<PARSE> following = row->next;
        RunRow(row);
        row = following;
    }
}

void FIXTURE::RunRow(PTR<PARSE>& aRow) {
    PTR<PARSE> cells = aRow->firstChild;
    RunCells(cells);
}

void FIXTURE::RunCells(PTR<PARSE>& aCells) {
    PTR<PARSE> cell = aCells;
    int column = 0;
    while (cell != null) {
        try {
            RunCell(cell, column);
        } catch (EXCEPTION* e) {
            MarkException(cell, e);
        }
        PTR<PARSE> following = cell->next;
        cell = following;
        ++column;
    }
}

void FIXTURE::RunCell(PTR<PARSE>& aCell, int /*aColumn*/) {
    MarkIgnored(aCell);
}

STRING FIXTURE::CountsText() {
    return counts->ToString();
}

void FIXTURE::WriteToAdapter(PTR<CELLADAPTER>& aAdapter, STRING aText) {
    aAdapter->WriteToFixtureVar(aText);
}

void FIXTURE::TableDone(EXCEPTION*& /*aPending*/) {}

void FIXTURE::ResetStatics() {}

VALUE<FIXTURE> FIXTURE::GetTargetFixture() {
    return VALUE<FIXTURE>(this);
}

VALUE<CELLADAPTER> FIXTURE::FindTest(PTR<FIXTURE>& aFixture, STRING aName) {
    // Called without virtual dispatch, so that a fixture that overrides the longer form does
    // not change what this one finds.
    return FIXTURE::FindTest(aFixture, aName, false, false);
}

VALUE<CELLADAPTER> FIXTURE::FindTest(PTR<FIXTURE>& aFixture, STRING aName, bool aTakesParameter,
                                     bool aFailOnDuplicate) {
    aFixture = GetTargetFixture().GetPointer();
    return VALUE<CELLADAPTER>(FindMethod(*aFixture, aName, aTakesParameter ? 1 : 0, aFailOnDuplicate));
}

VALUE<CELLADAPTER> FIXTURE::FindField(PTR<FIXTURE>& aFixture, STRING aName) {
    aFixture = GetTargetFixture().GetPointer();
    CELLADAPTER* kept = nullptr;
    for (CELLADAPTER* adapter = aFixture->fields.GetHead(); adapter != nullptr; adapter = adapter->GetNext()) {
        if (adapter->IsField() && adapter->GetName().IsEqual(aName)) {
            kept = adapter;
        }
    }
    return VALUE<CELLADAPTER>(kept);
}

void FIXTURE::AdoptTest(CELLADAPTER* aAdapter) {
    tests.AddTail(aAdapter);
    PTR<CELLADAPTER> owned(aAdapter);
    ownedAdapters.Add(owned);
}

}  // namespace DRAVIX
