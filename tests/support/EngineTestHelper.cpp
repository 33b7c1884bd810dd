/*
 * Converts between the narrow strings tests are written in and the engine's parse trees, in both
 * directions.
 */
#include "support/EngineTestHelper.h"

#include "tools/DynArray.h"
#include "tools/StringWriter.h"

namespace DRAVIX {
namespace TESTING {

PTR<PARSE> ParseTables(const std::string& aText) {
    // The tags run from the outermost level to the innermost.
    DYNARRAY<STRING> tags;
    tags.Add(STRING("table"));
    tags.Add(STRING("tr"));
    tags.Add(STRING("td"));
    return PTR<PARSE>(new PARSE(Wide(aText), tags));
}

std::string PrintTree(PTR<PARSE>& aTree) {
    STRINGWRITER writer;
    aTree->Print(writer);
    return Narrow(writer.GetString());
}

PTR<PARSE> Cell(const std::string& aBody) {
    // The two null pointers leave the cell without nested parts or a following sibling.
    return PTR<PARSE>(new PARSE(STRING("td"), Wide(aBody), PTR<PARSE>(), PTR<PARSE>()));
}

}  // namespace TESTING
}  // namespace DRAVIX
