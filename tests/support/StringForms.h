// The framework's STRING turned into the standard library's strings and back, so that assertions
// compare, and failures print, plain C++ text.
#pragma once

#include <string>

#include "tools/String.h"

namespace DRAVIX {
namespace TESTING {

// One byte per character: each character is cut to its low eight bits, so characters up to
// U+00FF come out as the windows-1252 bytes the documents are read as.
std::string Narrow(const STRING& aText);
// Each byte widened to the character of the same code, as STRING(const char*) does.
STRING Wide(const std::string& aText);
// The characters up to the first NUL, unchanged.
std::wstring Text(const STRING& aText);

}  // namespace TESTING
}  // namespace DRAVIX
