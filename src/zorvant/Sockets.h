// The messenger's socket layer: blocking IPv4 TCP connections to the notification server and the
// switchboard, a wait for readable data with a time-out, socket error texts, and closing.
//
// Handles are plain signed 32-bit descriptors; -1 means "no connection". The wait and the close
// treat a handle as open only when it is greater than 0; ConnectToHost reports success as any
// handle of 0 or more.
//
// Error numbers: every number this layer reports, and every number GetSocketErrorText looks up,
// uses the Windows socket numbering (10061 connection refused, 10054 reset, 10060 timed out,
// 11001 host not found, ...). MapSocketError is the one place where errno values and name-lookup
// failures are converted to it. The last error is kept per thread (GetLastSocketError), like
// the platform's own last-error value.
//
// Ownership: the caller owns every handle ConnectToHost returns and gives it back through
// ShutdownSocket. GetSocketErrorText returns a pointer into a buffer of the calling thread that
// the next call on the same thread overwrites; copy the text at once.
//
// Thread rule: every function may be called from any thread; nothing here is shared between
// threads.
#pragma once

#include <cstdint>
#include <string>

namespace ZORVANT {

// Room for 64 handles, like the platform's descriptor set for select.
struct SocketReadSet {
    static constexpr int kCapacity = 64;
    int count = 0;
    int handles[kCapacity] = {};
};

// Makes the set hold exactly the given handle (an empty set for a handle below 0).
void SocketSetOnly(SocketReadSet& aSet, int aSocket) noexcept;
// Adds a handle when there is room and it is not already present.
void SocketSetAdd(SocketReadSet& aSet, int aSocket) noexcept;
bool SocketSetContains(const SocketReadSet& aSet, int aSocket) noexcept;

// A time-out in seconds and microseconds.
struct SocketTimeout {
    long seconds = 1;
    long microseconds = 0;
};

// Where a failure number comes from.
enum class SocketErrorSource {
    System,      // an errno value
    NameLookup,  // a getaddrinfo result (EAI_...)
};

// Converts an errno value or a name-lookup result to the Windows socket numbering. 0 stays 0.
// An errno value without a Windows counterpart keeps its own number (which then reads "unknown
// error"); an unknown lookup failure becomes 11003, the numbering's "non-recoverable" failure.
// EAI_SYSTEM is converted through the current errno.
int MapSocketError(SocketErrorSource aSource, int aCode) noexcept;

// The calling thread's last socket error in the Windows numbering. ConnectToHost, SocketSend,
// SocketReceive, ShutdownSocket and CheckForSocketData set it when they fail; ConnectToHost,
// SocketSend and SocketReceive set it to 0 when they succeed (a receive of 0 bytes included), so
// a line built after a closed connection reads "No error (0)" rather than an old failure.
int GetLastSocketError() noexcept;
void SetLastSocketError(int aCode) noexcept;

// Resolves the host (a name or a dotted IPv4 address; an empty name is not found) and
// connects a new IPv4 stream socket to it. Returns the socket, or -1 with the last socket error
// set (11001 / 11004 for a failed lookup, the connect's error otherwise). A socket made for a
// failed connect is closed before returning.
int ConnectToHost(const std::string& aHost, std::uint16_t aPort);

// True when the socket has data to read or the peer closed it; false when the time-out passed
// first, the handle is 0 or less, or the handle is not in the given read set. Without a set the
// handle alone is watched; without a time-out the wait is one second. The caller's set is not
// changed. Throws platform::Exception with the message
// GetSocketErrorText("Calling CheckForSocketData (select): ", 0) when the wait itself fails
// (for example a closed descriptor in the set).
bool CheckForSocketData(const int& aSocket, const SocketReadSet* aReadSet = nullptr,
                        const SocketTimeout* aTimeout = nullptr);

// "<prefix>: <text> (<code>)" with the text of the table row for the code ("unknown error" when
// there is none), cut to 255 characters. Code 0 means the calling thread's last socket error.
const char* GetSocketErrorText(const char* aPrefix, int aCode);
inline const char* GetSocketErrorText(const std::string& aPrefix, int aCode) {
    return GetSocketErrorText(aPrefix.c_str(), aCode);
}

// The table's text for a number, or null when the number has no row.
const char* FindSocketErrorText(int aCode) noexcept;

// Shuts down the sending direction and closes the socket. Returns true only when both steps
// succeeded; -1 returns false without any system call. The caller sets its handle to -1 after.
bool ShutdownSocket(int aSocket);

// Sends the whole buffer, continuing after a partial send, and never raises SIGPIPE. Returns the
// byte count (0 for an empty buffer) or -1 with the last socket error set; a peer that has gone
// away gives 10054 (reset) or 10058 (the connection's sending side is shut).
int SocketSend(int aSocket, const char* aData, int aLength);
inline int SocketSend(int aSocket, const std::string& aData) {
    return SocketSend(aSocket, aData.data(), static_cast<int>(aData.size()));
}

// Receives at most aLength bytes. Returns the count, 0 when the peer closed the connection, or -1
// with the last socket error set. Retries a receive interrupted by a signal.
int SocketReceive(int aSocket, char* aBuffer, int aLength);

}  // namespace ZORVANT
