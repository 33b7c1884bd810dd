// Helpers shared by the engine tests: parsing a document text into a table tree, printing a
// tree back, and converting between STRING and std::string for readable assertions.
#pragma once

#include <string>

#include "dravix/document/Parse.h"
#include "tools/Ptr.h"
#include "tools/String.h"

namespace DRAVIX {
namespace TESTING {

// Parses aText with the table, tr and td levels. Throws what the parser throws.
PTR<PARSE> ParseTables(const std::string& aText);

// Prints the whole tree (with its following siblings) as text.
std::string PrintTree(PTR<PARSE>& aTree);

std::string Narrow(const STRING& aText);
STRING Wide(const std::string& aText);

// A fresh single cell "<td>aBody</td>".
PTR<PARSE> Cell(const std::string& aBody);

}  // namespace TESTING
}  // namespace DRAVIX
