// The HTML table parser: structure, exact reprint, cell text, failures, and documents
// large or deep enough to break a parser that recurses per element.
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <unistd.h>
#include <vector>

#include <gtest/gtest.h>

#include "dravix/document/Parse.h"
#include "support/CatchException.h"
#include "support/StringForms.h"
#include "tools/BufferedFileReader.h"
#include "tools/Exception.h"
#include "tools/FileWriter.h"
#include "tools/StringWriter.h"

namespace DRAVIX {
namespace {

using TESTING::CatchException;
using TESTING::CAUGHTEXCEPTION;
using TESTING::Text;

// The order gives the nesting levels, outermost first, and the level number some tests pass to the
// parser is an index into this list: without the wiki entry 0 is the table, 1 the row and 2 the
// cell. With aWiki every one of these moves up by one.
DYNARRAY<STRING> Tags(bool aWiki = false) {
    DYNARRAY<STRING> tags;
    if (aWiki) {
        tags.Add(STRING("wiki"));
    }
    tags.Add(STRING("table"));
    tags.Add(STRING("tr"));
    tags.Add(STRING("td"));
    return tags;
}

// Prints the element together with its children and the siblings after it, so calling it on the
// first element of a parse gives the whole document back, leaders and trailers included.
std::wstring Printed(PARSE& aTree) {
    STRINGWRITER writer;
    aTree.Print(writer);
    return Text(writer.GetString());
}

TEST(Parse, SplitsTablesRowsAndCellsIntoPieces) {
    PTR<PARSE> tables = new PARSE(STRING(L"head <table border=1>\n<tr><td>a</td><td class=x>b</td></tr>\n"
                                         L"<tr><td>c</td></tr></table> mid <table><tr><td>d</td></tr></table>\ntail"),
                                  Tags());
    // Size counts the siblings from this element on, not its children: two tables here, and two
    // rows for firstChild further down.
    EXPECT_EQ(tables->Size(), 2);
    EXPECT_EQ(Text(tables->leader), L"head ");
    EXPECT_EQ(Text(tables->tag), L"<table border=1>");
    // An element with children keeps no body of its own. Its inner text is spread over the
    // children's pieces, and a body here as well would be printed twice.
    EXPECT_EQ(Text(tables->body), L"");
    EXPECT_EQ(Text(tables->end), L"</table>");
    // Text between two siblings belongs to the leader of the second, so a trailer is filled in for
    // the last sibling alone: " mid " leads the second table, and "\ntail" trails it.
    EXPECT_EQ(Text(tables->trailer), L"");
    EXPECT_EQ(Text(tables->next->leader), L" mid ");
    EXPECT_EQ(Text(tables->next->trailer), L"\ntail");
    EXPECT_EQ(tables->firstChild->Size(), 2);
    EXPECT_EQ(Text(tables->firstChild->leader), L"\n");
    // The indexes go down one level at a time: table 0, row 0, cell 1.
    EXPECT_EQ(Text(tables->GetAt(0, 0, 1)->tag), L"<td class=x>");
    EXPECT_EQ(Text(tables->GetAt(0, 0, 1)->body), L"b");
    EXPECT_EQ(Text(tables->GetAt(0, 1, 0)->body), L"c");
    EXPECT_EQ(Text(tables->GetAt(1, 0, 0)->body), L"d");
    EXPECT_EQ(Text(tables->GetAt(0, 1)->trailer), L"");
    EXPECT_EQ(tables->GetAt(0, 0, 0)->firstChild, null);
}

// Tags are matched without regard to case, but the pieces are cut from the text as written, so the
// mixed-case document must print back unchanged.
TEST(Parse, UpperCaseMarkupGivesTheSameStructureAndKeepsItsCase) {
    STRING lower(L"<table><tr><td>a</td><td>b</td></tr><tr><td>c</td></tr></table>");
    STRING upper(L"<TABLE><TR><TD>a</TD><TD>b</TD></TR><Tr><tD>c</Td></tR></TABLE>");
    PTR<PARSE> a = new PARSE(lower, Tags());
    PTR<PARSE> b = new PARSE(upper, Tags());
    EXPECT_EQ(a->firstChild->Size(), b->firstChild->Size());
    for (int row = 0; row < 2; ++row) {
        // The row sizes are asserted before the bodies are compared, so trees of different shape
        // stop the test here.
        ASSERT_EQ(a->GetAt(0, row)->firstChild->Size(), b->GetAt(0, row)->firstChild->Size());
        EXPECT_EQ(Text(a->GetAt(0, row, 0)->body), Text(b->GetAt(0, row, 0)->body));
    }
    EXPECT_EQ(Text(b->tag), L"<TABLE>");
    EXPECT_EQ(Text(b->GetAt(0, 1, 0)->end), L"</Td>");
    EXPECT_EQ(Printed(*b), Text(upper));
}

// The search that decides whether a cell has a child table is case-sensitive, unlike the matching
// of start and end tags.
TEST(Parse, NestedTableInCellBecomesChildOnlyWhenWrittenInLowerCase) {
    PTR<PARSE> nested =
        new PARSE(STRING(L"<table><tr><td>x<table><tr><td>in</td></tr></table></td></tr></table>"), Tags());
    VALUE<PARSE> cell = nested->GetAt(0, 0, 0);
    ASSERT_NE(cell->firstChild, null);
    // Once the cell has a child, its text moves into the nested table's pieces: the "x" before
    // that table is its leader, and the cell's body stays empty.
    EXPECT_EQ(Text(cell->body), L"");
    EXPECT_EQ(Text(cell->firstChild->leader), L"x");
    EXPECT_EQ(Text(cell->firstChild->GetAt(0, 0, 0)->body), L"in");

    STRING upperText(L"<table><tr><td><TABLE><tr><td>in</td></tr></TABLE></td></tr></table>");
    PTR<PARSE> upper = new PARSE(upperText, Tags());
    EXPECT_EQ(upper->GetAt(0, 0, 0)->firstChild, null);
    // The upper-case table remains plain cell text, yet its tags still count when end tags are
    // matched. Otherwise "</TABLE>" would close the outer table, and the inner "</td>" the outer
    // cell.
    EXPECT_EQ(Text(upper->GetAt(0, 0, 0)->body), L"<TABLE><tr><td>in</td></tr></TABLE>");
    EXPECT_EQ(Printed(*upper), Text(upperText));
}

TEST(Parse, WikiTagListParsesTheWikiElementAsTheTopLevel) {
    STRING text(L"<h1>t</h1><wiki>w<table><tr><td>a</td></tr></table></wiki>after");
    PTR<PARSE> tree = new PARSE(text, Tags(true));
    EXPECT_EQ(Text(tree->tag), L"<wiki>");
    // The root is the wiki element, so the walk starts at its firstChild, and the three indexes
    // again mean table, row and cell.
    EXPECT_EQ(Text(tree->firstChild->GetAt(0, 0, 0)->body), L"a");
    EXPECT_EQ(Printed(*tree), Text(text));
}

struct FAILURECASE {
    const wchar_t* text;
    const wchar_t* reason;
    // Counted from the start of the document to where the failing level's text begins, not to the
    // broken tag. In the case with "</td" cut short, the cell level starts right after
    // "<table><tr>", which is 7 + 4 = 11, though the damage lies further on.
    int offset;
};

class ParseFailure : public ::testing::TestWithParam<FAILURECASE> {};

TEST_P(ParseFailure, ReportsTheTagOfTheLevelAndTheOffsetOfItsText) {
    const FAILURECASE& c = GetParam();
    const CAUGHTEXCEPTION caught =
        CatchException<PARSEEXCEPTION>([&] { PTR<PARSE> tree = new PARSE(STRING(c.text), Tags()); });
    EXPECT_TRUE(caught.thrown);
    EXPECT_EQ(caught.reason, c.reason);
    EXPECT_EQ(caught.offset, c.offset);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, ParseFailure,
    ::testing::Values(
        // No table at all.
        FAILURECASE{L"just text", L"Can't find tag: table", 0}, FAILURECASE{L"", L"Can't find tag: table", 0},
        // A start tag without its end tag.
        FAILURECASE{L"<table><tr><td>x</td></tr>", L"Can't find tag: table", 0},
        // A table without rows: the row level fails at the table body.
        FAILURECASE{L"<table>x</table>", L"Can't find tag: tr", 7},
        // A row without cells, after leading text.
        FAILURECASE{L"ab<table><tr>x</tr></table>", L"Can't find tag: td", 13},
        // The second table has no end tag; its text starts after the first one.
        FAILURECASE{L"<table><tr><td>a</td></tr></table><table><tr><td>b</td></tr>", L"Can't find tag: table", 34},
        // Truncated documents: a tag whose ">" is missing.
        FAILURECASE{L"<table", L"Can't find tag: table", 0},
        FAILURECASE{L"<table><tr><td>x</td></tr></table", L"Can't find tag: table", 0},
        FAILURECASE{L"<table><tr><td>x</td</tr></table>", L"Can't find tag: td", 11},
        FAILURECASE{L"<table><tr><td>x</td></tr", L"Can't find tag: table", 0},
        // A nested start tag without its end leaves the outer table unbalanced.
        FAILURECASE{L"<table><tr><td>x<table></td></tr></table>", L"Can't find tag: table", 0}));

// This constructor takes a bare tag name and adds the brackets, a leading line break and an end
// tag itself. The last two arguments are the first child and the next sibling, so a chain is built
// from its end towards its front.
TEST(Parse, ConstructorForANewElement) {
    PTR<PARSE> sibling = new PARSE(STRING(L"td"), STRING(L"s"), null, null);
    PTR<PARSE> element = new PARSE(STRING(L"body"), STRING(L"Unable to parse input. Input ignored."), null, sibling);
    EXPECT_EQ(Text(element->leader), L"\n");
    EXPECT_EQ(Text(element->tag), L"<body>");
    EXPECT_EQ(Text(element->end), L"</body>");
    EXPECT_EQ(Text(element->trailer), L"");
    EXPECT_EQ(element->next, sibling);
    // The line break before "<td>" is the sibling's own leader, as its trailer and that of the
    // first element are empty.
    EXPECT_EQ(Printed(*element), L"\n<body>Unable to parse input. Input ignored.</body>\n<td>s</td>");
}

// The bias is added to the offset inside the given text, so that a fragment can report its place
// in a larger document: the cell level starts after "<tr>", at 4, and 100 + 4 gives 104.
TEST(Parse, RecursiveFormShiftsErrorOffsets) {
    const CAUGHTEXCEPTION caught =
        CatchException<PARSEEXCEPTION>([] { PTR<PARSE> rows = new PARSE(STRING(L"<tr>x</tr>"), Tags(), 1, 100); });
    ASSERT_TRUE(caught.thrown);
    EXPECT_EQ(caught.reason, L"Can't find tag: td");
    EXPECT_EQ(caught.offset, 104);
    // A bias has no effect on a parse that succeeds.
    PTR<PARSE> cells = new PARSE(STRING(L"<td>a</td><td>b</td>"), Tags(), 2, 50);
    EXPECT_EQ(cells->Size(), 2);
}

TEST(Parse, SiblingWalks) {
    PTR<PARSE> row = new PARSE(STRING(L"<td>a</td><td>b</td><td>c</td>"), Tags(), 2, 0);
    EXPECT_EQ(row->Size(), 3);
    EXPECT_EQ(Text(row->Last()->body), L"c");
    EXPECT_EQ(Text(row->GetAt(1)->body), L"b");
    // An index past the end gives the last sibling instead of failing, and so does a negative one.
    // A caller can't use GetAt to find out whether a sibling exists.
    EXPECT_EQ(Text(row->GetAt(5)->body), L"c");
    EXPECT_EQ(Text(row->GetAt(-1)->body), L"c");
    // A cell without children is its own leaf.
    EXPECT_EQ(row->Leaf().GetPointer(), row.GetPointer());
    EXPECT_EQ(Text(row->GetAt(1)->GetText()), L"b");

    PTR<PARSE> table = new PARSE(STRING(L"<table><tr><td>a</td></tr></table>"), Tags());
    EXPECT_EQ(table->Leaf().GetPointer(), table->GetAt(0, 0, 0).GetPointer());
    // Going below a cell without a nested table meets a null firstChild, which throws when
    // dereferenced. GetAt with a second index takes the same step down and fails in the same way.
    auto caught = CatchException([&] { table->GetAt(0, 0, 0)->firstChild->Size(); });
    EXPECT_EQ(caught.reason, L"Null pointer detected in PTR::operator->");
    caught = CatchException([&] { table->GetAt(0, 0, 0)->GetAt(0, 0); });
    EXPECT_EQ(caught.reason, L"Null pointer detected in PTR::operator->");
}

TEST(Parse, AnnotationEditsTagAndBody) {
    PTR<PARSE> row = new PARSE(STRING(L"<td class=a>x</td>"), Tags(), 2, 0);
    // The text goes in just before the closing ">" of the tag and is not separated from what
    // stands there, so it has to bring its own leading space.
    row->InsertIntoTag(STRING(L" bgcolor=\"#cfffcf\""));
    row->AppendToBody(STRING(L" <i>note</i>"));
    EXPECT_EQ(Printed(*row), L"<td class=a bgcolor=\"#cfffcf\">x <i>note</i></td>");
}

// Cells share the text of equal pieces; editing one cell, through any route, leaves the
// others as parsed, in this tree and in a tree parsed later.
TEST(Parse, EditingOneCellLeavesCellsWithEqualPiecesAlone) {
    // Four identical cells give the parser every chance to share their pieces. The edits below
    // each take another route: InsertIntoTag, appending to the tag, writing into the buffer, and
    // assigning a new string.
    const STRING text(L"<td>a</td><td>a</td><td>a</td><td>a</td>");
    PTR<PARSE> row = new PARSE(text, Tags(), 2, 0);
    row->InsertIntoTag(STRING(L" bgcolor=\"#cfffcf\""));
    row->GetAt(1)->InsertIntoTag(STRING(L" bgcolor=\"#cfffcf\""));
    // Appended after the ">", so the mark is printed in front of the cell's body.
    row->GetAt(1)->tag += L"!";
    // Writes straight into the characters: index 1 of "</td>" is the slash, which makes it
    // "<-td>". A buffer still shared with the other cells would change their end tags too.
    row->GetAt(2)->end.GetBuffer()[1] = L'-';
    row->GetAt(3)->tag = row->GetAt(3)->tag.Replace(L'd', L'h');
    EXPECT_EQ(Printed(*row), L"<td bgcolor=\"#cfffcf\">a</td><td bgcolor=\"#cfffcf\">!a</td><td>a<-td><th>a</td>");
    // Parsing the same text again shows that neither the source text nor any piece kept from the
    // first parse was changed by the edits.
    PTR<PARSE> again = new PARSE(text, Tags(), 2, 0);
    EXPECT_EQ(Printed(*again), Text(text));
}

// A permanent text is never given back, so callers should make one per colour and keep it, as the
// statics below do, rather than call this for each use.
STRING Permanent(const wchar_t* aText) {
    STRING text(aText);
    text.MakePermanent();
    return text;
}

// Marking whole columns inserts the same permanent colour text into the same shared tag again
// and again; every combination of tag and colour must still give its own result, also after
// a marked cell's tag was changed by hand.
TEST(Parse, RepeatedMarkingGivesEachTagAndColourItsOwnResult) {
    // Permanent texts live as long as the program, as the colours of the marking code do.
    static const STRING green = Permanent(L" bgcolor=\"#cfffcf\"");
    static const STRING red = Permanent(L" bgcolor=\"#ffcfcf\"");
    // Plain and aligned tags alternate at first so that both tags meet both colours: cells a and b
    // are green, c and d red. A result looked up by tag alone or by colour alone would show up in
    // the wrong cell.
    PTR<PARSE> row = new PARSE(STRING(L"<td>a</td><td align=\"right\">b</td><td>c</td><td align=\"right\">d</td>"
                                      L"<td>e</td><td>f</td>"),
                               Tags(), 2, 0);
    // The second round starts from tags that are already marked, so its results must differ from
    // those of the first, and the colour appears twice.
    for (int round = 0; round < 2; ++round) {
        const STRING* colours[] = {&green, &green, &red, &red, &green, &red};
        PTR<PARSE> cell = row;
        for (const STRING* colour : colours) {
            cell->InsertIntoTag(*colour);
            // There must be no more colours than cells, since the step after the last cell leaves
            // a null pointer.
            cell = cell->next;
        }
    }
    // Cell e was green in both rounds. With its tag set back by hand, it must end up with a single
    // red mark, and nothing of its earlier marking may return.
    row->GetAt(4)->tag = STRING(L"<td>");
    row->GetAt(4)->InsertIntoTag(red);
    EXPECT_EQ(Printed(*row),
              L"<td bgcolor=\"#cfffcf\" bgcolor=\"#cfffcf\">a</td>"
              L"<td align=\"right\" bgcolor=\"#cfffcf\" bgcolor=\"#cfffcf\">b</td>"
              L"<td bgcolor=\"#ffcfcf\" bgcolor=\"#ffcfcf\">c</td>"
              L"<td align=\"right\" bgcolor=\"#ffcfcf\" bgcolor=\"#ffcfcf\">d</td>"
              L"<td bgcolor=\"#ffcfcf\">e</td>"
              L"<td bgcolor=\"#ffcfcf\" bgcolor=\"#ffcfcf\">f</td>");
}

// The call throws rather than answering false, even when an element is compared with itself.
TEST(Parse, IsEqualIsNotSupported) {
    PTR<PARSE> row = new PARSE(STRING(L"<td>x</td>"), Tags(), 2, 0);
    auto caught = CatchException([&] { row->IsEqual(*row); });
    EXPECT_EQ(caught.reason, L"PARSE::IsEqual not yet implemented");
}

struct TEXTCASE {
    const wchar_t* body;
    const wchar_t* text;
};

class CellText : public ::testing::TestWithParam<TEXTCASE> {};

TEST_P(CellText, HtmlToText) {
    EXPECT_EQ(Text(PARSE::HtmlToText(STRING(GetParam().body))), GetParam().text);
}

// A line break in a result comes from "<br>" or a paragraph boundary, while one in the source is
// ordinary white space, which is collapsed to one space and trimmed at the ends. Tags have to be
// removed before entities are unescaped, or the "<x>" made from "&lt;x&gt;" would vanish as a tag.
// A lone "<", as in "a < b", is no tag and stays.
INSTANTIATE_TEST_SUITE_P(
    Cases, CellText,
    ::testing::Values(TEXTCASE{L"a<br>b", L"a\nb"}, TEXTCASE{L"a<br/>b", L"a\nb"}, TEXTCASE{L"a< br / >b", L"a\nb"},
                      // Upper-case break tags are removed like any other tag.
                      TEXTCASE{L"a<BR>b", L"ab"}, TEXTCASE{L"a</p><p>b", L"a\nb"},
                      TEXTCASE{L"a</p>\n<p class=\"x\">b", L"a\nb"}, TEXTCASE{L"<b>bold</b> <i>text</i>", L"bold text"},
                      // Unescaping is a single pass: an escaped ampersand stays escaped once.
                      TEXTCASE{L"&lt;x&gt; &amp;amp;", L"<x> &amp;"}, TEXTCASE{L" x  y ", L"x y"},
                      TEXTCASE{L"x&nbsp;y\u00A0z", L"x y z"}, TEXTCASE{L"1 &quot;2&quot;", L"1 \"2\""},
                      TEXTCASE{L"\u201Cq\u201D \u2018s\u2019", L"\"q\" 's'"}, TEXTCASE{L"a\t\r\nb", L"a b"},
                      TEXTCASE{L"a < b", L"a < b"}, TEXTCASE{L"", L""}));

TEST(Parse, FootnoteCountsFilesAndStopsAfterTwentyFive) {
    // The process id keeps test runs going on at the same time out of each other's folder.
    // Leftovers under the same name are removed first, as an old footnote file could hide a
    // failure.
    std::filesystem::path folder =
        std::filesystem::temp_directory_path() / ("dravix_parse_footnotes_" + std::to_string(getpid()));
    std::filesystem::remove_all(folder);
    std::filesystem::create_directories(folder / "Reports" / "footnotes");
    std::filesystem::path previous = std::filesystem::current_path();
    // Footnote writes to a path relative to the working directory, so the test moves there. The
    // checks below are EXPECT rather than ASSERT because an early return would leave the process
    // in this folder for the tests that follow.
    std::filesystem::current_path(folder);

    PTR<PARSE> row = new PARSE(STRING(L"<td>a</td><td>b</td>"), Tags(), 2, 0);
    // The address in the link has a fixed prefix and does not follow the folder the file is
    // written to.
    EXPECT_EQ(Text(row->GetAt(1)->Footnote()), L"<a href=/fit/Release/Reports/footnotes/1.html> [1]</a>");
    std::ifstream written(folder / "Reports" / "footnotes" / "1.html", std::ios::binary);
    EXPECT_EQ(std::string(std::istreambuf_iterator<char>(written), {}), "<td>b</td>");

    // Without the folder the file cannot be opened: "[!]", and the number is used up.
    std::filesystem::remove_all(folder / "Reports");
    // The numbering is not kept per cell: cell b used 1, so this call on cell a uses 2, and the
    // next one gets 3.
    EXPECT_EQ(Text(row->Footnote()), L"[!]");
    std::filesystem::create_directories(folder / "Reports" / "footnotes");
    EXPECT_EQ(Text(row->Footnote()), L"<a href=/fit/Release/Reports/footnotes/3.html> [3]</a>");
    // These 22 calls bring the count to 25, the last number that gets a file. The call after them
    // returns "[-]" and must not create one.
    for (int call = 4; call <= 25; ++call) {
        EXPECT_NE(Text(row->Footnote()), L"[-]");
    }
    EXPECT_EQ(Text(row->Footnote()), L"[-]");
    EXPECT_TRUE(std::filesystem::exists(folder / "Reports" / "footnotes" / "25.html"));
    EXPECT_FALSE(std::filesystem::exists(folder / "Reports" / "footnotes" / "26.html"));

    // The working directory is restored before the folder is deleted, so the process is never left
    // standing in a directory that is gone.
    std::filesystem::current_path(previous);
    std::filesystem::remove_all(folder);
}

// Every sample document prints back byte for byte after reading, decoding, parsing,
// encoding and writing, in the encoding it was read in.
TEST(Parse, SampleDocumentsRoundTripByteForByte) {
    std::filesystem::path samples = std::filesystem::path(DRAVIX_SOURCE_DIR) / "tests" / "documents" / "samples";
    std::filesystem::path output =
        std::filesystem::temp_directory_path() / ("dravix_parse_roundtrip_" + std::to_string(getpid()) + ".html");
    int count = 0;
    for (const auto& entry : std::filesystem::directory_iterator(samples)) {
        SCOPED_TRACE(entry.path().string());
        BUFFEREDFILEREADER reader(STRING(entry.path().c_str()));
        STRING text(reader.GetCharacters());
        // The tag list has to suit the document: with the wiki list, a document without a wiki
        // element would fail at level 0.
        PTR<PARSE> tree = new PARSE(text, Tags(text.IndexOf("<wiki>") >= 0));
        {
            // The inner scope destroys the writer before the file is read back, so buffered output
            // has reached the file by then. The writer gets the reader's encoding, without which
            // characters outside ASCII could come out as other bytes.
            FILEWRITER writer(STRING(output.c_str()), true, reader.GetEncoding());
            tree->Print(writer);
        }
        std::ifstream original(entry.path(), std::ios::binary);
        std::ifstream printed(output, std::ios::binary);
        EXPECT_EQ(std::string(std::istreambuf_iterator<char>(printed), {}),
                  std::string(std::istreambuf_iterator<char>(original), {}));
        ++count;
    }
    // An empty samples folder would skip the loop and pass, so a minimum number of documents is
    // required.
    EXPECT_GE(count, 5);
    std::filesystem::remove(output);
}

// A count of zero gives an empty text. It must not be negative, because the cast would turn it
// into a huge size to reserve.
std::wstring Repeat(const std::wstring& aText, int aCount) {
    std::wstring result;
    result.reserve(aText.size() * static_cast<size_t>(aCount));
    for (int i = 0; i < aCount; ++i) {
        result += aText;
    }
    return result;
}

// Rows are siblings, so a parser, printer or release that called itself per sibling would need a
// stack 100,000 calls deep. The release is tested too, when the tree goes out of scope at the end.
TEST(Parse, HundredThousandRowsParsePrintAndReleaseWithoutRecursion) {
    std::wstring text =
        L"<table><tr><td>fit.Fixture</td></tr>\n" + Repeat(L"<tr><td>1</td><td>2</td></tr>\n", 100000) + L"</table>";
    PTR<PARSE> table = new PARSE(STRING(text.c_str()), Tags());
    EXPECT_EQ(table->firstChild->Size(), 100001);
    // Row 0 is the single "fit.Fixture" row, so the repeated rows have the indexes 1 to 100,000.
    EXPECT_EQ(Text(table->GetAt(0, 100000, 1)->body), L"2");
    EXPECT_EQ(Printed(*table), text);
}

// The same strain on the top level, with text between the tables: each paragraph ends up in the
// leader of the table after it, and the last line break in the final trailer.
TEST(Parse, HundredThousandSmallTables) {
    std::wstring text = Repeat(L"<p>x</p><table><tr><td>a</td></tr></table>\n", 100000);
    PTR<PARSE> tables = new PARSE(STRING(text.c_str()), Tags());
    EXPECT_EQ(tables->Size(), 100000);
    EXPECT_EQ(Printed(*tables), text);
}

// The depth counts tables, not nestings: a depth of 1 is one table with nothing nested in it.
// Every level opens with the 15 characters of "<table><tr><td>", which the offset check below
// relies on.
std::wstring Nested(int aDepth) {
    return Repeat(L"<table><tr><td>", aDepth) + L"x" + Repeat(L"</td></tr></table>", aDepth);
}

TEST(Parse, NestingWithinTheLimitParsesAndPrints) {
    // The outermost table is not nested in anything, so one table more than the limit still
    // parses.
    std::wstring text = Nested(PARSE::kMaxTableNesting + 1);
    PTR<PARSE> tree = new PARSE(STRING(text.c_str()), Tags());
    EXPECT_EQ(Text(tree->Leaf()->body), L"x");
    EXPECT_EQ(Printed(*tree), text);
}

// The depth is far beyond the limit, so a parser that went all the way down before checking would
// risk running out of stack.
TEST(Parse, NestingBeyondTheLimitFailsNamingTheDepth) {
    std::wstring text = Nested(100000);
    const CAUGHTEXCEPTION caught =
        CatchException<PARSEEXCEPTION>([&] { PTR<PARSE> tree = new PARSE(STRING(text.c_str()), Tags()); });
    ASSERT_TRUE(caught.thrown);
    EXPECT_EQ(caught.reason, L"Can't parse tables nested more than 500 deep");
    // Unlike a missing tag, this failure points at the very table that is one too deep. With a
    // limit of 500, that is the 502nd, which has 501 openings of 15 characters before it: 7515.
    EXPECT_EQ(caught.offset, 15 * (PARSE::kMaxTableNesting + 1));
}

TEST(Parse, ReleasingAMillionElementChainDoesNotRecurse) {
    PTR<PARSE> head;
    for (int i = 0; i < 1000000; ++i) {
        // Each new element takes the previous head as its next sibling, so the chain grows at the
        // front without being walked.
        head = new PARSE(STRING(L"td"), STRING(), null, head);
    }
    EXPECT_EQ(head->Size(), 1000000);
    // Drops the last reference to the first element, and with it the whole chain. A destructor
    // that released its next sibling by a nested call would go a million calls deep.
    head = null;
}

// Releasing a tree without recursion means taking it apart element by element, and that must stop
// at an element someone outside still refers to.
TEST(Parse, ReleaseKeepsElementsOthersStillHold) {
    PTR<PARSE> kept;
    {
        PTR<PARSE> table = new PARSE(STRING(L"<table><tr><td>a</td><td>b</td></tr></table>"), Tags());
        kept = table->GetAt(0, 0, 1).GetPointer();
    }
    EXPECT_EQ(Text(kept->body), L"b");
    // The first cell's link to this one must have been given up exactly once: a count of 2 would
    // be a leak, while one release too many would have freed the cell still in use.
    EXPECT_EQ(kept->GetReferenceCount(), 1);
}

// A text handed over to the parser is given up in parts while the parse goes on; the tree, the
// printed document and the failures must be exactly those of a parse of a text the caller
// keeps. The documents are several megabytes, with nested tables and text on both sides of the
// points where the parser lets the text before them go.
TEST(Parse, HandedOverTextParsesAsAKeptText) {
    // One round is 2,960 characters, 40 rows of 72 and 80 around them, so 1,500 rounds make about
    // 4.4 million.
    std::wstring tables = Repeat(
        L"<p>caf\u00e9 &amp; more</p>\n<table border=\"1\"><tr><td>fit.Fixture</td></tr>\n" +
            Repeat(L"<tr><td>cell</td><td>x<table><tr><td>inner</td></tr></table>y</td></tr>\n", 40) + L"</table>\n",
        1500);
    // The first two documents parse, one ending at a table and one in trailing text. The other two
    // break off in or after their last table, so they fail when nearly all of the text is already
    // behind the parser.
    const std::vector<std::wstring> documents = {tables, tables + L"<p>end</p>", tables + L"<table><tr><td>cut",
                                                 tables + L"<table><tr><td>x</td></tr></tab"};
    for (const std::wstring& document : documents) {
        SCOPED_TRACE(document.size());
        STRING kept(document.c_str());
        STRING handed(document.c_str());
        PTR<PARSE> keptTree;
        PTR<PARSE> handedTree;
        const CAUGHTEXCEPTION keptFailure = CatchException([&] { keptTree = new PARSE(kept, Tags()); });
        // The move selects the constructor that takes the text over.
        const CAUGHTEXCEPTION handedFailure =
            CatchException([&] { handedTree = new PARSE(std::move(handed), Tags()); });
        // Reading the moved-from string is intended here: the parser must have emptied it, also
        // when the parse failed, while the kept text stays whole.
        EXPECT_EQ(handed.Length(), 0);
        EXPECT_EQ(Text(kept), document);
        // What follows depends on both parses having ended alike, since after a failure there is
        // no tree to look at.
        ASSERT_EQ(keptFailure.thrown, handedFailure.thrown);
        if (keptFailure.thrown) {
            EXPECT_EQ(handedFailure.name, keptFailure.name);
            EXPECT_EQ(handedFailure.reason, keptFailure.reason);
            EXPECT_EQ(handedFailure.offset, keptFailure.offset);
            continue;
        }
        EXPECT_EQ(handedTree->Size(), keptTree->Size());
        // Row 40 is the last one, as row 0 is the "fit.Fixture" row. Its second cell holds the
        // nested table, and Leaf goes down through that to the inner cell.
        EXPECT_EQ(Text(handedTree->Last()->GetAt(0, 40, 1)->Leaf()->body), L"inner");
        EXPECT_EQ(Printed(*handedTree), document);
    }
}

}  // namespace
}  // namespace DRAVIX
