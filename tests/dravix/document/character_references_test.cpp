// Character references in cell text, alone and as the last step of GetText: numeric and named
// references decode, unknown and malformed ones stay as written, and what the older steps or
// the references themselves produce is never decoded a second time.
#include <gtest/gtest.h>

#include <string>

#include "dravix/document/CharacterReferences.h"
#include "dravix/document/Parse.h"

namespace DRAVIX {
namespace {

struct REFERENCECASE {
    const char* name;
    std::wstring body;
    std::wstring references;  // DecodeCharacterReferences(body)
    std::wstring text;        // GetText of a cell with that body
};

class CharacterReferences : public ::testing::TestWithParam<REFERENCECASE> {};

TEST_P(CharacterReferences, Decode) {
    const REFERENCECASE& c = GetParam();
    EXPECT_EQ(c.references, std::wstring(DecodeCharacterReferences(STRING(c.body.c_str())).GetBuffer()));
    EXPECT_EQ(c.text, std::wstring(PARSE::HtmlToText(STRING(c.body.c_str())).GetBuffer()));
}

INSTANTIATE_TEST_SUITE_P(
    Cells, CharacterReferences,
    ::testing::Values(
        REFERENCECASE{"Named", L"caf&eacute; &Uuml;ber &uuml;", L"caf\u00e9 \u00dcber \u00fc",
                      L"caf\u00e9 \u00dcber \u00fc"},
        REFERENCECASE{"Typographic", L"5&euro; a&mdash;b&hellip; &copy;&trade;&bull;",
                      L"5\u20ac a\u2014b\u2026 \u00a9\u2122\u2022", L"5\u20ac a\u2014b\u2026 \u00a9\u2122\u2022"},
        REFERENCECASE{"Numeric", L"&#233;&#x65E5;&#X672C;&#128512;&#x1F600;", L"\u00e9\u65e5\u672c\U0001F600\U0001F600",
                      L"\u00e9\u65e5\u672c\U0001F600\U0001F600"},
        REFERENCECASE{"LeadingZeros", L"&#0000233;&#x000e9;", L"\u00e9\u00e9", L"\u00e9\u00e9"},
        // Bytes 0x80-0x9F as numbers stand for their windows-1252 characters, as in browsers.
        REFERENCECASE{"Windows1252Numbers", L"&#128;&#x96;&#129;", L"\u20ac\u2013\u0081", L"\u20ac\u2013\u0081"},
        // Unknown names, names in the wrong case, and anything malformed stay as written.
        REFERENCECASE{"Unknown", L"&foo; &EACUTE; &eacute &; &#; &#x; &#12a; &#xG1; & amp;",
                      L"&foo; &EACUTE; &eacute &; &#; &#x; &#12a; &#xG1; & amp;",
                      L"&foo; &EACUTE; &eacute &; &#; &#x; &#12a; &#xG1; & amp;"},
        // Code points no text may hold stay as written.
        REFERENCECASE{"Unrepresentable", L"&#0;&#xD800;&#57343;&#x110000;&#99999999999;",
                      L"&#0;&#xD800;&#57343;&#x110000;&#99999999999;", L"&#0;&#xD800;&#57343;&#x110000;&#99999999999;"},
        // One pass: an ampersand that a reference or "&amp;" gives is not read again.
        REFERENCECASE{"SinglePass", L"&amp;lt; &amp;eacute; &#38;amp; &#38;#233;", L"&lt; &eacute; &amp; &#233;",
                      L"&lt; &eacute; &amp; &#233;"},
        // The older steps come first: an NBSP or a typographic quote given as a reference is
        // kept, while the typed character is folded.
        REFERENCECASE{"AfterTheOlderSteps", L"&ldquo;x&rdquo; \u201cy\u201d&#160;z",
                      L"\u201cx\u201d \u201cy\u201d\u00a0z", L"\u201cx\u201d \"y\"\u00a0z"},
        // A decoded "<" is text, never markup.
        REFERENCECASE{"NoMarkup", L"&#60;b&#62;x&#60;/b&#62;", L"<b>x</b>", L"<b>x</b>"},
        REFERENCECASE{"WithMarkupAndSpaces", L" <b>caf&eacute;</b>  &amp;  na&iuml;ve ",
                      L" <b>caf\u00e9</b>  &  na\u00efve ", L"caf\u00e9 & na\u00efve"}),
    [](const ::testing::TestParamInfo<REFERENCECASE>& aInfo) { return std::string(aInfo.param.name); });

}  // namespace
}  // namespace DRAVIX
