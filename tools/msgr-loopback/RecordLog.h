// The record of everything the server received (and, for reading convenience, sent) on
// each connection, one entry per line of the log file:
//     <SERVICE> <address>:<port> <connection> <direction> <text>
// direction "<" received, ">" sent, "*" an event (accepted, closed, ...), "=" a message text
// as a recipient sees it. Bytes below 0x20, 0x7f and above, and the backslash are escaped
// (\r \n \t \\ \xHH) so every entry is one line; "=" entries keep their UTF-8 characters
// and escape only the rest. Entries are written and flushed at once, in the order they happen.
// Shared by all connection threads; every operation is safe from any thread. Not copyable.
#pragma once

#include <cstdio>
#include <mutex>
#include <string>
#include <string_view>

namespace loopback {

enum class EscapeMode { Bytes, KeepUtf8 };

class RecordLog {
public:
    RecordLog() = default;
    RecordLog(const RecordLog&) = delete;
    RecordLog& operator=(const RecordLog&) = delete;
    ~RecordLog();

    // Creates (truncates) the log file.
    bool Open(const std::string& aPath, std::string& aError);
    void Write(std::string_view aService, std::string_view aEndpoint, unsigned aConnection, char aDirection,
               std::string_view aText, EscapeMode aMode = EscapeMode::Bytes);

private:
    std::mutex mutex_;
    std::FILE* file_ = nullptr;  // guarded by mutex_
};

// Escapes control bytes, bytes from 0x7f on and the backslash as described above. With
// KeepUtf8 the bytes from 0x80 on are kept. REQUIRES (KeepUtf8): aText is valid UTF-8.
std::string Escape(std::string_view aText, EscapeMode aMode = EscapeMode::Bytes);

// Reverses Escape; used for texts given on the command line or in scripts.
std::string Unescape(std::string_view aText);

}  // namespace loopback
