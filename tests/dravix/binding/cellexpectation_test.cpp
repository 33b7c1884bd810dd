// An expected cell of the newer families read as a keyword, a comparison or a plain value, and
// its verdict on a value and on a throw. A cell reads the same whatever separators (those Trim
// removes) stand around the keyword and around an operand.
#include <gtest/gtest.h>

#include <cstdio>
#include <string>

#include "dravix/binding/CellExpectation.h"
#include "dravix/binding/FitField.h"
#include "dravix/engine/Fixture.h"
#include "support/CatchException.h"

namespace DRAVIX {
namespace {

using TESTING::CatchException;
using TESTING::CAUGHTEXCEPTION;

// The thrown message every throw verdict is given.
const wchar_t kThrown[] = L"it went boom";

struct CASE {
    const wchar_t* cell;
    EXPECTATION::KIND kind;
    const wchar_t* actual;         // the text value the call returned
    EXPECTATION::VERDICT onValue;  // the verdict on that value
    EXPECTATION::VERDICT onThrow;  // the verdict on a call that threw kThrown
};

const EXPECTATION::VERDICT kRight = EXPECTATION::RIGHT;
const EXPECTATION::VERDICT kWrong = EXPECTATION::WRONG;
const EXPECTATION::VERDICT kUndecided = EXPECTATION::UNDECIDED;

const CASE kCases[] = {
    // Plain values, compared as the text they are (a text column keeps every character).
    {L"bob", EXPECTATION::VALUE, L"bob", kRight, kUndecided},
    {L"bob", EXPECTATION::VALUE, L"bobby", kWrong, kUndecided},
    {L"big", EXPECTATION::VALUE, L"big", kRight, kUndecided},
    {L"\terror", EXPECTATION::VALUE, L"\terror", kRight, kUndecided},  // a tab is no separator
    {L"", EXPECTATION::SHOW, L"anything", kRight, kUndecided},
    {L"\u3000 ", EXPECTATION::SHOW, L"anything", kRight, kUndecided},
    // Keywords and comparisons after any separator that Trim removes.
    {L"error", EXPECTATION::ERROR, L"x", kWrong, kRight},
    {L"\u200berror", EXPECTATION::ERROR, L"x", kWrong, kRight},
    {L"\u2003<5", EXPECTATION::LESS, L"4", kRight, kUndecided},
    {L"\u2003<5", EXPECTATION::LESS, L"5", kWrong, kUndecided},
    {L"\u3000blank", EXPECTATION::BLANK, L"", kRight, kUndecided},
    {L"\u2000exception[boom]", EXPECTATION::EXCEPTIONTEXT, L"x", kWrong, kRight},
    {L"\u2028=~/b+c/", EXPECTATION::MATCHES, L"abbc", kRight, kUndecided},
    {L"\u2029~=3.14", EXPECTATION::ABOUT, L"3.141", kRight, kUndecided},
    {L"\u200a>=5", EXPECTATION::GREATEROREQUAL, L"5", kRight, kUndecided},
    {L"\u00a0!=bob", EXPECTATION::NOTEQUAL, L"bob", kWrong, kUndecided},
    {L"\u2001fail[bob]", EXPECTATION::FAIL, L"bob", kWrong, kUndecided},
    {L"\u2002 3<_<9", EXPECTATION::BETWEEN, L"5", kRight, kUndecided},
    // Operands with separators around them, as every operator takes them.
    {L"!= bob", EXPECTATION::NOTEQUAL, L"bob", kWrong, kUndecided},
    {L"!= bob\u2003", EXPECTATION::NOTEQUAL, L"alice", kRight, kUndecided},
    {L"fail[ bob]", EXPECTATION::FAIL, L"bob", kWrong, kUndecided},
    {L"fail[bob\u3000]", EXPECTATION::FAIL, L"alice", kRight, kUndecided},
    {L"fail[!= bob]", EXPECTATION::FAIL, L"bob", kRight, kUndecided},
    {L"fail[ error ]", EXPECTATION::FAIL, L"x", kRight, kWrong},
    {L"fail[\u2003<5]", EXPECTATION::FAIL, L"7", kRight, kUndecided},
    {L"fail[ fail[ bob ] ]", EXPECTATION::FAIL, L"bob", kRight, kUndecided},
    {L"< 5", EXPECTATION::LESS, L"4", kRight, kUndecided},
    {L"3 <_< 9", EXPECTATION::BETWEEN, L"9", kWrong, kUndecided},
    {L"~= 3.14", EXPECTATION::ABOUT, L"3.15", kWrong, kUndecided},
};

// aText for a trace: each character outside printable ASCII written as <U+XXXX>, so that the
// separators show.
std::string Shown(const wchar_t* aText) {
    std::string shown;
    for (const wchar_t* at = aText; *at != 0; ++at) {
        if (*at >= 0x20 && *at < 0x7F) {
            shown += static_cast<char>(*at);
        } else {
            char code[16];
            snprintf(code, sizeof code, "<U+%04X>", static_cast<unsigned>(*at));
            shown += code;
        }
    }
    return shown;
}

const char* KindName(EXPECTATION::KIND aKind) {
    static const char* const kNames[] = {"SHOW",           "VALUE",    "BLANK", "ERROR",       "EXCEPTIONTEXT",
                                         "FAIL",           "NOTEQUAL", "LESS",  "LESSOREQUAL", "GREATER",
                                         "GREATEROREQUAL", "BETWEEN",  "ABOUT", "MATCHES"};
    return kNames[aKind];
}

TEST(CellExpectation, ReadsEachCellAndGivesItsVerdicts) {
    PTR<FIXTURE> fixture(new FIXTURE());
    for (const CASE& c : kCases) {
        SCOPED_TRACE(Shown(c.cell) + " against " + Shown(c.actual));
        const CAUGHTEXCEPTION caught = CatchException([&] {
            const EXPECTATION expectation = EXPECTATION::Read(STRING(c.cell));
            EXPECT_STREQ(KindName(c.kind), KindName(expectation.Kind()));
            PTR<FITFIELD<STRING>> value = new FITFIELD<STRING>(RUNTIMEADAPTER());
            *value->GetValuePointer() = STRING(c.actual);
            PTR<CELLADAPTER> actual = value;
            EXPECT_EQ(c.onValue, expectation.OnValue(fixture.GetPointer(), actual));
            EXPECT_EQ(c.onThrow, expectation.OnThrow(STRING(kThrown)));
        });
        EXPECT_FALSE(caught.thrown) << caught.Text();
    }
}

// A cell that starts like a comparison or keyword but is not a whole one is an error when it is
// read, also after separators and with nothing but separators for its operand.
TEST(CellExpectation, ACellThatIsNoWholeComparisonIsAnError) {
    const wchar_t* const cells[] = {
        L"<",           L"\u2003<=",
        L"3<_",         L"~=abc",
        L"=~/x",        L"\u200b=~/x",
        L"!=",          L"!= \u3000",
        L"\u2003!=",    L"fail[",
        L"fail[ ]",     L"fail[\u2003]",
        L"exception[x", L"fail[fail[fail[fail[fail[x]]]]]",
    };
    for (const wchar_t* cell : cells) {
        SCOPED_TRACE(Shown(cell));
        const CAUGHTEXCEPTION caught = CatchException([&] { EXPECTATION::Read(STRING(cell)); });
        EXPECT_TRUE(caught.thrown);
        EXPECT_EQ("EXCEPTION", caught.name);
    }
}

}  // namespace
}  // namespace DRAVIX
