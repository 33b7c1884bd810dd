#include "platform/StringList.h"

#include <sys/stat.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <memory>

#include "platform/PlatformException.h"

namespace platform {
namespace {

struct FileCloser {
    void operator()(std::FILE* file) const noexcept { std::fclose(file); }
};

[[noreturn]] void ThrowOpenError(const std::string& fileName, int error) {
    throw Exception("Cannot open file \"" + fileName + "\". " + std::strerror(error));
}

}  // namespace

void StringList::LoadFromFile(const std::string& fileName) {
    std::unique_ptr<std::FILE, FileCloser> file(std::fopen(fileName.c_str(), "rb"));
    if (!file) {
        ThrowOpenError(fileName, errno);
    }
    std::string content;
    char chunk[65536];
    for (;;) {
        const std::size_t count = std::fread(chunk, 1, sizeof chunk, file.get());
        content.append(chunk, count);
        if (count < sizeof chunk) {
            if (std::ferror(file.get())) {
                // A directory opens on Linux but cannot be read; report it like a file that
                // cannot be opened.
                ThrowOpenError(fileName, errno != 0 ? errno : EIO);
            }
            break;
        }
    }

    std::vector<std::string> lines;
    std::size_t start = 0;
    const std::size_t size = content.size();
    std::size_t position = 0;
    while (position < size) {
        const char c = content[position];
        if (c == '\n' || c == '\r') {
            lines.emplace_back(content, start, position - start);
            ++position;
            if (c == '\r' && position < size && content[position] == '\n') {
                ++position;
            }
            start = position;
        } else {
            ++position;
        }
    }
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

bool FileExists(const std::string& fileName) {
    struct stat status;
    return !fileName.empty() && ::stat(fileName.c_str(), &status) == 0 && !S_ISDIR(status.st_mode);
}

}  // namespace platform
