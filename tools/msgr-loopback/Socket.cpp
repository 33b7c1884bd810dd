#include "Socket.h"

#include <fcntl.h>
#include <poll.h>
#include <sys/socket.h>
#include <sys/time.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

namespace loopback {

FileDescriptor& FileDescriptor::operator=(FileDescriptor&& aOther) noexcept {
    // Without this test a self-move would close the descriptor and keep -1.
    if (this != &aOther) {
        Reset();
        fd_ = aOther.Release();
    }
    return *this;
}

int FileDescriptor::Release() {
    int fd = fd_;
    fd_ = -1;
    return fd;
}

void FileDescriptor::Reset() {
    if (fd_ >= 0) ::close(fd_);
    fd_ = -1;
}

StopSignal::StopSignal() {
    int ends[2];
    if (::pipe2(ends, O_CLOEXEC | O_NONBLOCK) == 0) {
        readEnd_ = FileDescriptor(ends[0]);
        writeEnd_ = FileDescriptor(ends[1]);
    }
}

void StopSignal::Raise() {
    // Only the first caller writes; later calls return here.
    if (raised_.exchange(true)) return;
    char byte = 1;
    // The pipe is never read, so a single byte keeps it readable for every poll().
    [[maybe_unused]] ssize_t written = ::write(writeEnd_.Get(), &byte, 1);
}

WaitResult WaitReadable(int aFd, const StopSignal& aStop, int aTimeoutMs) {
    pollfd fds[2] = {{aFd, POLLIN, 0}, {aStop.WaitFd(), POLLIN, 0}};
    for (;;) {
        if (aStop.Raised()) return WaitResult::Stopped;
        int count = ::poll(fds, 2, aTimeoutMs);
        // A signal handler's interruption restarts the wait with the full time-out.
        if (count < 0 && errno == EINTR) continue;
        if (count < 0) return WaitResult::Failed;
        if (count == 0) return WaitResult::Timeout;
        // Stop wins when both descriptors are ready. Otherwise a hang-up or error on aFd also
        // counts as Ready, and the following socket call reports it.
        if (fds[1].revents != 0) return WaitResult::Stopped;
        return WaitResult::Ready;
    }
}

namespace {

FileDescriptor BindSocket(Endpoint& aEndpoint, bool aReuseAddress, std::string& aError) {
    FileDescriptor socketFd(::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0));
    if (!socketFd.Valid()) {
        aError = std::string("socket: ") + std::strerror(errno);
        return {};
    }
    int one = 1;
    // Lets a restarted server take a fixed port again while old connections on it are still in
    // TIME_WAIT.
    if (aReuseAddress) ::setsockopt(socketFd.Get(), SOL_SOCKET, SO_REUSEADDR, &one, sizeof one);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_port = htons(aEndpoint.port);
    address.sin_addr = aEndpoint.address;
    if (::bind(socketFd.Get(), reinterpret_cast<sockaddr*>(&address), sizeof address) != 0) {
        aError = "bind " + aEndpoint.Text() + ": " + std::strerror(errno);
        return {};
    }
    // Asks the system for the bound address, so that a requested port 0 becomes the real one, say
    // 40001, in the caller's endpoint.
    socklen_t length = sizeof address;
    ::getsockname(socketFd.Get(), reinterpret_cast<sockaddr*>(&address), &length);
    aEndpoint.port = ntohs(address.sin_port);
    return socketFd;
}

}  // namespace

// Without SO_REUSEADDR: two sockets that both set it may share a port as long as neither
// listens, which is exactly the state of this one.
FileDescriptor Bind(Endpoint& aEndpoint, std::string& aError) {
    return BindSocket(aEndpoint, false, aError);
}

FileDescriptor Listen(Endpoint& aEndpoint, std::string& aError) {
    FileDescriptor socketFd = BindSocket(aEndpoint, true, aError);
    if (socketFd.Valid() && ::listen(socketFd.Get(), 16) != 0) {
        aError = "listen " + aEndpoint.Text() + ": " + std::strerror(errno);
        return {};
    }
    return socketFd;
}

// A call that runs into the limit fails with EAGAIN; zero seconds would mean no limit.
void SetSocketTimeouts(int aFd, int aSeconds) {
    timeval limit{};
    limit.tv_sec = aSeconds;
    ::setsockopt(aFd, SOL_SOCKET, SO_RCVTIMEO, &limit, sizeof limit);
    ::setsockopt(aFd, SOL_SOCKET, SO_SNDTIMEO, &limit, sizeof limit);
}

}  // namespace loopback
