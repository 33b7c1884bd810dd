// Describing exceptions that are not the framework's own. Fixtures call product code that throws
// std::exception (std::out_of_range from a container, std::invalid_argument from std::stoi); the
// handlers that report such a throw with a fixed message add what the exception says, so the
// tester sees why. Threads: main thread only (see Object.h), like
// all reporting.
#pragma once

#include "tools/String.h"

namespace DRAVIX {

// For the exception being handled: when it is a std::exception, two blanks, its type, a colon,
// two blanks and its what() text ("  std::out_of_range:  vector::_M_range_check"); for anything
// else the empty text.
// REQUIRES: called inside a catch handler.
STRING DescribeForeignException();

// What a handler reports for a throw that is not the framework's own: "System generated
// exception or unknown user exception type (...)", the fixed text, followed by
// DescribeForeignException's description.
// REQUIRES: called inside a catch handler.
STRING ForeignExceptionReason();

// The fixed text alone.
extern const wchar_t* const kUnknownUserException;

}  // namespace DRAVIX
