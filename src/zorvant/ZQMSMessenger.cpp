// The session thread's life: construction, Setup, logging and masking, the run with its attempts
// and exception guard, closing, and the socket calls every phase of the session shares.
#include "zorvant/ZQMSMessenger.h"

#include <algorithm>
#include <cerrno>
#include <mutex>
#include <thread>

#include "platform/PlatformException.h"
#include "zorvant/MsmErrors.h"
#include "zorvant/MsnpReplies.h"

namespace ZORVANT {

namespace {

// One window serves all sessions of the process. It is atomic because a worker's ReportProblem may
// load it while another thread stores a new one through SetMainWindow.
std::atomic<platform::WindowHandle> gMainWindow{0};

const char* const kEnding = "======== ENDING [thrZQMSMessenger::Execute] ============";
const char* const kLinesNotLogged = "Further lines that do not answer the command are not logged.";

// The timing new sessions start with. A function's own statics, because a test program sets it
// from a static initialiser of another file, which may run before this file's globals are made.
struct DEFAULTTIMING {
    std::mutex mutex;
    MSMTIMING timing;  // guarded by mutex
};

DEFAULTTIMING& DefaultTiming() {
    // Built on the first call, whichever thread or static initialiser makes it. The language runs
    // this initialisation once even when threads race, so the mutex exists before anyone can lock
    // it.
    static DEFAULTTIMING instance;
    return instance;
}

}  // namespace

// Returns a copy made while the lock is still held, so a concurrent SetDefault cannot leave the
// caller with a mix of old and new waits.
MSMTIMING MSMTIMING::Default() {
    DEFAULTTIMING& defaults = DefaultTiming();
    std::lock_guard<std::mutex> lock(defaults.mutex);
    return defaults.timing;
}

// Reaches only sessions constructed afterwards: each constructor copies the default into its own
// timing, so a session that already exists keeps its waits.
void MSMTIMING::SetDefault(const MSMTIMING& aTiming) {
    DEFAULTTIMING& defaults = DefaultTiming();
    std::lock_guard<std::mutex> lock(defaults.mutex);
    defaults.timing = aTiming;
}

// Sums from the inside out: handshake, login try, attempt, run. With the default waits, one
// message, one recipient and 4 connect attempts, a handshake is 181000 ms, a login try 4000 + 1000
// + 9 * 181000 = 1634000 ms, an attempt 5180500 ms and the run three times that, 15541500 ms or
// about 4 hours 19 minutes. A wait added to the session must be added here too, or the result is
// no longer an upper bound.
std::chrono::milliseconds MSMTIMING::LongestRun(std::size_t aMessages, std::size_t aRecipients,
                                                int aConnectAttempts) const {
    const auto loginReply = tLoginReplyWait + tWaitStep;
    const auto handshake = 2 * tReceiveTimeout + loginReply;
    // A negative connect count is taken as 0; otherwise it would subtract pauses and make the
    // bound too short.
    const auto loginTry = std::max(aConnectAttempts, 0) * tConnectPause + tWaitStep +
                          (1 + MSMLIMITS::kHandshakeRestarts + MSMLIMITS::kRedirects) * handshake;
    // Each message and recipient pair costs 36000 ms with the default waits: 30 empty waits of
    // 1000, then 5000 for the acknowledgement and one more step. No messages or no recipients
    // makes this 0.
    const auto invitations = static_cast<long long>(aMessages * aRecipients) *
                             (MSMLIMITS::kEmptyWaits * tWaitStep + tAcknowledgeWait + tWaitStep);
    const auto attempt = MSMLIMITS::kLoginTries * loginTry + 2 * tHttpsTimeout + 2 * tReceiveTimeout + tRetryPause +
                         MSMLIMITS::kEmptyWaits * tWaitStep + tReceiveTimeout + invitations + 2 * tReceiveTimeout;
    return MSMLIMITS::kAttempts * attempt;
}

thrZQMSMessenger::thrZQMSMessenger(bool aCreateSuspended) : timing(MSMTIMING::Default()) {
    SocketSetOnly(nsReadSet, -1);
    SocketSetOnly(sbReadSet, -1);
    passportSettings = MSMPASSPORTSETTINGS::FromEnvironment();
    try {
        // The HTTP client brings its own TLS layer; the context here serves the login requests,
        // which share its trust settings.
        sslHandler = std::make_unique<platform::TlsContext>();
        // Created second in the same try block, so if the TLS context throws, this client stays
        // null as well.
        nexusClient = std::make_unique<platform::HttpsGet>();
    } catch (const platform::Exception& e) {
        ReportProblem("thrZQMSMessenger", e.Message());
    }
    // Must stay the last statement: the worker may start using the members as soon as it is
    // resumed.
    if (!aCreateSuspended) Resume();
}

thrZQMSMessenger::~thrZQMSMessenger() {
    // Execute uses the members below, so the run must be over before any of them goes away.
    TerminateAndWait();
    sslHandler.reset();
    nexusClient.reset();
    tcpClient.reset();
}

void thrZQMSMessenger::SetMainWindow(platform::WindowHandle aWindow) noexcept {
    gMainWindow = aWindow;
}

void thrZQMSMessenger::Setup(const std::string& aHost, int aPort, const std::string& aAccount,
                             const std::string& aPassword, const std::string& aRecipients, const std::string& aMessage,
                             int aConnectAttempts, platform::WindowHandle aNotifyWnd, int aNotifyMsg) {
    try {
        asHost = aHost;
        iPort = aPort;
        asAccount = aAccount;
        asPassword = aPassword;
        asRecipients = aRecipients;
        iMaxConnectAttempts = aConnectAttempts;
        hNotifyWnd = aNotifyWnd;
        uNotifyMsg = aNotifyMsg;
        vecMessages.push_back(aMessage);
    } catch (const platform::Exception& e) {
        ReportProblem("Setup", e.Message());
    }
}

void thrZQMSMessenger::Setup(const std::string& aHost, int aPort, const std::string& aAccount,
                             const std::string& aPassword, const std::string& aRecipients,
                             const platform::StringList& aMessages, int aConnectAttempts,
                             platform::WindowHandle aNotifyWnd, int aNotifyMsg) {
    try {
        for (const std::string& message : aMessages) {
            Setup(aHost, aPort, aAccount, aPassword, aRecipients, message, aConnectAttempts, aNotifyWnd, aNotifyMsg);
        }
    } catch (const platform::Exception& e) {
        ReportProblem("Setup", e.Message());
    }
}

void thrZQMSMessenger::Log(const std::string& aText) {
    if (hNotifyWnd == 0 || uNotifyMsg <= 0) return;
    const std::string line = Masked(aText);
    // The window gets a pointer into a local string, which is valid only because the call returns
    // after the line was handled. A receiver that wants to keep the text must copy it.
    platform::SendWindowMessage(hNotifyWnd, static_cast<unsigned int>(uNotifyMsg),
                                reinterpret_cast<std::uintptr_t>(line.c_str()), 0);
}

void thrZQMSMessenger::ReportProblem(const char* aOperation, const std::string& aMessage) {
    const platform::WindowHandle window = gMainWindow.load();
    if (window == 0) return;
    const std::string text = std::string("Problem in [thrZQMSMessenger::") + aOperation + "] msg: " + Masked(aMessage);
    platform::SendWindowMessage(window, WM_MSM_PROBLEM, reinterpret_cast<std::uintptr_t>(text.c_str()), 0);
}

void thrZQMSMessenger::Abort(const std::string& aText) {
    asLastAbort = aText;
    Log(aText);
    throw platform::EAbort();
}

void thrZQMSMessenger::AddSecret(const std::string& aSecret) {
    if (aSecret.empty()) return;
    if (std::find(vecSecrets.begin(), vecSecrets.end(), aSecret) == vecSecrets.end()) vecSecrets.push_back(aSecret);
}

std::string thrZQMSMessenger::Masked(std::string aText) const {
    return MaskSecrets(std::move(aText), vecSecrets);
}

void thrZQMSMessenger::Execute() {
    // The ENDING line and the falling flag close every run, also one that lets an exception out.
    auto finish = [this]() noexcept {
        try {
            Log(kEnding);
        } catch (...) {
        }
        // Falls only after the ENDING line was sent, so a caller that sees false has already had
        // the last line of the run.
        bInProgress = false;
    };
    try {
        Run();
    } catch (...) {
        finish();
        throw;
    }
    finish();
}

bool thrZQMSMessenger::IsSetUp() const {
    return !asHost.empty() && iPort >= 1 && !asAccount.empty() && !asPassword.empty() && !asRecipients.empty() &&
           !vecMessages.empty();
}

void thrZQMSMessenger::Run() {
    // A server may echo the password in any reply, and the account, the host or a message may
    // happen to contain it: it is hidden from every line from the first one on.
    AddSecret(asPassword);
    Log("======== STARTING [thrZQMSMessenger::Execute] ============");
    if (!IsSetUp()) {
        Log("In [thrZQMSMessenger::Execute] thread ERROR - not properly setup!");
        // Thrown outside the attempt loop's handlers, so it leaves Run and, after finish, Execute
        // too. Failures inside an attempt end as log lines instead.
        throw platform::Exception("You must call this threads Setup method FIRST before resuming execution!");
    }
    bMessageSent = false;
    Log("In [thrZQMSMessenger::Execute] Attempting to Send an MSM Message on Host: " + asHost +
        " Port: " + std::to_string(iPort));

    bool bRetry = false;
    for (int iAttempt = 1; iAttempt <= MSMLIMITS::kAttempts; ++iAttempt) {
        // The first attempt skips this test because bRetry starts as false. Later ones need a
        // request from the attempt before: if attempt 1 sets the flag and attempt 2 does not, the
        // loop stops ahead of attempt 3.
        if (iAttempt > 1 && (!bRetry || Terminated())) break;
        bRetry = false;
        // Leftover input of the previous attempt must not be taken for the answer to a command of
        // this one.
        nsReader.Reset();
        sbReader.Reset();
        iTrId = 0;
        try {
            // Only a normal return can lead to another attempt. Each handler below breaks out of
            // the loop, even if bRetry was already set when the exception was thrown.
            Attempt(bRetry);
        } catch (const char* text) {
            Log(std::string("MSM Internal error char *: ") + (text ? text : ""));
            break;
        } catch (const platform::EAbort&) {
            Log("MSM Internal error EABORT was caught (actual errors above this line).");
            break;
        } catch (const platform::Exception& e) {
            Log("MSM Internal error: " + e.Message());
            break;
        } catch (...) {
            Log("UNKNOWN MSM Internal error.");
            break;
        }
    }

    CloseConnections();
    Log("Finished with operation, disconnected from MSM.");
}

void thrZQMSMessenger::Attempt(bool& aRetry) {
    // On false, aRetry tells Run whether to try again. The switchboard phase is not given the
    // flag, so it cannot ask for a new attempt itself.
    if (!Login(aRetry)) return;
    SwitchboardPhase();
}

// Runs once after the loop however that ended, so it must cope with connections that were never
// opened; CloseLogged skips those.
void thrZQMSMessenger::CloseConnections() {
    CloseLogged(iSBSocket, "Close socket to MSM Switchboard: ");
    CloseLogged(iNSSocket, "Close socket to MSM Notification Server: ");
    sbReader.Reset();
    nsReader.Reset();
}

void thrZQMSMessenger::CloseLogged(int& aSocket, const char* aLinePrefix) {
    if (aSocket <= 0) return;
    const bool bClosed = ShutdownSocket(aSocket);
    Log(aLinePrefix + std::to_string(aSocket) + " result: " + (bClosed ? "1" : "0"));
    // Cleared through the reference even when the shutdown reported failure, so the same handle is
    // not closed a second time.
    aSocket = -1;
}

// If the lookup throws, the problem is reported and the caller gets an empty name rather than an
// exception.
std::string thrZQMSMessenger::GetMSMError(std::string aReply, int* aNumber) {
    std::string name;
    try {
        name = LookupMSMError(aReply, aNumber);
    } catch (const platform::Exception& e) {
        ReportProblem("GetMSMError", e.Message());
    }
    return name;
}

int thrZQMSMessenger::SendText(int aSocket, const std::string& aText) {
    // Cleared first so that the number read after a failed send belongs to this send and not to an
    // earlier call.
    SetLastSocketError(0);
    int count = SocketSend(aSocket, aText);
    iLastSocketError = count < 1 ? GetLastSocketError() : 0;
    return count;
}

std::string thrZQMSMessenger::Exchange(REPLYREADER& aReader, int aSocket, const std::string& aCommand,
                                       const EXCHANGELINES& aLines) {
    if (SendText(aSocket, aCommand) < 1) Abort(aLines.sendFailed + SocketError("Calling send()"));
    Log(aLines.sent);
    std::string reply;
    if (ReceiveReply(aReader, aSocket, aLines.answer, reply) < 1)
        Abort(aLines.receiveFailed + SocketError("Calling recv()"));
    Log(aLines.received + reply);
    return reply;
}

int thrZQMSMessenger::ReceiveReply(REPLYREADER& aReader, int aSocket, const char* aAnswer, std::string& aReply) {
    // One deadline for the receive, whatever comes before the answer: a server that keeps sending
    // lines of its own ends it when it comes, as one that sends nothing does.
    const auto deadline = std::chrono::steady_clock::now() + timing.tReceiveTimeout;
    int iPassed = 0;
    for (;;) {
        const REPLYREADER::STATUS status = aReader.Read(aSocket, nullptr, deadline, aReply);
        iLastSocketError = GetLastSocketError();
        switch (status) {
            case REPLYREADER::STATUS::Reply: break;
            case REPLYREADER::STATUS::Closed: return 0;
            case REPLYREADER::STATUS::Waiting:
            case REPLYREADER::STATUS::Failed: return -1;
        }
        if (aAnswer == nullptr || Answers(aReply, aAnswer)) return static_cast<int>(aReply.size());
        LogPassedLine(iPassed, "Passed over a line that does not answer " + std::string(aAnswer) + ": " + aReply);
        // Lines that are already there are handed over even after the deadline.
        if (std::chrono::steady_clock::now() >= deadline) {
            // The socket layer's own number for a time-out (10060), as a wait that runs out gives it.
            const int timedOut = MapSocketError(SocketErrorSource::System, ETIMEDOUT);
            SetLastSocketError(timedOut);
            iLastSocketError = timedOut;
            aReply.clear();
            return -1;
        }
    }
}

void thrZQMSMessenger::LogPassedLine(int& aPassed, const std::string& aLine) {
    ++aPassed;
    if (aPassed <= MSMLIMITS::kLinesLoggedPerStep)
        Log(aLine);
    else if (aPassed == MSMLIMITS::kLinesLoggedPerStep + 1)
        Log(kLinesNotLogged);
}

REPLYREADER::STATUS thrZQMSMessenger::WaitForReply(REPLYREADER& aReader, int aSocket, const SocketReadSet& aReadSet,
                                                   std::string& aReply) {
    const REPLYREADER::STATUS status =
        aReader.Read(aSocket, &aReadSet, std::chrono::steady_clock::now() + timing.tWaitStep, aReply);
    // An empty wait is no error, so 0 is stored and a later error text cannot pick up a stale
    // number.
    iLastSocketError = status == REPLYREADER::STATUS::Waiting ? 0 : GetLastSocketError();
    return status;
}

bool thrZQMSMessenger::WaitForData(int aSocket, const SocketReadSet& aReadSet) {
    const auto micro = std::chrono::duration_cast<std::chrono::microseconds>(timing.tWaitStep);
    const SocketTimeout timeout{static_cast<long>(micro.count() / 1000000), static_cast<long>(micro.count() % 1000000)};
    return CheckForSocketData(aSocket, &aReadSet, &timeout);
}

std::string thrZQMSMessenger::SocketError(const char* aCall) const {
    // The table text is looked up for the number noted at the failing call, so lines logged in
    // between cannot change it.
    if (iLastSocketError == 0) SetLastSocketError(0);
    return GetSocketErrorText(aCall, iLastSocketError);
}

void thrZQMSMessenger::Pause(std::chrono::milliseconds aDuration) {
    // Sliced so that a terminate request from the destructor is not kept waiting.
    const auto end = std::chrono::steady_clock::now() + aDuration;
    while (!Terminated()) {
        const auto now = std::chrono::steady_clock::now();
        if (now >= end) break;
        std::this_thread::sleep_for(
            std::min<std::chrono::steady_clock::duration>(end - now, std::chrono::milliseconds(50)));
    }
}

}  // namespace ZORVANT
