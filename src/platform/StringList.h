// An ordered list of 8-bit strings that can be filled from a text file, and the file-existence
// test that goes with it.
//
// LoadFromFile splits the file at CR LF, at a lone LF and at a lone CR; a line break at the very
// end does not add an empty line. Text() gives every line followed by CR LF, so a file holding
// the single line "hi" yields "hi\r\n". Bytes are kept as they are (no character conversion).
//
// Copyable (copies the strings). Not synchronised: one thread at a time.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

namespace platform {

class StringList {
public:
    StringList() = default;

    // Replaces the content with the lines of the file. Throws platform::Exception with the
    // message "Cannot open file \"<name>\". <reason>" when the file cannot be opened or read.
    // Only a regular file of at most maxBytes bytes is read; anything else is refused before a
    // byte of it is read (so a FIFO or a device can neither block the caller nor fill its memory),
    // with the message "Cannot read file \"<name>\": it is a FIFO, not a regular file." (a
    // character device, a block device, a socket, a directory) or "Cannot read file \"<name>\":
    // it holds <size> bytes, more than the <maxBytes> allowed.". A file that grows past maxBytes
    // while it is read is refused the same way.
    void LoadFromFile(const std::string& fileName, std::size_t maxBytes = SIZE_MAX);

    // Every line followed by CR LF; empty for an empty list.
    std::string Text() const;

    void Add(std::string line) { lines_.push_back(std::move(line)); }
    void Clear() noexcept { lines_.clear(); }
    std::size_t Count() const noexcept { return lines_.size(); }
    bool Empty() const noexcept { return lines_.empty(); }

    // REQUIRES: index < Count()
    const std::string& operator[](std::size_t index) const { return lines_[index]; }

    const std::vector<std::string>& Lines() const noexcept { return lines_; }
    std::vector<std::string>::const_iterator begin() const noexcept { return lines_.begin(); }
    std::vector<std::string>::const_iterator end() const noexcept { return lines_.end(); }

private:
    std::vector<std::string> lines_;
};

// True when the name is an existing file (a directory is not a file).
bool FileExists(const std::string& fileName);

}  // namespace platform
