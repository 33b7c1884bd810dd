/*
 * Walks the list from its head along each adapter's own next link, copying the names; an empty
 * list gives an empty vector.
 */
#include "support/DeclaredNames.h"

#include "support/StringForms.h"

namespace DRAVIX {
namespace TESTING {

std::vector<std::string> Names(SLINKLIST<CELLADAPTER>& aList) {
    std::vector<std::string> names;
    for (CELLADAPTER* adapter = aList.GetHead(); adapter != nullptr; adapter = adapter->GetNext()) {
        names.push_back(Narrow(adapter->GetName()));
    }
    return names;
}

}  // namespace TESTING
}  // namespace DRAVIX
