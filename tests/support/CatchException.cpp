/*
 * Turns what a test caught into a CAUGHTEXCEPTION value that outlives the thrown object. The
 * pointer overloads copy everything out before they delete.
 */
#include "support/CatchException.h"

#include "support/StringForms.h"

namespace DRAVIX {
namespace TESTING {

std::string CAUGHTEXCEPTION::Text() const {
    return Narrow(STRING(reason.c_str()));
}

CAUGHTEXCEPTION Caught(EXCEPTION* aException) {
    CAUGHTEXCEPTION caught;
    caught.thrown = true;
    caught.name = aException->GetName();
    caught.reason = TESTING::Text(aException->GetReason());
    // The casts pick out the two classes that carry a number; for other exceptions index and
    // offset stay 0.
    if (auto* bounds = dynamic_cast<BOUNDSEXCEPTION*>(aException)) {
        caught.index = bounds->GetIndex();
    }
    if (auto* parse = dynamic_cast<PARSEEXCEPTION*>(aException)) {
        caught.offset = parse->GetErrorOffset();
    }
    // Must come after the last read, as bounds and parse point to this same object.
    delete aException;
    return caught;
}

CAUGHTEXCEPTION Caught(FAILURE* aFailure) {
    CAUGHTEXCEPTION caught;
    caught.thrown = true;
    caught.reason = TESTING::Text(aFailure->GetReason());
    delete aFailure;
    return caught;
}

CAUGHTEXCEPTION Caught(const std::exception& aException) {
    CAUGHTEXCEPTION caught;
    caught.thrown = true;
    for (const char* byte = aException.what(); *byte != '\0'; ++byte) {
        // Going through unsigned char prevents sign extension where char is signed: byte 0xE9
        // becomes 0x00E9.
        caught.reason += static_cast<wchar_t>(static_cast<unsigned char>(*byte));
    }
    return caught;
}

}  // namespace TESTING
}  // namespace DRAVIX
