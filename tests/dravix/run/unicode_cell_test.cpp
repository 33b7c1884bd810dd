// A fixture reads a UTF-8 document's cells as the characters they show: a cell compares equal
// to a STRING holding the same characters (typed, or given as references), text the fixture
// writes back comes out as valid UTF-8, and the same cells in a windows-1252 document still
// compare as windows-1252 text.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <unistd.h>

#include "dravix/binding/Declaration.h"
#include "dravix/engine/FixtureRegistry.h"
#include "dravix/fixtures/ColumnFixture.h"
#include "dravix/run/FileRunner.h"

namespace SAMPLES {

// A column fixture whose test gives a fixed text with characters of one, two, three and four
// bytes in UTF-8, and whose field is echoed back.
class GREETING : public DRAVIX::COLUMNFIXTURE {
public:
    BEGIN_FIT_DECLARATION(SAMPLES, GREETING, DRAVIX::COLUMNFIXTURE)
    FIT_FIELD(DRAVIX::STRING, Name)
    FIT_TEST(DRAVIX::STRING, Text)
    FIT_TEST(DRAVIX::STRING, Echo)
    END_FIT_DECLARATION()

    DRAVIX::STRING Text() { return DRAVIX::STRING(L"caf\u00e9 5\u20ac \u65e5\u672c \U0001F600"); }
    DRAVIX::STRING Echo() { return Name; }
};

// A column fixture that takes a cell as a std::string: it shows how many bytes the fixture got
// and hands the bytes back unchanged.
class BYTES : public DRAVIX::COLUMNFIXTURE {
public:
    BEGIN_FIT_DECLARATION(SAMPLES, BYTES, DRAVIX::COLUMNFIXTURE)
    FIT_FIELD(std::string, Name)
    FIT_TEST(int, Length)
    FIT_TEST(std::string, Echo)
    END_FIT_DECLARATION()

    int Length() { return static_cast<int>(Name.size()); }
    std::string Echo() { return Name; }
};

}  // namespace SAMPLES

namespace DRAVIX {
namespace {

REGISTERFIXTURECLASS<SAMPLES::GREETING> registerGreeting("SAMPLES::GREETING", "samples.Greeting");
REGISTERFIXTURECLASS<SAMPLES::BYTES> registerBytes("SAMPLES::BYTES", "samples.Bytes");

const std::string kRight = "<td bgcolor=\"#cfffcf\">";
const std::string kWrong = "<td bgcolor=\"#ffcfcf\">";

class UnicodeCells : public ::testing::Test {
protected:
    void SetUp() override {
        folder = std::filesystem::temp_directory_path() / ("dravix_unicode_cells_" + std::to_string(getpid()));
        std::filesystem::create_directories(folder);
    }
    void TearDown() override { std::filesystem::remove_all(folder); }

    // Runs aDocument and returns the output document.
    std::string RunDocument(const std::string& aDocument) {
        const std::string input = (folder / "in.html").string();
        const std::string output = (folder / "out.html").string();
        std::ofstream(input, std::ios::binary) << aDocument;
        PTR<FILERUNNER> runner = new FILERUNNER();
        DYNARRAY<STRING> args;
        args.Add(STRING("zedozov"));
        args.Add(STRING("-Dravix"));
        args.Add(STRING(input.c_str()));
        args.Add(STRING(output.c_str()));
        ::testing::internal::CaptureStdout();
        EXPECT_EQ(1, runner->Run(args));
        console = ::testing::internal::GetCapturedStdout();
        std::ifstream in(output, std::ios::binary);
        return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
    }

    static std::string Table(const std::string& aRows) {
        return "<table><tr><td>samples.Greeting</td></tr><tr><td>Name</td><td>Text()</td><td>Echo()</td></tr>" + aRows +
               "</table>";
    }

    std::filesystem::path folder;
    std::string console;
};

TEST_F(UnicodeCells, Utf8CellsCompareAsTheirCharacters) {
    const std::string head = "<html><head><meta charset=\"utf-8\"></head><body>";
    const std::string text = "caf\xc3\xa9 5\xe2\x82\xac \xe6\x97\xa5\xe6\x9c\xac \xf0\x9f\x98\x80";
    const std::string output =
        RunDocument(head +
                    Table("<tr><td>" + text + "</td><td>" + text + "</td><td>" + text + "</td></tr>" +
                          "<tr><td>x</td><td>caf&eacute; 5&euro; &#x65E5;&#26412; &#x1F600;</td><td>y</td></tr>") +
                    "</body></html>");
    EXPECT_EQ(head +
                  Table("<tr><td>" + text + "</td>" + kRight + text + "</td>" + kRight + text + "</td></tr>" +
                        "<tr><td>x</td>" + kRight + "caf&eacute; 5&euro; &#x65E5;&#26412; &#x1F600;</td>" + kWrong +
                        "y <font size=-1 color=\"#c08080\"><i>expected</i></font><hr>x <font size=-1 "
                        "color=\"#c08080\"><i>actual</i></font></td></tr>") +
                  "</body></html>",
              output);
    EXPECT_EQ("", console);
}

// Without a declaration the same bytes are windows-1252 text: they compare as such (and are
// written back as they were), while references still name their characters.
TEST_F(UnicodeCells, UndeclaredCellsStayWindows1252) {
    const std::string text = "caf\xc3\xa9 5\xe2\x82\xac";
    const std::string output =
        RunDocument(Table("<tr><td>" + text + "</td><td>" + text + "</td><td>" + text + "</td></tr>" +
                          "<tr><td>x</td><td>caf&eacute; 5&euro; &#x65E5;&#26412; &#x1F600;</td><td>x</td></tr>"));
    EXPECT_EQ(Table("<tr><td>" + text + "</td>" + kWrong + text +
                    " <font size=-1 color=\"#c08080\"><i>expected</i></font>"
                    "<hr>caf\xe9 5\x80 ?? ? <font size=-1 color=\"#c08080\"><i>actual</i></font></td>" +
                    kRight + text + "</td></tr>" + "<tr><td>x</td>" + kRight +
                    "caf&eacute; 5&euro; &#x65E5;&#26412; &#x1F600;</td>" + kRight + "x</td></tr>"),
              output);
}

// A std::string field gets the cell in the document's own encoding: UTF-8 bytes from a document
// that declares UTF-8 (characters beyond windows-1252 and broken bytes included), one byte per
// character from any other; either way the bytes go back as they came.
TEST_F(UnicodeCells, StdStringFieldsHoldTheDocumentsBytes) {
    const std::string head = "<html><head><meta charset=\"utf-8\"></head><body>";
    const std::string table =
        "<table><tr><td>samples.Bytes</td></tr><tr><td>Name</td><td>Length()</td><td>Echo()</td></tr>";
    struct {
        std::string document;
        std::string text;
        std::string length;
    } rows[] = {
        {head, "caf\xc3\xa9 \xc5\x82\xf0\x9f\x98\x80", "12"},
        {head, "a\xff\xc3", "3"},
        {"", "caf\xe9 \x80", "6"},
    };
    for (const auto& row : rows) {
        const std::string cells =
            "<tr><td>" + row.text + "</td><td>" + row.length + "</td><td>" + row.text + "</td></tr>";
        const std::string output = RunDocument(row.document + table + cells + "</table>");
        EXPECT_EQ(row.document + table + "<tr><td>" + row.text + "</td>" + kRight + row.length + "</td>" + kRight +
                      row.text + "</td></tr></table>",
                  output)
            << row.text;
    }
}

}  // namespace
}  // namespace DRAVIX
