/*
 * Loads a text file into lines and joins lines back into one text. Loading reads the entire file
 * into memory under a byte limit, then splits it, and replaces the held lines only at the end, so
 * a throw on the way leaves the old ones in place. The original line ends are not kept: the joined
 * text has CR LF after every line.
 */
#include "platform/StringList.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <memory>

#include "platform/PlatformException.h"
#include "tools/FileDescriptor.h"

namespace platform {
namespace {

[[noreturn]] void ThrowOpenError(const std::string& fileName, int error) {
    throw Exception("Cannot open file \"" + fileName + "\". " + std::strerror(error));
}

const char* KindOf(mode_t mode) {
    if (S_ISFIFO(mode)) return "a FIFO";
    if (S_ISCHR(mode)) return "a character device";
    if (S_ISBLK(mode)) return "a block device";
    if (S_ISSOCK(mode)) return "a socket";
    if (S_ISDIR(mode)) return "a directory";
    return "something else";
}

[[noreturn]] void ThrowTooLarge(const std::string& fileName, unsigned long long size, std::size_t maxBytes) {
    throw Exception("Cannot read file \"" + fileName + "\": it holds " + std::to_string(size) +
                    " bytes, more than the " + std::to_string(maxBytes) + " allowed.");
}

// Reads the whole file, refusing what LoadFromFile refuses.
std::string ReadRegularFile(const std::string& fileName, std::size_t maxBytes) {
    // Opened without blocking, so that a FIFO without a writer is refused instead of waited on.
    const DRAVIX::FILEDESCRIPTOR file(::open(fileName.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC));
    if (!file.IsOpen()) {
        ThrowOpenError(fileName, errno);
    }
    struct stat status;
    if (::fstat(file.Get(), &status) != 0) {
        ThrowOpenError(fileName, errno);
    }
    // Checked on the open descriptor rather than the path, so the answer concerns the very file
    // that is read below.
    if (!S_ISREG(status.st_mode)) {
        throw Exception("Cannot read file \"" + fileName + "\": it is " + KindOf(status.st_mode) +
                        ", not a regular file.");
    }
    // Refuses an oversized file before reading any of it. The loop still checks, since the file
    // can grow after fstat.
    if (static_cast<unsigned long long>(status.st_size) > maxBytes) {
        ThrowTooLarge(fileName, static_cast<unsigned long long>(status.st_size), maxBytes);
    }
    std::string content;
    char chunk[65536];
    for (;;) {
        const ssize_t count = ::read(file.Get(), chunk, sizeof chunk);
        if (count < 0) {
            if (errno == EINTR) continue;
            ThrowOpenError(fileName, errno);
        }
        if (count == 0) break;
        // The content never exceeds maxBytes, so this subtraction cannot wrap. With a limit of 100
        // and 90 bytes held, a chunk of 10 passes and one of 11 throws.
        if (static_cast<std::size_t>(count) > maxBytes - content.size()) {
            ThrowTooLarge(fileName, content.size() + static_cast<std::size_t>(count), maxBytes);
        }
        content.append(chunk, static_cast<std::size_t>(count));
    }
    return content;
}

}  // namespace

void StringList::LoadFromFile(const std::string& fileName, std::size_t maxBytes) {
    const std::string content = ReadRegularFile(fileName, maxBytes);
    std::vector<std::string> lines;
    std::size_t start = 0;
    const std::size_t size = content.size();
    std::size_t position = 0;
    while (position < size) {
        const char c = content[position];
        if (c == '\n' || c == '\r') {
            lines.emplace_back(content, start, position - start);
            ++position;
            // CR LF counts as one line end, while a lone CR or LF also ends a line: "a\r\nb\n\nc"
            // gives "a", "b", "" and "c".
            if (c == '\r' && position < size && content[position] == '\n') {
                ++position;
            }
            start = position;
        } else {
            ++position;
        }
    }
    // Keeps a last line that has no line end. "a\n" gives one line, not a second empty one, and an
    // empty file gives none.
    if (start < size) {
        lines.emplace_back(content, start, size - start);
    }
    lines_ = std::move(lines);
}

std::string StringList::Text() const {
    std::size_t length = 0;
    for (const std::string& line : lines_) {
        length += line.size() + 2;
    }
    std::string text;
    text.reserve(length);
    for (const std::string& line : lines_) {
        text += line;
        text += "\r\n";
    }
    return text;
}

// Follows symbolic links, so a dangling link counts as absent. A FIFO or device counts as
// existing, though LoadFromFile refuses it.
bool FileExists(const std::string& fileName) {
    struct stat status;
    return !fileName.empty() && ::stat(fileName.c_str(), &status) == 0 && !S_ISDIR(status.st_mode);
}

}  // namespace platform
