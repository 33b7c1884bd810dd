// EXPECTATION: what an expected cell of a decision, query or script table asks of the value a
// call gives, read from the cell's text (after its symbols are replaced, Symbols.h):
//
//   (empty)            nothing: the cell shows the value in grey, unchecked
//   blank              the value's text is empty
//   error              the call throws
//   exception[text]    the call throws, and its message contains text
//   fail[x]            right when the check against x would be wrong
//   <5  <=5  >5  >=5   the value, read as a number, compares so with the number
//   3<_<9  3<=_<=9     the value lies between the two numbers (either side may take "<=")
//   ~=3.14             the value, rounded to as many decimals as the number has, is the number
//   !=x                right when the check against x would be wrong: x is read as the value's
//                      own type, so "!=5" in an int column is a number and "!=text" a text
//   =~/pattern/        the value's text contains a match of the regular expression
//                      (RegularExpression.h)
//   anything else      the value equals the text read as the value's type, as in a column table
//
// A cell that starts like a comparison but is not a whole one ("<", "3<_", "~=abc", "=~/x") and
// an invalid regular expression are errors that say what to write, raised when the cell is read.
// The classic fixtures read none of this: their cells keep the meaning they always had.
//
// Ownership: an EXPECTATION is a value; it shares its compiled pattern and inner expectation
// with its copies. Threads: main thread only (see Object.h).
#pragma once

#include <memory>

#include "tools/Ptr.h"
#include "tools/String.h"

namespace DRAVIX {

class CELLADAPTER;
class FIXTURE;
class REGULAREXPRESSION;

class EXPECTATION {
public:
    enum KIND {
        SHOW,
        VALUE,
        BLANK,
        ERROR,
        EXCEPTIONTEXT,
        FAIL,
        NOTEQUAL,
        LESS,
        LESSOREQUAL,
        GREATER,
        GREATEROREQUAL,
        BETWEEN,
        ABOUT,
        MATCHES
    };

    // What a check comes to: right, wrong, or neither, when the call threw where a value was
    // expected (the cell then shows the exception).
    enum VERDICT { RIGHT, WRONG, UNDECIDED };

    // Reads an expected cell's text. Throws an EXCEPTION for a malformed comparison or keyword and
    // for an invalid regular expression.
    static EXPECTATION Read(const STRING& aText);

    KIND Kind() const { return kind; }
    // The text read: for a VALUE, the whole text given to Read.
    const STRING& Text() const { return text; }

    // The verdict on a call that returned aActual (a result adapter, or a field adapter read in
    // place); aFixture's parse hook reads expected values. Throws an EXCEPTION when the check
    // cannot be made: an expected text that does not parse as the value's type, a value that is
    // not a number for a numeric comparison, a regular expression that gave up.
    VERDICT OnValue(FIXTURE* aFixture, PTR<CELLADAPTER>& aActual) const;
    // The verdict on a call that threw with the message aMessage.
    VERDICT OnThrow(const STRING& aMessage) const;

    // The text of aActual's value as a cell shows it. A void result has none: throws an EXCEPTION
    // that says to call such a method as a plain step.
    static STRING ActualText(PTR<CELLADAPTER>& aActual);

private:
    EXPECTATION() = default;
    // Read, for a cell inside aDepth "fail[" brackets.
    static EXPECTATION ReadNested(const STRING& aText, int aDepth);
    static double NumberOf(const STRING& aText, const STRING& aCell);

    KIND kind = SHOW;
    // The whole text, or the operand of a comparison or keyword.
    STRING text;
    double low = 0;
    double high = 0;
    bool lowIncluded = false;
    bool highIncluded = false;
    int decimals = 0;
    std::shared_ptr<REGULAREXPRESSION> pattern;
    std::shared_ptr<EXPECTATION> inner;
};

}  // namespace DRAVIX
