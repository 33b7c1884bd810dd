// Text for reports: any bytes become valid UTF-8 fit for XML, and names become safe HTML and
// relative links.
#include <gtest/gtest.h>

#include <string>

#include "dravix/report/ReportText.h"

namespace DRAVIX {
namespace {

struct TextCase {
    std::string input;
    std::string expected;
};

class ReadableUtf8Test : public testing::TestWithParam<TextCase> {};

TEST_P(ReadableUtf8Test, KeepsUtf8AndReadsOtherBytesAsWindows1252) {
    EXPECT_EQ(GetParam().expected, ReadableUtf8(GetParam().input));
}

INSTANTIATE_TEST_SUITE_P(
    Bytes, ReadableUtf8Test,
    testing::Values(TextCase{"plain ASCII\tand\r\nline ends", "plain ASCII\tand\r\nline ends"},
                    // Valid UTF-8 of every length stays as it is.
                    TextCase{"\xc3\xa9 \xe2\x82\xac \xf0\x9f\x98\x80", "\xc3\xa9 \xe2\x82\xac \xf0\x9f\x98\x80"},
                    // A windows-1252 text: é and the euro sign.
                    TextCase{"caf\xe9 \x80", "caf\xc3\xa9 \xe2\x82\xac"},
                    // Broken or forbidden sequences: a cut sequence, an overlong "/", an encoded surrogate.
                    TextCase{"\xe2\x82", "\xc3\xa2\xe2\x80\x9a"}, TextCase{"\xc0\xaf", "\xc3\x80\xc2\xaf"},
                    TextCase{"\xed\xa0\x80", "\xc3\xad\xc2\xa0\xe2\x82\xac"},
                    // Characters XML 1.0 does not allow become U+FFFD.
                    TextCase{std::string("a\0b\x1b"
                                         "c\x7f",
                                         6),
                             "a\xef\xbf\xbd"
                             "b\xef\xbf\xbd"
                             "c\x7f"},
                    TextCase{"\xef\xbf\xbe", "\xef\xbf\xbd"}));

TEST(ReportText, EscapesForHtmlAndEncodesLinks) {
    EXPECT_EQ("a &amp; &lt;b&gt; &quot;c&quot; &#39;d&#39;", EscapeForHtml("a & <b> \"c\" 'd'"));
    EXPECT_EQ("sub/A-z_0.9~%20%26%3C%3E%22%27%3A%25%3F%23%C3%A9.html",
              PercentEncodePath("sub/A-z_0.9~ &<>\"':%?#\xc3\xa9.html"));
    // A colon in the first part would otherwise make the link a URL with a scheme.
    EXPECT_EQ("javascript%3Aalert%281%29.html", PercentEncodePath("javascript:alert(1).html"));
}

}  // namespace
}  // namespace DRAVIX
