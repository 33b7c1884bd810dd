#include "zorvant/FixtureMsm.h"

#include <algorithm>
#include <cstdio>
#include <vector>

#include "platform/PlatformException.h"
#include "tools/Charset.h"
#include "tools/Exception.h"
#include "zorvant/CommonCode.h"
#include "zorvant/ZQMSMessenger.h"

namespace ZORVANT {
namespace {

// A message longer than this goes out in several instant messages of at most this many bytes.
constexpr std::size_t kLargestPart = 400;

DRAVIX::REGISTERFIXTURECLASS<FIXTURE_MSM> registerFixtureMsm("ZORVANT::FIXTURE_MSM", "zorvant.fixture_msm");

}  // namespace

std::string ToAnsi(const DRAVIX::STRING& aText) {
    std::string text(static_cast<std::size_t>(aText.Length()), '\0');
    DRAVIX::EncodeWindows1252(aText.GetBuffer(), text.size(), text.data());
    return text;
}

DRAVIX::STRING FromAnsi(const std::string& aText) {
    // The text ends at its first NUL, as a C string would.
    const std::size_t length = std::min(aText.find('\0'), aText.size());
    std::vector<wchar_t> wide(length + 1, L'\0');
    DRAVIX::DecodeWindows1252(aText.data(), length, wide.data());
    return DRAVIX::STRING(wide.data());
}

void FIXTURE_MSM::Log(const std::string& aLine) {
    std::fwrite(aLine.data(), 1, aLine.size(), stderr);
    std::fputc('\n', stderr);
    std::fflush(stderr);
}

std::string FIXTURE_MSM::MessageText(const std::string& aMsg, const std::string& aFileName,
                                     const LOGFUNCTION& aLog) {
    if (aFileName.empty()) {
        return aMsg;
    }
    if (!platform::FileExists(aFileName)) {
        throw platform::Exception("Could not find message filename [" + aFileName + "]!");
    }
    aLog("Using message in message file [" + aFileName + "]...");
    platform::StringList lines;
    lines.LoadFromFile(aFileName);
    return lines.Text();
}

void FIXTURE_MSM::SplitMessage(const std::string& aText, platform::StringList& aParts, const LOGFUNCTION& aLog) {
    if (aText.size() <= kLargestPart) {
        aParts.Add(aText);
        return;
    }
    // Offsets into the one text stand in for cutting the parts off its front.
    std::size_t start = 0;
    std::size_t count = 0;
    while (aText.size() - start > kLargestPart) {
        std::string part = aText.substr(start, kLargestPart);
        aLog("Adding Message part [" + part + "] ...");
        aParts.Add(std::move(part));
        start += kLargestPart;
        ++count;
    }
    if (start < aText.size()) {
        std::string part = aText.substr(start);
        aLog("Adding Message part [" + part + "] ...");
        aParts.Add(std::move(part));
        ++count;
    }
    aLog("Split message into " + std::to_string(count) + " parts.");
}

void FIXTURE_MSM::NotifyWndProc(platform::WindowMessage& aMessage) {
    if (aMessage.number != static_cast<unsigned int>(MSM_NOTIFY_MESSAGE) || aMessage.wParam == 0) {
        return;
    }
    Log(std::string(reinterpret_cast<const char*>(aMessage.wParam)));
}

bool FIXTURE_MSM::SendMsg() {
    try {
        // Declared first so that it outlives the session, which may still be sending to it while
        // an exception unwinds; the destructor releases the window on every path.
        platform::MessageWindow window([this](platform::WindowMessage& aMessage) { NotifyWndProc(aMessage); });

        const std::string message = MessageText(ToAnsi(Msg), ToAnsi(MsgFileName), &FIXTURE_MSM::Log);
        platform::StringList parts;
        SplitMessage(message, parts, &FIXTURE_MSM::Log);

        thrZQMSMessenger* thread = nullptr;
        const bool sent = SendMSMMessage(window.Handle(), ToAnsi(Host), Port, parts, ToAnsi(From),
                                         ToAnsi(Password), ToAnsi(To), thread, true);
        Log(std::string("returning: ") + (sent ? "1" : "0"));
        return sent;
    } catch (const platform::Exception& e) {
        throw new DRAVIX::EXCEPTION(FromAnsi(e.Message()));
    }
}

}  // namespace ZORVANT
