// Documents through the reader and the file writer in the encoding they declare: UTF-8 text is
// decoded to its characters, broken bytes and the byte-order mark survive byte for byte, a
// sequence cut by the reader's block boundary still decodes, and a document that declares
// nothing keeps the windows-1252 reading.
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <unistd.h>

#include <gtest/gtest.h>

#include "tools/BufferedFileReader.h"
#include "tools/FileWriter.h"

namespace DRAVIX {
namespace {

const std::string kMeta = "<html><head><meta charset=\"utf-8\"></head><body>";

class DocumentEncoding : public ::testing::Test {
protected:
    void SetUp() override {
        folder = std::filesystem::temp_directory_path() / ("dravix_document_encoding_" + std::to_string(getpid()));
        std::filesystem::create_directories(folder);
    }
    void TearDown() override { std::filesystem::remove_all(folder); }

    std::string Path(const std::string& aName) const { return (folder / aName).string(); }

    void Write(const std::string& aName, const std::string& aBytes) const {
        std::ofstream(Path(aName), std::ios::binary) << aBytes;
    }

    std::string Read(const std::string& aName) const {
        std::ifstream in(Path(aName), std::ios::binary);
        return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
    }

    // Reads aBytes as a document and writes the text back in the encoding it was read in;
    // returns the characters read, and the bytes written in aWritten.
    std::wstring RoundTrip(const std::string& aBytes, TEXTENCODING& aEncoding, std::string& aWritten) const {
        Write("in.html", aBytes);
        BUFFEREDFILEREADER reader(STRING(Path("in.html").c_str()));
        aEncoding = reader.GetEncoding();
        STRING text;
        reader.TakeText(text);
        FILEWRITER writer(STRING(Path("out.html").c_str()), true, aEncoding);
        writer.Write(text);
        writer.Close();
        aWritten = Read("out.html");
        return std::wstring(text.GetBuffer(), static_cast<size_t>(text.Length()));
    }

    std::filesystem::path folder;
};

wchar_t E(unsigned int aByte) {
    return static_cast<wchar_t>(0xDC00 + aByte);
}

struct DOCUMENTCASE {
    const char* name;
    std::string bytes;
    TEXTENCODING encoding;
    std::wstring body;  // the characters after kMeta (or the whole text when kMeta is absent)
};

class DocumentRoundTrip : public DocumentEncoding, public ::testing::WithParamInterface<DOCUMENTCASE> {};

TEST_P(DocumentRoundTrip, ReadsTheDeclaredEncodingAndWritesTheSameBytes) {
    const DOCUMENTCASE& c = GetParam();
    TEXTENCODING encoding;
    std::string written;
    std::wstring text = RoundTrip(c.bytes, encoding, written);
    EXPECT_EQ(c.encoding, encoding);
    const size_t skip = c.bytes.compare(0, kMeta.size(), kMeta) == 0 ? kMeta.size() : 0;
    EXPECT_EQ(c.body, text.substr(skip));
    EXPECT_EQ(c.bytes, written);
}

INSTANTIATE_TEST_SUITE_P(
    Documents, DocumentRoundTrip,
    ::testing::Values(
        DOCUMENTCASE{"Utf8Text", kMeta + "caf\xc3\xa9 5\xe2\x82\xac \xe6\x97\xa5\xe6\x9c\xac \xf0\x9f\x98\x80",
                     TEXTENCODING::UTF8, L"caf\u00e9 5\u20ac \u65e5\u672c \U0001F600"},
        // Overlong forms, an encoded surrogate, a stray continuation byte, windows-1252 bytes
        // and a sequence cut off at the end: each byte is kept.
        DOCUMENTCASE{"Utf8WithBrokenSequences",
                     kMeta + "\xc0\xaf\xed\xa0\x80\x80 caf\xe9 \xe6\x97",
                     TEXTENCODING::UTF8,
                     {E(0xc0), E(0xaf), E(0xed), E(0xa0), E(0x80), E(0x80), L' ', L'c', L'a', L'f', E(0xe9), L' ',
                      E(0xe6), E(0x97)}},
        DOCUMENTCASE{"ByteOrderMark", "\xef\xbb\xbf<p>\xc3\xa9</p>", TEXTENCODING::UTF8, L"\ufeff<p>\u00e9</p>"},
        DOCUMENTCASE{"Undeclared", "<p>caf\xc3\xa9 \x80\x81\xff</p>", TEXTENCODING::WINDOWS1252,
                     L"<p>caf\u00c3\u00a9 \u20ac\u0081\u00ff</p>"},
        DOCUMENTCASE{"DeclaredTooLate", std::string(1100, ' ') + "<meta charset=utf-8>\xc3\xa9",
                     TEXTENCODING::WINDOWS1252, std::wstring(1100, L' ') + L"<meta charset=utf-8>\u00c3\u00a9"}),
    [](const ::testing::TestParamInfo<DOCUMENTCASE>& aInfo) { return std::string(aInfo.param.name); });

// The reader takes the file in blocks of 16384 bytes; a character whose bytes lie on both sides
// of a block boundary, at every offset, decodes as one.
TEST_F(DocumentEncoding, SequenceAcrossTheBlockBoundaryDecodes) {
    for (size_t before = 16381; before <= 16384; ++before) {
        const std::string bytes = kMeta + std::string(before - kMeta.size(), 'x') + "\xf0\x9f\x98\x80" + "y";
        TEXTENCODING encoding;
        std::string written;
        std::wstring text = RoundTrip(bytes, encoding, written);
        EXPECT_EQ(std::wstring(L"\U0001F600y"), text.substr(before)) << before;
        EXPECT_EQ(bytes, written) << before;
    }
}

// A NUL byte ends a UTF-8 document as it ends any other.
TEST_F(DocumentEncoding, NulEndsAUtf8Document) {
    TEXTENCODING encoding;
    std::string written;
    std::wstring text = RoundTrip(kMeta + "\xc3\xa9" + std::string(1, '\0') + "after", encoding, written);
    EXPECT_EQ(L"\u00e9", text.substr(kMeta.size()));
    EXPECT_EQ(kMeta + "\xc3\xa9", written);
}

// Where the first NUL byte is, in bytes from the start of the file, whatever the encoding: UTF-8
// characters of several bytes, a byte-order mark and the reader's blocks (of 16384 bytes, with a
// cut sequence carried into the next) do not shift it. The bytes from the NUL on are kept exactly,
// also when they run over several blocks.
TEST_F(DocumentEncoding, NulOffsetCountsTheBytesOfTheFile) {
    const std::string nul(1, '\0');
    const std::string cutSequence = kMeta + std::string(16383 - kMeta.size(), 'x') + "\xe6\x97\xa5";
    struct NULCASE {
        std::string bytes;
        long long offset;
    } cases[] = {
        {"<p>no NUL</p>", -1},
        {"<p>x" + nul + "y</p>", 4},
        {"abc" + nul, 3},
        {kMeta + "\xc3\xa9\xe6\x97\xa5" + nul, static_cast<long long>(kMeta.size()) + 5},
        {"\xef\xbb\xbf\xc3\xa9" + nul + nul, 5},
        {std::string(16384 + 10, 'x') + nul, 16394},
        {cutSequence + nul, 16386},
        {kMeta + std::string(40000, 'x') + "\xc3" + nul, static_cast<long long>(kMeta.size()) + 40001},
        {"<p>" + nul + std::string(40000, '\xc3') + nul + "</p>", 3},
        {cutSequence + nul + "\xe6\x97", 16386},
    };
    for (const NULCASE& c : cases) {
        Write("nul.html", c.bytes);
        BUFFEREDFILEREADER reader(STRING(Path("nul.html").c_str()));
        EXPECT_EQ(c.offset, reader.GetNulOffset()) << c.bytes.size();
        EXPECT_EQ(c.offset < 0 ? std::string() : c.bytes.substr(static_cast<size_t>(c.offset)), reader.GetUnreadBytes())
            << c.bytes.size();
    }
}

// Text that a fixture adds to a UTF-8 document comes out as valid UTF-8, and a windows-1252
// document keeps writing what windows-1252 cannot hold as "?".
TEST_F(DocumentEncoding, AddedTextFollowsTheDocumentsEncoding) {
    for (TEXTENCODING encoding : {TEXTENCODING::UTF8, TEXTENCODING::WINDOWS1252}) {
        FILEWRITER writer(STRING(Path("added.html").c_str()), true, encoding);
        writer.Write(STRING(L"caf\u00e9 \u65e5 \U0001F600 \xD800"));
        writer.Close();
        EXPECT_EQ(
            encoding == TEXTENCODING::UTF8 ? "caf\xc3\xa9 \xe6\x97\xa5 \xf0\x9f\x98\x80 \xef\xbf\xbd" : "caf\xe9 ? ? ?",
            Read("added.html"));
    }
}

}  // namespace
}  // namespace DRAVIX
