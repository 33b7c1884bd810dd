// The message fixture without a server: its declaration and registration, the splitting of the
// message into parts of at most 400 characters with the lines that reports, the bytes a part goes
// out as, the message file in either encoding, and the missing message file, which fails before
// any session starts.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "dravix/engine/FixtureRegistry.h"
#include "platform/PlatformException.h"
#include "support/CatchException.h"
#include "support/DeclaredNames.h"
#include "support/FileContents.h"
#include "support/TemporaryFolder.h"
#include "tools/Exception.h"
#include "zorvant/CommonCode.h"
#include "zorvant/FixtureMsm.h"
#include "zorvant/ZQMSMessenger.h"

namespace {

using DRAVIX::TESTING::CatchException;
using DRAVIX::TESTING::Names;
using ZORVANT::FIXTURE_MSM;

TEST(FixtureMsm, DeclaresItsColumnsAndIsFoundByNameAndAlias) {
    for (const wchar_t* name : {L"ZORVANT::FIXTURE_MSM", L"zorvant.fixture_msm"}) {
        DRAVIX::PTR<DRAVIX::FIXTURE> fixture;
        DRAVIX::LoadFixture(fixture, DRAVIX::STRING(name));
        FIXTURE_MSM* msm = dynamic_cast<FIXTURE_MSM*>(fixture.GetPointer());
        ASSERT_NE(nullptr, msm);
        EXPECT_EQ((std::vector<std::string>{"Host", "Port", "From", "Password", "To", "Msg", "MsgFileName"}),
                  Names(msm->fields));
        EXPECT_EQ((std::vector<std::string>{"SendMsg"}), Names(msm->tests));
    }
    DRAVIX::PTR<DRAVIX::FIXTURE> plain = new DRAVIX::FIXTURE();
    EXPECT_EQ(
        "GetFixtureSubclass failed to cast FIXTURE to DRAVIX::COLUMNFIXTURE because the types are not compatible.",
        CatchException([&] { DRAVIX::GetFixtureSubclass<FIXTURE_MSM>(plain.GetPointer()); }).Text());
    EXPECT_STREQ("ZORVANTFIXTURE_MSM", FIXTURE_MSM::FitClassWord());
}

struct SPLITCASE {
    const char* name;
    std::wstring text;
    std::vector<std::wstring> parts;
    std::vector<std::string> lines;
};

class SplitMessage : public ::testing::TestWithParam<SPLITCASE> {};

TEST_P(SplitMessage, GivesPartsOfAtMost400CharactersAndReportsThem) {
    std::vector<std::wstring> parts = {L"kept"};
    std::vector<std::string> lines;
    FIXTURE_MSM::SplitMessage(GetParam().text, parts, [&lines](const std::string& aLine) { lines.push_back(aLine); });
    std::vector<std::wstring> expected = {L"kept"};
    expected.insert(expected.end(), GetParam().parts.begin(), GetParam().parts.end());
    EXPECT_EQ(expected, parts);
    EXPECT_EQ(GetParam().lines, lines);
}

const std::wstring k400(400, L'x');
const std::wstring k399(399, L'y');
const std::string n400(400, 'x');
const std::string n399(399, 'y');
// 399 characters and a 400th that takes three bytes in UTF-8 and one in windows-1252.
const std::wstring kEuro400 = std::wstring(399, L'e') + L"\u20ac";

INSTANTIATE_TEST_SUITE_P(
    FixtureMsm, SplitMessage,
    ::testing::Values(
        // At most 400 characters: the text itself is the one part, and nothing is reported.
        SPLITCASE{"Empty", L"", {L""}, {}}, SPLITCASE{"Exactly400", k400, {k400}, {}},
        // Characters are counted, not bytes.
        SPLITCASE{"Exactly400WithAMultiByteCharacter", kEuro400, {kEuro400}, {}},
        // One more character starts a second part.
        SPLITCASE{
            "Of401",
            k400 + L"z",
            {k400, L"z"},
            {"Adding Message part [" + n400 + "] ...", "Adding Message part [z] ...", "Split message into 2 parts."}},
        // The part ends after the whole 400th character; the lines show it in the console's
        // encoding, here windows-1252 as outside any document.
        SPLITCASE{"Of401EndingInAMultiByteCharacter",
                  kEuro400 + L"\u65e5",
                  {kEuro400, L"\u65e5"},
                  {"Adding Message part [" + std::string(399, 'e') + "\x80] ...", "Adding Message part [?] ...",
                   "Split message into 2 parts."}},
        // A multiple of 400 leaves no empty last part.
        SPLITCASE{"Of800",
                  k400 + k400,
                  {k400, k400},
                  {"Adding Message part [" + n400 + "] ...", "Adding Message part [" + n400 + "] ...",
                   "Split message into 2 parts."}},
        SPLITCASE{"Of1199",
                  k400 + k400 + k399,
                  {k400, k400, k399},
                  {"Adding Message part [" + n400 + "] ...", "Adding Message part [" + n400 + "] ...",
                   "Adding Message part [" + n399 + "] ...", "Split message into 3 parts."}}),
    [](const ::testing::TestParamInfo<SPLITCASE>& aInfo) { return std::string(aInfo.param.name); });

// Plain ASCII goes out unchanged; anything else as UTF-8, and what UTF-8 cannot carry (a byte
// of a broken sequence in a UTF-8 document) as U+FFFD.
TEST(FixtureMsm, WireTextIsAsciiOrValidUtf8) {
    EXPECT_EQ("Hi there", FIXTURE_MSM::WireText(L"Hi there"));
    EXPECT_EQ("caf\xc3\xa9 5\xe2\x82\xac \xe6\x97\xa5\xe6\x9c\xac",
              FIXTURE_MSM::WireText(L"caf\u00e9 5\u20ac \u65e5\u672c"));
    EXPECT_EQ(
        "a\xef\xbf\xbd"
        "b",
        FIXTURE_MSM::WireText(std::wstring{L'a', static_cast<wchar_t>(0xDCE9), L'b'}));
}

TEST(FixtureMsm, MessageFileOverridesTheMessageCell) {
    DRAVIX::TESTING::TEMPORARYFOLDER scratch;
    struct {
        std::string content;
        std::wstring message;
    } const cases[] = {
        {"hi", L"hi\r\n"},  // every line ends in CR LF, also the last
        {"hi\r\nyou\n", L"hi\r\nyou\r\n"},
        {"", L""},  // an empty file is an empty message
        // Valid UTF-8 is read as UTF-8, without its byte-order mark.
        {"caf\xc3\xa9\n5\xe2\x82\xac", L"caf\u00e9\r\n5\u20ac\r\n"},
        {"\xef\xbb\xbf\xe6\x97\xa5", L"\u65e5\r\n"},
        // Anything else is windows-1252.
        {"caf\xe9 5\x80", L"caf\u00e9 5\u20ac\r\n"},
        {"\xef\xbb\xbf"
         "caf\xe9",
         L"\u00ef\u00bb\u00bf"
         L"caf\u00e9\r\n"},
    };
    for (const auto& c : cases) {
        DRAVIX::TESTING::WriteWholeFile(scratch / "message.txt", c.content);
        std::vector<std::string> lines;
        const std::wstring text = FIXTURE_MSM::MessageText(
            L"cell text", scratch / "message.txt", [&lines](const std::string& aLine) { lines.push_back(aLine); });
        EXPECT_EQ(c.message, text) << c.content;
        EXPECT_EQ((std::vector<std::string>{"Using message in message file [" + scratch / "message.txt" + "]..."}),
                  lines);
    }
    EXPECT_EQ(L"cell text", FIXTURE_MSM::MessageText(L"cell text", "", [](const std::string&) { FAIL(); }));
}

// A missing message file fails before a session starts: the platform's exception becomes the
// framework's, with the same message, and nothing about the file is reported.
TEST(FixtureMsm, MissingMessageFileRaisesTheFrameworkException) {
    DRAVIX::PTR<FIXTURE_MSM> fixture = new FIXTURE_MSM();
    fixture->Msg = DRAVIX::STRING(L"Hi");
    fixture->MsgFileName = DRAVIX::STRING(L"/nonexistent/m\u00e9ssage.txt");
    ::testing::internal::CaptureStderr();
    const std::string reason = CatchException([&] { fixture->SendMsg(); }).Text();
    EXPECT_EQ("", ::testing::internal::GetCapturedStderr());
    EXPECT_EQ("Could not find message filename [/nonexistent/m\xe9ssage.txt]!", reason);
}

// The run-and-wait routine hands every progress line of the session to the window, in order, and
// returns only after the session has ended. A session without a host ends at once.
TEST(SendMSMMessage, WaitsForTheSessionAndDeliversItsLinesInOrder) {
    std::vector<std::string> lines;
    platform::MessageWindow window([&lines](platform::WindowMessage& aMessage) {
        if (aMessage.number == ZORVANT::thrZQMSMessenger::WM_MSM_NOTIFY)
            lines.emplace_back(reinterpret_cast<const char*>(aMessage.wParam));
    });
    platform::StringList parts;
    parts.Add("Hi");
    ZORVANT::thrZQMSMessenger* thread = nullptr;
    EXPECT_FALSE(ZORVANT::SendMSMMessage(window.Handle(), "", 1863, parts, "a@b.test", "pw", "c@b.test", thread, true));
    EXPECT_EQ(nullptr, thread);
    ASSERT_EQ(3u, lines.size());
    EXPECT_EQ("======== STARTING [thrZQMSMessenger::Execute] ============", lines.front());
    EXPECT_EQ("======== ENDING [thrZQMSMessenger::Execute] ============", lines.back());
}

// Without waiting the running session is the caller's, and the result is true at once.
TEST(SendMSMMessage, WithoutWaitingHandsTheSessionToTheCaller) {
    int count = 0;
    platform::MessageWindow window([&count](platform::WindowMessage&) { ++count; });
    platform::StringList parts;
    parts.Add("Hi");
    ZORVANT::thrZQMSMessenger* thread = nullptr;
    EXPECT_TRUE(ZORVANT::SendMSMMessage(window.Handle(), "", 1863, parts, "a@b.test", "pw", "c@b.test", thread, false));
    ASSERT_NE(nullptr, thread);
    while (thread->bInProgress.load()) {
        platform::WaitForMessages(ZORVANT::kMsmWaitPause);
        platform::ProcessMessages();
    }
    EXPECT_FALSE(thread->bMessageSent.load());
    delete thread;
    EXPECT_EQ(3, count);
}

}  // namespace
