/*
 * Checks STRING and the free functions that work on it: searching, case mapping, trimming,
 * replacing, splitting, formatting and narrowing. Many tests are tables of inputs and expected
 * results walked by a loop or by a parameterized test, so a new case is usually a new row. Results
 * pass through Text, which gives a standard string to compare, and calls that should fail run
 * inside CatchException, whose result carries the reason and index. FindText is also compared with
 * std::wstring::find on generated texts. The tests share no changing state, so they can run in any
 * order.
 */
#include <gtest/gtest.h>

#include "support/CatchException.h"
#include "support/StringForms.h"
#include "tools/CaseTable.h"
#include "tools/String.h"
#include "tools/TextSearch.h"

using namespace DRAVIX;
using DRAVIX::TESTING::CatchException;
using DRAVIX::TESTING::Text;

namespace {

// Copies the pieces into standard strings so that a whole list is compared in one expectation, in
// order and in number.
std::vector<std::wstring> Pieces(const DYNARRAY<STRING>& aPieces) {
    std::vector<std::wstring> pieces;
    for (int i = 0; i < aPieces.GetSize(); ++i) pieces.push_back(Text(aPieces[i]));
    return pieces;
}

// Null is treated differently by the two constructors: a null wide pointer gives an empty string,
// while a null narrow pointer fails an assertion. The casts pick the overload.
TEST(String, ConstructionAndAssignment) {
    EXPECT_EQ(Text(STRING()), L"");
    EXPECT_EQ(Text(STRING(static_cast<const wchar_t*>(nullptr))), L"");
    EXPECT_EQ(Text(STRING("\xe9t\xff")), L"\u00e9t\u00ff");  // bytes widen to the same code
    STRING text(L"abc");
    STRING copy(text);
    copy += L"d";
    EXPECT_EQ(Text(text), L"abc");
    text = copy;
    text = text;
    EXPECT_EQ(Text(text), L"abcd");
    // The source lies inside the storage being replaced, so the assignment must read it before
    // that storage is overwritten or released. Skipping two characters of "abcd" leaves "cd".
    text = text.GetBuffer() + 2;  // assigning a text that lives in the string itself
    EXPECT_EQ(Text(text), L"cd");
    text = static_cast<const wchar_t*>(nullptr);
    EXPECT_EQ(text.Length(), 0);
    auto caught = CatchException([] { STRING bad(static_cast<const char*>(nullptr)); });
    // rfind with position 0 matches just at the start, so this is a prefix test. The message goes
    // on with a line number, which would change with edits to the asserting source.
    EXPECT_EQ(caught.reason.rfind(L"AssertIsTrue failed:  aBuffer != null, line ", 0), 0u);
}

TEST(String, Concatenation) {
    STRING text("ab");
    EXPECT_EQ(Text(text + STRING(L"c") + L"d" + "e"), L"abcde");
    EXPECT_EQ(Text(text + 42), L"ab42");
    EXPECT_EQ(Text(text + -7), L"ab-7");
    text += text;  // appending a string to itself doubles it
    EXPECT_EQ(Text(text), L"abab");
    text += L"";
    text += STRING();
    EXPECT_EQ(Text(text), L"abab");
    // The appended text is the string's own tail, so it must survive any move of the buffer while
    // the string grows: "abab" plus "bab" gives "ababbab".
    text += text.GetBuffer() + 1;
    EXPECT_EQ(Text(text), L"ababbab");
    STRING longer;
    // A thousand single appends force the string to grow from empty. The last index is 999, and
    // 999 % 26 is 11, so the final character is 'l'.
    for (int i = 0; i < 1000; ++i) longer += static_cast<wchar_t>(L'a' + i % 26);
    EXPECT_EQ(longer.Length(), 1000);
    EXPECT_EQ(longer.CharAt(999), L'a' + 999 % 26);
    // Four characters are offered, but the third is NUL, so two are added and the length goes from
    // 1000 to 1002, not 1004.
    longer.Append(L"xy\0z", 4);  // the string ends at an embedded NUL
    EXPECT_EQ(longer.Length(), 1002);
}

TEST(String, ModifiableBufferChangesCharactersInPlace) {
    STRING text(L"hello");
    // A write through the non-const GetBuffer must reach the string itself, and the following
    // append must keep it.
    text.GetBuffer()[0] = L'j';
    text += L"y";
    EXPECT_EQ(Text(text), L"jelloy");
    STRING empty;
    EXPECT_EQ(empty.GetBuffer()[0], L'\0');
    EXPECT_EQ(Text(STRING(L"a.b").Replace(L'.', L'\0')), L"a");  // a NUL ends the string
}

// Permanent text is shared, never changed: every way of changing a string that refers to it
// changes only that string, and copies keep reading the text.
TEST(String, PermanentTextIsNeverChanged) {
    // Made once, as a program-wide table of such strings would; its storage is never released.
    static STRING* permanentText = [] {
        STRING* text = new STRING(L"<td>");
        text->MakePermanent();
        return text;
    }();
    // as_const selects the const GetBuffer, which reads the shared text in place. The non-const
    // one hands out writable characters, so for permanent text it has to give the string storage
    // of its own, as the third change below requires.
    const wchar_t* permanent = std::as_const(*permanentText).GetBuffer();
    // Each entry is one way to change a string and must leave something other than "<td>", because
    // the loop checks that the changed string differs. Lambdas without captures convert to these
    // plain function pointers.
    const std::vector<void (*)(STRING&)> changes = {
        [](STRING& s) { s += L'x'; },
        [](STRING& s) { s += L"xy"; },
        [](STRING& s) { s.GetBuffer()[0] = L'x'; },
        [](STRING& s) { s = L"x"; },
        [](STRING& s) { s = "x"; },
        [](STRING& s) {
            // Reserve by itself leaves the text as it was, so an append follows to make the change
            // visible and to write into the reserved space.
            s.Reserve(100);
            s += L"x";
        },
        [](STRING& s) { s = s.Replace(L'<', L'x'); },
        [](STRING& s) { s.Reset(); },
        [](STRING& s) { s.Format(L"%s!", s.GetBuffer()); },
    };
    for (size_t i = 0; i < changes.size(); ++i) {
        STRING text(*permanentText);
        // Equal addresses show that the copy refers to the permanent text and did not duplicate
        // it. Without this check the rest of the loop would also pass for strings that copy their
        // text.
        EXPECT_EQ(std::as_const(text).GetBuffer(), permanent) << i;
        // Copies are made both by construction and by assignment, before the change, so that both
        // must still read "<td>" afterwards.
        STRING copy(text);
        STRING assigned;
        assigned = text;
        changes[i](text);
        EXPECT_EQ(std::wstring(permanent), L"<td>") << i;
        EXPECT_EQ(Text(copy), L"<td>") << i;
        EXPECT_EQ(Text(assigned), L"<td>") << i;
        EXPECT_NE(Text(text), L"<td>") << i;
        // Operations that return a new string must also work from shared text without writing to
        // it.
        EXPECT_EQ(Text(copy.Replace(L'd', L'h')), L"<th>") << i;
        EXPECT_EQ(Text(copy + L"x"), L"<td>x") << i;
    }
}

TEST(String, SetLengthFixesTextWrittenInPlace) {
    STRING text;
    text.Reserve(5);
    wchar_t* buffer = text.GetBuffer();
    for (int i = 0; i < 5; ++i) buffer[i] = static_cast<wchar_t>(L'a' + i);
    // The loop writes five characters and no NUL after them. SetLength is what turns them into the
    // string's text, so it must follow the writes and stay within the reserved size.
    text.SetLength(5);
    EXPECT_EQ(Text(text), L"abcde");
    text.SetLength(2);
    EXPECT_EQ(Text(text), L"ab");
    // After the cut to two characters, the append has to start at index 2, giving "abz" with
    // nothing left of the old "cde".
    text += L"z";
    EXPECT_EQ(Text(text), L"abz");
}

TEST(String, Queries) {
    STRING text(L"ab");
    // 195 is 97 + 98, the codes of 'a' and 'b' added up.
    EXPECT_EQ(text.HashCode(), 195);
    EXPECT_EQ(STRING().HashCode(), 0);
    // The index equal to the length is allowed and reads as NUL. An index past it throws, as
    // IndexOfStartOutOfRangeThrows checks.
    EXPECT_EQ(text.CharAt(2), L'\0');
    EXPECT_TRUE(text.IsEqual("ab"));
    EXPECT_TRUE(text.IsEqual(STRING(L"ab")));
    EXPECT_FALSE(text.IsEqual("abc"));
    EXPECT_FALSE(text.IsEqual("a"));
    EXPECT_FALSE(text.IsEqual("AB"));
    EXPECT_TRUE(STRING().IsEqual(static_cast<const wchar_t*>(nullptr)));
    // IsEqual widens a narrow byte without its sign, so 0xE9 equals U+00E9. The searches and
    // StartsWith and EndsWith differ here: they extend the sign.
    EXPECT_TRUE(STRING(L"\u00e9").IsEqual("\xe9"));
}

// One search and its expected position. Storing the call itself lets a single table cover the
// overloads for characters, strings and narrow text, with and without a start.
struct IndexCase {
    const wchar_t* text;
    std::function<int(const STRING&)> search;
    int expected;
};

class StringIndexOf : public ::testing::TestWithParam<IndexCase> {};

TEST_P(StringIndexOf, FindsFirstPosition) {
    EXPECT_EQ(GetParam().search(STRING(GetParam().text)), GetParam().expected);
}

// A start equal to the length is valid and finds nothing, as with 6 in "abcabc". An empty or null
// needle gives -1, unlike std::wstring::find, which finds an empty needle at the start position.
// Searching for NUL does not find the end of the text. In the nine a's followed by b, "aab" must
// end at index 9, so it starts at 7.
INSTANTIATE_TEST_SUITE_P(
    Cases, StringIndexOf,
    ::testing::Values(IndexCase{L"abcabc", [](const STRING& s) { return s.IndexOf(L'c', 0); }, 2},
                      IndexCase{L"abcabc", [](const STRING& s) { return s.IndexOf('c', 3); }, 5},
                      IndexCase{L"abcabc", [](const STRING& s) { return s.IndexOf(L'c', 6); }, -1},
                      IndexCase{L"abc", [](const STRING& s) { return s.IndexOf(L'\0', 0); }, -1},
                      // A byte above 0x7F is sign-extended and does not find the character of the same code.
                      IndexCase{L"x\u00e9", [](const STRING& s) { return s.IndexOf('\xe9', 0); }, -1},
                      IndexCase{L"x\uffe9", [](const STRING& s) { return s.IndexOf('\xe9', 0); }, 1},
                      IndexCase{L"abcabc", [](const STRING& s) { return s.IndexOf(STRING(L"ca")); }, 2},
                      IndexCase{L"abcabc", [](const STRING& s) { return s.IndexOf(STRING(L"bc"), 2); }, 4},
                      IndexCase{L"abc", [](const STRING& s) { return s.IndexOf(STRING()); }, -1},
                      IndexCase{L"abc", [](const STRING& s) { return s.IndexOf(""); }, -1},
                      IndexCase{L"abc", [](const STRING& s) { return s.IndexOf(static_cast<const char*>(nullptr)); },
                                -1},
                      IndexCase{L"abc", [](const STRING& s) { return s.IndexOf("abcd"); }, -1},
                      IndexCase{L"aaaaaaaaab", [](const STRING& s) { return s.IndexOf("aab"); }, 7},
                      IndexCase{L"ab", [](const STRING& s) { return s.IndexOf("b", 2); }, -1}));

TEST(String, IndexOfFindsPatternsInRepetitiveText) {
    // Long runs of near matches push the search onto its linear fallback.
    STRING text;
    for (int i = 0; i < 20000; ++i) text += L'a';
    STRING needle;
    for (int i = 0; i < 500; ++i) needle += L'a';
    STRING tail = needle + L"b";
    text += L"b";
    // The 500 a's of the needle must be the last 500 before the single b, so the match starts at
    // 19500. The next search fails on its last character wherever it gets that far, and the third
    // matches at its own start position.
    EXPECT_EQ(text.IndexOf(tail), 20000 - 500);
    EXPECT_EQ(text.IndexOf(needle + L"c"), -1);
    EXPECT_EQ(text.IndexOf(needle, 100), 100);
}

// The search compares the first and last characters of the needle at sixteen places at once and
// then the places that match in full, so texts of every length around those blocks, of a few
// characters (some sharing a low byte, NULs, markup), are checked against the standard library's
// search, for needles taken from the text and made up; then texts where every place matches
// at both ends, which the search finishes with its linear fallback.
TEST(String, FindTextAgreesWithAPlainSearch) {
    // U+0161 has the low byte of 'a' (0x61) and U+013C that of '<' (0x3C), so a comparison that
    // looked at low bytes alone would report false matches. FindText gets explicit lengths, so NUL
    // is an ordinary character here.
    const wchar_t alphabet[] = {L'a', L'b', L'<', L'>', L'\u0161', L'\u013c', L'\0'};
    // The fixed seed makes each run check the same texts, so a reported round can be reproduced.
    unsigned int seed = 12345;
    auto next = [&seed](unsigned int aBound) {
        seed = seed * 1103515245u + 12345u;
        // The upper bits are used because the low bits of such a generator repeat after short
        // periods.
        return (seed >> 16) % aBound;
    };
    for (int round = 0; round < 4000; ++round) {
        std::wstring text(next(100), L'a');
        for (wchar_t& c : text) c = alphabet[next(7)];
        std::wstring needle;
        // The test for an empty text comes first because next(0) would divide by zero. Half of the
        // remaining rounds take the needle from the text, so that matches are common.
        if (!text.empty() && next(2) == 0) {
            size_t from = next(static_cast<unsigned int>(text.size()));
            // substr stops at the end of the text, so a needle taken near the end may be shorter
            // than asked. It still has at least one character, because from is below the size.
            needle = text.substr(from, 1 + next(8));
        } else {
            needle.assign(1 + next(6), L'a');
            for (wchar_t& c : needle) c = alphabet[next(7)];
        }
        size_t expected = text.find(needle);
        int found =
            FindText(text.data(), static_cast<int>(text.size()), needle.data(), static_cast<int>(needle.size()));
        ASSERT_EQ(found, expected == std::wstring::npos ? -1 : static_cast<int>(expected)) << "round " << round;
    }
    const std::wstring needle = L"abaaaaaaaaaa";
    // The needle begins and ends with 'a', so in a run of a's only its 'b' rules a place out. The
    // expected results are no match, a match at 3000 behind the whole run, and one at 1500 with
    // more a's after it.
    for (const std::wstring& text : {std::wstring(3000, L'a'), std::wstring(3000, L'a') + needle,
                                     std::wstring(1500, L'a') + needle + std::wstring(1500, L'a')}) {
        size_t expected = text.find(needle);
        int found =
            FindText(text.data(), static_cast<int>(text.size()), needle.data(), static_cast<int>(needle.size()));
        EXPECT_EQ(found, expected == std::wstring::npos ? -1 : static_cast<int>(expected)) << text.size();
    }
}

TEST(String, IndexOfStartOutOfRangeThrows) {
    STRING text(L"abc");
    // The valid starts for "abc" are 0 to 3, so these are the nearest bad values on either side.
    // The exception's index must be the start that was passed, for the character and the text
    // search alike.
    for (int start : {-1, 4}) {
        auto caught = CatchException([&] { text.IndexOf(L'a', start); });
        EXPECT_EQ(caught.reason, L"DYNARRAY<ANYTYPE>::operator[](int index):  Index out of bounds");
        EXPECT_EQ(caught.index, start);
        EXPECT_EQ(CatchException([&] { text.IndexOf("a", start); }).index, start);
    }
    auto caught = CatchException([&] { text.CharAt(4); });
    EXPECT_EQ(caught.reason, L"DYNARRAY<ANYTYPE>::operator[](int index):  Index out of bounds");
    EXPECT_EQ(caught.index, 4);
}

TEST(String, StartsAndEndsWith) {
    // The last character is what the byte 0xE9 becomes when its sign is extended to 16 bits: -23
    // is 0xFFE9. That is why "c\xe9" matches here, while U+00E9 in the last check does not.
    STRING text(L"abc\uffe9");
    EXPECT_TRUE(text.StartsWith("ab"));
    EXPECT_TRUE(text.StartsWith(""));
    EXPECT_TRUE(text.StartsWith(nullptr));
    EXPECT_FALSE(text.StartsWith("abd"));
    EXPECT_FALSE(STRING(L"a").StartsWith("ab"));
    EXPECT_TRUE(text.EndsWith("c\xe9"));
    EXPECT_TRUE(text.EndsWith(""));
    EXPECT_FALSE(text.EndsWith("xabc\xe9"));
    EXPECT_FALSE(STRING(L"\u00e9").EndsWith("\xe9"));
}

// A row with a null reason expects the text in expected. Otherwise the call must throw with that
// reason, and value is the index it reports.
struct SubstringCase {
    int start;
    int end;  // -1: the one-argument form
    const wchar_t* expected;
    const wchar_t* reason;
    int value;
};

class StringSubstring : public ::testing::TestWithParam<SubstringCase> {};

TEST_P(StringSubstring, ReturnsOrThrows) {
    const SubstringCase& c = GetParam();
    STRING text(L"abcd");
    STRING result;
    auto caught =
        CatchException([&] { result = c.end < 0 ? text.Substring(c.start) : text.Substring(c.start, c.end); });
    if (c.reason == nullptr) {
        EXPECT_FALSE(caught.thrown);
        EXPECT_EQ(Text(result), c.expected);
    } else {
        EXPECT_EQ(caught.name, "BOUNDSEXCEPTION");
        EXPECT_EQ(caught.reason, c.reason);
        EXPECT_EQ(caught.index, c.value);
    }
}

const wchar_t* const kTwoArgumentReason = L"STRING::Substring(int startChar, int endChar) const:  Index out of bounds";

// End is exclusive, and a start equal to the length gives an empty string. The end is checked
// against the length first: 5, 5 reports the end message, while 3, 1 and -1, 2 report the start.
INSTANTIATE_TEST_SUITE_P(
    Cases, StringSubstring,
    ::testing::Values(
        SubstringCase{2, 2, L"", nullptr, 0}, SubstringCase{0, 4, L"abcd", nullptr, 0},
        SubstringCase{1, 3, L"bc", nullptr, 0}, SubstringCase{0, 5, nullptr, L"endChar extends past end of string.", 5},
        SubstringCase{5, 5, nullptr, L"endChar extends past end of string.", 5},
        SubstringCase{3, 1, nullptr, kTwoArgumentReason, 3}, SubstringCase{-1, 2, nullptr, kTwoArgumentReason, -1},
        SubstringCase{4, -1, L"", nullptr, 0}, SubstringCase{1, -1, L"bcd", nullptr, 0},
        SubstringCase{5, -1, nullptr, L"Start char > end char", 5},
        SubstringCase{-1, -1, nullptr, L"STRING::Substring(int startChar) const:  Index out of bounds.", -1}));

struct CaseMappingRow {
    wchar_t character;
    wchar_t lower;
    wchar_t upper;
};

TEST(String, CaseMappingFollowsTheSimpleUnicodeMapping) {
    // The mapping is not reversible: U+0130 lowers to 'i' but U+0131 rises to 'I', and final sigma
    // U+03C2 rises to U+03A3, whose lower case is another letter. The Roman numeral U+2160 and
    // circled letter U+24B6 are expected back unchanged, although Unicode pairs them with small
    // forms.
    const CaseMappingRow rows[] = {
        {L'A', L'a', L'A'},       {L'z', L'z', L'Z'},       {L'1', L'1', L'1'},
        {0x00C9, 0x00E9, 0x00C9}, {0x00FF, 0x00FF, 0x0178}, {0x00DF, 0x00DF, 0x00DF},  // sharp s: no simple upper
        {0x0130, 0x0069, 0x0130}, {0x0131, 0x0131, 0x0049}, {0x0391, 0x03B1, 0x0391},
        {0x03C2, 0x03C2, 0x03A3}, {0x0416, 0x0436, 0x0416}, {0x1F80, 0x1F80, 0x1F88},
        {0x01C4, 0x01C6, 0x01C4}, {0x01C5, 0x01C6, 0x01C4}, {0x01C8, 0x01C9, 0x01C7},
        {0x01CB, 0x01CC, 0x01CA}, {0x01F2, 0x01F3, 0x01F1}, {0x1F88, 0x1F88, 0x1F88},  // other title case: unchanged
        {0x2160, 0x2160, 0x2160}, {0x24B6, 0x24B6, 0x24B6}, {0xFF21, 0xFF41, 0xFF21},
        {0xFF41, 0xFF41, 0xFF21}, {0x00AA, 0x00AA, 0x00AA}, {0x0345, 0x0345, 0x0345},
    };
    for (const CaseMappingRow& row : rows) {
        EXPECT_EQ(ToLowerChar(row.character), row.lower) << std::hex << static_cast<int>(row.character);
        EXPECT_EQ(ToUpperChar(row.character), row.upper) << std::hex << static_cast<int>(row.character);
    }
    // U+10400 has a lower case in Unicode, but it lies above the 16-bit range and is expected to
    // stay as it is.
    EXPECT_EQ(ToLowerChar(static_cast<wchar_t>(0x10400)), static_cast<wchar_t>(0x10400));
    EXPECT_EQ(Text(STRING(L"Hello \u00c9T\u00e9").ToLowerCase()), L"hello \u00e9t\u00e9");
    EXPECT_EQ(Text(STRING(L"Hello \u00c9T\u00e9").ToUpperCase()), L"HELLO \u00c9T\u00c9");
    EXPECT_EQ(Text(STRING().ToUpperCase()), L"");
}

TEST(String, CompareIgnoreCase) {
    struct Row {
        const wchar_t* a;
        const wchar_t* b;
        int expected;
    };
    // The result is exactly -1, 0 or 1, and a prefix sorts before the longer text. Letters match
    // without regard to case but are ordered by their original codes, so mixed-case text does not
    // come out in dictionary order.
    const Row rows[] =
        {
            {L"", L"", 0},        {L"abc", L"ABC", 0}, {L"\u00e9", L"\u00c9", 0},
            {L"abc", L"abd", -1}, {L"abd", L"ABC", 1}, {L"ab", L"abc", -1},
            {L"abc", L"AB", 1},   {L"a", L"B", 1},  // stops at a/B, then compares the unmapped codes: 'a' > 'B'
            {L"B", L"a", -1},
        };
    for (const Row& row : rows) EXPECT_EQ(CompareIgnoreCase(row.a, row.b), row.expected) << "a=" << row.a;
    auto caught = CatchException([] { CompareIgnoreCase(nullptr, L"x"); });
    EXPECT_EQ(caught.reason.rfind(L"AssertIsTrue failed:  aStr != null && bStr != null, line ", 0), 0u);
}

TEST(String, TrimRemovesOnlySeparators) {
    struct Row {
        const wchar_t* text;
        const wchar_t* expected;
    };
    // Tabs and line breaks are not separators, so " \tx\t " loses its outer spaces and keeps the
    // tabs. Separators inside the text stay. U+200B is removed, while its neighbour U+200C is not.
    const Row rows[] = {
        {L" \tx\t ", L"\tx\t"},
        {L"\u00a0x\u3000", L"x"},
        {L"\u2000\u200b\u2028\u2029 a b \u2029", L"a b"},
        {L"\r\nx\r\n", L"\r\nx\r\n"},
        {L"   ", L""},
        {L"", L""},
        {L"\u200c", L"\u200c"},
    };
    for (const Row& row : rows) EXPECT_EQ(Text(STRING(row.text).Trim()), row.expected);
    // IsSeparator, which readers that look at a first character ask, names exactly these.
    for (wchar_t c = 0; c < 0x3100; ++c) {
        // The loop runs past U+3000, the highest separator listed, so an extra character accepted
        // below 0x3100 would be noticed too.
        const bool listed =
            c == 0x20 || c == 0xa0 || (c >= 0x2000 && c <= 0x200b) || c == 0x2028 || c == 0x2029 || c == 0x3000;
        EXPECT_EQ(listed, STRING::IsSeparator(c)) << static_cast<unsigned>(c);
    }
}

TEST(String, FromWideTakesTheCharactersUpToTheFirstNul) {
    EXPECT_EQ(Text(FromWide(std::wstring(L"caf\u00e9 \U0001F600"))), L"caf\u00e9 \U0001F600");
    // The explicit length keeps the NUL and "cd" in the std::wstring. Without it the source would
    // already end after "ab" and the check would prove nothing.
    EXPECT_EQ(FromWide(std::wstring(L"ab\0cd", 5)).Length(), 2);
    EXPECT_EQ(FromWide(std::wstring()).Length(), 0);
}

TEST(String, ReplaceAndReplaceAll) {
    EXPECT_EQ(Text(STRING(L"a.b.c").Replace(L'.', L'/')), L"a/b/c");
    struct Row {
        const wchar_t* text;
        const wchar_t* find;
        const wchar_t* replacement;
        const wchar_t* expected;
    };
    // Matches are taken from left to right without overlap, so "aaaa" holds two of "aa". An empty
    // search text matches nothing and leaves the string unchanged.
    const Row rows[] = {
        {L"a<b<c", L"<", L"&lt;", L"a&lt;b&lt;c"},
        {L"aaa", L"a", L"aa", L"aaaaaa"},  // inserted text is never rescanned
        {L"aaaa", L"aa", L"b", L"bb"},
        {L"abc", L"x", L"y", L"abc"},
        {L"abc", L"abc", L"", L""},
        {L"abc", L"", L"y", L"abc"},
    };
    for (const Row& row : rows) {
        EXPECT_EQ(Text(ReplaceAll(STRING(row.text), STRING(row.find), STRING(row.replacement))), row.expected);
    }
}

TEST(String, TokenizeHonoursQuotes) {
    struct Row {
        const wchar_t* text;
        const wchar_t* delimiters;
        std::vector<std::wstring> expected;
    };
    // Any character of the delimiter string separates, and runs of them give no empty pieces.
    // Inside quotes a doubled quote stands for one, so the second row yields say "hi". An empty
    // quoted piece is dropped, quotes in mid-word join what surrounds them, and an unclosed quote
    // runs to the end.
    const Row rows[] = {
        {L"a \"b c\" d", L" ", {L"a", L"b c", L"d"}},
        {L"\"say \"\"hi\"\"\" x", L" ", {L"say \"hi\"", L"x"}},
        {L"  a,,b ", L" ,", {L"a", L"b"}},
        {L"\"\" x", L" ", {L"x"}},
        {L"a\"\"b", L" ", {L"ab"}},
        {L"prog -Dravix \"in file.html\" out.html", L" ", {L"prog", L"-Dravix", L"in file.html", L"out.html"}},
        {L"\"open ended", L" ", {L"open ended"}},
        {L"", L" ", {}},
    };
    for (const Row& row : rows) {
        DYNARRAY<STRING> pieces;
        Tokenize(pieces, STRING(row.text), STRING(row.delimiters));
        EXPECT_EQ(Pieces(pieces), row.expected) << "text: " << row.text;
    }
    DYNARRAY<STRING> pieces;
    pieces.Add(STRING("kept"));
    Tokenize(pieces, STRING("x"), STRING(" "));
    EXPECT_EQ(Pieces(pieces), (std::vector<std::wstring>{L"kept", L"x"}));  // appends
}

TEST(String, SplitIgnoresQuotes) {
    DYNARRAY<STRING> pieces;
    // Here a quote is an ordinary character, so the space inside the quotes splits too. The double
    // semicolon gives no empty piece.
    Split(pieces, STRING(L"a \"b c\";;d"), STRING(L" ;"));
    EXPECT_EQ(Pieces(pieces), (std::vector<std::wstring>{L"a", L"\"b", L"c\"", L"d"}));
}

TEST(String, FormatGrowsTheScratchBuffer) {
    STRING text;
    text.Format(L"%s=%i", L"n", 42);
    EXPECT_EQ(Text(text), L"n=42");
    std::wstring longText(5000, L'x');
    // %s takes wide text and %S narrow text. The result has 1 + 5000 + 1 + 4 + 1 = 5007
    // characters, the length checked at the end.
    text.Format(L"[%s|%S]", longText.c_str(), "tail");
    EXPECT_EQ(Text(text), L"[" + longText + L"|tail]");
    // The argument points into the string being assigned, so the result must be complete before
    // the old text is replaced.
    text.Format(L"%s", text.GetBuffer());  // formatting a string's own text into it
    EXPECT_EQ(text.Length(), 5007);
}

TEST(String, ToNarrowReplacesWideCharacters) {
    DYNARRAY<char> narrow;
    narrow.Add('z');
    STRING(L"a\u00ff\u20acb").ToNarrow(narrow);
    // The five entries are four characters and the closing NUL; the 'z' added before is replaced,
    // unlike with Tokenize, which appends. U+00FF still fits in a byte, while U+20AC does not and
    // becomes '_'.
    ASSERT_EQ(narrow.GetSize(), 5);
    EXPECT_STREQ(narrow.GetData(), "a\xff_b");
}

}  // namespace
