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
    // The name of the other file whose tables the walk runs now, as sectionOf names it; empty
    // while it runs the document's own.
    std::string section;
    // Whether a top-level table of the document has a line: -1 until it is first asked.
    int documentLined = -1;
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

// Whether any of the document's top-level tables has a line, found once per document: a
// document that has none (an HTML document without set-up or tear-down) has no line to find.
bool DocumentLined(WALKEDTABLES& aWalked) {
    if (aWalked.documentLined < 0) {
        aWalked.documentLined = 0;
        for (PARSE* table = aWalked.document.GetPointer(); table != nullptr; table = table->next.GetPointer()) {
            if (SourceLineOfTag(table->tag) > 0) {
                aWalked.documentLined = 1;
                break;
            }
        }
    }
    return aWalked.documentLined > 0;
}

}  // namespace

void NoteDocumentTables(const PTR<PARSE>& aTables) {
    if (!GetConsoleLocation().empty()) {
        Walked().document = aTables;
        Walked().documentLined = -1;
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
            walked.section = section->second;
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

CELLSOURCE CellSource(const PARSE* aCell) {
    CELLSOURCE source;
    if (GetConsoleLocation().empty() || aCell == nullptr) {
        return source;
    }
    WALKEDTABLES& walked = Walked();
    source.section = walked.section;
    if (int own = SourceLineOfTag(aCell->tag)) {
        source.line = own;
        return source;
    }
    if (walked.tableLine == 0 && walked.sectionOf.empty() && !DocumentLined(walked)) {
        // One file without a line in any table (an HTML document's): nothing in it has one, and
        // the search below would cost a walk of the document for every mark.
        return source;
    }
    if (walked.table != null) {
        if (!walked.indexed) {
            IndexTable(walked);
        }
        auto found = walked.rowOfCell.find(aCell);
        if (found != walked.rowOfCell.end()) {
            source.line = walked.tableLine > 0 ? PipeTableRowLine(walked.tableLine, found->second) : 0;
            return source;
        }
    }
    // The first cell of another table: the walk reports a table's failure on it after it has
    // gone on to later tables, maybe into another file's, so the file is that table's too.
    static const std::string kDocumentOwn;
    const std::string* section = &kDocumentOwn;
    for (PARSE* table = walked.document.GetPointer(); table != nullptr; table = table->next.GetPointer()) {
        auto listed = walked.sectionOf.find(table);
        if (listed != walked.sectionOf.end()) {
            section = &listed->second;
        }
        PARSE* row = table->firstChild.GetPointer();
        if (table != walked.table.GetPointer() && row != nullptr && row->firstChild.GetPointer() == aCell) {
            source.line = SourceLineOfTag(table->tag);
            source.section = *section;
            return source;
        }
    }
    // A cell added to the running table after the walk came to it.
    source.line = walked.tableLine;
    return source;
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
    walked.section.clear();
    walked.documentLined = -1;
}

}  // namespace DRAVIX
