#include "zorvant/FixtureMsm.h"

#include <algorithm>
#include <cstdio>
#include <vector>

#include "dravix/engine/Console.h"
#include "platform/PlatformException.h"
#include "tools/Charset.h"
#include "tools/Exception.h"
#include "tools/Utf8.h"
#include "zorvant/CommonCode.h"
#include "zorvant/ZQMSMessenger.h"

namespace ZORVANT {
namespace {

// A message longer than this many characters goes out in several instant messages.
constexpr std::size_t kLargestPart = 400;
// A message file is read whole into memory; one larger than this, or one that is not a regular
// file at all (a FIFO, a device such as /dev/zero), is refused before any of it is read.
constexpr std::size_t kLargestMessageFile = 1024 * 1024;

const char kByteOrderMark[] = "\xEF\xBB\xBF";

DRAVIX::REGISTERFIXTURECLASS<FIXTURE_MSM> registerFixtureMsm("ZORVANT::FIXTURE_MSM", "zorvant.fixture_msm");

bool IsAscii(const std::string& aBytes) {
    return std::all_of(aBytes.begin(), aBytes.end(), [](char c) { return static_cast<unsigned char>(c) < 0x80; });
}

std::string ConsoleText(const std::wstring& aText) {
    return DRAVIX::ConsoleBytes(aText.data(), aText.size());
}

// The session's lines carry message parts as UTF-8. Where the console prints in another
// encoding, a line that is valid UTF-8 is shown in that encoding, so that a message reads the
// same in the session's lines as in the fixture's own; other lines are shown as they came.
std::string SessionLineForConsole(const std::string& aLine) {
    if (DRAVIX::GetConsoleEncoding() == DRAVIX::TEXTENCODING::UTF8 || IsAscii(aLine) ||
        !DRAVIX::IsValidUtf8(aLine.data(), aLine.size())) {
        return aLine;
    }
    return ConsoleText(DRAVIX::DecodeText(DRAVIX::TEXTENCODING::UTF8, aLine.data(), aLine.size()));
}

}  // namespace

std::string ToDocumentBytes(const DRAVIX::STRING& aText) {
    return DRAVIX::ConsoleBytes(aText.GetBuffer(), static_cast<std::size_t>(aText.Length()));
}

DRAVIX::STRING FromDocumentBytes(const std::string& aText) {
    // The text ends at its first NUL, as a C string would.
    const std::size_t length = std::min(aText.find('\0'), aText.size());
    return DRAVIX::STRING(DRAVIX::DecodeText(DRAVIX::GetConsoleEncoding(), aText.data(), length).c_str());
}

void FIXTURE_MSM::Log(const std::string& aLine) {
    std::fwrite(aLine.data(), 1, aLine.size(), stderr);
    std::fputc('\n', stderr);
    std::fflush(stderr);
}

std::wstring FIXTURE_MSM::MessageText(const std::wstring& aMsg, const std::string& aFileName, const LOGFUNCTION& aLog) {
    if (aFileName.empty()) {
        return aMsg;
    }
    if (!platform::FileExists(aFileName)) {
        throw platform::Exception("Could not find message filename [" + aFileName + "]!");
    }
    aLog("Using message in message file [" + aFileName + "]...");
    platform::StringList lines;
    lines.LoadFromFile(aFileName, kLargestMessageFile);
    // Line ends are ASCII in both encodings, so the lines are cut before the text is decoded.
    std::string text = lines.Text();
    if (!DRAVIX::IsValidUtf8(text.data(), text.size())) {
        return DRAVIX::DecodeText(DRAVIX::TEXTENCODING::WINDOWS1252, text.data(), text.size());
    }
    if (text.compare(0, 3, kByteOrderMark) == 0) {
        text.erase(0, 3);
    }
    return DRAVIX::DecodeText(DRAVIX::TEXTENCODING::UTF8, text.data(), text.size());
}

void FIXTURE_MSM::SplitMessage(const std::wstring& aText, std::vector<std::wstring>& aParts, const LOGFUNCTION& aLog) {
    if (aText.size() <= kLargestPart) {
        aParts.push_back(aText);
        return;
    }
    // One wchar_t is one character, so cutting every 400 never splits one. Offsets into the one
    // text stand in for cutting the parts off its front.
    std::size_t start = 0;
    std::size_t count = 0;
    while (start < aText.size()) {
        std::wstring part = aText.substr(start, kLargestPart);
        aLog("Adding Message part [" + ConsoleText(part) + "] ...");
        start += part.size();
        aParts.push_back(std::move(part));
        ++count;
    }
    aLog("Split message into " + std::to_string(count) + " parts.");
}

std::string FIXTURE_MSM::WireText(const std::wstring& aPart) {
    return DRAVIX::EncodeUtf8(aPart.data(), aPart.size(), DRAVIX::UTF8MODE::STRICT);
}

void FIXTURE_MSM::NotifyWndProc(platform::WindowMessage& aMessage) {
    if (aMessage.number != static_cast<unsigned int>(thrZQMSMessenger::WM_MSM_NOTIFY) || aMessage.wParam == 0) {
        return;
    }
    // The message's first parameter carries the line's address, as window messages carry pointers.
    Log(SessionLineForConsole(reinterpret_cast<const char*>(aMessage.wParam)));  // NOLINT(performance-no-int-to-ptr)
}

bool FIXTURE_MSM::SendMsg() {
    try {
        // Declared first so that it outlives the session, which may still be sending to it while
        // an exception unwinds; the destructor releases the window on every path.
        platform::MessageWindow window([this](platform::WindowMessage& aMessage) { NotifyWndProc(aMessage); });

        const std::wstring message = MessageText(std::wstring(Msg.GetBuffer(), static_cast<std::size_t>(Msg.Length())),
                                                 ToDocumentBytes(MsgFileName), &FIXTURE_MSM::Log);
        std::vector<std::wstring> texts;
        SplitMessage(message, texts, &FIXTURE_MSM::Log);
        platform::StringList parts;
        for (const std::wstring& text : texts) parts.Add(WireText(text));

        thrZQMSMessenger* thread = nullptr;
        const bool sent = SendMSMMessage(window.Handle(), ToDocumentBytes(Host), Port, parts, ToDocumentBytes(From),
                                         ToDocumentBytes(Password), ToDocumentBytes(To), thread, true);
        Log(std::string("returning: ") + (sent ? "1" : "0"));
        return sent;
    } catch (const platform::Exception& e) {
        throw new DRAVIX::EXCEPTION(FromDocumentBytes(e.Message()));
    }
}

}  // namespace ZORVANT
