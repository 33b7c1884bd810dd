/*
 * Checks RegexReplaceAll, which takes a pattern as an ordered array of pieces, and the three
 * cleanup operations built on such patterns. Most tests are tables: a loop turns a row into STRING
 * values, runs the replacement and compares the result as a std::wstring, with SCOPED_TRACE naming
 * the row that failed. The cleanup tables come first, then the meaning of the single piece forms,
 * and last the rules for replaced text, empty matches and malformed pieces.
 */
#include "tools/Regex.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "support/CatchException.h"
#include "support/StringForms.h"
#include "tools/Exception.h"

using namespace DRAVIX;
using DRAVIX::TESTING::Text;

namespace {

// The split into pieces carries meaning, because a suffix applies to its whole piece: "ab*" as one
// piece repeats "ab", while "a" followed by "b*" would repeat just "b".
DYNARRAY<STRING> Pieces(std::initializer_list<const wchar_t*> aPieces) {
    DYNARRAY<STRING> pattern;
    for (const wchar_t* piece : aPieces) pattern.Add(STRING(piece));
    return pattern;
}

std::wstring Replace(const std::wstring& aText, std::initializer_list<const wchar_t*> aPieces,
                     const wchar_t* aReplacement, bool aDotMatchesNewline) {
    return Text(RegexReplaceAll(STRING(aText.c_str()), Pieces(aPieces), STRING(aReplacement), aDotMatchesNewline));
}

// The texts reach STRING through c_str, so a row cannot hold a NUL character: the text would end
// there.
struct CLEANUPCASE {
    const char* what;
    std::wstring text;
    std::wstring expected;
};

// Each cleanup table is run both through the named operation and through RegexReplaceAll
// with the exposed pattern, so the two cannot drift apart.
void CheckCleanup(const std::vector<CLEANUPCASE>& aCases, const DYNARRAY<STRING>& aPattern, const wchar_t* aReplacement,
                  bool aDotMatchesNewline, const std::function<STRING(const STRING&)>& aNamed) {
    // The checks in this loop are EXPECTs, so a failing row does not keep the later rows from
    // running.
    for (const CLEANUPCASE& row : aCases) {
        SCOPED_TRACE(row.what);
        STRING text(row.text.c_str());
        EXPECT_EQ(Text(aNamed(text)), row.expected);
        EXPECT_EQ(Text(RegexReplaceAll(text, aPattern, STRING(aReplacement), aDotMatchesNewline)), row.expected);
    }
}

// The optional slash piece accepts one slash and fails on two, which is why "<br//>" stays as it
// is. A tag already in the form "<br />" is replaced by itself, so a second run changes nothing.
TEST(RegexPatterns, BreakTags) {
    const std::vector<CLEANUPCASE> cases = {
        {"plain", L"a<br>b", L"a<br />b"},
        {"with slash", L"a<br/>b", L"a<br />b"},
        {"blank and slash", L"a<br />b", L"a<br />b"},
        {"blanks inside brackets", L"a< br >b", L"a<br />b"},
        {"all white space kinds", L"a<\t br\n/\r\v\f>b", L"a<br />b"},
        {"several", L"<br><br/>x< br / >", L"<br /><br />x<br />"},
        {"two slashes not matched", L"a<br//>b", L"a<br//>b"},
        {"upper case not matched", L"a<BR>b<Br/>", L"a<BR>b<Br/>"},
        {"longer tag name not matched", L"<bra>", L"<bra>"},
        {"unfinished tag at end", L"ab<br", L"ab<br"},
        {"unfinished tag with blank", L"ab<br ", L"ab<br "},
        {"empty text", L"", L""},
        {"no tags", L"plain text", L"plain text"},
    };
    CheckCleanup(cases, BreakTagPattern(), L"<br />", false, NormaliseBreakTags);
}

// The blank and the attribute text after the second "p" form an optional group. In "<pre>" no
// blank follows the "p", so the attribute piece is skipped too, and the closing bracket is then
// compared with "r" and fails. Without that link the attribute piece would swallow "re" and take
// the tag for a paragraph.
TEST(RegexPatterns, ParagraphBoundaries) {
    const std::vector<CLEANUPCASE> cases = {
        {"adjacent", L"a</p><p>b", L"a<br />b"},
        {"line feed between", L"a</p>\n<p>b", L"a<br />b"},
        {"white space everywhere", L"a< / p >\r\n\t< p >b", L"a<br />b"},
        {"attributes after a blank", L"a</p> <p class=\"x\" align=left>b", L"a<br />b"},
        {"attributes across lines", L"a</p><p\nclass=x\n>b", L"a<br />b"},
        {"blank before the bracket", L"a</p><p >b", L"a<br />b"},
        {"pre is not a paragraph", L"a</p><pre>b", L"a</p><pre>b"},
        {"upper case not matched", L"a</P><P>b", L"a</P><P>b"},
        {"start tag never closed", L"a</p><p class=x", L"a</p><p class=x"},
        {"end tag alone", L"a</p>b", L"a</p>b"},
        {"two boundaries", L"1</p><p>2</p>\n<p id=3>3", L"1<br />2<br />3"},
        {"attribute stops at first bracket", L"</p><p a=1>x>", L"<br />x>"},
        {"empty text", L"", L""},
    };
    // The dot has to match line feeds here, or the attributes in "<p\nclass=x\n>" could not be
    // crossed up to the bracket.
    CheckCleanup(cases, ParagraphBoundaryPattern(), L"<br />", true, NormaliseParagraphBoundaries);
}

// The set is greedy, so a whole run is one match and gives one blank: "a \n b\t\tc" has two
// matches and becomes "a b c".
TEST(RegexPatterns, WhiteSpaceRuns) {
    const std::vector<CLEANUPCASE> cases = {
        {"mixed run", L"a\t\n b", L"a b"},
        {"leading and trailing", L"  a  ", L" a "},
        {"vertical tab, form feed, carriage return", L"a\v\f\rb", L"a b"},
        {"each run separately", L"a \n b\t\tc", L"a b c"},
        {"no-break space is not white space", L"a\u00A0b", L"a\u00A0b"},
        {"only white space", L" \t\r\n", L" "},
        {"empty text", L"", L""},
    };
    CheckCleanup(cases, WhiteSpaceRunPattern(), L" ", false, CondenseWhiteSpaceRuns);
}

TEST(RegexPatterns, ExposeThePiecesTheParserUses) {
    const std::wstring ws = L"[ \t\n\v\f\r]";
    const DYNARRAY<STRING>& paragraph = ParagraphBoundaryPattern();
    // An ASSERT, because the indexes used below would be out of range in a shorter pattern.
    ASSERT_EQ(paragraph.GetSize(), 14);
    EXPECT_EQ(Text(paragraph[0]), L"<");
    EXPECT_EQ(Text(paragraph[11]), ws + L"+??");
    EXPECT_EQ(Text(paragraph[12]), L".*?");
    ASSERT_EQ(BreakTagPattern().GetSize(), 7);
    EXPECT_EQ(Text(BreakTagPattern()[4]), L"/?");
    ASSERT_EQ(WhiteSpaceRunPattern().GetSize(), 1);
    EXPECT_EQ(Text(WhiteSpaceRunPattern()[0]), ws + L"+");
}

// The three patterns in the order the cell-text cleanup applies them, on a realistic cell.
TEST(RegexPatterns, CleanARealisticCell) {
    STRING cell(L"\n  <i>Hello</i><BR>there<br/>\r\n  you</p>\n\n<p align=\"left\">\tnext\u00A0line\n");
    // The innermost call runs first. White space comes last, so it also condenses what surrounds
    // the inserted tags: "<br/>\r\n  you" becomes "<br />\r\n  you" and then "<br /> you". The
    // blank inside "<br />" is a run of one and stays.
    STRING text = CondenseWhiteSpaceRuns(NormaliseParagraphBoundaries(NormaliseBreakTags(cell)));
    EXPECT_EQ(Text(text), L" <i>Hello</i><BR>there<br /> you<br /> next\u00A0line ");
}

struct PIECECASE {
    const char* what;
    std::wstring text;
    std::vector<const wchar_t*> pieces;
    // Decides whether "." and ".*?" may take a line feed or a carriage return; sets and literals
    // are unaffected.
    bool dotMatchesNewline;
    std::wstring expected;  // with every match replaced by "X"
};

std::wstring ReplaceWithX(const PIECECASE& aRow) {
    DYNARRAY<STRING> pattern;
    for (const wchar_t* piece : aRow.pieces) pattern.Add(STRING(piece));
    return Text(RegexReplaceAll(STRING(aRow.text.c_str()), pattern, STRING(L"X"), aRow.dotMatchesNewline));
}

TEST(RegexReplaceAll, PieceForms) {
    // Sets take as much as they can and never give any back: on "aab", "[ab]+" consumes all three
    // characters, so a following "b" finds nothing, from the later starts as well. A minus inside
    // a set is an ordinary member, so "[a-c]" means a, minus or c, and "b-" becomes "bX". An
    // optional literal followed by a second occurrence fails instead of stopping after one, so
    // "abb" stays whole.
    const std::vector<PIECECASE> cases = {
        // Anchors.
        {"caret only at the very start", L"aaa", {L"^", L"a"}, false, L"Xaa"},
        {"caret not after the start", L"baa", {L"^", L"a"}, false, L"baa"},
        {"dollar at the end", L"aaa", {L"a", L"$"}, false, L"aaX"},
        {"dollar not before the end", L"ab", {L"a", L"$"}, false, L"ab"},
        // Any character.
        {"dot", L"abc axc", {L"a", L".", L"c"}, false, L"X X"},
        {"dot skips line feed when off", L"a\nc a\rc", {L"a", L".", L"c"}, false, L"a\nc a\rc"},
        {"dot takes line feed when on", L"a\nc a\rc", {L"a", L".", L"c"}, true, L"X X"},
        {"dot at the end fails", L"xa", {L"a", L"."}, true, L"xa"},
        {"other dot pieces never match", L"a.x .* ab", {L".x"}, false, L"a.x .* ab"},
        {"dot star never matches", L"a.x .* ab", {L"a", L".*"}, false, L"a.x .* ab"},
        // Lazy.
        {"lazy stops at the next piece", L"<a><bc>", {L"<", L".*?", L">"}, false, L"XX"},
        {"lazy stops at a line end when off", L"<a\nb>", {L"<", L".*?", L">"}, false, L"<a\nb>"},
        {"lazy crosses line ends when on", L"<a\nb>", {L"<", L".*?", L">"}, true, L"X"},
        {"lazy without a next piece runs to the line end", L"xabc\nd", {L"a", L".*?"}, false, L"xX\nd"},
        {"lazy without a next piece runs to the end", L"xabc\nd", {L"a", L".*?"}, true, L"xX"},
        {"lazy may consume nothing", L"<>", {L"<", L".*?", L">"}, false, L"X"},
        // Sets.
        {"set once", L"abc", {L"[ab]"}, false, L"XXc"},
        {"set with another suffix is once", L"abc", {L"[ab]?"}, false, L"XXc"},
        {"set star", L"xy xaby xcy", {L"x", L"[ab]*", L"y"}, false, L"X X xcy"},
        {"set plus", L"xy xaby", {L"x", L"[ab]+", L"y"}, false, L"xy X"},
        {"set plus is greedy", L"aab", {L"[a]+", L"b"}, false, L"X"},
        {"greedy set does not give back", L"aab", {L"[ab]+", L"b"}, false, L"aab"},
        {"escaped bracket in set", L"a]]b", {L"[\\]a]+"}, false, L"Xb"},
        {"set is case-sensitive", L"aA", {L"[a]"}, false, L"XA"},
        {"set has no ranges", L"b-", {L"[a-c]+"}, false, L"bX"},
        // Literals.
        {"literal", L"xbrx", {L"br"}, false, L"xXx"},
        {"literal is case-sensitive", L"BR br", {L"br"}, false, L"BR X"},
        {"literal star", L"<> <abab> <aba>", {L"<", L"ab*", L">"}, false, L"X X <aba>"},
        {"literal plus", L"<> <abab>", {L"<", L"ab+", L">"}, false, L"<> X"},
        {"literal optional", L"ac abc abbc", {L"a", L"b?", L"c"}, false, L"X X abbc"},
        {"optional literal at the end", L"xa", {L"a", L"b?"}, false, L"xX"},
        {"two optional occurrences fail the piece", L"abb ab a", {L"a", L"b?"}, false, L"abb X X"},
        {"escaped specials", L"a*+b", {L"\\*\\+"}, false, L"aXb"},
        {"escaped question mark", L"a? a", {L"a\\?"}, false, L"X a"},
        // Optional group.
        {"group present", L"abcd", {L"a", L"b??", L"c", L"d"}, false, L"X"},
        {"group first piece absent", L"ad", {L"a", L"b??", L"c", L"d"}, false, L"X"},
        {"group second piece fails, rest does not fit", L"abd", {L"a", L"b??", L"c", L"d"}, false, L"abd"},
        {"group first absent skips the second too", L"acd", {L"a", L"b??", L"c", L"d"}, false, L"acd"},
        {"group rolled back, rest matches", L"abx", {L"a", L"b??", L"c", L"bx"}, false, L"X"},
        {"group at the start of the pattern", L"bc c", {L"b??", L"c"}, false, L"X c"},
    };
    for (const PIECECASE& row : cases) {
        SCOPED_TRACE(row.what);
        // In the first row "^" still means the start of the original text: after the first "a" is
        // replaced, the next one does not count as a new start, giving "Xaa".
        EXPECT_EQ(ReplaceWithX(row), row.expected);
    }
}

TEST(RegexReplaceAll, ReplacedTextIsNeverSearchedAgain) {
    // Three matches give two characters each. A search that looked at its own output would find
    // another "a" forever.
    EXPECT_EQ(Replace(L"aaa", {L"a"}, L"aa", false), L"aaaaaa");
    // The match "ab" becomes "a" and the untouched "b" follows it. The result reads "ab" again but
    // is not matched a second time.
    EXPECT_EQ(Replace(L"abb", {L"ab"}, L"a", false), L"ab");
    EXPECT_EQ(Replace(L"<<br>>", {L"<", L"br", L">"}, L"<br>", false), L"<<br>>");
    EXPECT_EQ(Replace(L"xx", {L"x"}, L"", false), L"");
}

TEST(RegexReplaceAll, EmptyTextIsReturnedUnchanged) {
    EXPECT_EQ(Replace(L"", {L"a"}, L"X", false), L"");
    // Even a pattern that could match at position 0 inserts nothing into an empty text.
    EXPECT_EQ(Replace(L"", {L"^"}, L"X", false), L"");
    EXPECT_EQ(Replace(L"", {L"[ab"}, L"X", false), L"");  // the malformed piece is never tried
}

// A pattern that matches nothing at all would find the same empty match forever; the search
// moves on one character after each empty match instead.
TEST(RegexReplaceAll, EmptyMatchesStillAdvance) {
    // An empty match writes the replacement and then copies one character: "-a", then "-b". No
    // match is tried at the end of the text, so no dash follows.
    EXPECT_EQ(Replace(L"ab", {L"x*"}, L"-", false), L"-a-b");
    EXPECT_EQ(Replace(L"ab", {L"^"}, L"-", false), L"-ab");
    // The dash before "a" and the one before "b" are empty matches; the one between them replaces
    // "xx" as a single match.
    EXPECT_EQ(Replace(L"axxb", {L"x*"}, L"-", false), L"-a--b");
}

struct MALFORMEDCASE {
    const char* what;
    std::vector<const wchar_t*> pieces;
};

// Malformed pieces are detected while matching, so the text "ab" is chosen to reach them: in the
// row with "a" and "[b", the first piece must match before the second is looked at.
TEST(RegexReplaceAll, MalformedPiecesFailTheAssertion) {
    const std::vector<MALFORMEDCASE> cases = {
        {"set without closing bracket", {L"[ab"}},       {"set ending in a backslash", {L"[ab\\"}},
        {"literal ending in a backslash", {L"ab\\"}},    {"malformed piece after a matching one", {L"a", L"[b"}},
        {"malformed piece in a group", {L"[a??", L"b"}},
    };
    for (const MALFORMEDCASE& row : cases) {
        SCOPED_TRACE(row.what);
        DYNARRAY<STRING> pattern;
        for (const wchar_t* piece : row.pieces) pattern.Add(STRING(piece));
        const TESTING::CAUGHTEXCEPTION caught =
            TESTING::CatchException([&] { RegexReplaceAll(STRING(L"ab"), pattern, STRING(L"X"), false); });
        // An ASSERT, since without an exception there is no reason text worth comparing.
        ASSERT_TRUE(caught.thrown);
        // Compares just the start of the reason, so the line number in the assertion text may
        // change.
        EXPECT_EQ(caught.reason.rfind(L"AssertIsTrue failed:  *aPattern, line ", 0), 0u) << caught.Text();
    }
}

TEST(RegexReplaceAll, MalformedPieceNotReachedIsHarmless) {
    // No "z" occurs in the text, so matching stops at the first piece and the unclosed set is
    // never examined.
    EXPECT_EQ(Replace(L"ab", {L"z", L"[ab"}, L"X", false), L"ab");
}

}  // namespace
