// Reading and decoding input files; collecting and writing output.
#include <csignal>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <sys/resource.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include "support/CatchException.h"
#include "support/StringForms.h"
#include "tools/BufferedFileReader.h"
#include "tools/FileWriter.h"
#include "tools/StringWriter.h"

namespace DRAVIX {
namespace {

using TESTING::CatchException;
using TESTING::Text;

class Files : public ::testing::Test {
protected:
    void SetUp() override {
        std::string name = ::testing::UnitTest::GetInstance()->current_test_info()->name();
        for (char& c : name) {
            if (c == '/') {
                c = '_';
            }
        }
        folder =
            std::filesystem::temp_directory_path() / ("dravix_reader_writer_" + std::to_string(getpid()) + "_" + name);
        std::filesystem::remove_all(folder);
        std::filesystem::create_directories(folder);
    }
    void TearDown() override { std::filesystem::remove_all(folder); }

    std::string Path(const std::string& aName) const { return (folder / aName).string(); }

    // The temporary stream is closed at the end of the statement, so the bytes are on disk when
    // the next line opens the file. Binary mode rules out any line-end translation.
    void Put(const std::string& aName, const std::string& aBytes) const {
        std::ofstream(Path(aName), std::ios::binary) << aBytes;
    }

    // A file that can't be opened gives an empty string, just like an empty file; tests that care
    // about the difference ask for existence separately.
    std::string Get(const std::string& aName) const {
        std::ifstream in(Path(aName), std::ios::binary);
        return std::string(std::istreambuf_iterator<char>(in), {});
    }

    // Drains a reader the way the file runner does, in pieces of 16384 characters.
    static std::wstring Drain(BUFFEREDFILEREADER& aReader) {
        std::wstring text;
        std::wstring buffer(16384, L'\0');
        while (!aReader.IsEof()) {
            int n = aReader.Read(16384, buffer.data());
            // A negative count means the end of the text. Without this exit it would turn into an
            // enormous size_t in the append below.
            if (n < 0) {
                break;
            }
            text.append(buffer.data(), static_cast<size_t>(n));
        }
        return text;
    }

    std::filesystem::path folder;
};

TEST_F(Files, ReaderLoadsFilesAroundTheBlockSizeCompletely) {
    // The sizes lie at and beside one block of 16384, plus three blocks and a rest of 7. The
    // letters repeat every 26, and 16384 leaves a remainder of 4, so a lost or repeated block
    // shifts the letters after the border and the comparison notices.
    for (size_t size : {0u, 1u, 16383u, 16384u, 16385u, 3u * 16384u + 7u}) {
        std::string bytes;
        for (size_t i = 0; i < size; ++i) {
            bytes.push_back(static_cast<char>('a' + i % 26));
        }
        Put("block.txt", bytes);
        BUFFEREDFILEREADER reader(STRING(Path("block.txt").c_str()));
        EXPECT_EQ(reader.GetLength(), static_cast<int>(size));
        EXPECT_EQ(Drain(reader), std::wstring(bytes.begin(), bytes.end())) << size;
        EXPECT_TRUE(reader.IsEof());
        wchar_t c;
        // At the end Read returns -1 and not 0, also for the file that was empty from the start.
        EXPECT_EQ(reader.Read(1, &c), -1);
    }
}

TEST_F(Files, ReaderHandsOutPiecesAndStopsWhenClosed) {
    Put("abc.txt", "abcdef");
    BUFFEREDFILEREADER reader(STRING(Path("abc.txt").c_str()));
    wchar_t buffer[4];
    // Six characters in pieces of four give 4, then the remaining 2, then -1. A short count is
    // therefore not yet the end signal.
    EXPECT_EQ(reader.Read(4, buffer), 4);
    EXPECT_EQ(std::wstring(buffer, 4), L"abcd");
    EXPECT_EQ(reader.Read(4, buffer), 2);
    EXPECT_EQ(std::wstring(buffer, 2), L"ef");
    EXPECT_EQ(reader.Read(4, buffer), -1);

    BUFFEREDFILEREADER closed(STRING(Path("abc.txt").c_str()));
    // Closing gives up the six unread characters: the reader reports its end at once.
    closed.Close();
    EXPECT_TRUE(closed.IsEof());
    EXPECT_EQ(closed.Read(4, buffer), -1);
}

TEST_F(Files, TakeTextMovesTheUnreadCharactersOut) {
    Put("take.txt",
        "abc\x80"
        "def");
    BUFFEREDFILEREADER whole(STRING(Path("take.txt").c_str()));
    EXPECT_EQ(std::wstring(whole.GetCharacters()), L"abc\u20ACdef");
    STRING text(L"replaced");
    whole.TakeText(text);
    EXPECT_EQ(Text(text), L"abc\u20ACdef");
    EXPECT_TRUE(whole.IsEof());

    BUFFEREDFILEREADER rest(STRING(Path("take.txt").c_str()));
    wchar_t buffer[2];
    EXPECT_EQ(rest.Read(2, buffer), 2);
    rest.TakeText(text);
    EXPECT_EQ(Text(text), L"c\u20ACdef");
    rest.TakeText(text);
    EXPECT_EQ(Text(text), L"");
}

TEST_F(Files, NulByteEndsTheDocument) {
    // The length 12 (6 + 1 + 5) is needed to get the NUL into the file; built from the literal
    // alone, the string would end before it.
    Put("nul.txt", std::string("before\0after", 12));
    BUFFEREDFILEREADER reader(STRING(Path("nul.txt").c_str()));
    EXPECT_EQ(Drain(reader), L"before");
}

// The UTF-8 signature declares the document UTF-8; it stays in the text as U+FEFF, so that it is
// written back.
TEST_F(Files, Utf8SignatureDeclaresUtf8AndIsKept) {
    // Six bytes become three characters: EF BB BF is U+FEFF, x stands for itself and C3 A9 is
    // U+00E9.
    Put("bom.txt", "\xEF\xBB\xBFx\xC3\xA9");
    BUFFEREDFILEREADER reader(STRING(Path("bom.txt").c_str()));
    EXPECT_EQ(reader.GetEncoding(), TEXTENCODING::UTF8);
    EXPECT_EQ(Drain(reader), L"\uFEFFx\u00E9");
}

TEST_F(Files, EveryByteSurvivesReadingAndWriting) {
    std::string bytes;
    // Starts at 1 because a NUL would end the text. Byte b therefore sits at index b - 1 in the
    // checks below.
    for (int b = 1; b < 256; ++b) {
        bytes.push_back(static_cast<char>(b));
    }
    Put("all.bin", bytes);
    BUFFEREDFILEREADER reader(STRING(Path("all.bin").c_str()));
    std::wstring text = Drain(reader);
    EXPECT_EQ(text[0x80 - 1], static_cast<wchar_t>(0x20AC));
    // Windows-1252 assigns no character to 0x81, so the byte keeps its own value as U+0081. That
    // is what lets the writer turn it back into the same byte.
    EXPECT_EQ(text[0x81 - 1], static_cast<wchar_t>(0x81));
    EXPECT_EQ(text[0x9F - 1], static_cast<wchar_t>(0x178));
    {
        // The inner block matters: the writer's destructor puts the text on disk, and only then
        // can the copy be read.
        FILEWRITER writer(STRING(Path("copy.bin").c_str()), true);
        writer.Write(STRING(text.c_str()));
    }
    EXPECT_EQ(Get("copy.bin"), bytes);
}

TEST_F(Files, NameCharactersAbove255BecomeUnderscores) {
    Put("a_b.txt", "found");
    std::wstring name = std::wstring(folder.wstring()) + L"/a\u20ACb.txt";
    BUFFEREDFILEREADER reader(STRING(name.c_str()));
    EXPECT_EQ(Drain(reader), L"found");

    // U+0100 is the first character above 255. Nothing is written before Close, which still has to
    // create the file, empty.
    std::wstring outName = std::wstring(folder.wstring()) + L"/out\u0100.txt";
    FILEWRITER writer(STRING(outName.c_str()), true);
    writer.Close();
    EXPECT_TRUE(std::filesystem::exists(folder / "out_.txt"));
}

// A file that cannot be opened names the system's reason, also for a link that leads nowhere; a
// file larger than a text can hold says so with its size before anything is read (the file here
// is sparse, so it costs no disk).
TEST_F(Files, ReaderFailures) {
    std::filesystem::create_symlink("nowhere.txt", Path("dangling.txt"));
    std::filesystem::create_symlink("loop-b.txt", Path("loop-a.txt"));
    std::filesystem::create_symlink("loop-a.txt", Path("loop-b.txt"));
    { std::ofstream huge(Path("huge.txt"), std::ios::binary); }
    std::filesystem::resize_file(Path("huge.txt"), (std::uintmax_t(1) << 31) + 1);
    const struct {
        std::string path;
        const wchar_t* reason;
    } cases[] = {
        {Path("missing.txt"), L"File error on open: No such file or directory"},
        {folder.string(), L"File error on open: Is a directory"},
        {Path("dangling.txt"), L"File error on open: No such file or directory"},
        {Path("loop-a.txt"), L"File error on open: Too many levels of symbolic links"},
        {Path("huge.txt"), L"The document is 2147483649 bytes long; documents of up to 2147483632 bytes can be read"},
    };
    for (const auto& c : cases) {
        auto caught = CatchException([&] { BUFFEREDFILEREADER reader(STRING(c.path.c_str())); });
        EXPECT_EQ(caught.name, "IOEXCEPTION") << c.path;
        EXPECT_EQ(caught.reason, c.reason) << c.path;
    }
}

TEST_F(Files, FileWriterWritesNothingBeforeCloseAndOnlyOnce) {
    FILEWRITER writer(STRING(Path("out.txt").c_str()), true);
    writer.Write(STRING(L"abc"));
    writer.Printf(L"%s-%i", L"x", 7);
    EXPECT_FALSE(std::filesystem::exists(Path("out.txt")));
    writer.Close();
    EXPECT_EQ(Get("out.txt"), "abcx-7");
    // The changed content makes a second write visible: if Close wrote again, "abcx-7" would
    // return.
    Put("out.txt", "changed");
    writer.Close();
    EXPECT_EQ(Get("out.txt"), "changed");

    auto caught = CatchException([&] { writer.Write(STRING(L"late")); });
    EXPECT_EQ(caught.name, "IOEXCEPTION");
    EXPECT_EQ(caught.reason, L"FILE* handle is closed, failed to write.");
    caught = CatchException([&] { writer.Printf(L"%s", L"late"); });
    EXPECT_EQ(caught.reason, L"FILE* handle is closed, failed to write.");
}

// Writes pieces of every length, ASCII and not, until aBytes bytes are expected, in windows-1252
// or, with aUtf8, in UTF-8; they cross the writer's chunk borders and, past the first megabyte,
// go through its temporary file. One piece is longer than the writer gathers before encoding.
std::string WriteLongText(FILEWRITER& aWriter, size_t aBytes, bool aUtf8 = false) {
    const std::wstring pieces[] = {L"<td>",
                                   L"caf\u00e9 \u20ac",
                                   L"</td>\n",
                                   L"x",
                                   L"abcdefghijklmnopqrstuvwxyz0123456789",
                                   std::wstring(5000, L'\u00e9') + L"|"};
    const std::string bytes[] = {"<td>",
                                 "caf\xe9 \x80",
                                 "</td>\n",
                                 "x",
                                 "abcdefghijklmnopqrstuvwxyz0123456789",
                                 std::string(5000, '\xe9') + "|"};
    std::string longUtf8;
    for (int i = 0; i < 5000; ++i) {
        longUtf8 += "\xc3\xa9";
    }
    const std::string utf8[] = {
        "<td>", "caf\xc3\xa9 \xe2\x82\xac", "</td>\n", "x", "abcdefghijklmnopqrstuvwxyz0123456789", longUtf8 + "|"};
    std::string expected;
    for (int i = 0; expected.size() < aBytes; ++i) {
        aWriter.Write(STRING(pieces[i % 6].c_str()));
        expected += aUtf8 ? utf8[i % 6] : bytes[i % 6];
    }
    return expected;
}

// Ten megabytes, written over an existing file and appended to one: the file is untouched
// before Close, no file of the writer's own appears beside it, and afterwards the file holds
// every byte in order.
TEST_F(Files, FileWriterKeepsLongOutputInOrder) {
    // The first pair is spelled out to give the list its element type; the others convert to it.
    for (auto [overwrite, utf8] : {std::pair{true, false}, {false, false}, {true, true}}) {
        Put("long.txt", "old|");
        std::string expected = overwrite ? "" : "old|";
        {
            FILEWRITER writer(STRING(Path("long.txt").c_str()), overwrite,
                              utf8 ? TEXTENCODING::UTF8 : TEXTENCODING::WINDOWS1252);
            expected += WriteLongText(writer, 10000000, utf8);
            EXPECT_EQ(Get("long.txt"), "old|");
            // The distance counts the folder's entries: long.txt alone, while the writer is
            // holding ten megabytes.
            EXPECT_EQ(std::distance(std::filesystem::directory_iterator(folder), {}), 1);
            writer.Close();
        }
        std::string written = Get("long.txt");
        EXPECT_EQ(written.size(), expected.size());
        // Compares with EXPECT_TRUE, since EXPECT_EQ would print both texts of ten megabytes on
        // failure.
        EXPECT_TRUE(written == expected) << "overwrite " << overwrite << " utf8 " << utf8;
    }
}

// A run that fails after megabytes of output leaves the file as it was, and no file of the
// writer's own beside it.
TEST_F(Files, FileWriterDiscardedAfterLongOutputLeavesTheFileAsItWas) {
    Put("failed.txt", "old");
    // One name exists and one does not: the first file must keep its content, the second must not
    // come into being.
    for (const char* name : {"failed.txt", "new.txt"}) {
        FILEWRITER writer(STRING(Path(name).c_str()), true);
        WriteLongText(writer, 5000000);
        // Discard drops the collected text, so the Close after it has nothing to put on disk and
        // reports no error.
        writer.Discard();
        writer.Close();
    }
    EXPECT_EQ(Get("failed.txt"), "old");
    EXPECT_EQ(std::distance(std::filesystem::directory_iterator(folder), {}), 1);
}

// A write that fails (a full device; a file-size limit standing in for a full disk, small or
// past the first megabyte, where the text goes through the temporary file) is reported with
// the file and the system's reason, and leaves a replaced file as it was.
TEST_F(Files, FileWriterReportsAWriteThatFails) {
    {
        FILEWRITER writer(STRING(L"/dev/full"), true);
        writer.Write(STRING(L"text"));
        auto caught = CatchException([&] { writer.Close(); });
        EXPECT_EQ(caught.name, "IOEXCEPTION");
        EXPECT_EQ(caught.reason, L"Failed to write output file /dev/full: No space left on device");
    }
    struct rlimit saved;
    ASSERT_EQ(getrlimit(RLIMIT_FSIZE, &saved), 0);
    void (*savedHandler)(int) = signal(SIGXFSZ, SIG_IGN);
    struct rlimit limited = saved;
    limited.rlim_cur = 100000;
    for (size_t bytes : {200000, 3000000}) {
        for (bool overwrite : {true, false}) {
            Put("limited.txt", "old");
            FILEWRITER writer(STRING(Path("limited.txt").c_str()), overwrite);
            WriteLongText(writer, bytes);
            ASSERT_EQ(setrlimit(RLIMIT_FSIZE, &limited), 0);
            auto caught = CatchException([&] { writer.Close(); });
            setrlimit(RLIMIT_FSIZE, &saved);
            const std::string path = Path("limited.txt");
            EXPECT_EQ(caught.reason,
                      L"Failed to write output file " + std::wstring(path.begin(), path.end()) + L": File too large")
                << bytes << " bytes, overwrite " << overwrite;
            if (overwrite) {
                EXPECT_EQ(Get("limited.txt"), "old");
            }
        }
    }
    signal(SIGXFSZ, savedHandler);
    EXPECT_EQ(std::distance(std::filesystem::directory_iterator(folder), {}), 1);
}

// The new file takes the old one's permission bits, and a file reached through a symbolic link
// is replaced behind the link, which stays a link.
TEST_F(Files, FileWriterReplacesTheFileWithItsModeAndBehindItsLink) {
    Put("target.txt", "old");
    std::filesystem::permissions(Path("target.txt"), std::filesystem::perms::owner_read |
                                                         std::filesystem::perms::owner_write |
                                                         std::filesystem::perms::group_read);
    std::filesystem::create_symlink("target.txt", Path("link.txt"));
    {
        FILEWRITER writer(STRING(Path("link.txt").c_str()), true);
        writer.Write(STRING(L"new"));
    }
    EXPECT_TRUE(std::filesystem::is_symlink(Path("link.txt")));
    EXPECT_EQ(Get("target.txt"), "new");
    EXPECT_EQ(
        std::filesystem::status(Path("target.txt")).permissions() & std::filesystem::perms::all,
        std::filesystem::perms::owner_read | std::filesystem::perms::owner_write | std::filesystem::perms::group_read);
    EXPECT_EQ(std::distance(std::filesystem::directory_iterator(folder), {}), 2);
}

// When the disk fills while the writer moves text to its temporary file (here a file-size limit
// of 1.5 MB stands in for the full disk), the text stays in memory and the output is whole once
// the disk has room again.
TEST_F(Files, FileWriterKeepsTextInMemoryWhenItsTemporaryFileIsFull) {
    struct rlimit saved;
    ASSERT_EQ(getrlimit(RLIMIT_FSIZE, &saved), 0);
    void (*savedHandler)(int) = signal(SIGXFSZ, SIG_IGN);
    struct rlimit limited = saved;
    limited.rlim_cur = 1500000;
    // This time the limit is in force during the writing. About 6 MB are produced, so the
    // temporary file can't take them all and the writer has to keep the rest in memory, in order.
    ASSERT_EQ(setrlimit(RLIMIT_FSIZE, &limited), 0);
    std::string expected;
    {
        FILEWRITER writer(STRING(Path("full.txt").c_str()), true);
        expected = WriteLongText(writer, 6000000);
        // The limit has to go before Close, because the finished file is four times as long as it
        // allows.
        setrlimit(RLIMIT_FSIZE, &saved);
        signal(SIGXFSZ, savedHandler);
        writer.Close();
    }
    std::string written = Get("full.txt");
    EXPECT_EQ(written.size(), expected.size());
    EXPECT_TRUE(written == expected);
}

TEST_F(Files, FileWriterDestroyedUnclosedStillWrites) {
    {
        // Leaving the block without Close still writes the text; only Discard prevents that.
        FILEWRITER writer(STRING(Path("unclosed.txt").c_str()), true);
        writer.Write(STRING(L"kept"));
    }
    EXPECT_EQ(Get("unclosed.txt"), "kept");
}

TEST_F(Files, FileWriterOverwritesOrAppends) {
    Put("mode.txt", "old");
    {
        // False appends, so "old" stays in front. The writer below passes true and has to leave
        // "new" alone, without a tail of the longer old text.
        FILEWRITER writer(STRING(Path("mode.txt").c_str()), false);
        writer.Write(STRING(L"+more"));
    }
    EXPECT_EQ(Get("mode.txt"), "old+more");
    {
        FILEWRITER writer(STRING(Path("mode.txt").c_str()), true);
        writer.Write(STRING(L"new"));
    }
    EXPECT_EQ(Get("mode.txt"), "new");
}

struct ENCODING {
    const wchar_t* text;
    const char* bytes;
};

class FileWriterEncoding : public Files, public ::testing::WithParamInterface<ENCODING> {};

TEST_P(FileWriterEncoding, WritesWindows1252) {
    {
        FILEWRITER writer(STRING(Path("enc.txt").c_str()), true);
        writer.Printf(L"%s", GetParam().text);
    }
    EXPECT_EQ(Get("enc.txt"), GetParam().bytes);
}

// U+0100 has no place in windows-1252 and becomes a question mark, while the curly quotes map to
// 0x93 and 0x94.
INSTANTIATE_TEST_SUITE_P(Texts, FileWriterEncoding,
                         ::testing::Values(ENCODING{L"\u20AC", "\x80"}, ENCODING{L"\u0100", "?"},
                                           ENCODING{L"caf\u00E9", "caf\xE9"}, ENCODING{L"\u201Cq\u201D", "\x93q\x94"},
                                           // "%s" passes a text holding "%" through unchanged.
                                           ENCODING{L"100% %s %%", "100% %s %%"}, ENCODING{L"", ""}));

TEST_F(Files, FileWriterOpenFailureNamesTheFile) {
    // The parent folders do not exist and the writer does not create them. The error comes from
    // the constructor, although text reaches the disk only at Close, so a bad path is known before
    // any output is produced.
    std::string name = Path("no/such/folder/out.txt");
    auto caught = CatchException([&] { FILEWRITER writer(STRING(name.c_str()), true); });
    EXPECT_EQ(caught.name, "IOEXCEPTION");
    EXPECT_EQ(caught.reason, L"Failed to open file for writing:  " + std::wstring(name.begin(), name.end()));
}

TEST(StringWriter, CollectsTextBeforeAndAfterClose) {
    STRINGWRITER writer;
    writer.Write(STRING(L"a"));
    // 2.5 with width 5 and one decimal becomes "  2.5", and "%S" takes a narrow string.
    writer.Printf(L"%s|%5.1f|%S", L"b", 2.5, "c");
    EXPECT_FALSE(writer.IsClosed());
    writer.Close();
    EXPECT_TRUE(writer.IsClosed());
    // Unlike the file writer, this one accepts text after Close, which changes only what IsClosed
    // reports. The percent sign in "50%" comes from an argument and is not read as a conversion.
    writer.Write(STRING(L"!"));
    writer.Printf(L"%s", L"50%");
    EXPECT_EQ(Text(writer.GetString()), L"ab|  2.5|c!50%");
}

}  // namespace
}  // namespace DRAVIX
