// What a document's marks found, cell by cell: each wrong and error mark named by its place among
// the tables (nested tables counted in document order), with what was expected and what came, or
// the error's message; the first of them kept, all of them counted.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "dravix/engine/Fixture.h"
#include "support/EngineTestHelper.h"
#include "tools/Exception.h"

namespace DRAVIX {
namespace {

using TESTING::Narrow;
using TESTING::ParseTables;

// The cell at aColumn of row aRow (both from 1) of aTable.
PTR<PARSE> CellAt(PTR<PARSE>& aTable, int aRow, int aColumn) {
    PTR<PARSE> row = aTable->firstChild;
    for (int r = 1; r < aRow; ++r) row = row->next;
    PTR<PARSE> cell = row->firstChild;
    for (int c = 1; c < aColumn; ++c) cell = cell->next;
    return cell;
}

std::vector<std::string> Described(FIXTURE& aFixture, PTR<PARSE>& aTables) {
    std::vector<std::string> lines;
    for (const STRING& line : aFixture.summary->findings->Describe(aTables.GetPointer())) {
        lines.push_back(Narrow(line));
    }
    return lines;
}

TEST(Findings, NameEachMarkedCellByItsPlace) {
    // Table 1 holds table 2 in its second row's first cell; table 3 follows.
    PTR<PARSE> tables = ParseTables(
        "<table><tr><td>one</td><td>two</td></tr>"
        "<tr><td><table><tr><td>inner</td></tr><tr><td>x</td><td>5</td></tr></table></td><td>7</td></tr></table>"
        "<table><tr><td>last</td></tr><tr><td>a</td><td>b</td><td>c</td></tr></table>");
    PTR<FIXTURE> fixture(new FIXTURE());
    PTR<PARSE> outer = tables;
    PTR<PARSE> inner = CellAt(outer, 2, 1)->firstChild;
    PTR<PARSE> last = tables->next;
    PTR<PARSE> wrongWithActual = CellAt(outer, 2, 2);
    PTR<PARSE> wrongInside = CellAt(inner, 2, 2);
    PTR<PARSE> wrongAlone = CellAt(last, 2, 3);
    PTR<PARSE> error = CellAt(outer, 1, 2);
    fixture->MarkWrong(wrongWithActual, STRING("8"));
    fixture->MarkWrong(wrongInside, STRING("6"));
    fixture->MarkWrong(wrongAlone);
    testing::internal::CaptureStdout();
    fixture->MarkException(error, new EXCEPTION(STRING("no such thing")));
    testing::internal::GetCapturedStdout();
    const std::vector<std::string> expected = {
        "table 1, row 2, column 2: expected 7, actual 8",
        "table 2, row 2, column 2: expected 5, actual 6",
        "table 3, row 2, column 3: expected c",
        "table 1, row 1, column 2: An unhandled exception occurred:  no such thing",
    };
    EXPECT_EQ(expected, Described(*fixture, tables));
    EXPECT_EQ(4u, fixture->summary->findings->Total());
}

// Marks beyond the first kKept are counted but not kept, so a document with many wrong cells does
// not hold a text for each; marks that find nothing (right, ignored) are no findings at all.
TEST(Findings, KeepTheFirstAndCountTheRest) {
    std::string rows;
    for (int i = 0; i < 25; ++i) rows += "<tr><td>" + std::to_string(i) + "</td><td>ok</td></tr>";
    PTR<PARSE> tables = ParseTables("<table>" + rows + "</table>");
    PTR<FIXTURE> fixture(new FIXTURE());
    for (int row = 1; row <= 25; ++row) {
        PTR<PARSE> wrong = CellAt(tables, row, 1);
        PTR<PARSE> right = CellAt(tables, row, 2);
        fixture->MarkWrong(wrong, STRING("x"));
        fixture->MarkRight(right);
        fixture->MarkIgnored(right);
    }
    const std::vector<std::string> lines = Described(*fixture, tables);
    ASSERT_EQ(FINDINGS::kKept, lines.size());
    EXPECT_EQ("table 1, row 1, column 1: expected 0, actual x", lines.front());
    EXPECT_EQ("table 1, row 20, column 1: expected 19, actual x", lines.back());
    EXPECT_EQ(25u, fixture->summary->findings->Total());
    PTR<FIXTURE> nothingFound(new FIXTURE());
    PTR<PARSE> cell = CellAt(tables, 1, 2);
    nothingFound->MarkRight(cell);
    EXPECT_EQ(null, nothingFound->summary->findings);
}

}  // namespace
}  // namespace DRAVIX
