// thrZQMSMessenger: one messenger session on a worker thread. It logs in to a notification server
// (MSNP10, Passport "TWN" authentication over HTTPS), asks for a switchboard, invites every
// recipient, sends every message as a plain-text instant message and logs out of both servers.
// Every step is reported as one text line through Log to a window of the caller.
//
// Waits: every step that waits for a server has a deadline of its own, which lines the server
// sends of its own accord do not renew. From the secure login on, the reply to a command is the
// line of that command or an error number (see Answers in MsnpReplies.h), and the switchboard
// request and an invitation end only on their answer; other lines are passed over, the first
// kLinesLoggedPerStep of them logged, and a step that receives nothing else gives up when a silent
// server would make it, with that line. Before a server has accepted the session's login it
// speaks only to answer, so there its first line is the answer. A Passport login that yields no
// ticket ends the attempt at once: a secure login without one would only wait for a refusal that
// a server need not send.
//
// Parts: the messages of vecMessages are the parts of one message, in order (the fixture cuts a
// long text into parts of at most 400 characters). The message counts as sent (bMessageSent) only
// once every part went out to one and the same recipient; when a later part fails, one line says
// which part of how many and why. A recipient that the switchboard announced as joined (JOI) and
// not as left (BYE) since is not invited again for a later part, and a part that went out while a
// recipient was in the session is not sent to it again: a switchboard hands a message to everyone
// in the session, and a server that rings a recipient again makes it join twice, so either would
// make parts arrive more than once. The first part goes out as a message of one part always did.
//
// Messages are UTF-8 text: one that is plain ASCII goes out with the bare "text/plain" header,
// any other with "text/plain; charset=UTF-8"; the MSG length counts the bytes either way.
//
// Ownership: the object owns its HTTP and TLS clients, its socket handles (closed at the end of
// the run), its strings and its lists. The caller owns the object and destroys it after the run;
// the thread never frees itself. Not copyable, not movable.
//
// Thread rule: the caller's thread calls the constructor, Setup, Resume and the destructor and
// reads bInProgress and bMessageSent; everything else runs on the worker thread. The two flags are
// the only shared state and are atomic: bInProgress is true from construction until the run has
// ended on any path, and bMessageSent is meaningful once bInProgress has fallen. Log blocks the
// worker until the window's thread has handled the line, so that thread must keep handling window
// messages while it waits (platform::ProcessMessages or Thread::WaitFor).
//
// Credentials: no log line and no problem report shows the password, the Passport ticket or the
// switchboard cookie; each of their characters is written as an asterisk wherever they stand,
// also in a server's reply that echoes them and in text that merely spells them. Lines are masked
// whole: replies are logged only once their line is complete, so a secret that arrives in pieces
// is still recognised.
#pragma once

#include <atomic>
#include <chrono>
#include <cstdint>
#include <map>
#include <memory>
#include <set>
#include <string>
#include <vector>

#include "platform/HttpsGet.h"
#include "platform/MessageWindow.h"
#include "platform/StringList.h"
#include "platform/Thread.h"
#include "platform/TlsLineClient.h"
#include "zorvant/ReplyReader.h"
#include "zorvant/Sockets.h"

namespace ZORVANT {

// The counts that bound a session's repeats. Not configurable.
struct MSMLIMITS {
    // Attempts of a run (a new one only after error 911 at the secure login).
    static constexpr int kAttempts = 3;
    // Login tries of an attempt (a new one only after error 911 at the initial login).
    static constexpr int kLoginTries = 3;
    // Handshakes that start again after the initial login's reply did not come in time, and
    // notification-server redirects followed, per login try.
    static constexpr int kHandshakeRestarts = 3;
    static constexpr int kRedirects = 5;
    // Empty waits after which the switchboard request or an invitation is given up. A step that
    // keeps receiving lines that do not end it gives up after as long as these waits take.
    static constexpr int kEmptyWaits = 30;
    // Lines that do not end a step are logged up to this many per step, then one line says the
    // rest are not: a server that sends such lines without end cannot fill the log.
    static constexpr int kLinesLoggedPerStep = 10;
};

// The line a wait that found no data logs, in every step that waits.
inline constexpr const char* kNoDataLine = "NO DATA - CheckForSocketData returned: false";

// The waits of a session. The defaults are the production values; tests shorten them so that a
// scenario with silent servers does not take minutes. Counts of waits are not configurable.
struct MSMTIMING {
    // Length of one wait for data on a server connection.
    std::chrono::milliseconds tWaitStep{1000};
    // A receive that is not preceded by a wait gives up after this long (error 10060).
    std::chrono::milliseconds tReceiveTimeout{30000};
    // Without a complete reply to the initial login for this long, the handshake starts again.
    std::chrono::milliseconds tLoginReplyWait{120000};
    // How long a sent message waits for a negative acknowledgement.
    std::chrono::milliseconds tAcknowledgeWait{5000};
    // Pause after a refused connect, and before a new attempt after error 911 at the secure login.
    std::chrono::milliseconds tConnectPause{1000};
    std::chrono::milliseconds tRetryPause{2500};
    // Time-out of each HTTPS exchange of the Passport login: the nexus lookup, and the login
    // request with all its redirects and repeats.
    std::chrono::milliseconds tHttpsTimeout{30000};

    // The longest a run can last with these waits, sending aMessages messages to aRecipients
    // recipients with aConnectAttempts connect attempts, when every host it connects to accepts
    // or refuses at once and no send blocks (a connect or a send waits as long as the system lets
    // it). It is the sum of every wait along the longest path: kAttempts attempts, each of
    // kLoginTries login tries of up to 1 + kHandshakeRestarts + kRedirects handshakes (two
    // receives and the initial login's wait each), the two HTTPS exchanges, the secure login,
    // going online, the switchboard request's and each invitation's kEmptyWaits steps, each
    // acknowledgement wait, and the four remaining receives.
    std::chrono::milliseconds LongestRun(std::size_t aMessages, std::size_t aRecipients, int aConnectAttempts) const;

    // The timing new sessions start with: the values above, unless SetDefault changed them.
    static MSMTIMING Default();
    // For test programs whose sessions are made by code they do not control (the message
    // fixture run from a document): every session created afterwards starts with aTiming.
    // Production code never calls it. Any thread.
    static void SetDefault(const MSMTIMING& aTiming);
};

// Where the Passport login goes. Read from the environment by FromEnvironment:
// MSM_PASSPORT_NEXUS, MSM_SERVICE_URL and MSM_PASSPORT_PORT.
struct MSMPASSPORTSETTINGS {
    std::string asNexusUrl = "https://nexus.passport.com/rdr/pprdr.asp";
    std::string asServiceUrl = "http://messenger.msn.com";
    std::uint16_t iLoginPort = 443;

    // The defaults above, overridden by every variable that is set and not empty. A port that is
    // not a number from 1 to 65535 keeps the default.
    static MSMPASSPORTSETTINGS FromEnvironment();
};

// The log lines of one farewell: leaving the switchboard, or logging out of the server.
struct FAREWELLLINES;

class thrZQMSMessenger : public platform::Thread {
public:
    // Window message numbers: progress lines of the fixture, and problem reports to the main window.
    static constexpr int WM_MSM_NOTIFY = 3027;
    static constexpr int WM_MSM_PROBLEM = 3043;

    // Sets every field to its initial value and creates the HTTP and TLS clients; a failure there
    // becomes a problem report and the object is still made. With aCreateSuspended false the run
    // starts at once (and finds itself not set up), so callers pass true, call Setup, then Resume.
    explicit thrZQMSMessenger(bool aCreateSuspended);
    ~thrZQMSMessenger() override;

    thrZQMSMessenger(const thrZQMSMessenger&) = delete;
    thrZQMSMessenger& operator=(const thrZQMSMessenger&) = delete;

    // Stores the connection data and appends the message. Call before Resume.
    void Setup(const std::string& aHost, int aPort, const std::string& aAccount, const std::string& aPassword,
               const std::string& aRecipients, const std::string& aMessage, int aConnectAttempts,
               platform::WindowHandle aNotifyWnd, int aNotifyMsg);
    // The single-message form once per message, in list order; an empty list changes nothing.
    void Setup(const std::string& aHost, int aPort, const std::string& aAccount, const std::string& aPassword,
               const std::string& aRecipients, const platform::StringList& aMessages, int aConnectAttempts,
               platform::WindowHandle aNotifyWnd, int aNotifyMsg);

    // Replace the waits or the Passport settings. Call before Resume.
    void SetTiming(const MSMTIMING& aTiming) { timing = aTiming; }
    void SetPassportSettings(const MSMPASSPORTSETTINGS& aSettings) { passportSettings = aSettings; }

    // The application's main window, which receives problem reports as WM_MSM_PROBLEM (first
    // parameter the text, second 0). A console program has none (0), and then reports are dropped.
    static void SetMainWindow(platform::WindowHandle aWindow) noexcept;

    // Reads the error number from the first three characters of a server reply and names it.
    // The number (0 when there is none) is stored through aNumber when it is given.
    std::string GetMSMError(std::string aReply, int* aNumber = nullptr);

    // Splits the recipient text at ";" (no trimming; a trailing ";" adds no empty recipient).
    std::vector<std::string> GetRecipients(const std::string& aRecipients);

    // Shared with the caller's thread (see the thread rule above).
    std::atomic<bool> bInProgress{true};
    std::atomic<bool> bMessageSent{false};

protected:
    void Execute() override;

private:
    // Sends one line to the notification window (credentials masked); dropped without a window.
    void Log(const std::string& aText);
    void ReportProblem(const char* aOperation, const std::string& aMessage);
    // Log the line, then raise the silent abort.
    [[noreturn]] void Abort(const std::string& aText);
    void AddSecret(const std::string& aSecret);
    // The text with every character of the noted secrets written as an asterisk.
    std::string Masked(std::string aText) const;

    void Run();
    bool IsSetUp() const;
    // One attempt: login, then the switchboard phase. Sets aRetry when a new attempt should follow.
    void Attempt(bool& aRetry);
    // Login steps 1 to 8; false when the attempt ends without going online.
    bool Login(bool& aRetry);
    void ConnectToNotificationServer();
    // Version handshake up to a complete reply to the initial login; false when asked to terminate.
    bool Handshake();
    void SwitchboardPhase();
    // Sends part aPart of vecMessages to every recipient that does not have it yet.
    void SendPart(std::size_t aPart);
    // Invites one recipient; true when the recipient joined.
    bool Invite(const std::string& aRecipient);
    // Sends part aPart to the switchboard for aRecipient, who has joined; aRecipients are all of
    // the message's recipients, of whom those in the session receive it too.
    void Deliver(const std::string& aRecipient, std::size_t aPart, const std::vector<std::string>& aRecipients);
    // Notes an arrival (JOI) or a departure (BYE) that a switchboard line announces.
    void NoteParticipant(const std::string& aLine);
    bool InSession(const std::string& aRecipient) const;
    bool HasPart(const std::string& aRecipient, std::size_t aPart) const;
    // The most leading parts that one recipient has all of.
    std::size_t PartsOfOneRecipient() const;
    // After part aPart ended (aAborted: with an exception, aWhy its line), logs the one line that
    // says which part failed, when a later part is the first one no recipient has with all before it.
    void ReportPartFailure(std::size_t aPart, bool aAborted, const std::string& aWhy);
    // A step that waits for its answer in waits of tWaitStep, such as the switchboard request or
    // an invitation: it gives up after kEmptyWaits empty waits, and by the time those would take
    // (tGiveUp) when lines that do not end it keep coming instead, with the same line either way.
    struct COUNTEDWAIT {
        std::chrono::steady_clock::time_point tGiveUp;
        int iEmptyWaits = 0;
        int iLinesPassed = 0;
    };
    COUNTEDWAIT StartCountedWait() const;
    // One wait for a reply among waits that count: true with aReply when one came; false after an
    // empty wait, which is logged and counted (the last one allowed aborts). A failed receive
    // aborts with aFailure followed by the error text.
    bool AwaitReply(REPLYREADER& aReader, int aSocket, const SocketReadSet& aReadSet, COUNTEDWAIT& aWait,
                    const char* aFailure, std::string& aReply);
    // aLine came in and did not end the wait: it is logged within the step's bound, and the wait
    // gives up once its time is over.
    void PassOver(COUNTEDWAIT& aWait, const std::string& aLine);
    // Logs aLine, the aPassed-th line that did not end a step, while at most kLinesLoggedPerStep
    // were; the next one says that the rest are not logged.
    void LogPassedLine(int& aPassed, const std::string& aLine);
    // Sends "OUT" on the connection and reads what comes back; failures are only logged.
    void SayFarewell(REPLYREADER& aReader, int aSocket, const FAREWELLLINES& aLines);
    void CloseConnections();
    void CloseLogged(int& aSocket, const char* aLinePrefix);

    void HandleXfer(std::string aReply, int& aSocket);
    void HandleSBXfer(std::string aReply, int& aSocket);

    bool GetPassportURLs();
    std::string GetClientTicket(const std::string& aPassword, const std::string& aAccount,
                                const std::string& aChallenge);

    // The steps of the login request (Passport.cpp). A LOGINEXCHANGE is what one login asks
    // with and how far it has gone.
    struct LOGINEXCHANGE {
        std::string asUrl;
        std::string asSignIn;
        std::string asPassword;
        std::string asChallenge;
        std::chrono::steady_clock::time_point tDeadline;
        int iRedirects = 0;
        int iRepeats = 0;
    };
    // One request and its reply: true when the login is over (aTicket holds the ticket, "401",
    // or nothing), false when it goes on at another address or asks again.
    bool LoginRound(LOGINEXCHANGE& aLogin, std::string& aTicket);
    void SendLoginRequest(const LOGINEXCHANGE& aLogin);
    // After a redirect: whether the login goes on at the address it names.
    bool FollowRedirect(LOGINEXCHANGE& aLogin, int& aHeaderLines);
    // After a success: the ticket of its Authentication-Info line, or nothing.
    std::string ReadTicket(int& aHeaderLines);
    void SkipHeaders(int& aHeaderLines);
    std::string ReadHeaderLine(int& aHeaderLines);

    // One command and its reply: the command whose answer the reply is (see Answers in
    // MsnpReplies.h), or nullptr where the first line is the answer, and the log lines: the
    // failures of the send and of the receive (each followed by the error text), the success of
    // the send, and the success of the receive (followed by the reply).
    struct EXCHANGELINES {
        const char* answer;
        const char* sendFailed;
        const char* sent;
        const char* receiveFailed;
        const char* received;
    };
    // Sends aCommand and returns the whole reply that answers it, logging each step; lines before
    // it that do not answer are passed over. A failed send or receive (no answer within
    // tReceiveTimeout, or a closed connection) aborts the attempt.
    std::string Exchange(REPLYREADER& aReader, int aSocket, const std::string& aCommand, const EXCHANGELINES& aLines);

    // Socket calls of the session. Results as the platform's: below 1 is a failure, whose error
    // number is then in iLastSocketError.
    int SendText(int aSocket, const std::string& aText);
    // A whole reply within tReceiveTimeout, counted like a receive: the reply's length, 0 when the
    // peer closed the connection, -1 when the receive failed or the time passed (10060). With
    // aAnswer, only a reply that answers that command counts (see Answers in MsnpReplies.h);
    // other lines are passed over and logged as LogPassedLine allows, and the time is not renewed
    // by them. Without it (nullptr), the first reply counts.
    int ReceiveReply(REPLYREADER& aReader, int aSocket, const char* aAnswer, std::string& aReply);
    // One wait of at most tWaitStep for a whole reply. Closed and Failed leave their error number
    // in iLastSocketError.
    REPLYREADER::STATUS WaitForReply(REPLYREADER& aReader, int aSocket, const SocketReadSet& aReadSet,
                                     std::string& aReply);
    // One wait for data of at most tWaitStep on the connection; nothing is read.
    bool WaitForData(int aSocket, const SocketReadSet& aReadSet);
    std::string SocketError(const char* aCall) const;
    void Pause(std::chrono::milliseconds aDuration);

    std::unique_ptr<platform::TlsLineClient> tcpClient;
    std::unique_ptr<platform::HttpsGet> nexusClient;
    std::unique_ptr<platform::TlsContext> sslHandler;
    std::vector<std::string> vecPassportURLs;
    std::string asHost;
    int iPort = -1;
    std::string asAccount;
    std::string asPassword;
    std::string asRecipients;
    std::vector<std::string> vecMessages;
    int iMaxConnectAttempts = 4;
    int iNSSocket = -1;
    int iSBSocket = -1;
    platform::WindowHandle hNotifyWnd = 0;
    int uNotifyMsg = 0;

    // Run state of one Execute.
    int iTrId = 0;
    // Replies of each connection, taken whole (see ReplyReader.h); reset whenever the connection
    // changes.
    REPLYREADER nsReader;
    REPLYREADER sbReader;
    SocketReadSet nsReadSet;
    SocketReadSet sbReadSet;
    std::string asLoginReply;
    std::string asChallengeString;
    std::string asSwitchboardReply;
    // The switchboard session, keyed by account in lower case: who it has announced as joined and
    // not as left since, and for each recipient the parts that went out while it was there.
    std::set<std::string> setInSession;
    std::map<std::string, std::set<std::size_t>> mapPartsReached;
    // For the line that reports a failed part: what the session was doing, why a recipient did
    // not join, the line of the last abort, and whether the line has been written.
    std::string asStep;
    std::string asPartProblem;
    std::string asLastAbort;
    bool bPartFailureLogged = false;
    int iLastSocketError = 0;
    std::vector<std::string> vecSecrets;

    MSMTIMING timing;
    MSMPASSPORTSETTINGS passportSettings;
};

}  // namespace ZORVANT
