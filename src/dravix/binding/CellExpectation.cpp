#include "dravix/binding/CellExpectation.h"

#include <cmath>
#include <cstring>
#include <cwchar>
#include <string>

#include "dravix/binding/FieldConversion.h"
#include "dravix/binding/RegularExpression.h"
#include "dravix/engine/CellAdapter.h"
#include "dravix/engine/Fixture.h"
#include "tools/Exception.h"

namespace DRAVIX {

namespace {

// How many fail[...] may enclose one another.
const int kMostNestedFails = 4;

[[noreturn]] void Malformed(const STRING& aCell, const wchar_t* aAdvice) {
    throw new EXCEPTION(STRING(L"The cell \"") + aCell + L"\" " + aAdvice);
}

// The operand of a keyword written "word[operand]", or false when the text is not one.
bool BracketedOperand(const STRING& aText, const char* aWord, STRING& aOperand) {
    if (!aText.StartsWith(aWord)) return false;
    const int open = static_cast<int>(std::char_traits<char>::length(aWord));
    if (!aText.EndsWith("]") || aText.Length() < open + 1) return false;
    aOperand = aText.Substring(open, aText.Length() - 1);
    return true;
}

// Digits after the decimal point of a plain decimal number ("3.14" has 2, "12" none), or -1 when
// aText is not one: an optional sign, digits, an optional point and digits, nothing else.
int DecimalsOf(const STRING& aText) {
    const wchar_t* at = aText.GetBuffer();
    const wchar_t* end = at + aText.Length();
    if (at < end && (*at == L'+' || *at == L'-')) ++at;
    int digits = 0;
    while (at < end && *at >= L'0' && *at <= L'9') ++at, ++digits;
    int decimals = 0;
    if (at < end && *at == L'.') {
        ++at;
        while (at < end && *at >= L'0' && *at <= L'9') ++at, ++decimals;
    }
    if (at != end || digits + decimals == 0) return -1;
    return decimals;
}

EXPECTATION::VERDICT Inverted(EXPECTATION::VERDICT aVerdict) {
    if (aVerdict == EXPECTATION::RIGHT) return EXPECTATION::WRONG;
    if (aVerdict == EXPECTATION::WRONG) return EXPECTATION::RIGHT;
    return aVerdict;
}

EXPECTATION::VERDICT Verdict(bool aRight) {
    return aRight ? EXPECTATION::RIGHT : EXPECTATION::WRONG;
}

}  // namespace

double EXPECTATION::NumberOf(const STRING& aText, const STRING& aCell) {
    double value = 0;
    if (!FIELDCONVERSION<double>::Parse(&value, aText)) {
        Malformed(aCell,
                  L"compares with a number, but its operand is none: write it as <5, <=5, >5, >=5 or "
                  L"3<_<9 (with \"<=\" on either side to include that end).");
    }
    return value;
}

EXPECTATION EXPECTATION::Read(const STRING& aCellText) {
    return ReadNested(aCellText, 0);
}

EXPECTATION EXPECTATION::ReadNested(const STRING& aCellText, int aDepth) {
    EXPECTATION expectation;
    expectation.text = aCellText;
    // Most cells are plain values: a first character that starts no keyword or comparison, and no
    // range inside, settles it without a trimmed copy. Cells of large tables come here one by one.
    // A leading separator sends the cell the long way, since the keyword may stand after it: the
    // test is Trim's own, so that every character Trim would remove counts.
    const wchar_t first = aCellText.Length() > 0 ? aCellText.CharAt(0) : L'\0';
    if (first != L'\0' && !STRING::IsSeparator(first) && std::wcschr(L"<>!=~bef", first) == nullptr &&
        aCellText.IndexOf(L'_', 0) < 0) {
        expectation.kind = VALUE;
        return expectation;
    }
    const STRING text = aCellText.Trim();
    STRING operand;
    if (text.Length() == 0) {
        expectation.kind = SHOW;
    } else if (text.IsEqual("blank")) {
        expectation.kind = BLANK;
    } else if (text.IsEqual("error")) {
        expectation.kind = ERROR;
    } else if (text.StartsWith("exception[")) {
        if (!BracketedOperand(text, "exception[", operand)) {
            Malformed(text,
                      L"is not complete: write exception[text], with the text the exception's message "
                      L"contains, closed by \"]\".");
        }
        expectation.kind = EXCEPTIONTEXT;
        expectation.text = operand;
    } else if (text.StartsWith("fail[")) {
        if (!BracketedOperand(text, "fail[", operand) || operand.Trim().Length() == 0) {
            Malformed(text,
                      L"is not complete: write fail[x], with the value x that the check must not find, "
                      L"closed by \"]\".");
        }
        // Each bracket is a level of the reading; a cell of thousands of them must not exhaust the
        // stack.
        if (aDepth >= kMostNestedFails) {
            throw new EXCEPTION(
                L"The cell nests fail[...] more than four deep: fail[fail[x]] is x itself, so write x.");
        }
        expectation.kind = FAIL;
        // Trimmed as every other operand is: "fail[ bob]" is about "bob", and a plain value read
        // inside keeps the text it was given.
        expectation.inner = std::make_shared<EXPECTATION>(ReadNested(operand.Trim(), aDepth + 1));
    } else if (text.StartsWith("=~")) {
        if (text.Length() < 4 || !text.StartsWith("=~/") || !text.EndsWith("/")) {
            Malformed(text, L"is not a whole regular expression: write it as =~/pattern/, between two \"/\".");
        }
        expectation.kind = MATCHES;
        expectation.text = text.Substring(3, text.Length() - 1);
        expectation.pattern = std::make_shared<REGULAREXPRESSION>(expectation.text);
    } else if (text.StartsWith("~=")) {
        expectation.text = text.Substring(2).Trim();
        expectation.decimals = DecimalsOf(expectation.text);
        if (expectation.decimals < 0) {
            Malformed(text,
                      L"needs a decimal number after \"~=\": write it as ~=3.14, which rounds the value to "
                      L"as many decimals as the number has.");
        }
        expectation.kind = ABOUT;
        expectation.low = NumberOf(expectation.text, text);
    } else if (text.StartsWith("!=")) {
        if (text.Length() == 2) {
            Malformed(text, L"has nothing to compare with: write it as !=5 or !=text.");
        }
        expectation.kind = NOTEQUAL;
        EXPECTATION value;
        value.kind = VALUE;
        value.text = text.Substring(2).Trim();
        expectation.inner = std::make_shared<EXPECTATION>(value);
    } else if (text.IndexOf("<_") >= 0 || text.IndexOf("<=_") >= 0) {
        // "low <_ high", each "<" optionally "<=".
        const int underscore = text.IndexOf(L'_', 0);
        const bool lowIncluded = text.Substring(0, underscore).EndsWith("<=");
        const STRING left = text.Substring(0, underscore - (lowIncluded ? 2 : 1));
        const STRING right = text.Substring(underscore + 1);
        const bool highIncluded = right.StartsWith("<=");
        if (left.Trim().Length() == 0 || !right.StartsWith("<") || right.Length() <= (highIncluded ? 2 : 1)) {
            Malformed(text,
                      L"is not a whole range: write it as 3<_<9, with \"<=\" on either side to include "
                      L"that end.");
        }
        expectation.kind = BETWEEN;
        expectation.low = NumberOf(left, text);
        expectation.high = NumberOf(right.Substring(highIncluded ? 2 : 1), text);
        expectation.lowIncluded = lowIncluded;
        expectation.highIncluded = highIncluded;
    } else if (text.StartsWith("<") || text.StartsWith(">")) {
        const bool orEqual = text.Length() > 1 && text.CharAt(1) == L'=';
        const STRING number = text.Substring(orEqual ? 2 : 1);
        if (number.Trim().Length() == 0) {
            Malformed(text, L"has no number to compare with: write it as <5, <=5, >5 or >=5.");
        }
        expectation.kind = text.StartsWith("<") ? (orEqual ? LESSOREQUAL : LESS) : (orEqual ? GREATEROREQUAL : GREATER);
        expectation.low = NumberOf(number, text);
    } else {
        expectation.kind = VALUE;
    }
    return expectation;
}

namespace {

bool IsVoid(PTR<CELLADAPTER>& aActual) {
    return std::strcmp(aActual->GetType(), "void") == 0;
}

}  // namespace

STRING EXPECTATION::ActualText(PTR<CELLADAPTER>& aActual) {
    if (IsVoid(aActual)) {
        throw new EXCEPTION(
            L"The method returns nothing (void), so there is no value to check or show: call it "
            L"as a plain step, or name a method that returns a value.");
    }
    STRING shown;
    aActual->ReadFromFixtureVar(shown);
    return shown;
}

EXPECTATION::VERDICT EXPECTATION::OnValue(FIXTURE* aFixture, PTR<CELLADAPTER>& aActual) const {
    switch (kind) {
        case SHOW: return RIGHT;
        case VALUE: {
            if (IsVoid(aActual)) ActualText(aActual);
            PTR<CELLADAPTER> expected;
            aActual->NewInstanceParse(aFixture, expected, text);
            return Verdict(expected->IsEqualTo(aActual.GetPointer()));
        }
        case BLANK: return Verdict(ActualText(aActual).Length() == 0);
        case ERROR:
        case EXCEPTIONTEXT: return WRONG;
        case FAIL:
        case NOTEQUAL: return Inverted(inner->OnValue(aFixture, aActual));
        case MATCHES: return Verdict(pattern->Search(ActualText(aActual)));
        default: break;
    }
    // The numeric comparisons read the value's text as a number, whatever the value's type: an
    // int, a double or an amount of a program's own type all compare.
    const STRING shown = ActualText(aActual);
    double value = 0;
    if (!FIELDCONVERSION<double>::Parse(&value, shown)) {
        throw new EXCEPTION(STRING(L"The value \"") + shown + L"\" is not a number, so \"" + text.Trim() +
                            L"\" cannot compare it: write the text expected, or =~/pattern/ to match it.");
    }
    switch (kind) {
        case LESS: return Verdict(value < low);
        case LESSOREQUAL: return Verdict(value <= low);
        case GREATER: return Verdict(value > low);
        case GREATEROREQUAL: return Verdict(value >= low);
        case BETWEEN:
            return Verdict((lowIncluded ? value >= low : value > low) && (highIncluded ? value <= high : value < high));
        case ABOUT: {
            // Rounded at the given decimal place; beyond a double's precision the values are compared
            // as they are.
            if (decimals > 15) return Verdict(FIELDCONVERSION<double>::Equal(value, low));
            const double scale = std::pow(10.0, decimals);
            return Verdict(std::round(value * scale) == std::round(low * scale));
        }
        default: return UNDECIDED;
    }
}

EXPECTATION::VERDICT EXPECTATION::OnThrow(const STRING& aMessage) const {
    switch (kind) {
        case ERROR: return RIGHT;
        case EXCEPTIONTEXT: return Verdict(aMessage.IndexOf(text) >= 0 || text.Length() == 0);
        case FAIL: return Inverted(inner->OnThrow(aMessage));
        default: return UNDECIDED;
    }
}

}  // namespace DRAVIX
