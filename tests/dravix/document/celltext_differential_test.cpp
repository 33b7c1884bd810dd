// The cell-text conversion against the step-by-step conversion it replaced: the same text for
// every cell of the fuzz corpus, of the golden and sample documents and of many generated
// cells; and cells of many thousands of tags, which the step-by-step conversion took hours
// over, converted as fast as any other text.
#include <filesystem>
#include <fstream>
#include <iterator>
#include <random>
#include <string>

#include <gtest/gtest.h>

#include "dravix/document/Parse.h"
#include "support/HtmlToTextReference.h"
#include "support/StringForms.h"
#include "tools/Charset.h"

namespace DRAVIX {
namespace {

using TESTING::Text;

// Every file below aFolder, read as UTF-8 the way the cell-text fuzz target reads its inputs
// (broken bytes kept), then held to the reference. Returns how many files were compared.
int CompareFolder(const std::filesystem::path& aFolder) {
    int compared = 0;
    for (const auto& entry : std::filesystem::recursive_directory_iterator(aFolder)) {
        if (!entry.is_regular_file()) continue;
        std::ifstream file(entry.path(), std::ios::binary);
        std::string bytes((std::istreambuf_iterator<char>(file)), std::istreambuf_iterator<char>());
        std::wstring wide = DecodeText(TEXTENCODING::UTF8, bytes.data(), bytes.size());
        STRING cell(wide.c_str());
        EXPECT_EQ(Text(TESTING::ReferenceHtmlToText(cell)), Text(PARSE::HtmlToText(cell))) << entry.path();
        ++compared;
    }
    return compared;
}

TEST(CellTextDifferential, FuzzCorpusAndDocuments) {
    const std::filesystem::path source(DRAVIX_SOURCE_DIR);
    EXPECT_GT(CompareFolder(source / "fuzz/corpus/cell_text"), 0);
    // Whole documents as one cell: tables, paragraphs and entities of every kind together.
    EXPECT_GT(CompareFolder(source / "tests/documents"), 0);
    EXPECT_GT(CompareFolder(source / "examples"), 0);
}

// Cells put together from the pieces every step of the conversion looks at, so that tags,
// breaks, paragraph boundaries, white space and references meet in every order: inside each
// other, cut apart by tags, at the ends of the cell.
TEST(CellTextDifferential, GeneratedCells) {
    static const wchar_t* const kPieces[] = {
        L"<",    L">",      L"/",   L"p",      L"br",     L"b",      L"r",      L" ",       L"\t",   L"\n",
        L"\r",   L"\v",     L"&",   L";",      L"#",      L"60",     L"nbsp",   L"lt",      L"gt",   L"quot",
        L"amp",  L"x",      L"P",   L"\x00a0", L"\x201c", L"\x2019", L"\x3000", L"\x2009",  L"<br>", L"< br / >",
        L"</p>", L"</ p >", L"<p>", L"<p ",    L"&nbsp;", L"&lt;",   L"&amp;",  L"&#x201C;"};
    const int pieceCount = static_cast<int>(std::size(kPieces));
    std::mt19937 random(17);
    for (int round = 0; round < 100000; ++round) {
        std::wstring text;
        int length = static_cast<int>(random() % 14);
        for (int i = 0; i < length; ++i) text += kPieces[random() % static_cast<unsigned>(pieceCount)];
        STRING cell(text.c_str());
        ASSERT_EQ(Text(TESTING::ReferenceHtmlToText(cell)), Text(PARSE::HtmlToText(cell))) << "round " << round;
    }
}

struct CELLCASE {
    const wchar_t* body;
    const wchar_t* text;
};

class CellTextForms : public testing::TestWithParam<CELLCASE> {};

TEST_P(CellTextForms, Converts) {
    STRING cell(GetParam().body);
    EXPECT_EQ(std::wstring(GetParam().text), Text(PARSE::HtmlToText(cell)));
    EXPECT_EQ(std::wstring(GetParam().text), Text(TESTING::ReferenceHtmlToText(cell)));
}

INSTANTIATE_TEST_SUITE_P(
    Cells, CellTextForms,
    testing::Values(
        // A tag runs from a "<" to the first ">": one that starts before a break swallows it.
        CELLCASE{L"a<x <br>b", L"ab"}, CELLCASE{L"a<x </p> <p>b", L"ab"},
        // A paragraph boundary is one break, the white space inside it included; its start tag
        // ends at the first ">", even one inside its attributes.
        CELLCASE{L"a </p>\n <p class=\"c\">b", L"a \nb"}, CELLCASE{L"a</p><p title=<br>>b", L"a\n>b"},
        CELLCASE{L"a</p><pre>b", L"ab"}, CELLCASE{L"\f</ p ><p>one", L"\none"}, CELLCASE{L"a</p><p", L"a<p"},
        // White space is condensed across the tags cut out between it; "&nbsp;" only counts
        // once the tags inside it are gone, and its blank is not condensed.
        CELLCASE{L"a \t<b> \nb", L"a b"}, CELLCASE{L"&nb<i>sp;x", L"x"}, CELLCASE{L"a &nbsp; b", L"a   b"},
        // References replaced by name first; what "&amp;" gives is not read again.
        CELLCASE{L"&lt;br /&gt;", L"<br />"}, CELLCASE{L"&amp;lt;", L"&lt;"}, CELLCASE{L"&l<b>t;", L"<"},
        // Without a ">" the rest is text, still condensed; a start tag without one is no boundary.
        CELLCASE{L"<b>x</b>  < y  <z", L"x < y <z"}));

// 40,000 tags in a 120 KB cell, 120,000 "<" without a ">", and a cell of several megabytes of
// tagged words: the text of each is right, and comes in one pass (the step-by-step conversion took seconds for the
// first and hours for the second, so the test's time limit would stop a regression).
TEST(CellTextDifferential, LargeCells) {
    std::wstring tags;
    while (tags.size() < 120000) tags += L"<b>";
    EXPECT_EQ(L"", Text(PARSE::HtmlToText(STRING(tags.c_str()))));
    // Without any ">", every "<" is text.
    const std::wstring opens = L"x" + std::wstring(120000, L'<');
    EXPECT_EQ(opens, Text(PARSE::HtmlToText(STRING(opens.c_str()))));

    std::wstring words;
    std::wstring expected;
    for (int i = 0; words.size() < 4000000; ++i) {
        words += L"<b>word</b> &amp;<br>\n";
        expected += i == 0 ? L"word &\n" : L" word &\n";
    }
    EXPECT_EQ(expected, Text(PARSE::HtmlToText(STRING(words.c_str()))));
}

}  // namespace
}  // namespace DRAVIX
