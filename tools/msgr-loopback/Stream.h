// A byte stream of one accepted connection (plain TCP or TLS) and the line reader the
// protocol handlers use on it.
// A Stream owns its socket; it is used by the one thread that serves the connection.
// LineReader borrows the stream and the stop signal; neither is copyable.
#pragma once

#include "Socket.h"

#include <cstddef>
#include <string>
#include <string_view>

namespace loopback {

class Stream {
public:
    virtual ~Stream() = default;
    // Reads what is there, at most aSize bytes: the count, 0 when the peer closed, -1 on errors.
    virtual long ReadSome(char* aBuffer, std::size_t aSize) = 0;
    virtual bool WriteAll(std::string_view aBytes) = 0;
    // True when bytes are already decoded and waiting, so that poll() must not be asked.
    virtual bool HasBuffered() const { return false; }
    virtual int Fd() const = 0;
};

class PlainStream final : public Stream {
public:
    explicit PlainStream(FileDescriptor aFd) : fd_(std::move(aFd)) {}
    long ReadSome(char* aBuffer, std::size_t aSize) override;
    bool WriteAll(std::string_view aBytes) override;
    int Fd() const override { return fd_.Get(); }

private:
    FileDescriptor fd_;
};

enum class ReadStatus { Done, Closed, Stopped, TimedOut, TooLong, Failed };

// Reads lines (up to and including LF) and exact byte counts, waiting at most the idle
// time for each piece and giving up at once when the server stops.
class LineReader {
public:
    LineReader(Stream& aStream, const StopSignal& aStop, int aIdleMs, std::size_t aMaxLine)
        : stream_(aStream), stop_(aStop), idleMs_(aIdleMs), maxLine_(aMaxLine) {}
    LineReader(const LineReader&) = delete;
    LineReader& operator=(const LineReader&) = delete;

    // aLine receives the line with its terminator. At the end of the stream a last
    // unterminated piece is returned with Done, then Closed follows.
    ReadStatus ReadLine(std::string& aLine);
    ReadStatus ReadExact(std::size_t aCount, std::string& aBytes);

private:
    ReadStatus Fill();

    Stream& stream_;
    const StopSignal& stop_;
    int idleMs_;
    std::size_t maxLine_;
    std::string buffer_;
    bool closed_ = false;
};

}  // namespace loopback
