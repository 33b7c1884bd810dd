// Keeps SIGPIPE from killing the process while a library writes to a socket whose peer has gone
// away. OpenSSL's and curl's socket writes do not pass MSG_NOSIGNAL, so for the guard's lifetime
// SIGPIPE is blocked for the calling thread only; a SIGPIPE that the guarded writes raised is
// taken off the thread's pending set before the old mask returns. The write itself then fails
// with EPIPE, which the caller reports as an error.
//
// Scoped, per thread; not copyable. Other threads and the process's signal dispositions are not
// touched.
#pragma once

#include <signal.h>

namespace platform {

class SigpipeGuard {
public:
    SigpipeGuard() noexcept;
    ~SigpipeGuard();

    SigpipeGuard(const SigpipeGuard&) = delete;
    SigpipeGuard& operator=(const SigpipeGuard&) = delete;

private:
    sigset_t oldMask_;
    bool wasPending_ = false;
    bool wasBlocked_ = false;
};

}  // namespace platform
