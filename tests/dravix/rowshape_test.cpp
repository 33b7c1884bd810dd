// Rows and cells added to a table take the markup of their neighbours and keep the text around
// them in place.
#include <gtest/gtest.h>

#include <string>

#include "dravix/RowShape.h"
#include "engine_test_helper.h"

namespace DRAVIX {
namespace {

using namespace TESTING;

struct SHAPECASE {
    const char* name;
    std::string table;   // the row whose shape is taken is the table's last
    std::string result;  // the table after a row of three cells "a", "b", "c" is appended
};

class RowShape : public testing::TestWithParam<SHAPECASE> {};

TEST_P(RowShape, AddedRowLooksLikeItsNeighbour) {
    const SHAPECASE& c = GetParam();
    PTR<PARSE> table = ParseTables(c.table);
    PTR<PARSE> last(table->firstChild->Last().GetPointer());
    ROWSHAPE shape(last);
    DYNARRAY<STRING> bodies;
    bodies.Add(STRING("a"));
    bodies.Add(STRING("b"));
    bodies.Add(STRING("c"));
    AppendSibling(last, shape.NewRow(bodies));
    EXPECT_EQ(c.result, PrintTree(table));
}

INSTANTIATE_TEST_SUITE_P(
    Cases, RowShape,
    testing::Values(
        SHAPECASE{"PlainRow", "<table><tr><td>1</td><td>2</td></tr></table>",
                  "<table><tr><td>1</td><td>2</td></tr><tr><td>a</td><td>b</td><td>c</td></tr></table>"},
        // Tags, letter case and white space are copied; a third cell takes the last one's shape.
        SHAPECASE{"IndentedAttributes",
                  "<table>\n  <TR class=\"x\">\n    <td>1</td>\n    <td align=\"right\">2</td>\n  </TR>\n</table>",
                  "<table>\n  <TR class=\"x\">\n    <td>1</td>\n    <td align=\"right\">2</td>\n  </TR>\n  <TR "
                  "class=\"x\">\n    <td>a</td>\n    <td align=\"right\">b</td>\n    <td align=\"right\">c</td>\n  "
                  "</TR>\n</table>"},
        // Markup before the row is not repeated.
        SHAPECASE{"MarkupBeforeTheRow", "<table><tbody><tr><td>1</td></tr></tbody></table>",
                  "<table><tbody><tr><td>1</td></tr>\n<tr><td>a</td><td>b</td><td>c</td></tr></tbody></table>"}),
    [](const testing::TestParamInfo<SHAPECASE>& aInfo) { return std::string(aInfo.param.name); });

TEST(RowShape, CellsAppendedToARowKeepItsEnd) {
    PTR<PARSE> table = ParseTables("<table><tr>\n <td>1</td>\n</tr></table>");
    PTR<PARSE> row = table->firstChild;
    ROWSHAPE shape(row);
    PTR<PARSE> last = row->firstChild;
    PTR<PARSE> added = shape.NewCell(1, STRING("2"));
    AppendSibling(last, added);
    EXPECT_EQ("<table><tr>\n <td>1</td>\n <td>2</td>\n</tr></table>", PrintTree(table));
}

}  // namespace
}  // namespace DRAVIX
