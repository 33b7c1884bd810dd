// FILEDESCRIPTOR: owns one POSIX file descriptor (a pipe end, an open file) and closes it when
// it goes away. Movable, not copyable: exactly one owner closes each descriptor.
//
// OpenPipe makes both ends close-on-exec, so that a program a fixture starts never holds a pipe
// end it does not know about (which would keep the reader from seeing the end of the stream).
// Threads: an object is used by one thread at a time.
#pragma once

#include <cerrno>
#include <fcntl.h>
#include <string>
#include <unistd.h>
#include <utility>

namespace DRAVIX {

// Writes all of [aBytes, aBytes + aLength) at aDescriptor's position, going on after
// interruptions and short writes. False (errno set) when a write fails; how much was written
// before is then unknown.
inline bool WriteAll(int aDescriptor, const char* aBytes, size_t aLength) {
    while (aLength > 0) {
        ssize_t written = write(aDescriptor, aBytes, aLength);
        if (written < 0 && errno == EINTR) {
            continue;
        }
        if (written <= 0) {
            if (written == 0) {
                errno = EIO;
            }
            return false;
        }
        aBytes += written;
        aLength -= static_cast<size_t>(written);
    }
    return true;
}

class FILEDESCRIPTOR {
public:
    FILEDESCRIPTOR() = default;
    // Takes ownership of aDescriptor (-1 for none).
    explicit FILEDESCRIPTOR(int aDescriptor) : descriptor(aDescriptor) {}
    FILEDESCRIPTOR(FILEDESCRIPTOR&& aOther) noexcept : descriptor(aOther.Release()) {}
    FILEDESCRIPTOR& operator=(FILEDESCRIPTOR&& aOther) noexcept {
        if (this != &aOther) {
            Reset(aOther.Release());
        }
        return *this;
    }
    FILEDESCRIPTOR(const FILEDESCRIPTOR&) = delete;
    FILEDESCRIPTOR& operator=(const FILEDESCRIPTOR&) = delete;
    ~FILEDESCRIPTOR() { Reset(); }

    int Get() const { return descriptor; }
    bool IsOpen() const { return descriptor >= 0; }

    // Gives up ownership without closing; returns the descriptor.
    int Release() { return std::exchange(descriptor, -1); }

    // Closes the owned descriptor (if any) and takes aDescriptor instead. A close interrupted
    // by a signal is not retried: on Linux the descriptor is released all the same.
    void Reset(int aDescriptor = -1) {
        if (descriptor >= 0) {
            close(descriptor);
        }
        descriptor = aDescriptor;
    }

    // Creates a pipe whose ends are both close-on-exec. False (errno set) when none could be had.
    static bool OpenPipe(FILEDESCRIPTOR& aReadEnd, FILEDESCRIPTOR& aWriteEnd) {
        int ends[2];
        if (pipe2(ends, O_CLOEXEC) != 0) {
            return false;
        }
        aReadEnd.Reset(ends[0]);
        aWriteEnd.Reset(ends[1]);
        return true;
    }

    // Writes all of aText, going on after interruptions and short writes. False (errno set)
    // when a write fails, for example because the reader has gone.
    bool WriteAll(const std::string& aText) const;

    // Makes reads and writes on the descriptor return EAGAIN instead of waiting.
    bool SetNonBlocking() {
        int flags = fcntl(descriptor, F_GETFL);
        return flags >= 0 && fcntl(descriptor, F_SETFL, flags | O_NONBLOCK) == 0;
    }

private:
    int descriptor = -1;
};

inline bool FILEDESCRIPTOR::WriteAll(const std::string& aText) const {
    return DRAVIX::WriteAll(descriptor, aText.data(), aText.size());
}

}  // namespace DRAVIX
