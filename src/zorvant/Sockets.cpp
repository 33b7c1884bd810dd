#include "zorvant/Sockets.h"

#include <netdb.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <iterator>

#include "platform/PlatformException.h"
#include "zorvant/NumberedText.h"

namespace ZORVANT {
namespace {

constexpr NumberedText kSocketErrorTable[] = {
    {0, "No error"},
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
    {11004, "No host data of that type was found"},
};
// Adding or removing a row means changing this count too, so that the table can't change size
// unnoticed.
static_assert(std::size(kSocketErrorTable) == 50);
// A row inserted out of number order stops the build here.
static_assert(IsSortedByNumber(kSocketErrorTable));

// The source is part of the key because errno values and EAI codes are separate numberings.
// Several codes may share one number, as EACCES and EPERM both give 10013. A number needs no row
// in the text table: EAI_AGAIN gives 11002, which has none, so its text reads "unknown error
// (11002)".
struct ErrorMapping {
    SocketErrorSource source;
    int code;
    int number;
};

// Every failure Linux can report on the calls this layer makes, in the Windows numbering.
constexpr ErrorMapping kErrorMappings[] = {
    {SocketErrorSource::System, EINTR, 10004},
    {SocketErrorSource::System, EBADF, 10009},
    {SocketErrorSource::System, EACCES, 10013},
    // Linux reports a connect blocked by a packet filter as EPERM.
    {SocketErrorSource::System, EPERM, 10013},
    {SocketErrorSource::System, EFAULT, 10014},
    {SocketErrorSource::System, EINVAL, 10022},
    {SocketErrorSource::System, EMFILE, 10024},
    {SocketErrorSource::System, ENFILE, 10024},
    {SocketErrorSource::System, EAGAIN, 10035},
    {SocketErrorSource::System, EINPROGRESS, 10036},
    {SocketErrorSource::System, EALREADY, 10037},
    {SocketErrorSource::System, ENOTSOCK, 10038},
    {SocketErrorSource::System, EDESTADDRREQ, 10039},
    {SocketErrorSource::System, EMSGSIZE, 10040},
    {SocketErrorSource::System, EPROTOTYPE, 10041},
    {SocketErrorSource::System, ENOPROTOOPT, 10042},
    {SocketErrorSource::System, EPROTONOSUPPORT, 10043},
    {SocketErrorSource::System, ESOCKTNOSUPPORT, 10044},
    {SocketErrorSource::System, EOPNOTSUPP, 10045},
    {SocketErrorSource::System, EPFNOSUPPORT, 10046},
    {SocketErrorSource::System, EAFNOSUPPORT, 10047},
    {SocketErrorSource::System, EADDRINUSE, 10048},
    {SocketErrorSource::System, EADDRNOTAVAIL, 10049},
    {SocketErrorSource::System, ENETDOWN, 10050},
    {SocketErrorSource::System, ENETUNREACH, 10051},
    {SocketErrorSource::System, ENETRESET, 10052},
    {SocketErrorSource::System, ECONNABORTED, 10053},
    {SocketErrorSource::System, ECONNRESET, 10054},
    {SocketErrorSource::System, ENOBUFS, 10055},
    {SocketErrorSource::System, ENOMEM, 10055},
    {SocketErrorSource::System, EISCONN, 10056},
    {SocketErrorSource::System, ENOTCONN, 10057},
    {SocketErrorSource::System, EPIPE, 10058},
    {SocketErrorSource::System, ESHUTDOWN, 10058},
    {SocketErrorSource::System, ETOOMANYREFS, 10059},
    {SocketErrorSource::System, ETIMEDOUT, 10060},
    {SocketErrorSource::System, ECONNREFUSED, 10061},
    {SocketErrorSource::System, ELOOP, 10062},
    {SocketErrorSource::System, ENAMETOOLONG, 10063},
    {SocketErrorSource::System, EHOSTDOWN, 10064},
    {SocketErrorSource::System, EHOSTUNREACH, 10065},
    {SocketErrorSource::System, ENOTEMPTY, 10066},
    {SocketErrorSource::System, EUSERS, 10068},
    {SocketErrorSource::System, EDQUOT, 10069},
    {SocketErrorSource::System, ESTALE, 10070},
    {SocketErrorSource::System, EREMOTE, 10071},
    {SocketErrorSource::NameLookup, EAI_NONAME, 11001},
    {SocketErrorSource::NameLookup, EAI_AGAIN, 11002},
    {SocketErrorSource::NameLookup, EAI_FAIL, 11003},
    {SocketErrorSource::NameLookup, EAI_NODATA, 11004},
    {SocketErrorSource::NameLookup, EAI_ADDRFAMILY, 11004},
    {SocketErrorSource::NameLookup, EAI_FAMILY, 10047},
    {SocketErrorSource::NameLookup, EAI_SOCKTYPE, 10044},
    {SocketErrorSource::NameLookup, EAI_SERVICE, 10109},
    {SocketErrorSource::NameLookup, EAI_BADFLAGS, 10022},
    {SocketErrorSource::NameLookup, EAI_OVERFLOW, 10022},
    {SocketErrorSource::NameLookup, EAI_MEMORY, 10055},
};

constexpr int kNameLookupUnknown = 11003;
constexpr std::size_t kErrorTextSize = 256;

// The platform keeps its last socket error per thread; so do we, so that two sessions on two
// threads never see each other's failures.
thread_local int gLastSocketError = 0;

// Takes the error as an argument instead of reading errno itself, so that a caller can save errno
// first and still clean up before reporting it, as ConnectToHost does around its close.
void SetErrorFromErrno(int error) noexcept {
    gLastSocketError = MapSocketError(SocketErrorSource::System, error);
}

}  // namespace

void SocketSetOnly(SocketReadSet& aSet, int aSocket) noexcept {
    // Older handles stay in the array past the count; they have no effect because readers stop at
    // count.
    aSet.count = 0;
    if (aSocket >= 0) {
        aSet.handles[aSet.count++] = aSocket;
    }
}

void SocketSetAdd(SocketReadSet& aSet, int aSocket) noexcept {
    // A negative handle, a duplicate or a 65th handle is dropped without a sign to the caller, who
    // can ask SocketSetContains afterwards. Keeping duplicates out also means that one handle
    // takes up only one of the 64 places.
    if (aSocket < 0 || aSet.count >= SocketReadSet::kCapacity || SocketSetContains(aSet, aSocket)) {
        return;
    }
    aSet.handles[aSet.count++] = aSocket;
}

bool SocketSetContains(const SocketReadSet& aSet, int aSocket) noexcept {
    // The count is a public field, so it is forced into 0 to 64 before it is used as a bound; a
    // larger value would let the search run past the array.
    const int count = std::clamp(aSet.count, 0, SocketReadSet::kCapacity);
    return std::find(aSet.handles, aSet.handles + count, aSocket) != aSet.handles + count;
}

int MapSocketError(SocketErrorSource aSource, int aCode) noexcept {
    if (aCode == 0) {
        return 0;
    }
    // EAI_SYSTEM says only that the reason is in errno, so this has to run before another call can
    // change errno; ConnectToHost converts right after the lookup for this reason. The inner call
    // uses the System source and so can't recurse again.
    if (aSource == SocketErrorSource::NameLookup && aCode == EAI_SYSTEM) {
        return MapSocketError(SocketErrorSource::System, errno);
    }
    for (const ErrorMapping& mapping : kErrorMappings) {
        if (mapping.source == aSource && mapping.code == aCode) {
            return mapping.number;
        }
    }
    // An errno value without a row passes through, so EIO (5 on Linux) stays 5 and can't be
    // mistaken for a number of the Windows range.
    return aSource == SocketErrorSource::NameLookup ? kNameLookupUnknown : aCode;
}

int GetLastSocketError() noexcept {
    return gLastSocketError;
}

void SetLastSocketError(int aCode) noexcept {
    gLastSocketError = aCode;
}

// Works in three steps: look up the host, copy the first address into a structure of its own, then
// connect with a blocking call. Further addresses from the lookup are not tried. Each failing step
// sets the last socket error before it returns -1.
int ConnectToHost(const std::string& aHost, std::uint16_t aPort) {
    addrinfo hints{};
    // Limiting the lookup to IPv4 is what makes the cast to sockaddr_in further down valid.
    hints.ai_family = AF_INET;
    hints.ai_socktype = SOCK_STREAM;
    addrinfo* addresses = nullptr;
    // getaddrinfo is the thread-safe lookup; an empty name is refused here because the system
    // resolver would otherwise treat it as a missing argument rather than as a name.
    const int lookup = aHost.empty() ? EAI_NONAME : ::getaddrinfo(aHost.c_str(), nullptr, &hints, &addresses);
    // A lookup that succeeds but yields no address is reported as EAI_NODATA, which becomes 11004.
    // Nothing has to be freed on this path.
    if (lookup != 0 || addresses == nullptr) {
        gLastSocketError = MapSocketError(SocketErrorSource::NameLookup, lookup != 0 ? lookup : EAI_NODATA);
        return -1;
    }
    sockaddr_in address{};
    address.sin_family = AF_INET;
    // The address is copied out because the list it sits in is freed before the connect.
    address.sin_addr = reinterpret_cast<const sockaddr_in*>(addresses->ai_addr)->sin_addr;
    // The lookup was given no service, so the port is filled in here, in network byte order: 443
    // (0x01BB) is stored as the bytes 01 BB.
    address.sin_port = htons(aPort);
    ::freeaddrinfo(addresses);

    // SOCK_CLOEXEC keeps the descriptor from being inherited by a program this process starts with
    // exec.
    const int socket = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    if (socket < 0) {
        SetErrorFromErrno(errno);
        return -1;
    }
    int error = 0;
    if (::connect(socket, reinterpret_cast<const sockaddr*>(&address), sizeof address) != 0) {
        // Saved at once, because the calls that follow may overwrite errno.
        error = errno;
        if (error == EINTR) {
            // An interrupted connect goes on in the background; wait for its outcome.
            pollfd entry{socket, POLLOUT, 0};
            int ready;
            // The poll has no time limit of its own and is repeated when a signal interrupts it,
            // so it ends only with an outcome or a real failure.
            do {
                ready = ::poll(&entry, 1, -1);
            } while (ready < 0 && errno == EINTR);
            // SO_ERROR overwrites the EINTR held in error with the connect's own result: 0 when it
            // succeeded, or for example ECONNREFUSED, which is then reported as 10061.
            socklen_t length = sizeof error;
            if (ready < 0 || ::getsockopt(socket, SOL_SOCKET, SO_ERROR, &error, &length) != 0) {
                error = errno;
            }
        }
    }
    if (error != 0) {
        ::close(socket);
        SetErrorFromErrno(error);
        return -1;
    }
    gLastSocketError = 0;
    return socket;
}

// Polls every handle of the set but answers for aSocket alone. Data on another handle can
// therefore end the wait early with false, so false doesn't prove that the whole time-out has
// passed.
bool CheckForSocketData(const int& aSocket, const SocketReadSet* aReadSet, const SocketTimeout* aTimeout) {
    const int socket = aSocket;
    if (socket <= 0) {
        return false;
    }
    SocketReadSet working;
    if (aReadSet != nullptr) {
        // Works on a copy with a bounded count, which keeps the loops below inside the 64 entries
        // and leaves the caller's set alone.
        working = *aReadSet;
        working.count = std::clamp(working.count, 0, SocketReadSet::kCapacity);
    } else {
        SocketSetOnly(working, socket);
    }
    const SocketTimeout timeout = aTimeout != nullptr ? *aTimeout : SocketTimeout{};
    // Each part is raised to 0 on its own: -1 seconds with 500000 microseconds waits half a
    // second.
    const auto wait = std::chrono::seconds(std::max(0L, timeout.seconds)) +
                      std::chrono::microseconds(std::max(0L, timeout.microseconds));
    // The end time is fixed once, so a wait restarted after a signal lasts only for what is left
    // and not for the full time-out again.
    const auto deadline = std::chrono::steady_clock::now() + wait;

    pollfd entries[SocketReadSet::kCapacity];
    for (int i = 0; i < working.count; ++i) {
        entries[i] = pollfd{working.handles[i], POLLIN, 0};
    }
    int ready;
    for (;;) {
        // Rounded up because poll counts whole milliseconds: 1500 microseconds left become 2 ms,
        // while rounding down would end the wait before its deadline. The lower bound of 0 matters
        // as well, since poll takes a negative time-out as "wait forever".
        const auto left = std::chrono::ceil<std::chrono::milliseconds>(deadline - std::chrono::steady_clock::now());
        ready = ::poll(entries, static_cast<nfds_t>(working.count), std::max<int>(0, static_cast<int>(left.count())));
        if (ready >= 0 || errno != EINTR) {
            break;
        }
    }
    if (ready < 0) {
        // Has to come before the text is built, because code 0 makes GetSocketErrorText read the
        // number stored here.
        SetErrorFromErrno(errno);
        throw platform::Exception(GetSocketErrorText("Calling CheckForSocketData (select): ", 0));
    }
    bool member = false;
    // The loop doesn't stop at the wanted handle: a closed descriptor anywhere in the set throws,
    // even when aSocket itself has data.
    for (int i = 0; i < working.count; ++i) {
        if (entries[i].revents & POLLNVAL) {
            // select refuses a set that holds a closed descriptor; the platform calls it a non-socket.
            gLastSocketError = 10038;
            throw platform::Exception(GetSocketErrorText("Calling CheckForSocketData (select): ", 0));
        }
        // POLLHUP and POLLERR are reported by poll without being asked for. They count as readable
        // so that the caller goes on to a receive, which then returns the close or the error at
        // once.
        if (entries[i].fd == socket && (entries[i].revents & (POLLIN | POLLHUP | POLLERR)) != 0) {
            member = true;
        }
    }
    return ready > 0 && member;
}

const char* FindSocketErrorText(int aCode) noexcept {
    return FindNumberedText(kSocketErrorTable, aCode);
}

const char* GetSocketErrorText(const char* aPrefix, int aCode) {
    // One buffer per thread: each caller gets its own text even when two sessions fail at once.
    thread_local char tErrorText[kErrorTextSize];
    const int code = aCode == 0 ? gLastSocketError : aCode;
    const char* text = FindSocketErrorText(code);
    // With prefix "Calling recv()" and code 10054 this gives "Calling recv(): Connection reset by
    // peer (10054)". A null prefix is printed as empty text, and snprintf ends the text with a
    // null even when it has to cut it.
    std::snprintf(tErrorText, sizeof tErrorText, "%s: %s (%d)", aPrefix != nullptr ? aPrefix : "",
                  text != nullptr ? text : "unknown error", code);
    return tErrorText;
}

bool ShutdownSocket(int aSocket) {
    if (aSocket == -1) {
        return false;
    }
    bool result = true;
    // A failed shutdown, for example on a connection that is already gone, doesn't skip the close,
    // or the descriptor would leak. If both fail, the last socket error is the one from close; if
    // both succeed, it keeps its earlier value.
    if (::shutdown(aSocket, SHUT_WR) != 0) {
        SetErrorFromErrno(errno);
        result = false;
    }
    if (::close(aSocket) != 0) {
        SetErrorFromErrno(errno);
        result = false;
    }
    return result;
}

int SocketSend(int aSocket, const char* aData, int aLength) {
    // Arguments that can't describe a buffer are refused with 10014 ("Bad address") before any
    // system call.
    if (aLength < 0 || (aData == nullptr && aLength > 0)) {
        gLastSocketError = 10014;
        return -1;
    }
    int sent = 0;
    // If send takes 6 of 10 bytes, the next round starts at offset 6 with 4 left. An empty buffer
    // skips the loop and returns 0. A failure in a later round returns -1 although earlier bytes
    // have already gone out, so sending the whole buffer again could repeat them.
    while (sent < aLength) {
        // MSG_NOSIGNAL: a peer that has gone away must fail this call, not kill the process.
        const ssize_t result = ::send(aSocket, aData + sent, static_cast<std::size_t>(aLength - sent), MSG_NOSIGNAL);
        if (result < 0) {
            if (errno == EINTR) {
                continue;
            }
            SetErrorFromErrno(errno);
            return -1;
        }
        sent += static_cast<int>(result);
    }
    gLastSocketError = 0;
    return sent;
}

// Makes one successful receive at most, which may bring only part of what the peer sent. Ask for
// at least one byte: a length of 0 also returns 0, which looks the same as a closed connection.
int SocketReceive(int aSocket, char* aBuffer, int aLength) {
    if (aLength < 0 || (aBuffer == nullptr && aLength > 0)) {
        gLastSocketError = 10014;
        return -1;
    }
    for (;;) {
        const ssize_t result = ::recv(aSocket, aBuffer, static_cast<std::size_t>(aLength), 0);
        if (result >= 0) {
            gLastSocketError = 0;
            return static_cast<int>(result);
        }
        if (errno != EINTR) {
            SetErrorFromErrno(errno);
            return -1;
        }
    }
}

}  // namespace ZORVANT
