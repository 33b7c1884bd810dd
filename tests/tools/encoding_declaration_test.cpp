// What a document declares: the byte-order mark, the two forms of meta element in their
// spellings, and what does not count (another charset, a declaration past the first 1024 bytes,
// one in a comment or inside another tag's attribute, a later one after a first declaration).
#include <gtest/gtest.h>

#include <string>

#include "tools/EncodingDeclaration.h"

namespace DRAVIX {
namespace {

// One row of the table: the bytes of a document and the encoding expected from them. The name
// becomes the last part of the test's name, so it must be unique and made of letters, digits or
// underscores, as GoogleTest demands.
struct DECLARATIONCASE {
    const char* name;
    std::string document;
    TEXTENCODING encoding;
};

class Declaration : public ::testing::TestWithParam<DECLARATIONCASE> {};

TEST_P(Declaration, DecidesTheEncoding) {
    const std::string& document = GetParam().document;
    // The bytes go in together with their length, not as a C string, so the Empty row is a call
    // with length 0.
    EXPECT_EQ(GetParam().encoding,
              DeclaredEncoding(reinterpret_cast<const unsigned char*>(document.data()), document.size()));
}

const TEXTENCODING kUtf8 = TEXTENCODING::UTF8;
// Expected when nothing counts as a declaration and also when the declared charset is another one,
// such as iso-8859-1.
const TEXTENCODING kCp1252 = TEXTENCODING::WINDOWS1252;
const std::string kHead = "<html><head><title>Suite</title>";
// As long as the whole range that is searched, so a meta element placed after it starts beyond
// byte 1024 whatever stands in front.
const std::string kFiller(1024, 'x');

// The two boundary rows rest on the length of the meta element they use, which is 22 bytes. With
// 1024 - 22 = 1002 blanks in front, its closing bracket is byte 1024 and the declaration counts.
// One more blank moves the bracket to byte 1025, and the result falls back to windows-1252.
// Whoever changes the spelling of that element must change the 22 and the 21 with it.
INSTANTIATE_TEST_SUITE_P(
    Documents, Declaration,
    ::testing::Values(
        DECLARATIONCASE{"Nothing", kHead + "</head><body><table></table>", kCp1252},
        DECLARATIONCASE{"Empty", "", kCp1252}, DECLARATIONCASE{"ByteOrderMark", "\xef\xbb\xbf<html>", kUtf8},
        DECLARATIONCASE{"ByteOrderMarkOverridesAnotherCharset", "\xef\xbb\xbf<meta charset=iso-8859-1>", kUtf8},
        DECLARATIONCASE{"CharsetQuoted", kHead + "<meta charset=\"utf-8\">", kUtf8},
        DECLARATIONCASE{"CharsetUnquotedUpperCaseSelfClosing", kHead + "<META CHARSET=UTF-8 />", kUtf8},
        DECLARATIONCASE{"CharsetSingleQuotedUtf8", kHead + "<meta charset=' Utf8 '>", kUtf8},
        DECLARATIONCASE{"HttpEquiv", kHead + "<meta http-equiv=\"Content-Type\" content=\"text/html; charset=utf-8\">",
                        kUtf8},
        DECLARATIONCASE{"HttpEquivContentFirst",
                        kHead + "<meta content='text/html;charset=UTF8' HTTP-EQUIV=content-type>", kUtf8},
        DECLARATIONCASE{"HttpEquivQuotedLabel",
                        kHead + "<meta http-equiv=content-type content='text/html; charset=\"utf-8\"'>", kUtf8},
        DECLARATIONCASE{"AnotherCharset", kHead + "<meta charset=\"windows-1252\">", kCp1252},
        DECLARATIONCASE{"AnotherCharsetByHttpEquiv",
                        kHead + "<meta http-equiv=\"Content-Type\" content=\"text/html; charset=iso-8859-1\">",
                        kCp1252},
        DECLARATIONCASE{"ContentWithoutHttpEquiv", kHead + "<meta content=\"text/html; charset=utf-8\">", kCp1252},
        DECLARATIONCASE{"OtherMetaThenCharset", kHead + "<meta name=author content=x><meta charset=utf-8>", kUtf8},
        DECLARATIONCASE{"FirstDeclarationDecides", kHead + "<meta charset=iso-8859-1><meta charset=utf-8>", kCp1252},
        DECLARATIONCASE{"InAComment", kHead + "<!-- <meta charset=utf-8> -->", kCp1252},
        DECLARATIONCASE{"InsideAnAttributeValue", kHead + "<div title='<meta charset=utf-8>'>", kCp1252},
        DECLARATIONCASE{"NotAMetaElement", kHead + "<metadata charset=utf-8>", kCp1252},
        // The meta element must end within the first 1024 bytes.
        DECLARATIONCASE{"EndsAtByte1024", std::string(1024 - 22, ' ') + "<meta charset='utf-8'>", kUtf8},
        DECLARATIONCASE{"EndsAtByte1025", std::string(1024 - 21, ' ') + "<meta charset='utf-8'>", kCp1252},
        DECLARATIONCASE{"BeyondTheFirst1024Bytes", kHead + kFiller + "<meta charset=\"utf-8\">", kCp1252}),
    [](const ::testing::TestParamInfo<DECLARATIONCASE>& aInfo) { return std::string(aInfo.param.name); });

}  // namespace
}  // namespace DRAVIX
