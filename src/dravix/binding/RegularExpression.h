// REGULAREXPRESSION: a compiled regular expression for the "=~/pattern/" cells of the decision,
// query and script tables, and the search of a value's text with it.
//
// Patterns are PCRE2's (Debian's libpcre2-32, one code unit per character of a STRING), compiled
// with the options that bring it closest to ECMAScript: \u followed by four hexadecimal digits
// is a character, \U and \x followed by no digits are letters, and a back reference to a group
// that did not take part matches the empty text. Every match runs under limits -- at most
// kMatchLimit backtracking steps and kHeapLimitKibibytes of memory -- so that a pattern which
// backtracks without end, or a very long value, ends in an error rather than in a hung or
// crashed run. The standard library's std::regex has no such limits: its matcher recurses once
// per character (a value of 100,000 characters overflows the stack) and backtracks without
// bound.
//
// Ownership: owns the compiled pattern and frees it with itself. Not copyable. Threads: a
// REGULAREXPRESSION may be used by one thread at a time.
#pragma once

#include "tools/String.h"

struct pcre2_real_code_32;

namespace DRAVIX {

class REGULAREXPRESSION {
public:
    static const unsigned kMatchLimit = 10000000;
    static const unsigned kHeapLimitKibibytes = 65536;

    // Compiles aPattern. Throws an EXCEPTION that names the pattern, the position and PCRE2's
    // reason when it is not a valid regular expression.
    explicit REGULAREXPRESSION(const STRING& aPattern);
    REGULAREXPRESSION(const REGULAREXPRESSION&) = delete;
    REGULAREXPRESSION& operator=(const REGULAREXPRESSION&) = delete;
    ~REGULAREXPRESSION();

    // Whether the pattern matches somewhere in aText. Throws an EXCEPTION when the match ran
    // into its limits or failed otherwise.
    bool Search(const STRING& aText) const;

private:
    STRING pattern;
    pcre2_real_code_32* code;
};

}  // namespace DRAVIX
