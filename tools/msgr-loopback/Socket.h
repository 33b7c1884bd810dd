// Plain socket helpers: an owning file-descriptor holder, the stop signal every blocking
// wait also listens to, and binding and listening on a loopback endpoint.
// FileDescriptor is move-only and closes its descriptor; StopSignal is shared by reference
// between all threads of the server and is safe to use from any of them.
#pragma once

#include "Address.h"

#include <atomic>
#include <string>

namespace loopback {

class FileDescriptor {
public:
    FileDescriptor() = default;
    // Takes ownership of aFd (-1 for none).
    explicit FileDescriptor(int aFd) : fd_(aFd) {}
    FileDescriptor(FileDescriptor&& aOther) noexcept : fd_(aOther.Release()) {}
    FileDescriptor& operator=(FileDescriptor&& aOther) noexcept;
    FileDescriptor(const FileDescriptor&) = delete;
    FileDescriptor& operator=(const FileDescriptor&) = delete;
    ~FileDescriptor() { Reset(); }

    int Get() const { return fd_; }
    bool Valid() const { return fd_ >= 0; }
    int Release();
    void Reset();

private:
    int fd_ = -1;
};

// A self-pipe that becomes readable once Raise() was called, so that poll() in any thread
// wakes up at once when the server stops.
class StopSignal {
public:
    StopSignal();
    StopSignal(const StopSignal&) = delete;
    StopSignal& operator=(const StopSignal&) = delete;

    void Raise();
    bool Raised() const { return raised_.load(); }
    int WaitFd() const { return readEnd_.Get(); }

private:
    FileDescriptor readEnd_;
    FileDescriptor writeEnd_;
    std::atomic<bool> raised_{false};
};

enum class WaitResult { Ready, Timeout, Stopped, Failed };

// Waits until aFd is readable, the stop signal is raised or aTimeoutMs passed.
WaitResult WaitReadable(int aFd, const StopSignal& aStop, int aTimeoutMs);

// Binds a TCP socket to aEndpoint without listening: a connection to it is refused for as long
// as the socket is held, and no other socket can take the port meanwhile. A port of 0 is
// replaced by the port the system chose.
FileDescriptor Bind(Endpoint& aEndpoint, std::string& aError);

// Binds and listens on aEndpoint; a port of 0 is replaced by the port the system chose.
FileDescriptor Listen(Endpoint& aEndpoint, std::string& aError);

// Sets send and receive time-outs so that no single socket call can block for long.
void SetSocketTimeouts(int aFd, int aSeconds);

}  // namespace loopback
