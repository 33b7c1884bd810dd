// The messenger servers' error numbers and their symbolic names. A failed command is answered with
// a line that starts with a three-digit error number; these functions read that number and name it.
//
// Stateless and thread-safe; the table is constant. The session's own GetMSMError operation wraps
// LookupMSMError with its problem reporting.
#pragma once

#include <string>

namespace ZORVANT {

// The name for an error number ("ERR_AUTHENTICATION_FAILED" for 911), or "" when the number has
// no name. The pointer is to static text.
const char* MSMErrorName(int aNumber) noexcept;

// Reads the error number from the first three characters of a reply (0 when the reply is shorter
// or those characters are not a decimal integer), stores it in *aNumber when aNumber is given
// (also when it is 0), and returns its name ("" when it has none).
std::string LookupMSMError(const std::string& aReply, int* aNumber = nullptr);

}  // namespace ZORVANT
