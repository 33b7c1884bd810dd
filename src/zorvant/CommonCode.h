// SendMSMMessage: runs one messenger session (thrZQMSMessenger) for the caller and, when asked,
// waits for its end while the caller's thread takes the session's progress lines.
//
// Ownership: with aWait the session object lives only inside the call and aThread is null again
// on return, also when an exception leaves the call. Without aWait the running session is handed
// to the caller through aThread; the caller must then keep handling window messages until the
// session's bInProgress falls, and delete it afterwards.
//
// Thread rule: call it on the thread that owns aNotifyWnd, since that thread must handle the
// synchronous progress messages the session sends there; otherwise the session would block.
#pragma once

#include <chrono>
#include <string>

#include "platform/MessageWindow.h"
#include "platform/StringList.h"

namespace ZORVANT {

class thrZQMSMessenger;

// How many times the session tries to connect to the notification server.
constexpr int kMsmConnectAttempts = 4;
// The longest pause between two looks at the session's in-progress flag.
constexpr std::chrono::milliseconds kMsmWaitPause{50};

// Creates the session suspended (stored in aThread), sets it up with the given server, account,
// recipients (separated by ";") and messages, and starts it. With aWait the result is whether a
// message went out; the call returns only once the session has ended. Without aWait the result
// is true at once. Platform exceptions (platform::Exception) pass through unchanged; a thread
// that cannot be started is reported as one.
bool SendMSMMessage(platform::WindowHandle aNotifyWnd, const std::string& aHost, int aPort,
                    const platform::StringList& aMessages, const std::string& aAccount, const std::string& aPassword,
                    const std::string& aRecipients, thrZQMSMessenger*& aThread, bool aWait);

}  // namespace ZORVANT
