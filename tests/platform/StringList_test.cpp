#include "platform/StringList.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <chrono>
#include <future>
#include <thread>

#include <string>
#include <vector>

#include "platform/PlatformException.h"
#include "support/CatchException.h"
#include "support/TemporaryFolder.h"

namespace {

using DRAVIX::TESTING::CatchException;
using DRAVIX::TESTING::CAUGHTEXCEPTION;
using DRAVIX::TESTING::TEMPORARYFOLDER;

struct LoadCase {
    const char* name;
    std::string content;
    std::vector<std::string> lines;
    std::string text;
};

class StringListLoad : public testing::TestWithParam<LoadCase> {};

TEST_P(StringListLoad, SplitsLinesAndJoinsThemWithCrLf) {
    const LoadCase& row = GetParam();
    TEMPORARYFOLDER directory;
    platform::StringList list;
    list.Add("left over from before");
    list.LoadFromFile(directory.WriteFile("message.txt", row.content));
    EXPECT_EQ(list.Lines(), row.lines);
    EXPECT_EQ(list.Text(), row.text);
}

INSTANTIATE_TEST_SUITE_P(Files, StringListLoad,
                         testing::Values(
                             // One line with a line end: the fixture's 4-character message.
                             LoadCase{"SingleLine", "hi\n", {"hi"}, "hi\r\n"},
                             LoadCase{"NoFinalLineEnd", "hi", {"hi"}, "hi\r\n"},
                             LoadCase{"CrLfLines", "a\r\nb\r\n", {"a", "b"}, "a\r\nb\r\n"},
                             // A lone CR also ends a line; an empty line between ends stays.
                             LoadCase{"MixedLineEnds", "a\rb\n\nc", {"a", "b", "", "c"}, "a\r\nb\r\n\r\nc\r\n"},
                             LoadCase{"Empty", "", {}, ""}, LoadCase{"OnlyALineEnd", "\n", {""}, "\r\n"},
                             // Bytes above 127 pass through unchanged.
                             LoadCase{"EightBit", "caf\xe9\n", {"caf\xe9"}, "caf\xe9\r\n"}),
                         [](const testing::TestParamInfo<LoadCase>& info) { return std::string(info.param.name); });

TEST(StringList, MissingFileThrowsPlatformException) {
    TEMPORARYFOLDER directory;
    const std::string name = directory.Path() + "/missing.txt";
    platform::StringList list;
    const CAUGHTEXCEPTION caught = CatchException<platform::Exception>([&] { list.LoadFromFile(name); });
    ASSERT_TRUE(caught.thrown);
    EXPECT_EQ(caught.Text().rfind("Cannot open file \"" + name + "\". ", 0), 0u) << caught.Text();
}

TEST(StringList, DirectoryCannotBeLoaded) {
    TEMPORARYFOLDER directory;
    platform::StringList list;
    EXPECT_THROW(list.LoadFromFile(directory.Path()), platform::Exception);
}

// What is not a regular file of at most the given size is refused before anything is read: a
// device that never ends, a FIFO (which would block the open until a writer came), a file one
// byte too large. A file of exactly the size is read.
TEST(StringList, RefusesWhatIsNotARegularFileOfAtMostTheGivenSize) {
    TEMPORARYFOLDER directory;
    const std::string fifo = directory.Path() + "/fifo";
    ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
    const std::string large = directory.WriteFile("large.txt", std::string(1001, 'x'));
    const std::string exact = directory.WriteFile("exact.txt", std::string(999, 'x') + "\n");
    const struct {
        std::string name;
        std::string message;
    } kRows[] = {
        {"/dev/zero", "Cannot read file \"/dev/zero\": it is a character device, not a regular file."},
        {fifo, "Cannot read file \"" + fifo + "\": it is a FIFO, not a regular file."},
        {large, "Cannot read file \"" + large + "\": it holds 1001 bytes, more than the 1000 allowed."},
    };
    // Should a FIFO be opened for reading after all, a writer that comes and goes at once lets
    // the test end (with a wrong outcome) instead of hanging.
    std::promise<void> done;
    std::thread unblock([&fifo, finished = done.get_future()]() {
        if (finished.wait_for(std::chrono::seconds(3)) == std::future_status::ready) return;
        const int writer = ::open(fifo.c_str(), O_WRONLY | O_NONBLOCK);
        if (writer >= 0) ::close(writer);
    });
    for (const auto& row : kRows) {
        platform::StringList list;
        list.Add("kept");
        EXPECT_EQ(CatchException<platform::Exception>([&] { list.LoadFromFile(row.name, 1000); }).Text(), row.message);
        EXPECT_EQ(list.Lines(), std::vector<std::string>{"kept"}) << row.name;
    }
    done.set_value();
    unblock.join();
    platform::StringList list;
    list.LoadFromFile(exact, 1000);
    EXPECT_EQ(list.Lines(), std::vector<std::string>{std::string(999, 'x')});
}

TEST(FileExists, TrueOnlyForFiles) {
    TEMPORARYFOLDER directory;
    const std::string file = directory.WriteFile("present.txt", "x");
    EXPECT_TRUE(platform::FileExists(file));
    EXPECT_FALSE(platform::FileExists(directory.Path() + "/absent.txt"));
    EXPECT_FALSE(platform::FileExists(directory.Path()));
    EXPECT_FALSE(platform::FileExists(""));
}

}  // namespace
