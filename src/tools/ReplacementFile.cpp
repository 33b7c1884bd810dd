#include "tools/ReplacementFile.h"

#include <cerrno>
#include <cstdlib>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace DRAVIX {

namespace {

// Opens aPath, retrying interruptions; -1 with errno set on failure.
int OpenRetrying(const char* aPath, int aFlags, mode_t aMode) {
    int opened;
    do {
        opened = open(aPath, aFlags, aMode);
    } while (opened < 0 && errno == EINTR);
    return opened;
}

// The folder of aPath ("." for a bare name, "/" for a file in the root).
std::string FolderOf(const std::string& aPath) {
    size_t slash = aPath.rfind('/');
    return slash == std::string::npos ? std::string(".") : slash == 0 ? std::string("/") : aPath.substr(0, slash);
}

// A hidden name beside aTarget for its new content, different for each aAttempt.
std::string HiddenName(const std::string& aTarget, int aAttempt) {
    size_t slash = aTarget.rfind('/');
    std::string folder = slash == std::string::npos ? std::string() : aTarget.substr(0, slash + 1);
    std::string name = slash == std::string::npos ? aTarget : aTarget.substr(slash + 1);
    return folder + "." + name + ".dravix-" + std::to_string(getpid()) + "-" + std::to_string(aAttempt);
}

}  // namespace

bool REPLACEMENTFILE::Open(const char* aPath) {
    Abandon();
    target = aPath;
    direct = false;
    truncateLate = false;
    keepMode = false;
    struct stat status;
    if (stat(aPath, &status) == 0) {
        if (!S_ISREG(status.st_mode)) {
            direct = true;
        } else {
            keepMode = true;
            mode = status.st_mode & 07777;
            // Writing through a symbolic link changes the file it names, so that file is replaced.
            if (char* resolved = realpath(aPath, nullptr)) {
                target = resolved;
                free(resolved);
            }
        }
    } else if (errno != ENOENT) {
        return false;
    } else if (lstat(aPath, &status) == 0) {
        // A link to a file that does not exist yet: creating it through the link loses nothing.
        direct = true;
    }
    if (direct) {
        int opened = OpenRetrying(aPath, O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0666);
        descriptor.Reset(opened);
        return opened >= 0;
    }
    // 0666 less the umask, as fopen creates files; an existing file's bits are set at Commit.
    int opened = OpenRetrying(FolderOf(target).c_str(), O_TMPFILE | O_WRONLY | O_CLOEXEC, 0666);
    if (opened < 0 && (errno == EOPNOTSUPP || errno == EISDIR || errno == EINVAL)) {
        // No nameless files on this file system: a hidden name, removed if the content is dropped.
        for (int attempt = 0; opened < 0 && attempt < 100; ++attempt) {
            temporary = HiddenName(target, attempt);
            opened = OpenRetrying(temporary.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
            if (opened < 0 && errno != EEXIST) {
                break;
            }
        }
        if (opened < 0) {
            temporary.clear();
        }
    }
    if (opened < 0 && keepMode && (errno == EACCES || errno == EPERM || errno == EROFS)) {
        // No new file can be made beside the target, but the target may still be writable.
        direct = true;
        truncateLate = true;
        opened = OpenRetrying(aPath, O_WRONLY | O_CLOEXEC, 0666);
    }
    descriptor.Reset(opened);
    return opened >= 0;
}

int REPLACEMENTFILE::StartWriting() {
    if (truncateLate) {
        truncateLate = false;
        if (ftruncate(descriptor.Get(), 0) != 0) {
            // The writes that follow report what is wrong with the file.
        }
    }
    return descriptor.Get();
}

bool REPLACEMENTFILE::Commit() {
    if (!descriptor.IsOpen()) {
        errno = EBADF;
        return false;
    }
    if (direct) {
        // A close interrupted by a signal has released the descriptor all the same.
        return close(descriptor.Release()) == 0 || errno == EINTR;
    }
    if (keepMode && fchmod(descriptor.Get(), mode) != 0) {
        // The content matters more than its permission bits: it is put in place all the same.
    }
    if (temporary.empty()) {
        // The nameless file gets a name beside the target, through its entry in /proc.
        const std::string self = "/proc/self/fd/" + std::to_string(descriptor.Get());
        for (int attempt = 0; temporary.empty(); ++attempt) {
            std::string name = HiddenName(target, attempt);
            if (linkat(AT_FDCWD, self.c_str(), AT_FDCWD, name.c_str(), AT_SYMLINK_FOLLOW) == 0) {
                temporary = name;
            } else if (errno != EEXIST || attempt >= 100) {
                const int error = errno;
                Abandon();
                errno = error;
                return false;
            }
        }
    }
    // Errors that the file system reports only when the file is closed count as write errors.
    if ((close(descriptor.Release()) != 0 && errno != EINTR) || rename(temporary.c_str(), target.c_str()) != 0) {
        const int error = errno;
        unlink(temporary.c_str());
        temporary.clear();
        errno = error;
        return false;
    }
    temporary.clear();
    return true;
}

bool REPLACEMENTFILE::Replace(const char* aPath, const std::string& aBytes) {
    REPLACEMENTFILE file;
    if (!file.Open(aPath) || !WriteAll(file.StartWriting(), aBytes.data(), aBytes.size())) {
        return false;
    }
    return file.Commit();
}

void REPLACEMENTFILE::Abandon() {
    descriptor.Reset();
    if (!temporary.empty()) {
        unlink(temporary.c_str());
        temporary.clear();
    }
}

}  // namespace DRAVIX
