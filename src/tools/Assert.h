// The assertion functions that turn a broken internal expectation into an ordinary thrown
// EXCEPTION, so that a defect in one table is reported in that table instead of ending the
// run; and the fatal assertion used by the few low-level checks (list elements, format
// parsing) that may only fail through a programming error.
//
// Ownership: the thrown EXCEPTION is created with new and belongs to the handler that
// consumes it. Threads: main thread only (see Object.h); they build STRINGs.
#pragma once

namespace DRAVIX {

// Does nothing when aCondition is true; otherwise throws a new EXCEPTION whose reason is
// "AssertIsTrue failed:  " + aExpression + ", line " + aLine + ", file: " + aFile.
void AssertIsTrue(bool aCondition, const char* aExpression, int aLine, const char* aFile);

// Throws a new EXCEPTION with the reason "AssertNotNull failed" when aPointer is null.
void AssertNotNull(const void* aPointer);

// Reports "<file>:<line>: Assertion `<expression>' failed." on standard error and aborts.
// Unlike the C library's assert it stays active in optimised builds, because the checks that
// use it guard against memory corruption.
[[noreturn]] void FatalAssertion(const char* aExpression, const char* aFile, int aLine);

}  // namespace DRAVIX

// Checks an internal expectation with the expression's own text and source position.
#define DRAVIX_ASSERT(expression) ::DRAVIX::AssertIsTrue(static_cast<bool>(expression), #expression, __LINE__, __FILE__)

// The fatal form: ends the program when the expression is false. The expression is expected
// to hold, so the check costs one predicted branch on hot paths (reference counts).
#define DRAVIX_FATAL_ASSERT(expression)                           \
    (__builtin_expect(static_cast<bool>(expression), 1) ? (void)0 \
                                                        : ::DRAVIX::FatalAssertion(#expression, __FILE__, __LINE__))
