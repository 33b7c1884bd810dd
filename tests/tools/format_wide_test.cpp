/*
 * Checks a printf-like formatter that writes wide text into a buffer of limited size and returns
 * the text's length, or -1 when the text and its NUL do not fit. Most tests go through Format,
 * which supplies an ample buffer and returns the text, and compare that with fixed strings or with
 * what snprintf prints. The tests on truncation, retrying and counting call FormatWideArgs with
 * small limits instead, and look at the result, the prefix that was kept and the characters behind
 * the limit.
 */
#include "tools/FormatWide.h"

#include <gtest/gtest.h>

#include <cstdarg>
#include <cstdio>
#include <functional>
#include <string>
#include <vector>

using DRAVIX::FormatWide;

namespace {

// Formats with a buffer that is always large enough and checks that the result is the
// length of the produced text.
std::wstring Format(const wchar_t* aFormat, ...) {
    // The filler makes the check for the NUL below meaningful: a terminator that the formatter did
    // not write would show up as a number sign.
    std::vector<wchar_t> buffer(4096, L'#');
    va_list arguments;
    va_start(arguments, aFormat);
    int result = FormatWide(buffer.data(), static_cast<int>(buffer.size()), aFormat, arguments);
    va_end(arguments);
    EXPECT_GE(result, 0);
    // EXPECT_GE only records the failure and goes on, so a negative result must leave here before
    // it is used as an index and a length.
    if (result < 0) return L"<truncated>";
    EXPECT_EQ(buffer[result], L'\0');
    return std::wstring(buffer.data(), static_cast<std::size_t>(result));
}

std::wstring Widen(const std::string& aText) {
    std::wstring wide;
    // Going through unsigned char keeps bytes from 0x80 up positive; a signed char would turn 0xE9
    // into a negative value.
    for (unsigned char byte : aText) wide.push_back(static_cast<wchar_t>(byte));
    return wide;
}

// The call is kept as a function because rows differ in the number and types of their variadic
// arguments, which a plain field could not hold.
struct TEXTCASE {
    const char* what;
    std::function<std::wstring()> format;
    std::wstring expected;
};

TEST(FormatWide, ProducesTheDocumentedTexts) {
    // Typed null pointers, so that the variadic call passes the pointer type its conversion reads.
    // The rows that use them capture them by value.
    const char* const nullNarrow = nullptr;
    const wchar_t* const nullWide = nullptr;
    // Several rows differ from C's printf: a blank flag prints a plus, precision 0 counts as none,
    // zero padding applies to strings too, and zero with left alignment fills both sides, so width
    // 4 turns ab into 00ab00. Width and precision are held in signed 8-bit fields: 200 becomes
    // -56, which means no fill or no precision, and 258 becomes 2, which cuts abcdef to ab.
    // Pointers have eight digits and are filled with blanks even with the zero flag, so width 12
    // puts four blanks in front.
    const std::vector<TEXTCASE> cases = {
        {"string then int", [] { return Format(L"%s%i", L"abc", 42); }, L"abc42"},
        {"object description", [] { return Format(L"OBJECT @ 0x%x", 255); }, L"OBJECT @ 0xff"},
        {"blank flag prints plus", [] { return Format(L"% d", 5); }, L"+5"},
        {"plus flag", [] { return Format(L"%+d", 5); }, L"+5"},
        {"zero pad negative", [] { return Format(L"%05d", -42); }, L"-0042"},
        {"left aligned string", [] { return Format(L"%-4s|", L"ab"); }, L"ab  |"},
        {"right aligned string", [] { return Format(L"%4s|", L"ab"); }, L"  ab|"},
        {"zero padded string", [] { return Format(L"%04s|", L"ab"); }, L"00ab|"},
        {"zero and left pad both sides", [] { return Format(L"%-04s|", L"ab"); }, L"00ab00|"},
        {"width shorter than text", [] { return Format(L"%1s|", L"abc"); }, L"abc|"},
        {"precision cuts string", [] { return Format(L"%.2s", L"abcdef"); }, L"ab"},
        {"precision 0 is no precision", [] { return Format(L"%.0s", L"abc"); }, L"abc"},
        {"precision longer than text", [] { return Format(L"%.9s", L"abc"); }, L"abc"},
        {"width and precision", [] { return Format(L"%5.2s|", L"abcdef"); }, L"   ab|"},
        {"star width and precision", [] { return Format(L"%*.*s|", 5, 2, L"abcdef"); }, L"   ab|"},
        {"narrow string", [] { return Format(L"%S", "hello"); }, L"hello"},
        {"narrow string widens bytes", [] { return Format(L"%S", "\x80\xE9\xFF"); },
         std::wstring{L'\x80', L'\xE9', L'\xFF'}},
        {"wide string keeps characters", [] { return Format(L"%s", L"\x20AC\x00A0"); }, L"\x20AC\x00A0"},
        {"null narrow string", [=] { return Format(L"%8S", nullNarrow); }, L"  (null)"},
        {"null wide string", [=] { return Format(L"%s", nullWide); }, L"(null)"},
        {"null with precision", [=] { return Format(L"%.3s", nullWide); }, L"(nu"},
        {"s with any modifier is wide", [] { return Format(L"%hs%ls%ws", L"a", L"b", L"c"); }, L"abc"},
        {"unterminated string with precision",
         [] {
             // There is no NUL behind the letters, so the formatter has to stop at the precision
             // while it measures; looking for the terminator first would read past the array.
             static const wchar_t kLetters[3] = {L'x', L'y', L'z'};
             return Format(L"%.2s", kLetters);
         },
         L"xy"},
        {"wide character", [] { return Format(L"%c", static_cast<int>(L'\x20AC')); }, L"\x20AC"},
        {"character with width", [] { return Format(L"%3c|%-3c|", 'a', 'b'); }, L"  a|b  |"},
        {"narrow character widened", [] { return Format(L"%C", 0xE9); }, L"\xE9"},
        {"narrow character sign bits dropped", [] { return Format(L"%C", -23); }, L"\xE9"},
        {"percent percent", [] { return Format(L"100%%"); }, L"100%"},
        {"lone percent at end", [] { return Format(L"abc%"); }, L"abc"},
        {"unfinished sequence at end", [] { return Format(L"abc%-5"); }, L"abc"},
        {"unlisted conversion is text", [] { return Format(L"%q"); }, L"q"},
        {"unlisted after flags", [] { return Format(L"[%-5q]"); }, L"[q]"},
        {"upper P is unlisted", [] { return Format(L"%P"); }, L"P"},
        {"digit after star is text", [] { return Format(L"%*5d", 3); }, L"5d"},
        {"width after percent sign", [] { return Format(L"%5%"); }, L"%"},
        {"length modifiers not carried", [] { return Format(L"%hd %hhd %ld %lld", 70000, 300, 7, 8); },
         L"70000 300 7 8"},
        {"F modifier ignored", [] { return Format(L"%Fd", 12); }, L"12"},
        {"upper D is decimal", [] { return Format(L"%D %I %U %O", -3, 4, 5, 8); }, L"-3 4 5 10"},
        {"wrapped width gives no fill", [] { return Format(L"%200s|", L"ab"); }, L"ab|"},
        {"negative star width gives no fill", [] { return Format(L"%*s|", -5, L"ab"); }, L"ab|"},
        {"wrapped precision means no precision", [] { return Format(L"%.200s", L"abc"); }, L"abc"},
        {"precision above 255 wraps", [] { return Format(L"%.258s", L"abcdef"); }, L"ab"},
        {"pointer", [] { return Format(L"%p", reinterpret_cast<void*>(0x1234ABCD)); }, L"1234ABCD"},
        {"pointer short value", [] { return Format(L"%p", reinterpret_cast<void*>(0xAB)); }, L"000000AB"},
        {"pointer alternate", [] { return Format(L"%#p", reinterpret_cast<void*>(0xABCDEF)); }, L"0X00ABCDEF"},
        {"pointer ignores zero pad", [] { return Format(L"%012p", reinterpret_cast<void*>(0xAB)); }, L"    000000AB"},
        {"pointer left aligned", [] { return Format(L"%-10p|", reinterpret_cast<void*>(0xAB)); }, L"000000AB  |"},
        {"counts line", [] { return Format(L"%i right, %i wrong, %i ignored, %i exceptions\n", 3, 0, 1, 2); },
         L"3 right, 0 wrong, 1 ignored, 2 exceptions\n"},
        {"empty format", [] { return Format(L""); }, L""},
    };
    for (const TEXTCASE& row : cases) {
        SCOPED_TRACE(row.what);
        // The row is formatted here, inside the trace, so that a failed check within Format names
        // the row as well.
        EXPECT_EQ(row.format(), row.expected);
    }
}

// Each row gives the wide format, the narrow format the formatter must rebuild from it, and a
// value. The expected text is whatever the C library prints for the narrow format.
struct NUMBERCASE {
    // Only the value chosen by isDouble is passed; the other one is a placeholder. The two must
    // not be mixed up, because a variadic argument of another type than the conversion reads is
    // undefined behaviour.
    const wchar_t* wide;
    const char* narrow;
    bool isDouble;
    int integer;
    double real;
};

TEST(FormatWide, NumbersEqualTheCLibraryForTheRebuiltFormat) {
    // The narrow column shows how a format is normalised: flags come in the order plus, minus,
    // number sign, zero; a blank turns into a plus; length modifiers and precision 0 disappear.
    // For width 130 the wrapped value is 130 - 256 = -126, and its sign reads as the left
    // alignment flag, so 99 is followed by 124 blanks. The smallest int is written as a
    // subtraction because 2147483648 itself does not fit an int.
    const std::vector<NUMBERCASE> cases = {
        {L"%d", "%d", false, 0, 0},
        {L"%d", "%d", false, -2147483647 - 1, 0},
        {L"%i", "%i", false, 2147483647, 0},
        {L"%u", "%u", false, -1, 0},
        {L"%x", "%x", false, -1, 0},
        {L"%X", "%X", false, 48879, 0},
        {L"%o", "%o", false, 8, 0},
        {L"%o", "%o", false, -1, 0},
        {L"% d", "%+d", false, 7, 0},
        {L"% d", "%+d", false, -7, 0},
        {L"%+5d", "%+5d", false, 42, 0},
        {L"%-5d|", "%-5d|", false, 42, 0},
        {L"%05d", "%05d", false, -42, 0},
        {L"%.3d", "%.3d", false, 7, 0},
        {L"%.0d", "%d", false, 0, 0},
        {L"%8.3d", "%8.3d", false, -7, 0},
        {L"%#x", "%#x", false, 255, 0},
        {L"%#o", "%#o", false, 8, 0},
        {L"%#X", "%#X", false, 255, 0},
        {L"%+x", "%+x", false, 255, 0},
        {L"%0-#+8.3x", "%+-#08.3x", false, 42, 0},
        {L"% -0#12.6X", "%+-#012.6X", false, 3054, 0},
        {L"%ld", "%d", false, 123456, 0},
        {L"%lld", "%d", false, -5, 0},
        {L"%hu", "%u", false, 70000, 0},
        {L"%130d|", "%-126d|", false, 99, 0},  // 130 wraps to -126 in the 8-bit field
        {L"%100d|", "%100d|", false, -99, 0},  // wider than the work area
        {L"%.100d", "%.100d", false, 1, 0},
        {L"%f", "%f", true, 0, 3.14159},
        {L"%.2f", "%.2f", true, 0, 2.005},
        {L"%.0f", "%f", true, 0, 2.5},  // precision 0 counts as none
        {L"% 10.3f|", "%+10.3f|", true, 0, -1.5},
        {L"%-10.1f|", "%-10.1f|", true, 0, 1.25},
        {L"%010.2f", "%010.2f", true, 0, -3.5},
        {L"%#.0e", "%#e", true, 0, 12345.0},
        {L"%e", "%e", true, 0, 1e-300},
        {L"%E", "%E", true, 0, 6.02e23},
        {L"%g", "%g", true, 0, 0.0001},
        {L"%G", "%G", true, 0, 1e20},
        {L"%#g", "%#g", true, 0, 1.0},
        {L"%a", "%a", true, 0, 1.5},
        {L"%A", "%A", true, 0, -0.75},
        {L"%lf", "%f", true, 0, 7.25},
        {L"%Lf", "%f", true, 0, 7.25},
        {L"%f", "%f", true, 0, 1e300},  // longer than the work area
        {L"%.100f", "%.100f", true, 0, 1.0 / 3.0},
    };
    for (const NUMBERCASE& row : cases) {
        SCOPED_TRACE(row.narrow);
        // Roomy enough for the longest row: 1e300 printed with %f takes 301 digits, a point and
        // six decimals, 308 characters in all.
        std::vector<char> expected(1024);
        std::wstring actual;
        if (row.isDouble) {
            std::snprintf(expected.data(), expected.size(), row.narrow, row.real);
            actual = Format(row.wide, row.real);
        } else {
            std::snprintf(expected.data(), expected.size(), row.narrow, row.integer);
            actual = Format(row.wide, row.integer);
        }
        EXPECT_EQ(actual, Widen(expected.data()));
    }
}

TEST(FormatWide, NumbersMixWithTextAndStars) {
    char expected[64];
    std::snprintf(expected, sizeof(expected), "[%+-8.3f][%06x]", 2.5, 255);
    // Stars take their arguments in the order width, precision, value: 8 and 3 belong to 2.5, and
    // 6 to 255. The text is +2.500 with two blanks behind it in the first brackets and 0000ff in
    // the second.
    EXPECT_EQ(Format(L"[% -*.*f][%0*x]", 8, 3, 2.5, 6, 255), Widen(expected));
}

// The limit counts the terminating NUL, so a text of four characters needs a limit of 5. Where
// bufferStart is built with an explicit length it includes that NUL, which is then compared too; a
// plain literal would end before it.
struct LIMITCASE {
    int limit;
    const wchar_t* format;
    const wchar_t* argument;
    int result;
    std::wstring bufferStart;  // the characters the buffer must start with
};

TEST(FormatWide, ReportsTruncationAndKeepsTheFittingPrefix) {
    // Rows without a conversion pass a null argument that the format does not read. Padding is cut
    // like any other text: with limit 5, ab filled to width 5 is stored completely, yet the result
    // is -1 because its NUL has no room.
    const std::vector<LIMITCASE> cases = {
        {4, L"abcd", nullptr, -1, L"abcd"},  // the NUL does not fit
        {4, L"abc", nullptr, 3, std::wstring(L"abc\0", 4)},
        {5, L"abcd", nullptr, 4, std::wstring(L"abcd\0", 5)},
        {3, L"abcdef", nullptr, -1, L"abc"},
        {0, L"", nullptr, -1, L""},  // even the empty text needs its NUL
        {1, L"", nullptr, 0, std::wstring(L"\0", 1)},
        {4, L"x%s", L"abcdef", -1, L"xabc"},  // a piece is copied as far as it fits
        {5, L"%5s", L"ab", -1, L"   ab"},
        {5, L"%-5s", L"ab", -1, L"ab   "},
        {6, L"%-5s", L"ab", 5, std::wstring(L"ab   \0", 6)},
    };
    for (const LIMITCASE& row : cases) {
        SCOPED_TRACE(::testing::Message() << "limit " << row.limit);
        // Larger than any limit in the table, so that a write past the limit lands on a filler
        // character and is noticed instead of leaving the array.
        std::vector<wchar_t> buffer(16, L'#');
        int result = DRAVIX::FormatWideArgs(buffer.data(), row.limit, row.format, row.argument);
        EXPECT_EQ(result, row.result);
        EXPECT_EQ(std::wstring(buffer.data(), row.bufferStart.size()), row.bufferStart);
        // Nothing is written past the limit.
        for (std::size_t i = static_cast<std::size_t>(row.limit); i < buffer.size(); ++i) {
            EXPECT_EQ(buffer[i], L'#') << "position " << i;
        }
    }
}

TEST(FormatWide, TruncatedNumbersStayWithinTheLimit) {
    // The numbers have seven characters and the limit is 4, so four are kept without a NUL.
    // Position 4 is the first one the formatter must leave alone.
    std::vector<wchar_t> buffer(8, L'#');
    EXPECT_EQ(DRAVIX::FormatWideArgs(buffer.data(), 4, L"%d", 1234567), -1);
    EXPECT_EQ(std::wstring(buffer.data(), 4), L"1234");
    EXPECT_EQ(buffer[4], L'#');
    EXPECT_EQ(DRAVIX::FormatWideArgs(buffer.data(), 4, L"%.1f", 12345.5), -1);
    EXPECT_EQ(std::wstring(buffer.data(), 4), L"1234");
    EXPECT_EQ(buffer[4], L'#');
}

// The retry loop every caller uses: grow until the result is non-negative.
TEST(FormatWide, RetryWithLargerBufferGivesTheWholeText) {
    // The whole text needs 14 characters and a NUL, so sizes 2, 4 and 8 fail and 16 succeeds. The
    // start size must not be 0, since doubling would leave it at 0 and the loop would not end.
    std::vector<wchar_t> buffer(2);
    int result;
    // The arguments are passed afresh on every attempt, so no half-read argument list is carried
    // over from a failed one.
    while ((result = DRAVIX::FormatWideArgs(buffer.data(), static_cast<int>(buffer.size()), L"%s-%05d-%S", L"cell", 42,
                                            "end")) < 0) {
        buffer.resize(buffer.size() * 2);
    }
    EXPECT_EQ(result, 14);
    EXPECT_EQ(std::wstring(buffer.data()), L"cell-00042-end");
}

TEST(FormatWide, StoresTheCountProducedSoFar) {
    // Starting from -1 shows whether a count was stored at all, because a stored count cannot be
    // negative here.
    int first = -1;
    int second = -1;
    // The conversion takes a pointer to int and prints nothing itself. The first count is 2 for
    // ab; the second adds three letters and a field of width 5, which makes 10.
    EXPECT_EQ(Format(L"ab%ncde%5d%n!", &first, 7, &second), L"abcde    7!");
    EXPECT_EQ(first, 2);
    EXPECT_EQ(second, 10);

    // The count includes what did not fit.
    std::vector<wchar_t> buffer(4);
    int count = -1;
    // Formatting goes on after the limit is reached: three characters are stored, but the later
    // conversion still runs and sees all six.
    EXPECT_EQ(DRAVIX::FormatWideArgs(buffer.data(), 3, L"abcdef%n", &count), -1);
    EXPECT_EQ(count, 6);
}

}  // namespace
