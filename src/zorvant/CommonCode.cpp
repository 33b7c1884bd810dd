#include "zorvant/CommonCode.h"

#include <system_error>

#include "platform/PlatformException.h"
#include "zorvant/ZQMSMessenger.h"

namespace ZORVANT {
namespace {

// Right after a progress line the session is often about to finish, because its last line comes
// just before its in-progress flag falls; a short look then saves most of a full pause.
constexpr std::chrono::milliseconds kLookAfterLine{1};

// Sleeps between looks at the flag, but wakes as soon as the session sends a line: each line
// blocks the session until this thread has written it, so handling lines only once per pause
// would hold up every step of the session.
void WaitForEnd(thrZQMSMessenger& aThread) {
    std::chrono::milliseconds pause = kMsmWaitPause;
    while (aThread.bInProgress.load()) {
        platform::WaitForMessages(pause);
        pause = platform::ProcessMessages() > 0 ? kLookAfterLine : kMsmWaitPause;
    }
}

}  // namespace

bool SendMSMMessage(platform::WindowHandle aNotifyWnd, const std::string& aHost, int aPort,
                    const platform::StringList& aMessages, const std::string& aAccount, const std::string& aPassword,
                    const std::string& aRecipients, thrZQMSMessenger*& aThread, bool aWait) {
    bool result = false;
    aThread = nullptr;
    try {
        aThread = new thrZQMSMessenger(true);
        aThread->Setup(aHost, aPort, aAccount, aPassword, aRecipients, aMessages, kMsmConnectAttempts, aNotifyWnd,
                       thrZQMSMessenger::WM_MSM_NOTIFY);
        try {
            aThread->Resume();
        } catch (const std::system_error& e) {
            // The platform reports a thread it cannot start with its own exception class.
            throw platform::Exception(std::string("Thread creation error: ") + e.what());
        }
        if (aWait) {
            WaitForEnd(*aThread);
            result = aThread->bMessageSent.load();
            delete aThread;
            aThread = nullptr;
        } else {
            result = true;
        }
    } catch (...) {
        if (aWait) {
            delete aThread;
            aThread = nullptr;
        }
        throw;
    }
    return result;
}

}  // namespace ZORVANT
