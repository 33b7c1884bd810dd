// Cell text that needs no conversion comes back from HtmlToText unchanged, and text that just
// misses that condition still goes through every conversion step.
#include <gtest/gtest.h>

#include "dravix/document/Parse.h"
#include "support/EngineTestHelper.h"

namespace DRAVIX {
namespace {

using TESTING::Narrow;

struct TextCase {
    const wchar_t* input;
    const wchar_t* expected;
};

class PlainTextTest : public testing::TestWithParam<TextCase> {};

TEST_P(PlainTextTest, MatchesTheFullConversion) {
    STRING result = PARSE::HtmlToText(STRING(GetParam().input));
    EXPECT_TRUE(result.IsEqual(GetParam().expected)) << Narrow(result);
}

INSTANTIATE_TEST_SUITE_P(Texts, PlainTextTest,
                         testing::Values(
                             // Plain texts: returned as they are.
                             TextCase{L"", L""}, TextCase{L"42", L"42"}, TextCase{L"cell 123", L"cell 123"},
                             TextCase{L"a b c>d\"e'f", L"a b c>d\"e'f"}, TextCase{L"\x00e9\x20ac", L"\x00e9\x20ac"},
                             // Each of these misses the plain condition by one character.
                             TextCase{L" x", L"x"}, TextCase{L"x ", L"x"}, TextCase{L"x  y", L"x y"},
                             TextCase{L"x\ty", L"x y"}, TextCase{L"x\ny", L"x y"}, TextCase{L"x\x00a0y", L"x y"},
                             TextCase{L"\x3000x", L"x"}, TextCase{L"x\x2009", L"x"},
                             TextCase{L"\x201cq\x201d", L"\"q\""}, TextCase{L"\x2018q\x2019", L"'q'"},
                             TextCase{L"a&amp;b", L"a&b"}, TextCase{L"a<br />b", L"a\nb"}, TextCase{L"<i>x</i>", L"x"},
                             // A separator inside the text is no blank and stays.
                             TextCase{L"x\x2009y", L"x\x2009y"}));

}  // namespace
}  // namespace DRAVIX
