#include "dravix/engine/Findings.h"

#include <algorithm>
#include <string>
#include <unordered_map>
#include <unordered_set>
#include <utility>

#include "dravix/document/Parse.h"
#include "dravix/engine/Console.h"
#include "dravix/engine/SourceLines.h"

namespace DRAVIX {

namespace {

struct PLACE {
    int table = 0;
    int row = 0;
    int column = 0;
};

// The places of aCells among the tables from aTables on, found in one walk of the tree. A loop
// rather than recursion: the nesting of tables is bounded, but the chains of rows are not.
std::unordered_map<const PARSE*, PLACE> PlacesOf(PARSE* aTables, const std::unordered_set<const PARSE*>& aCells,
                                                 const std::vector<const PARSE*>& aSectionStarts) {
    std::unordered_map<const PARSE*, PLACE> places;
    int tables = 0;
    std::vector<PARSE*> pending;  // tables still to walk, the next one last
    for (PARSE* table = aTables; table != nullptr;) {
        if (std::find(aSectionStarts.begin(), aSectionStarts.end(), table) != aSectionStarts.end()) {
            tables = 0;
        }
        ++tables;
        std::vector<PARSE*> nested;
        int row = 0;
        for (PARSE* tr = table->firstChild.GetPointer(); tr != nullptr; tr = tr->next.GetPointer()) {
            ++row;
            int column = 0;
            for (PARSE* td = tr->firstChild.GetPointer(); td != nullptr; td = td->next.GetPointer()) {
                ++column;
                if (aCells.count(td) != 0) {
                    places[td] = PLACE{tables, row, column};
                }
                // A cell's nested tables: the first, whose siblings follow it as next.
                if (td->firstChild != null) {
                    nested.push_back(td->firstChild.GetPointer());
                }
            }
        }
        // The tables nested in this one come before the tables after it.
        if (table->next != null) {
            pending.push_back(table->next.GetPointer());
        }
        for (auto inner = nested.rbegin(); inner != nested.rend(); ++inner) {
            pending.push_back(*inner);
        }
        table = nullptr;
        if (!pending.empty()) {
            table = pending.back();
            pending.pop_back();
        }
    }
    return places;
}

// How the finding of a mark on aCell starts (see FINDING::located): as the console lines about
// it start, but empty for a cell of the document's own without a line, since the reports name
// the document already.
STRING LocatedOfKept(const PARSE* aCell) {
    if (GetConsoleLocation().empty()) {
        return STRING();
    }
    const CELLSOURCE source = CellSource(aCell);
    return source.line > 0 || !source.section.empty() ? ConsoleText(LocationPrefix(source.line, source.section))
                                                      : STRING();
}

}  // namespace

std::vector<STRING> FINDINGS::Describe(PARSE* aTables, const std::vector<const PARSE*>& aSectionStarts) const {
    std::unordered_set<const PARSE*> cells;
    for (const FINDING& finding : kept) {
        cells.insert(finding.cell);
    }
    const std::unordered_map<const PARSE*, PLACE> places = PlacesOf(aTables, cells, aSectionStarts);
    std::vector<STRING> lines;
    for (const FINDING& finding : kept) {
        STRING line = finding.located;
        auto place = places.find(finding.cell);
        if (place == places.end()) {
            // The mark of a document that could not be run stands on the one node left of it.
            line += STRING("the document");
        } else {
            STRING where;
            where.Format(L"table %i, row %i, column %i", place->second.table, place->second.row, place->second.column);
            line += where;
        }
        if (finding.error) {
            line += STRING(": ") + finding.message;
        } else {
            line += STRING(": expected ") + finding.expected;
            if (finding.hasActual) {
                line += STRING(", actual ") + finding.actual;
            }
        }
        lines.push_back(line);
    }
    return lines;
}

void FINDINGS::AddWrong(PARSE* aCell, const STRING& aExpected) {
    ++total;
    if (kept.size() < kKept) {
        FINDING finding;
        finding.cell = aCell;
        finding.expected = aExpected;
        finding.located = LocatedOfKept(aCell);
        kept.push_back(finding);
    }
}

void FINDINGS::SetActual(PARSE* aCell, const STRING& aActual) {
    if (!kept.empty() && kept.size() == total && kept.back().cell == aCell && !kept.back().error) {
        kept.back().actual = aActual;
        kept.back().hasActual = true;
    }
}

void FINDINGS::AddError(PARSE* aCell, const STRING& aMessage) {
    ++total;
    if (kept.size() < kKept) {
        FINDING finding;
        finding.error = true;
        finding.cell = aCell;
        finding.message = aMessage;
        finding.located = LocatedOfKept(aCell);
        kept.push_back(finding);
    }
}

}  // namespace DRAVIX
