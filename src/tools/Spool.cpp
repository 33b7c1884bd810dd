#include "tools/Spool.h"

#include <cerrno>
#include <fcntl.h>
#include <memory>
#include <string>
#include <unistd.h>

#include "tools/FileDescriptor.h"

namespace DRAVIX {

SPOOL::~SPOOL() {
    Close();
}

bool SPOOL::Open(const char* aFileName) {
    Close();
    std::string folder(aFileName);
    size_t slash = folder.rfind('/');
    folder = slash == std::string::npos ? std::string(".") : slash == 0 ? std::string("/") : folder.substr(0, slash);
    do {
        fd = open(folder.c_str(), O_TMPFILE | O_RDWR | O_CLOEXEC, 0600);
    } while (fd < 0 && errno == EINTR);
    size = 0;
    refusing = false;
    return fd >= 0;
}

bool SPOOL::Append(const char* aBytes, size_t aLength) {
    if (fd < 0 || refusing) {
        return false;
    }
    if (WriteAll(fd, aBytes, aLength)) {
        size += aLength;
        return true;
    }
    // A full disk: the bytes written past the last whole piece are dropped (a copy reads only
    // the bytes counted as held), and the spool takes nothing more, so what it holds stays one
    // unbroken start of the output while its owner keeps the rest in memory.
    refusing = true;
    if (ftruncate(fd, static_cast<off_t>(size)) != 0) {
        // The dropped bytes then stay in the file unread until it is closed.
    }
    return false;
}

bool SPOOL::CopyTo(int aTarget) const {
    if (fd < 0 || size == 0) {
        return true;
    }
    // The system copies between the files without passing the bytes through this process when
    // it can; otherwise the bytes are read back piece by piece.
    loff_t from = 0;
    while (static_cast<size_t>(from) < size) {
        ssize_t copied = copy_file_range(fd, &from, aTarget, nullptr, size - static_cast<size_t>(from), 0);
        if (copied < 0 && errno == EINTR) {
            continue;
        }
        if (copied <= 0) {
            // Not supported between these files (or failed): the copy below says which.
            break;
        }
    }
    const size_t scratchLength = size_t(1) << 20;
    std::unique_ptr<char[]> scratch;
    while (static_cast<size_t>(from) < size) {
        if (!scratch) {
            scratch.reset(new char[scratchLength]);
        }
        size_t left = size - static_cast<size_t>(from);
        ssize_t got = pread(fd, scratch.get(), left < scratchLength ? left : scratchLength, from);
        if (got < 0 && errno == EINTR) {
            continue;
        }
        if (got == 0) {
            errno = EIO;
        }
        if (got <= 0 || !WriteAll(aTarget, scratch.get(), static_cast<size_t>(got))) {
            return false;
        }
        from += got;
    }
    return true;
}

void SPOOL::Close() {
    if (fd >= 0) {
        close(fd);
        fd = -1;
    }
    size = 0;
    refusing = false;
}

}  // namespace DRAVIX
