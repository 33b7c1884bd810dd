// The names of a fixture's declared fields or tests, as the declaration macros list them, for
// tests of what a fixture class declares.
#pragma once

#include <string>
#include <vector>

#include "dravix/engine/CellAdapter.h"
#include "tools/SLink.h"

namespace DRAVIX {
namespace TESTING {

// The names of the adapters of aList, in its order (the order of declaration).
std::vector<std::string> Names(SLINKLIST<CELLADAPTER>& aList);

}  // namespace TESTING
}  // namespace DRAVIX
