// Helpers shared by the engine tests: parsing a document text into a table tree, printing a
// tree back, and making a single cell. The string forms the engine tests compare come with it.
#pragma once

#include <string>

#include "dravix/document/Parse.h"
#include "support/StringForms.h"
#include "tools/Ptr.h"
#include "tools/String.h"

namespace DRAVIX {
namespace TESTING {

// Parses aText with the table, tr and td levels. Throws what the parser throws.
PTR<PARSE> ParseTables(const std::string& aText);

// Prints the whole tree (with its following siblings) as text.
std::string PrintTree(PTR<PARSE>& aTree);

// A fresh single cell "<td>aBody</td>".
PTR<PARSE> Cell(const std::string& aBody);

}  // namespace TESTING
}  // namespace DRAVIX
