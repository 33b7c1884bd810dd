// Running code that is expected to throw, and reading what it threw: the one way the tests catch
// a thrown reason. The framework throws its EXCEPTION and FAILURE families as pointers, which the
// handler that consumes one deletes; the platform throws a std::exception by value.
//
// Only the family asked for is caught; anything else passes on to the test, which reports it, so
// that a throw of the wrong family is never read as the expected one.
#pragma once

#include <exception>
#include <string>
#include <type_traits>

#include "tools/Exception.h"
#include "tools/Failure.h"

namespace DRAVIX {
namespace TESTING {

// What an action threw. Copyable; owns nothing (the exception itself is deleted when caught).
struct CAUGHTEXCEPTION {
    bool thrown = false;
    // The class name an EXCEPTION gives ("BOUNDSEXCEPTION"); empty for the other families.
    std::string name;
    // The reason; for a std::exception, the bytes of what() widened one by one.
    std::wstring reason;
    // The index a BOUNDSEXCEPTION names, and the offset a PARSEEXCEPTION names; 0 otherwise.
    int index = 0;
    int offset = 0;

    // The reason as bytes (Narrow's form); empty when nothing was thrown.
    std::string Text() const;
};

// What aException holds. Each takes ownership of a framework exception and deletes it.
CAUGHTEXCEPTION Caught(EXCEPTION* aException);
CAUGHTEXCEPTION Caught(FAILURE* aFailure);
CAUGHTEXCEPTION Caught(const std::exception& aException);

// Runs aAction and returns what it threw of FAMILY: EXCEPTION (the default) or FAILURE, caught as
// the pointers they are thrown as, or a class derived from std::exception (platform::Exception),
// caught by reference. thrown is false when aAction returned.
template <class FAMILY = EXCEPTION, class ACTION>
CAUGHTEXCEPTION CatchException(ACTION&& aAction) {
    if constexpr (std::is_base_of_v<std::exception, FAMILY>) {
        try {
            aAction();
        } catch (const FAMILY& e) {
            return Caught(e);
        }
    } else {
        static_assert(std::is_base_of_v<EXCEPTION, FAMILY> || std::is_base_of_v<FAILURE, FAMILY>,
                      "FAMILY is an EXCEPTION, a FAILURE or a std::exception");
        try {
            aAction();
        } catch (FAMILY* e) {
            return Caught(e);
        }
    }
    return CAUGHTEXCEPTION();
}

}  // namespace TESTING
}  // namespace DRAVIX
