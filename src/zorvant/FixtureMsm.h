// ZORVANT::FIXTURE_MSM: the column fixture whose rows each send one instant message through a
// messenger session ("ZORVANT::FIXTURE_MSM", alias "zorvant.fixture_msm"). The input columns
// Host, Port, From, Password, To, Msg and MsgFileName name the server, the sender's account, the
// recipients and the message (or a file holding it); the test column SendMsg() runs the session
// and yields true when a message went out. Progress lines, the fixture's own and the session's,
// go to standard error, one per line, flushed, in the order they were produced.
//
// Ownership: the fields are plain members; each SendMsg call owns its notification window and its
// session for the length of the call. Copying: not copyable (FIXTURE is not). Threads: the table
// runs on the main thread; the session runs on its own worker and reaches this object only through
// the notification window, whose procedure runs on the main thread.
#pragma once

#include <functional>
#include <string>
#include <vector>

#include "dravix/binding/Declaration.h"
#include "dravix/fixtures/ColumnFixture.h"
#include "platform/MessageWindow.h"
#include "platform/StringList.h"
#include "tools/String.h"

namespace ZORVANT {

class FIXTURE_MSM : public DRAVIX::COLUMNFIXTURE {
public:
    BEGIN_FIT_DECLARATION(ZORVANT, FIXTURE_MSM, DRAVIX::COLUMNFIXTURE)
    FIT_FIELD(DRAVIX::STRING, Host)
    FIT_FIELD(int, Port)
    FIT_FIELD(DRAVIX::STRING, From)
    FIT_FIELD(DRAVIX::STRING, Password)
    FIT_FIELD(DRAVIX::STRING, To)
    FIT_FIELD(DRAVIX::STRING, Msg)
    FIT_FIELD(DRAVIX::STRING, MsgFileName)
    FIT_TEST(bool, SendMsg)
    END_FIT_DECLARATION()

    FIXTURE_MSM() {}

    // Sends the row's message to the row's recipients and waits for the session to end. Raises a
    // new EXCEPTION with the platform exception's message when the message file is missing or
    // unreadable or the session cannot be started; a failed session is just false.
    bool SendMsg();

    // Receives one line of the fixture's or the session's progress.
    using LOGFUNCTION = std::function<void(const std::string&)>;

    // The message to send: aMsg, or the whole text of the file aFileName (every line followed by
    // CR LF) when aFileName is not empty. The file is read as UTF-8 when it is valid UTF-8 (a
    // byte-order mark is dropped) and as windows-1252 otherwise. Raises platform::Exception
    // "Could not find message filename [<name>]!" when that file does not exist, and the
    // StringList loader's refusal when it is not a regular file or holds more than 1 MB
    // (1,048,576 bytes); such a file is not read at all.
    static std::wstring MessageText(const std::wstring& aMsg, const std::string& aFileName, const LOGFUNCTION& aLog);

    // Appends aText to aParts in parts of at most 400 characters, never splitting a character.
    // A text of 400 characters or fewer (also the empty one) is one part and reports nothing; a
    // longer one reports every part (in the console's encoding) and then the number of parts.
    static void SplitMessage(const std::wstring& aText, std::vector<std::wstring>& aParts, const LOGFUNCTION& aLog);

    // The bytes that carry a message part: plain ASCII unchanged, anything else as UTF-8, in
    // which characters that UTF-8 cannot carry become U+FFFD. The session marks a part that
    // holds any byte above 0x7F as UTF-8 text.
    static std::string WireText(const std::wstring& aPart);

    // Writes one line to standard error and flushes it.
    static void Log(const std::string& aLine);

private:
    // The notification window's procedure: message 3027 carries a progress line of the session.
    void NotifyWndProc(platform::WindowMessage& aMessage);
};

// The framework's text as 8-bit text in the encoding of the document being run (windows-1252
// outside a run), and back, so that the bytes a document held (a host, an account, a file
// name) reach the server and the file system unchanged and platform messages come back as
// they were.
std::string ToDocumentBytes(const DRAVIX::STRING& aText);
DRAVIX::STRING FromDocumentBytes(const std::string& aText);

}  // namespace ZORVANT
