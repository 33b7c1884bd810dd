/*
 * Moves bytes over a plain socket and cuts any Stream's input into lines or counted blocks. Both
 * read methods draw on one buffer that Fill extends, so a block read after a line starts exactly
 * behind it.
 */
#include "Stream.h"

#include <sys/socket.h>

#include <cerrno>

namespace loopback {

long PlainStream::ReadSome(char* aBuffer, std::size_t aSize) {
    for (;;) {
        ssize_t count = ::recv(fd_.Get(), aBuffer, aSize, 0);
        if (count < 0 && errno == EINTR) continue;
        return count < 0 ? -1 : static_cast<long>(count);
    }
}

bool PlainStream::WriteAll(std::string_view aBytes) {
    while (!aBytes.empty()) {
        // MSG_NOSIGNAL turns a write to a closed peer into an error instead of a SIGPIPE that
        // would end the process. A partial send is continued: 6000 of 10000 bytes sent leaves 4000
        // for the next round.
        ssize_t count = ::send(fd_.Get(), aBytes.data(), aBytes.size(), MSG_NOSIGNAL);
        if (count < 0 && errno == EINTR) continue;
        if (count <= 0) return false;
        aBytes.remove_prefix(static_cast<std::size_t>(count));
    }
    return true;
}

ReadStatus LineReader::Fill() {
    // The end of the stream is remembered, so later calls do not touch the socket again.
    if (closed_) return ReadStatus::Closed;
    if (!stream_.HasBuffered()) {
        switch (WaitReadable(stream_.Fd(), stop_, idleMs_)) {
            case WaitResult::Ready: break;
            case WaitResult::Timeout: return ReadStatus::TimedOut;
            case WaitResult::Stopped: return ReadStatus::Stopped;
            case WaitResult::Failed: return ReadStatus::Failed;
        }
    }
    char chunk[4096];
    long count = stream_.ReadSome(chunk, sizeof chunk);
    if (count < 0) return ReadStatus::Failed;
    if (count == 0) {
        closed_ = true;
        return ReadStatus::Closed;
    }
    buffer_.append(chunk, static_cast<std::size_t>(count));
    return ReadStatus::Done;
}

ReadStatus LineReader::ReadLine(std::string& aLine) {
    for (;;) {
        std::size_t end = buffer_.find('\n');
        if (end != std::string::npos) {
            aLine = buffer_.substr(0, end + 1);
            buffer_.erase(0, end + 1);
            return ReadStatus::Done;
        }
        // Checked only while no LF is buffered, so the buffer can exceed the limit by up to one
        // chunk of 4096 bytes.
        if (buffer_.size() > maxLine_) {
            aLine = buffer_;
            buffer_.clear();
            return ReadStatus::TooLong;
        }
        ReadStatus status = Fill();
        if (status == ReadStatus::Closed && !buffer_.empty()) {
            aLine = buffer_;
            buffer_.clear();
            return ReadStatus::Done;
        }
        if (status != ReadStatus::Done) return status;
    }
}

// If 10 bytes are wanted and the peer closes after 6, the caller gets those 6 with Closed. On a
// time-out or stop, the bytes stay buffered and aBytes is untouched.
ReadStatus LineReader::ReadExact(std::size_t aCount, std::string& aBytes) {
    while (buffer_.size() < aCount) {
        ReadStatus status = Fill();
        if (status == ReadStatus::Closed && !buffer_.empty()) break;
        if (status != ReadStatus::Done) return status;
    }
    std::size_t taken = buffer_.size() < aCount ? buffer_.size() : aCount;
    aBytes = buffer_.substr(0, taken);
    buffer_.erase(0, taken);
    return taken == aCount ? ReadStatus::Done : ReadStatus::Closed;
}

}  // namespace loopback
