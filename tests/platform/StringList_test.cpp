#include "platform/StringList.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/PlatformException.h"
#include "platform/support/TestTls.h"

namespace {

struct LoadCase {
    const char* name;
    std::string content;
    std::vector<std::string> lines;
    std::string text;
};

class StringListLoad : public testing::TestWithParam<LoadCase> {};

TEST_P(StringListLoad, SplitsLinesAndJoinsThemWithCrLf) {
    const LoadCase& row = GetParam();
    testtls::TemporaryDirectory directory;
    platform::StringList list;
    list.Add("left over from before");
    list.LoadFromFile(directory.WriteFile("message.txt", row.content));
    EXPECT_EQ(list.Lines(), row.lines);
    EXPECT_EQ(list.Text(), row.text);
}

INSTANTIATE_TEST_SUITE_P(
    Files, StringListLoad,
    testing::Values(
        // One line with a line end: the fixture's 4-character message.
        LoadCase{"SingleLine", "hi\n", {"hi"}, "hi\r\n"},
        LoadCase{"NoFinalLineEnd", "hi", {"hi"}, "hi\r\n"},
        LoadCase{"CrLfLines", "a\r\nb\r\n", {"a", "b"}, "a\r\nb\r\n"},
        // A lone CR also ends a line; an empty line between ends stays.
        LoadCase{"MixedLineEnds", "a\rb\n\nc", {"a", "b", "", "c"}, "a\r\nb\r\n\r\nc\r\n"},
        LoadCase{"Empty", "", {}, ""},
        LoadCase{"OnlyALineEnd", "\n", {""}, "\r\n"},
        // Bytes above 127 pass through unchanged.
        LoadCase{"EightBit", "caf\xe9\n", {"caf\xe9"}, "caf\xe9\r\n"}),
    [](const testing::TestParamInfo<LoadCase>& info) { return std::string(info.param.name); });

TEST(StringList, MissingFileThrowsPlatformException) {
    testtls::TemporaryDirectory directory;
    const std::string name = directory.Path() + "/missing.txt";
    platform::StringList list;
    try {
        list.LoadFromFile(name);
        FAIL() << "no exception";
    } catch (const platform::Exception& exception) {
        EXPECT_EQ(exception.Message().rfind("Cannot open file \"" + name + "\". ", 0), 0u) << exception.Message();
    }
}

TEST(StringList, DirectoryCannotBeLoaded) {
    testtls::TemporaryDirectory directory;
    platform::StringList list;
    EXPECT_THROW(list.LoadFromFile(directory.Path()), platform::Exception);
}

TEST(FileExists, TrueOnlyForFiles) {
    testtls::TemporaryDirectory directory;
    const std::string file = directory.WriteFile("present.txt", "x");
    EXPECT_TRUE(platform::FileExists(file));
    EXPECT_FALSE(platform::FileExists(directory.Path() + "/absent.txt"));
    EXPECT_FALSE(platform::FileExists(directory.Path()));
    EXPECT_FALSE(platform::FileExists(""));
}

}  // namespace
