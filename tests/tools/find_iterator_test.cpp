// Directory search on a temporary folder tree, and path splitting.
#include <cerrno>
#include <ctime>
#include <filesystem>
#include <fstream>
#include <set>
#include <string>
#include <unistd.h>
#include <utime.h>

#include <gtest/gtest.h>

#include "support/CatchException.h"
#include "support/StringForms.h"
#include "tools/FindIterator.h"
#include "tools/Ptr.h"
#include "tools/SplitPath.h"

namespace DRAVIX {
namespace {

using TESTING::CatchException;
using TESTING::Text;

// Gives each test a fresh small folder tree. The expected sets below list its entries in full, so
// a file added in SetUp also has to be added to the patterns that match it.
class FindIterator : public ::testing::Test {
protected:
    void SetUp() override {
        // One folder per test process, so that tests running in parallel do not share it.
        root = std::filesystem::temp_directory_path() / ("dravix_find_iterator_" + std::to_string(getpid()));
        // Process ids are reused, so a run that ended before TearDown may have left a folder of
        // the same name, whose extra entries would show up in the results.
        std::filesystem::remove_all(root);
        std::filesystem::create_directories(root / "sub" / "deeper");
        // The folders must exist by now, because opening an output stream does not create them.
        // ab.htm tells "*.htm?" from "*.htm*", and sub/inner.html shows that a search stays in its
        // own folder.
        for (const char* name : {"a.html", "b.html", "c.txt", "ab.htm", "sub/inner.html"}) {
            std::ofstream(root / name) << "x";
        }
    }
    void TearDown() override { std::filesystem::remove_all(root); }

    // The names a pattern yields, "." and ".." left out.
    std::set<std::wstring> Names(const std::string& aPattern) const {
        // The pattern is joined to the root as plain text. A backslash is an ordinary character to
        // the filesystem library on this platform, so "sub\\*.html" reaches the search unchanged.
        PTR<FINDITERATOR> found = FINDITERATOR::Create(STRING((root / aPattern).c_str())).GetPointer();
        // A set, because a directory lists its entries in no fixed order.
        std::set<std::wstring> names;
        while (found->HasNext()) {
            std::wstring name = Text(found->Next().GetFileName());
            if (name != L"." && name != L"..") {
                names.insert(name);
            }
        }
        return names;
    }

    std::filesystem::path root;
};

// A question mark stands for exactly one character: "?.html" finds a.html and b.html, and "*.htm?"
// leaves out ab.htm, which has nothing after the m. A star on its own yields the folder sub but
// not what lies inside it. A backslash separates folders just as a slash does, and a pattern
// without a match gives an empty set instead of an exception.
TEST_F(FindIterator, WildcardPatterns) {
    using Set = std::set<std::wstring>;
    EXPECT_EQ(Names("*.html"), (Set{L"a.html", L"b.html"}));
    EXPECT_EQ(Names("?.html"), (Set{L"a.html", L"b.html"}));
    EXPECT_EQ(Names("a*"), (Set{L"a.html", L"ab.htm"}));
    EXPECT_EQ(Names("*"), (Set{L"a.html", L"b.html", L"c.txt", L"ab.htm", L"sub"}));
    EXPECT_EQ(Names("*.htm?"), (Set{L"a.html", L"b.html"}));
    EXPECT_EQ(Names("sub/*.html"), (Set{L"inner.html"}));
    EXPECT_EQ(Names("sub\\*.html"), (Set{L"inner.html"}));
    EXPECT_EQ(Names("*.pdf"), Set{});
}

TEST_F(FindIterator, AllEntriesIncludeTheDotEntries) {
    PTR<FINDITERATOR> found = FINDITERATOR::Create(STRING((root / "sub" / "*").c_str())).GetPointer();
    std::set<std::wstring> names;
    while (found->HasNext()) {
        FINDFILEINFO info = found->Next();
        names.insert(Text(info.GetFileName()));
        // The dot entries and deeper are folders and report 1; inner.html is the one plain file
        // here and reports 0.
        EXPECT_EQ(info.IsDirectory(), Text(info.GetFileName()) == L"inner.html" ? 0 : 1);
    }
    EXPECT_EQ(names, (std::set<std::wstring>{L".", L"..", L"deeper", L"inner.html"}));
}

TEST_F(FindIterator, PathWithoutWildcardsYieldsThatEntry) {
    PTR<FINDITERATOR> folder = FINDITERATOR::Create(STRING((root / "sub").c_str())).GetPointer();
    ASSERT_TRUE(folder->HasNext());
    // Asked a second time on purpose: HasNext must not use up the single entry that Next returns
    // below.
    EXPECT_TRUE(folder->HasNext());
    FINDFILEINFO info = folder->Next();
    EXPECT_EQ(Text(info.GetFileName()), L"sub");
    EXPECT_EQ(info.IsDirectory(), 1);
    EXPECT_FALSE(folder->HasNext());

    PTR<FINDITERATOR> file = FINDITERATOR::Create(STRING((root / "c.txt").c_str())).GetPointer();
    ASSERT_TRUE(file->HasNext());
    EXPECT_EQ(file->Next().IsDirectory(), 0);
}

TEST_F(FindIterator, NothingFoundIsAnEmptyIteration) {
    // Besides missing names, this covers a file used as a folder and paths that end in a
    // separator. Joining the empty pattern to the root also leaves a trailing separator; the
    // really empty path is tried after the loop.
    for (const char* pattern : {"missing.html", "missing/*.html", "c.txt/x", "sub/", ""}) {
        PTR<FINDITERATOR> found = FINDITERATOR::Create(STRING((root / pattern).c_str())).GetPointer();
        EXPECT_FALSE(found->HasNext()) << pattern;
    }
    PTR<FINDITERATOR> empty = FINDITERATOR::Create(STRING("")).GetPointer();
    EXPECT_FALSE(empty->HasNext());
}

TEST_F(FindIterator, NextAfterTheLastEntryThrows) {
    PTR<FINDITERATOR> found = FINDITERATOR::Create(STRING((root / "c.*").c_str())).GetPointer();
    // Next works without a HasNext before it. Only c.txt matches, so the second call is already
    // past the end.
    EXPECT_EQ(Text(found->Next().GetFileName()), L"c.txt");
    auto caught = CatchException([&] { found->Next(); });
    EXPECT_EQ(caught.name, "BOUNDSEXCEPTION");
    EXPECT_EQ(caught.reason, L"No more files");
}

TEST_F(FindIterator, TimeWordIsTheLocalTimeOfDayOfTheLastWrite) {
    struct tm local = {};
    local.tm_year = 2020 - 1900;
    local.tm_mon = 5;
    local.tm_mday = 15;
    local.tm_hour = 13;
    local.tm_min = 47;
    local.tm_sec = 59;
    // A negative value lets mktime work out whether daylight saving time applies on that day; a
    // fixed value could shift the hour in some time zones.
    local.tm_isdst = -1;
    time_t when = mktime(&local);
    struct utimbuf times = {when, when};
    ASSERT_EQ(utime((root / "a.html").c_str(), &times), 0);
    PTR<FINDITERATOR> found = FINDITERATOR::Create(STRING((root / "a.html").c_str())).GetPointer();
    // The word holds the hour from bit 11 up, the minute from bit 5 and half the seconds below:
    // 26624 + 1504 + 29 = 28157 for 13:47:59. The odd second shows that the halving rounds down.
    EXPECT_EQ(found->Next().GetFileTime(), (13 << 11) | (47 << 5) | (59 / 2));
}

TEST(FindIteratorErrors, StartFailuresAreClassifiedIntoThreeKinds) {
    struct {
        int error;
        FINDITERATORIMPL::FAILURECLASS kind;
    } const cases[] = {
        {ENOENT, FINDITERATORIMPL::NOTHINGFOUND},       {ENOTDIR, FINDITERATORIMPL::NOTHINGFOUND},
        {ENAMETOOLONG, FINDITERATORIMPL::NOTHINGFOUND}, {ELOOP, FINDITERATORIMPL::NOTHINGFOUND},
        {EINVAL, FINDITERATORIMPL::BADPATHSPEC},        {EACCES, FINDITERATORIMPL::SEARCHERROR},
        {EIO, FINDITERATORIMPL::SEARCHERROR},           {EMFILE, FINDITERATORIMPL::SEARCHERROR},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(FINDITERATORIMPL::ClassifyStartError(c.error), c.kind) << c.error;
    }
}

TEST(FindIteratorErrors, UnreadableFolderIsASearchError) {
    if (geteuid() == 0) {
        GTEST_SKIP() << "permissions do not apply to root";
    }
    std::filesystem::path locked =
        std::filesystem::temp_directory_path() / ("dravix_find_locked_" + std::to_string(getpid()));
    std::filesystem::create_directories(locked);
    std::filesystem::permissions(locked, std::filesystem::perms::none);
    std::string pattern = (locked / "*").string();
    // The exception has to come from Create itself, as nothing else is called on the iterator.
    auto caught =
        CatchException([&] { PTR<FINDITERATOR> found = FINDITERATOR::Create(STRING(pattern.c_str())).GetPointer(); });
    // Without its permissions back the folder could not be opened for removal and would stay
    // behind in the temporary folder.
    std::filesystem::permissions(locked, std::filesystem::perms::owner_all);
    std::filesystem::remove_all(locked);
    EXPECT_EQ(caught.name, "IOEXCEPTION");
    EXPECT_EQ(caught.reason, L"IOEXCEPTION while searching for:  " + std::wstring(pattern.begin(), pattern.end()));
}

struct SPLITCASE {
    const wchar_t* path;
    const wchar_t* drive;
    const wchar_t* folder;
    const wchar_t* name;
    const wchar_t* extension;
};

class SplitPathCases : public ::testing::TestWithParam<SPLITCASE> {};

TEST_P(SplitPathCases, SplitsIntoFourParts) {
    const SPLITCASE& c = GetParam();
    // The array form is called without sizes, so the arrays must have room for the longest part;
    // the paths in the table are far shorter than 64 characters.
    wchar_t drive[64], folder[64], name[64], extension[64];
    SplitPath(c.path, drive, folder, name, extension);
    EXPECT_STREQ(drive, c.drive);
    EXPECT_STREQ(folder, c.folder);
    EXPECT_STREQ(name, c.name);
    EXPECT_STREQ(extension, c.extension);

    STRING d, f, n, e;
    SplitPath(STRING(c.path), &d, &f, &n, &e);
    EXPECT_EQ(Text(d) + Text(f) + Text(n) + Text(e), std::wstring(drive) + folder + name + extension);
}

// The folder keeps its last separator, and the extension starts at the last dot behind that
// separator: x.tar.gz splits into x.tar and .gz, while the dot in a.b\c belongs to the folder. A
// colon counts as a drive mark only after the first letter, so the later one in C:file.txt:stream
// stays in the extension.
INSTANTIATE_TEST_SUITE_P(Paths, SplitPathCases,
                         ::testing::Values(SPLITCASE{L"C:\\docs\\suite.html", L"C:", L"\\docs\\", L"suite", L".html"},
                                           SPLITCASE{L"name", L"", L"", L"name", L""},
                                           SPLITCASE{L"a.b\\c", L"", L"a.b\\", L"c", L""},
                                           SPLITCASE{L"sub1/sub2/out.html", L"", L"sub1/sub2/", L"out", L".html"},
                                           SPLITCASE{L"/abs/x.tar.gz", L"", L"/abs/", L"x.tar", L".gz"},
                                           SPLITCASE{L"mixed\\and/sep.", L"", L"mixed\\and/", L"sep", L"."},
                                           SPLITCASE{L"C:", L"C:", L"", L"", L""},
                                           SPLITCASE{L"C:file.txt:stream", L"C:", L"", L"file", L".txt:stream"},
                                           SPLITCASE{L"", L"", L"", L"", L""}));

// A null pointer means that the caller does not want that part, in the array form as well as in
// the STRING form.
TEST(SplitPath, OutputsAreOptional) {
    wchar_t name[32];
    SplitPath(L"x/y.z", nullptr, nullptr, name, nullptr);
    EXPECT_STREQ(name, L"y");
    STRING extension;
    SplitPath(STRING(L"x/y.z"), nullptr, nullptr, nullptr, &extension);
    EXPECT_EQ(Text(extension), L".z");
}

}  // namespace
}  // namespace DRAVIX
