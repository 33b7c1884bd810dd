#include "platform/SigpipeGuard.h"

#include <pthread.h>

#include <cerrno>
#include <ctime>

namespace platform {
namespace {

bool SigpipePending() noexcept {
    sigset_t pending;
    sigemptyset(&pending);
    return sigpending(&pending) == 0 && sigismember(&pending, SIGPIPE) == 1;
}

}  // namespace

SigpipeGuard::SigpipeGuard() noexcept {
    sigset_t block;
    sigemptyset(&block);
    sigaddset(&block, SIGPIPE);
    sigemptyset(&oldMask_);
    pthread_sigmask(SIG_BLOCK, &block, &oldMask_);
    wasBlocked_ = sigismember(&oldMask_, SIGPIPE) == 1;
    // A SIGPIPE that was already pending belongs to someone else; leave it for them.
    wasPending_ = SigpipePending();
}

SigpipeGuard::~SigpipeGuard() {
    // The caller reads errno of the guarded write after this destructor has run.
    const int savedErrno = errno;
    if (!wasPending_ && SigpipePending()) {
        sigset_t only;
        sigemptyset(&only);
        sigaddset(&only, SIGPIPE);
        const timespec noWait{0, 0};
        int result;
        do {
            result = sigtimedwait(&only, nullptr, &noWait);
        } while (result < 0 && errno == EINTR);
    }
    if (!wasBlocked_) {
        pthread_sigmask(SIG_SETMASK, &oldMask_, nullptr);
    }
    errno = savedErrno;
}

}  // namespace platform
