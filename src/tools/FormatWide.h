// FormatWide: the framework's printf-style formatter for wide text.
//
// It follows the wide printf of the Windows C library: in a wide format "%s" takes a wide
// string (with any length modifier) and "%S" an 8-bit string; "%c" takes a wide character and
// "%C" an 8-bit character, both passed as int. Numbers ("d i o u x X" take a 32-bit int,
// "a e f g" and their upper-case forms a double) are produced exactly as the C library's
// narrow printf produces them for a narrow format rebuilt from the collected flags, width and
// precision; length modifiers are accepted but not carried over. Differences from C that
// callers can see:
//   - the blank flag behaves like "+" (it prints a plus sign, not a blank);
//   - a precision of 0 counts as no precision, so "%.0s" prints the whole string;
//   - width and precision are kept in signed 8-bit fields, so values above 127 wrap;
//   - a conversion character that is not recognised drops its "%" sequence and is itself
//     printed as ordinary text ("%q" prints "q"); a "%" at the very end prints nothing.
//
// Ownership: the caller owns the buffer; nothing is allocated except for numbers whose text
// is longer than the formatter's work area (very wide fields).
// Threads: any thread; re-entrant, all state lives in the call.
#pragma once

#include <cstdarg>

namespace DRAVIX {

// Formats into buffer, writing at most limit characters including the terminating NUL.
// Returns the number of characters produced (without the NUL) when everything, NUL included,
// fitted into limit characters. Otherwise returns -1; buffer then holds as many leading
// characters of the result as fitted and is not necessarily terminated, and the caller should
// retry with a larger buffer.
// The arguments are consumed through va_arg: a caller that retries must pass a fresh copy
// (va_copy) for every attempt.
// REQUIRES: format != nullptr; buffer != nullptr when limit > 0.
int FormatWide(wchar_t* buffer, int limit, const wchar_t* format, va_list arguments);

// Convenience form taking the arguments directly.
int FormatWideArgs(wchar_t* buffer, int limit, const wchar_t* format, ...);

}  // namespace DRAVIX
