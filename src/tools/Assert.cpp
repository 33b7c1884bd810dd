/*
 * Turns failed checks either into an EXCEPTION thrown by pointer, which a handler can catch, or
 * into a message on standard error and an abort.
 */
#include "tools/Assert.h"

#include <cstdio>
#include <cstdlib>

#include "tools/Exception.h"

namespace DRAVIX {

void AssertIsTrue(bool aCondition, const char* aExpression, int aLine, const char* aFile) {
    if (aCondition) return;
    STRING reason = STRING("AssertIsTrue failed:  ") + aExpression + ", line " + aLine + ", file: " + aFile;
    throw new EXCEPTION(reason);
}

void AssertNotNull(const void* aPointer) {
    if (aPointer == nullptr) throw new EXCEPTION(L"AssertNotNull failed");
}

void FatalAssertion(const char* aExpression, const char* aFile, int aLine) {
    std::fprintf(stderr, "%s:%d: Assertion `%s' failed.\n", aFile, aLine, aExpression);
    // Flushed first, because abort need not write out buffered output.
    std::fflush(stderr);
    std::abort();
}

}  // namespace DRAVIX
