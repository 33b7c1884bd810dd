#include "dravix/engine/SourceLines.h"

#include <unordered_map>

#include "dravix/document/Parse.h"
#include "dravix/document/SourceLine.h"
#include "dravix/engine/Console.h"

namespace DRAVIX {

namespace {

struct WALKEDTABLES {
    PTR<PARSE> document;
    PTR<PARSE> table;
    int tableLine = 0;
    // The rows the table had when the walk came to it; rows added later have no line of their own.
    int rows = 0;
    bool indexed = false;
    // The row of each cell of those rows.
    std::unordered_map<const PARSE*, int> rowOfCell;
    // The top-level tables of other files' sections by the name their lines carry, and the first
    // table of each stretch of the document's own (by an empty name); a table not listed goes on
    // in the section of the table before it, as a nested table does.
    std::unordered_map<const PARSE*, std::string> sectionOf;
};

WALKEDTABLES& Walked() {
    static WALKEDTABLES* walked = new WALKEDTABLES();
    return *walked;
}

void IndexTable(WALKEDTABLES& aWalked) {
    aWalked.indexed = true;
    int row = 0;
    for (PARSE* element = aWalked.table->firstChild.GetPointer(); element != nullptr && row < aWalked.rows;
         element = element->next.GetPointer(), ++row) {
        for (PARSE* cell = element->firstChild.GetPointer(); cell != nullptr; cell = cell->next.GetPointer()) {
            aWalked.rowOfCell.emplace(cell, row);
        }
    }
}

}  // namespace

void NoteDocumentTables(const PTR<PARSE>& aTables) {
    if (!GetConsoleLocation().empty()) {
        Walked().document = aTables;
    }
}

void NoteSection(const PTR<PARSE>& aFirst, const PARSE* aLast, const std::string& aName) {
    if (GetConsoleLocation().empty()) {
        return;
    }
    std::unordered_map<const PARSE*, std::string>& sections = Walked().sectionOf;
    if (aName.empty()) {
        sections[aFirst.GetPointer()] = aName;
        return;
    }
    for (const PARSE* table = aFirst.GetPointer(); table != nullptr; table = table->next.GetPointer()) {
        sections[table] = aName;
        if (table == aLast) {
            break;
        }
    }
}

void NoteTableRun(const PTR<PARSE>& aTable) {
    if (GetConsoleLocation().empty()) {
        return;
    }
    WALKEDTABLES& walked = Walked();
    if (!walked.sectionOf.empty()) {
        auto section = walked.sectionOf.find(aTable.GetPointer());
        if (section != walked.sectionOf.end()) {
            SetLocatedSection(section->second);
        }
    }
    walked.table = aTable;
    walked.tableLine = aTable != null ? SourceLineOfTag(aTable->tag) : 0;
    walked.rows = 0;
    for (PARSE* row = aTable != null ? aTable->firstChild.GetPointer() : nullptr; row != nullptr;
         row = row->next.GetPointer()) {
        ++walked.rows;
    }
    walked.indexed = false;
    walked.rowOfCell.clear();
}

int CellSourceLine(const PARSE* aCell) {
    if (GetConsoleLocation().empty() || aCell == nullptr) {
        return 0;
    }
    if (int own = SourceLineOfTag(aCell->tag)) {
        return own;
    }
    WALKEDTABLES& walked = Walked();
    if (walked.tableLine == 0) {
        // A table without a line (an HTML document's): nothing in it has one, and the search of
        // the other tables below would cost a walk of the document for every mark.
        return 0;
    }
    if (walked.table != null) {
        if (!walked.indexed) {
            IndexTable(walked);
        }
        auto found = walked.rowOfCell.find(aCell);
        if (found != walked.rowOfCell.end()) {
            return PipeTableRowLine(walked.tableLine, found->second);
        }
    }
    // The first cell of another table: the walk reports a table's failure on it after it has
    // gone on to later tables.
    for (PARSE* table = walked.document.GetPointer(); table != nullptr; table = table->next.GetPointer()) {
        PARSE* row = table->firstChild.GetPointer();
        if (table != walked.table.GetPointer() && row != nullptr && row->firstChild.GetPointer() == aCell) {
            return SourceLineOfTag(table->tag);
        }
    }
    return walked.tableLine;
}

void ForgetSourceLines() {
    WALKEDTABLES& walked = Walked();
    walked.document = null;
    walked.table = null;
    walked.tableLine = 0;
    walked.rows = 0;
    walked.indexed = false;
    walked.rowOfCell = std::unordered_map<const PARSE*, int>();
    walked.sectionOf = std::unordered_map<const PARSE*, std::string>();
}

}  // namespace DRAVIX
