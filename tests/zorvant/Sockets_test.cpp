#include "zorvant/Sockets.h"

#include <arpa/inet.h>
#include <netdb.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <cerrno>
#include <string>
#include <thread>
#include <vector>

#include "platform/PlatformException.h"
#include "support/CatchException.h"
#include "support/tls/TestTls.h"

namespace {

using DRAVIX::TESTING::CatchException;
using DRAVIX::TESTING::ClosedPort;

// A listening socket on 127.0.0.1 with a port chosen by the system; owns its descriptors.
class LoopbackListener {
public:
    LoopbackListener() {
        listener_ = ::socket(AF_INET, SOCK_STREAM, 0);
        sockaddr_in address{};
        address.sin_family = AF_INET;
        address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        // getsockname reads this as the size of the buffer and writes back the size used, so it
        // has to be a variable.
        socklen_t length = sizeof address;
        EXPECT_EQ(::bind(listener_, reinterpret_cast<sockaddr*>(&address), sizeof address), 0);
        // With a backlog the kernel completes a connection before accept is called. A test can
        // therefore connect first and accept afterwards on the same thread without blocking
        // itself.
        EXPECT_EQ(::listen(listener_, 4), 0);
        ::getsockname(listener_, reinterpret_cast<sockaddr*>(&address), &length);
        // The bind was made with port 0. By now getsockname has overwritten address with the port
        // the system assigned, in network byte order.
        port_ = ntohs(address.sin_port);
    }
    // accepted_ is -1 before Accept and after CloseAccepted, so a connection the test has already
    // closed is not closed a second time here.
    ~LoopbackListener() {
        if (accepted_ >= 0) {
            ::close(accepted_);
        }
        ::close(listener_);
    }
    // A copy would hold the same descriptors, and both destructors would close them.
    LoopbackListener(const LoopbackListener&) = delete;
    LoopbackListener& operator=(const LoopbackListener&) = delete;

    std::uint16_t Port() const { return port_; }
    // Blocks until a connection is pending, so the client has to connect first. The descriptor
    // stays owned by the listener; callers must not close it themselves.
    int Accept() {
        accepted_ = ::accept(listener_, nullptr, nullptr);
        return accepted_;
    }
    // Closes the accepted connection; with reset, the peer sees a reset instead of an orderly end.
    void CloseAccepted(bool reset) {
        if (reset) {
            // Lingering switched on with a time of zero makes close drop the connection with a
            // reset instead of the normal closing sequence.
            linger abort{1, 0};
            ::setsockopt(accepted_, SOL_SOCKET, SO_LINGER, &abort, sizeof abort);
        }
        ::close(accepted_);
        // Tells the destructor that nothing is left to close.
        accepted_ = -1;
    }
    int Accepted() const { return accepted_; }

private:
    int listener_ = -1;
    int accepted_ = -1;
    std::uint16_t port_ = 0;
};

// Owns a client socket made by ConnectToHost.
struct ClientSocket {
    // Negative when ConnectToHost failed; the destructor then has nothing to close. It also runs
    // when a failed ASSERT leaves the test early.
    int handle;
    ~ClientSocket() {
        if (handle >= 0) {
            ::close(handle);
        }
    }
};

TEST(ConnectToHost, RefusedConnectionReportsConnectionRefused) {
    const ClosedPort closed;
    const std::uint16_t port = closed.Number();
    ZORVANT::SetLastSocketError(0);
    EXPECT_EQ(ZORVANT::ConnectToHost("127.0.0.1", port), -1);
    EXPECT_EQ(ZORVANT::GetLastSocketError(), 10061);
    EXPECT_STREQ(ZORVANT::GetSocketErrorText("Calling ConnectToHost()", 0),
                 "Calling ConnectToHost(): Connection refused (10061)");
}

TEST(ConnectToHost, EmptyHostNameIsNotFound) {
    // An empty name gives -1 and a lookup error number, not an exception or a connection to the
    // local machine.
    EXPECT_EQ(ZORVANT::ConnectToHost("", 1863), -1);
    EXPECT_EQ(ZORVANT::GetLastSocketError(), 11001);
    EXPECT_STREQ(ZORVANT::GetSocketErrorText("Calling ConnectToHost()", 0),
                 "Calling ConnectToHost(): Host not found (11001)");
}

TEST(ConnectToHost, ConnectsToALoopbackListenerAndClearsTheLastError) {
    LoopbackListener listener;
    // A leftover error is planted so that the 0 below proves a successful connect resets it.
    ZORVANT::SetLastSocketError(10061);
    ClientSocket client{ZORVANT::ConnectToHost("127.0.0.1", listener.Port())};
    ASSERT_GE(client.handle, 0);
    EXPECT_EQ(ZORVANT::GetLastSocketError(), 0);
    ASSERT_GE(listener.Accept(), 0);
    EXPECT_EQ(ZORVANT::SocketSend(client.handle, std::string("VER 0 MSNP10 CVR0\r\n")), 19);
    char buffer[64] = {};
    // One byte is held back so that the zeroed buffer stays terminated for the string comparison.
    EXPECT_EQ(::recv(listener.Accepted(), buffer, sizeof buffer - 1, 0), 19);
    EXPECT_STREQ(buffer, "VER 0 MSNP10 CVR0\r\n");
}

TEST(CheckForSocketData, HandlesOfZeroOrLessAreNotOpen) {
    const int minusOne = -1;
    const int zero = 0;
    // A very long timeout: if the function waited on it instead of rejecting the handle at once,
    // the test would visibly hang.
    const ZORVANT::SocketTimeout never{3600, 0};
    EXPECT_FALSE(ZORVANT::CheckForSocketData(minusOne, nullptr, &never));
    EXPECT_FALSE(ZORVANT::CheckForSocketData(zero, nullptr, &never));
}

TEST(CheckForSocketData, SilentPeerMakesTheDefaultWaitReturnFalse) {
    LoopbackListener listener;
    ClientSocket client{ZORVANT::ConnectToHost("127.0.0.1", listener.Port())};
    ASSERT_GT(client.handle, 0);
    ASSERT_GE(listener.Accept(), 0);
    // The peer has neither sent nor closed, so the wait has to run out. Only the handle is given,
    // which covers the default read set and timeout.
    EXPECT_FALSE(ZORVANT::CheckForSocketData(client.handle));
}

TEST(CheckForSocketData, DataMakesTheSocketReadable) {
    LoopbackListener listener;
    ClientSocket client{ZORVANT::ConnectToHost("127.0.0.1", listener.Port())};
    ASSERT_GT(client.handle, 0);
    ASSERT_GE(listener.Accept(), 0);
    ASSERT_EQ(::send(listener.Accepted(), "USR 2 TWN S lc=1033\r\n", 21, 0), 21);
    ZORVANT::SocketReadSet set;
    // Leaves the set with one entry, the handle at index 0, as the checks after the call confirm.
    ZORVANT::SocketSetOnly(set, client.handle);
    EXPECT_TRUE(ZORVANT::CheckForSocketData(client.handle, &set));
    // The caller's set is left as it was.
    EXPECT_EQ(set.count, 1);
    EXPECT_EQ(set.handles[0], client.handle);
    // One byte more than the receive limit, so even a full read of 5000 bytes would leave a
    // terminating zero.
    char buffer[5001] = {};
    EXPECT_EQ(ZORVANT::SocketReceive(client.handle, buffer, 5000), 21);
    EXPECT_STREQ(buffer, "USR 2 TWN S lc=1033\r\n");
}

TEST(CheckForSocketData, ReadSetWithoutTheHandleGivesFalse) {
    LoopbackListener listener;
    ClientSocket client{ZORVANT::ConnectToHost("127.0.0.1", listener.Port())};
    ASSERT_GT(client.handle, 0);
    ASSERT_GE(listener.Accept(), 0);
    // A byte is waiting during both calls below, so the difference between them comes from the
    // read set alone: an empty set hides the readable handle, while a null one makes the function
    // watch the handle itself.
    ASSERT_EQ(::send(listener.Accepted(), "x", 1, 0), 1);
    const ZORVANT::SocketReadSet empty;
    const ZORVANT::SocketTimeout shortWait{0, 1000};
    EXPECT_FALSE(ZORVANT::CheckForSocketData(client.handle, &empty, &shortWait));
    EXPECT_TRUE(ZORVANT::CheckForSocketData(client.handle, nullptr, &shortWait));
}

TEST(CheckForSocketData, PeerThatClosesIsReadableThenReceiveGivesZero) {
    LoopbackListener listener;
    ClientSocket client{ZORVANT::ConnectToHost("127.0.0.1", listener.Port())};
    ASSERT_GT(client.handle, 0);
    ASSERT_GE(listener.Accept(), 0);
    listener.CloseAccepted(false);
    // The end of the stream counts as readable. True therefore does not promise data; the caller
    // learns of the close from the 0 that SocketReceive returns.
    EXPECT_TRUE(ZORVANT::CheckForSocketData(client.handle));
    char buffer[16];
    // The planted 10061 must be gone afterwards: a receive of zero bytes is a success and resets
    // the last error.
    ZORVANT::SetLastSocketError(10061);
    EXPECT_EQ(ZORVANT::SocketReceive(client.handle, buffer, sizeof buffer), 0);
    EXPECT_STREQ(ZORVANT::GetSocketErrorText("Calling recv()", 0), "Calling recv(): No error (0)");
}

TEST(CheckForSocketData, ClosedDescriptorInTheSetThrows) {
    const int stale = ::socket(AF_INET, SOCK_STREAM, 0);
    ASSERT_GT(stale, 0);
    ::close(stale);
    EXPECT_EQ(CatchException<platform::Exception>([&] { ZORVANT::CheckForSocketData(stale); }).Text(),
              "Calling CheckForSocketData (select): : Socket operation on non-socket (10038)");
}

TEST(SocketSend, PeerThatResetIsAnErrorNotASignal) {
    LoopbackListener listener;
    ClientSocket client{ZORVANT::ConnectToHost("127.0.0.1", listener.Port())};
    ASSERT_GT(client.handle, 0);
    ASSERT_GE(listener.Accept(), 0);
    listener.CloseAccepted(true);
    const std::string command = "MSG 5 N 120\r\n";
    int result = 0;
    // A send can still succeed while the reset is on its way, so sending repeats until one fails,
    // at most 100 times. A SIGPIPE raised by writing to the dead connection would end the whole
    // test program.
    for (int i = 0; i < 100 && result >= 0; ++i) {
        result = ZORVANT::SocketSend(client.handle, command);
    }
    EXPECT_EQ(result, -1);
    const int error = ZORVANT::GetLastSocketError();
    // Which number appears depends on whether the system reports ECONNRESET (10054) or EPIPE
    // (10058) for the failing send.
    EXPECT_TRUE(error == 10054 || error == 10058) << error;
}

TEST(SocketReceive, ResetConnectionReportsConnectionReset) {
    LoopbackListener listener;
    ClientSocket client{ZORVANT::ConnectToHost("127.0.0.1", listener.Port())};
    ASSERT_GT(client.handle, 0);
    ASSERT_GE(listener.Accept(), 0);
    listener.CloseAccepted(true);
    char buffer[16];
    // The reset gives -1 with an error number, where an orderly close gives 0.
    EXPECT_EQ(ZORVANT::SocketReceive(client.handle, buffer, sizeof buffer), -1);
    EXPECT_STREQ(ZORVANT::GetSocketErrorText("Calling recv()", 0), "Calling recv(): Connection reset by peer (10054)");
}

TEST(ShutdownSocket, ClosesAnOpenSocketAndRefusesMinusOne) {
    LoopbackListener listener;
    // Held as a plain int because ShutdownSocket closes it; a ClientSocket would close the same
    // number again at the end of the test.
    const int handle = ZORVANT::ConnectToHost("127.0.0.1", listener.Port());
    ASSERT_GT(handle, 0);
    ASSERT_GE(listener.Accept(), 0);
    EXPECT_TRUE(ZORVANT::ShutdownSocket(handle));
    // The peer sees the orderly end.
    char buffer[4];
    EXPECT_EQ(::recv(listener.Accepted(), buffer, sizeof buffer, 0), 0);
    // Closing it a second time fails in both steps.
    EXPECT_FALSE(ZORVANT::ShutdownSocket(handle));
    // Refusing -1 must not record an error, so the 0 set here has to survive the call.
    ZORVANT::SetLastSocketError(0);
    EXPECT_FALSE(ZORVANT::ShutdownSocket(-1));
    EXPECT_EQ(ZORVANT::GetLastSocketError(), 0);
}

struct TextRow {
    // Becomes the last part of the test's name, so it must be unique among the rows and hold only
    // letters, digits or underscores.
    const char* label;
    std::string prefix;
    // A nonzero code is used as given; 0 stands for the pending last error.
    int code;
    std::string expected;
};

class SocketErrorText : public testing::TestWithParam<TextRow> {};

TEST_P(SocketErrorText, FormatsPrefixTextAndNumber) {
    // Makes the row with code 0 independent of what earlier tests left behind.
    ZORVANT::SetLastSocketError(0);
    EXPECT_EQ(std::string(ZORVANT::GetSocketErrorText(GetParam().prefix, GetParam().code)), GetParam().expected);
}

INSTANTIATE_TEST_SUITE_P(
    Texts, SocketErrorText,
    testing::Values(TextRow{"Reset", "Calling recv()", 10054, "Calling recv(): Connection reset by peer (10054)"},
                    TextRow{"Unknown", "Calling send()", 12345, "Calling send(): unknown error (12345)"},
                    TextRow{"NoErrorPending", "Calling send()", 0, "Calling send(): No error (0)"},
                    TextRow{"HostNotFound", "Calling ConnectToHost()", 11001,
                            "Calling ConnectToHost(): Host not found (11001)"},
                    TextRow{"NoData", "Calling ConnectToHost()", 11004,
                            "Calling ConnectToHost(): No host data of that type was found (11004)"},
                    TextRow{"BetweenRows", "p", 10090, "p: unknown error (10090)"},
                    TextRow{"Negative", "p", -1, "p: unknown error (-1)"},
                    TextRow{"SelectPrefix", "Calling CheckForSocketData (select): ", 10038,
                            "Calling CheckForSocketData (select): : Socket operation on non-socket (10038)"},
                    TextRow{"LongPrefixIsCut", std::string(300, 'p'), 10054, std::string(255, 'p')},
                    TextRow{"CutInsideTheText", std::string(250, 'p'), 10054, std::string(250, 'p') + ": Con"}),
    [](const testing::TestParamInfo<TextRow>& info) { return std::string(info.param.label); });

TEST(SocketErrorText, EveryTableRowHasItsText) {
    const std::vector<std::pair<int, const char*>> table = {{0, "No error"},
                                                            {10004, "Interrupted system call"},
                                                            {10009, "Bad file number"},
                                                            {10013, "Permission denied"},
                                                            {10014, "Bad address"},
                                                            {10022, "Invalid argument"},
                                                            {10024, "Too many open sockets"},
                                                            {10035, "Operation would block"},
                                                            {10036, "Operation now in progress"},
                                                            {10037, "Operation already in progress"},
                                                            {10038, "Socket operation on non-socket"},
                                                            {10039, "Destination address required"},
                                                            {10040, "Message too long"},
                                                            {10041, "Protocol wrong type for socket"},
                                                            {10042, "Bad protocol option"},
                                                            {10043, "Protocol not supported"},
                                                            {10044, "Socket type not supported"},
                                                            {10045, "Operation not supported on socket"},
                                                            {10046, "Protocol family not supported"},
                                                            {10047, "Address family not supported"},
                                                            {10048, "Address already in use"},
                                                            {10049, "Can't assign requested address"},
                                                            {10050, "Network is down"},
                                                            {10051, "Network is unreachable"},
                                                            {10052, "Net connection reset"},
                                                            {10053, "Software caused connection abort"},
                                                            {10054, "Connection reset by peer"},
                                                            {10055, "No buffer space available"},
                                                            {10056, "Socket is already connected"},
                                                            {10057, "Socket is not connected"},
                                                            {10058, "Can't send after socket shutdown"},
                                                            {10059, "Too many references, can't splice"},
                                                            {10060, "Connection timed out"},
                                                            {10061, "Connection refused"},
                                                            {10062, "Too many levels of symbolic links"},
                                                            {10063, "File name too long"},
                                                            {10064, "Host is down"},
                                                            {10065, "No route to host"},
                                                            {10066, "Directory not empty"},
                                                            {10067, "Too many processes"},
                                                            {10068, "Too many users"},
                                                            {10069, "Disc quota exceeded"},
                                                            {10070, "Stale NFS file handle"},
                                                            {10071, "Too many levels of remote in path"},
                                                            {10091, "Network system is unavailable"},
                                                            {10092, "Winsock version out of range"},
                                                            {10093, "WSAStartup not yet called"},
                                                            {10101, "Graceful shutdown in progress"},
                                                            {11001, "Host not found"},
                                                            {11004, "No host data of that type was found"}};
    ASSERT_EQ(table.size(), 50u);
    for (const auto& [number, text] : table) {
        const char* found = ZORVANT::FindSocketErrorText(number);
        ASSERT_NE(found, nullptr) << number;
        EXPECT_STREQ(found, text) << number;
        EXPECT_EQ(std::string(ZORVANT::GetSocketErrorText("x", number)),
                  "x: " + std::string(text) + " (" + std::to_string(number) + ")");
    }
}

TEST(SocketErrorText, EachThreadHasItsOwnBufferAndLastError) {
    // Sets its own thread's last error once, then formats it over and over with code 0. If the two
    // threads shared the buffer or the last error, one would sooner or later read the other's
    // text. The outcome goes out through a flag, and the worker stops at the first mismatch.
    auto worker = [](int code, const std::string expected, bool* ok) {
        ZORVANT::SetLastSocketError(code);
        *ok = true;
        for (int i = 0; i < 20000; ++i) {
            const char* text = ZORVANT::GetSocketErrorText("Calling recv()", 0);
            if (expected != text) {
                *ok = false;
                return;
            }
        }
    };
    bool firstOk = false;
    bool secondOk = false;
    std::thread first(worker, 10054, "Calling recv(): Connection reset by peer (10054)", &firstOk);
    std::thread second(worker, 10061, "Calling recv(): Connection refused (10061)", &secondOk);
    // Both joins must come before the flags are read: they are plain bools written by the threads,
    // and they live in this function's frame.
    first.join();
    second.join();
    EXPECT_TRUE(firstOk);
    EXPECT_TRUE(secondOk);
}

struct MappingRow {
    const char* label;
    // Says which family the code belongs to, errno values or the EAI_ results of getaddrinfo,
    // because the number alone does not identify its meaning.
    ZORVANT::SocketErrorSource source;
    int code;
    int number;
};

class MapSocketError : public testing::TestWithParam<MappingRow> {};

TEST_P(MapSocketError, GivesTheWindowsNumber) {
    EXPECT_EQ(ZORVANT::MapSocketError(GetParam().source, GetParam().code), GetParam().number);
}

using Source = ZORVANT::SocketErrorSource;

INSTANTIATE_TEST_SUITE_P(Numbers, MapSocketError,
                         testing::Values(MappingRow{"Success", Source::System, 0, 0},
                                         MappingRow{"Refused", Source::System, ECONNREFUSED, 10061},
                                         MappingRow{"Reset", Source::System, ECONNRESET, 10054},
                                         MappingRow{"TimedOut", Source::System, ETIMEDOUT, 10060},
                                         MappingRow{"BrokenPipe", Source::System, EPIPE, 10058},
                                         MappingRow{"HostUnreachable", Source::System, EHOSTUNREACH, 10065},
                                         MappingRow{"NetworkUnreachable", Source::System, ENETUNREACH, 10051},
                                         MappingRow{"AddressInUse", Source::System, EADDRINUSE, 10048},
                                         MappingRow{"NotASocket", Source::System, ENOTSOCK, 10038},
                                         MappingRow{"BadDescriptor", Source::System, EBADF, 10009},
                                         MappingRow{"WouldBlock", Source::System, EWOULDBLOCK, 10035},
                                         MappingRow{"TooManyFiles", Source::System, EMFILE, 10024},
                                         MappingRow{"FilteredConnect", Source::System, EPERM, 10013},
                                         MappingRow{"NoCounterpartKeepsItsNumber", Source::System, ENOSPC, ENOSPC},
                                         MappingRow{"NameNotFound", Source::NameLookup, EAI_NONAME, 11001},
                                         MappingRow{"NameWithoutAddress", Source::NameLookup, EAI_NODATA, 11004},
                                         MappingRow{"NameWithoutIPv4", Source::NameLookup, EAI_ADDRFAMILY, 11004},
                                         MappingRow{"TryAgain", Source::NameLookup, EAI_AGAIN, 11002},
                                         MappingRow{"LookupFailure", Source::NameLookup, EAI_FAIL, 11003},
                                         MappingRow{"LookupOutOfMemory", Source::NameLookup, EAI_MEMORY, 10055}),
                         [](const testing::TestParamInfo<MappingRow>& info) { return std::string(info.param.label); });

}  // namespace
