// The loopback messenger server as a whole: its listeners (notification servers,
// switchboard, nexus, login servers), one thread per listener and one per connection,
// bounded in number, and a clean stop that wakes and joins every thread.
// Start and Stop are called from one controlling thread; Stop is idempotent and also run
// by the destructor. Not copyable.
#pragma once

#include "Connection.h"
#include "Options.h"
#include "Tls.h"

#include <atomic>
#include <list>
#include <memory>
#include <mutex>
#include <set>
#include <thread>

namespace loopback {

class Server {
public:
    Server() = default;
    Server(const Server&) = delete;
    Server& operator=(const Server&) = delete;
    ~Server() { Stop(); }

    // Reads accounts and scripts, makes the certificates, opens the log, binds every
    // listener and starts serving. False with aError when anything of that fails; nothing
    // is left running then.
    bool Start(const Options& aOptions, std::string& aError);
    // "READY ns=... sb=... nexus=... login=... [closed=...] ca=... log=... pid=..." (see README.md).
    std::string ReadyLine() const;
    void Stop();

    ServerContext& Context() { return context_; }

private:
    enum class Kind { Notification, Switchboard, Nexus, Login };
    struct Listener {
        Kind kind;
        Endpoint endpoint;
        FileDescriptor fd;
        std::thread thread;
    };
    struct Worker {
        std::thread thread;
        std::shared_ptr<std::atomic<bool>> finished;
    };

    bool Bind(Kind aKind, const std::vector<std::string>& aTexts, const char* aDefault, bool aSharePort,
              std::string& aError);
    // Makes a new certificate authority and a server certificate for every listener's address,
    // writes "ca.pem", "server.pem" and "server-key.pem" into aDirectory (created when
    // missing), and sets up the TLS context with them.
    bool MakeCertificates(const std::string& aDirectory, std::string& aError);
    void AcceptLoop(Listener& aListener);
    void Serve(Kind aKind, Endpoint aLocal, FileDescriptor aFd, unsigned aId);
    void ReapFinishedWorkers();  // REQUIRES: workersMutex_ held

    ServerContext context_;
    TlsContext tls_;
    std::string caPath_;
    std::string logPath_;
    std::list<Listener> listeners_;
    // Bound without listening (--closed): held so that connecting there is refused.
    std::vector<FileDescriptor> closed_;
    std::vector<Endpoint> closedEndpoints_;
    std::atomic<unsigned> nextConnection_{1};
    std::mutex workersMutex_;
    std::list<Worker> workers_;  // guarded by workersMutex_
    std::set<int> activeFds_;    // guarded by workersMutex_; shut down on stop
    bool running_ = false;
};

}  // namespace loopback
