#include "Server.h"

#include <arpa/inet.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <fstream>

namespace loopback {

namespace {

// Connections served at the same time; further ones are accepted and closed at once, so
// that a runaway client cannot make the server start threads without bound.
constexpr std::size_t kMaxConnections = 64;

// The index is a Kind cast to int, so the names must stay in the order of its enumerators:
// Kind::Nexus is 2 and gives "NEXUS".
const char* ServiceName(int aKind) {
    static const char* const kNames[] = {"NS", "SB", "NEXUS", "LOGIN"};
    return kNames[aKind];
}

}  // namespace

bool Server::Bind(Kind aKind, const std::vector<std::string>& aTexts, const char* aDefault, bool aSharePort,
                  std::string& aError) {
    std::vector<std::string> texts = aTexts.empty() ? std::vector<std::string>{aDefault} : aTexts;
    std::vector<Endpoint> endpoints;
    for (const std::string& text : texts) {
        std::optional<Endpoint> endpoint = ParseLoopbackEndpoint(text, aError);
        if (!endpoint) return false;
        endpoints.push_back(*endpoint);
    }
    // The login servers share one port, because the client connects to whichever host a
    // redirect names on the one port it was configured with. A port picked by the system
    // for the first address may be taken on another, so a picked port is tried a few times.
    bool picked = aSharePort && endpoints.front().port == 0;
    std::vector<Listener> bound;
    for (int attempt = 0; attempt < (picked ? 8 : 1); ++attempt) {
        bound.clear();
        std::uint16_t sharedPort = 0;
        for (Endpoint endpoint : endpoints) {
            if (aSharePort && sharedPort != 0) {
                if (endpoint.port != 0 && endpoint.port != sharedPort) {
                    aError = "all --login listeners must use one port";
                    return false;
                }
                endpoint.port = sharedPort;
            }
            FileDescriptor fd = Listen(endpoint, aError);
            if (!fd.Valid()) break;
            if (aSharePort && sharedPort == 0) sharedPort = endpoint.port;
            bound.push_back(Listener{aKind, endpoint, std::move(fd), {}});
        }
        if (bound.size() == endpoints.size()) break;
    }
    if (bound.size() != endpoints.size()) return false;
    std::vector<Endpoint>* list = aKind == Kind::Notification  ? &context_.notification
                                  : aKind == Kind::Switchboard ? &context_.switchboard
                                  : aKind == Kind::Nexus       ? &context_.nexus
                                                               : &context_.login;
    for (Listener& listener : bound) {
        list->push_back(listener.endpoint);
        listeners_.push_back(std::move(listener));
    }
    return true;
}

// Needs listeners_ to be filled, so it runs after the last Bind. The authority is new on each
// start, and a client must load the ca.pem of the current run.
bool Server::MakeCertificates(const std::string& aDirectory, std::string& aError) {
    if (::mkdir(aDirectory.c_str(), 0700) != 0 && errno != EEXIST) {
        aError = "cannot create " + aDirectory + ": " + std::strerror(errno);
        return false;
    }
    // The server certificate names every listener's address, each once, and "localhost".
    std::set<std::string> addresses;
    for (const Listener& listener : listeners_) addresses.insert(listener.endpoint.host);
    std::vector<std::string> names = {"localhost"};
    names.insert(names.end(), addresses.begin(), addresses.end());
    CertificateAuthority authority;
    Identity identity;
    if (!authority.Create("msgr-loopback test CA", aError) || !authority.Issue(names, identity, aError)) return false;
    caPath_ = aDirectory + "/ca.pem";
    const std::pair<std::string, std::string> files[] = {
        {caPath_, authority.CertificatePem()},
        {aDirectory + "/server.pem", identity.certificatePem},
        {aDirectory + "/server-key.pem", identity.keyPem},
    };
    for (const auto& [path, text] : files) {
        std::ofstream file(path, std::ios::binary | std::ios::trunc);
        // The explicit flush brings out write errors, such as a full disk, while they can still be
        // reported; the destructor would swallow them.
        if (!(file << text) || !file.flush()) {
            aError = "cannot write " + path;
            return false;
        }
    }
    return tls_.Create(identity, aError);
}

bool Server::Start(const Options& aOptions, std::string& aError) {
    for (const std::string& account : aOptions.accounts) {
        if (!context_.accounts.Add(account, aError)) return false;
    }
    for (const std::string& email : aOptions.offline) {
        if (!context_.accounts.SetOffline(email, aError)) return false;
    }
    for (const std::string& email : aOptions.answerOnce) {
        if (!context_.accounts.SetAnswersOnce(email, aError)) return false;
    }
    for (const std::string& script : aOptions.scripts) {
        if (!context_.script.LoadFile(script, aError)) return false;
    }
    for (const std::string& rule : aOptions.rules) {
        if (!context_.script.AddRule(rule, aError)) return false;
    }
    if (!aOptions.faults.empty() && !ParseFaultSettings(aOptions.faults, context_.faults, aError)) return false;
    context_.idleMs = aOptions.idleSeconds * 1000;
    context_.pauseMs = aOptions.pauseMs;
    context_.ringAgain = aOptions.ringAgain;

    if (!Bind(Kind::Notification, aOptions.notification, "127.0.0.1:0", false, aError) ||
        !Bind(Kind::Switchboard, aOptions.switchboard, "127.0.0.1:0", false, aError) ||
        !Bind(Kind::Nexus, aOptions.nexus, "127.0.0.1:0", false, aError) ||
        !Bind(Kind::Login, aOptions.login, "127.0.0.1:0", true, aError)) {
        listeners_.clear();
        return false;
    }
    for (const std::string& text : aOptions.closed) {
        std::optional<Endpoint> endpoint = ParseLoopbackEndpoint(text, aError);
        FileDescriptor fd = endpoint ? loopback::Bind(*endpoint, aError) : FileDescriptor();
        if (!fd.Valid()) {
            listeners_.clear();
            closed_.clear();
            return false;
        }
        closed_.push_back(std::move(fd));
        closedEndpoints_.push_back(*endpoint);
    }
    context_.daLogin = aOptions.daLogin.empty() ? context_.login.front().host + "/login2.srf" : aOptions.daLogin;
    std::string daLoginHost = context_.daLogin.substr(0, context_.daLogin.find_first_of(":/"));
    if (!IsLoopbackHost(daLoginHost)) {
        aError = "--dalogin must name a loopback host, not \"" + daLoginHost + "\"";
        listeners_.clear();
        return false;
    }

    if (!MakeCertificates(aOptions.certificateDir, aError) || !context_.log.Open(aOptions.logPath, aError)) {
        listeners_.clear();
        return false;
    }
    logPath_ = aOptions.logPath;

    running_ = true;
    for (Listener& listener : listeners_) {
        listener.thread = std::thread([this, &listener] { AcceptLoop(listener); });
    }
    return true;
}

std::string Server::ReadyLine() const {
    std::string line = "READY";
    const char* keys[] = {"ns", "sb", "nexus", "login"};
    const std::vector<Endpoint>* lists[] = {&context_.notification, &context_.switchboard, &context_.nexus,
                                            &context_.login};
    for (int i = 0; i < 4; ++i) {
        line += std::string(" ") + keys[i] + "=";
        for (std::size_t j = 0; j < lists[i]->size(); ++j) line += (j ? "," : "") + (*lists[i])[j].Text();
    }
    for (std::size_t j = 0; j < closedEndpoints_.size(); ++j)
        line += (j ? "," : " closed=") + closedEndpoints_[j].Text();
    line += " ca=" + caPath_ + " log=" + logPath_ + " pid=" + std::to_string(::getpid());
    return line;
}

void Server::AcceptLoop(Listener& aListener) {
    for (;;) {
        WaitResult wait = WaitReadable(aListener.fd.Get(), context_.stop, 1000);
        if (wait == WaitResult::Stopped || wait == WaitResult::Failed) return;
        if (wait != WaitResult::Ready) continue;
        sockaddr_in peer{};
        socklen_t length = sizeof peer;
        FileDescriptor connection(
            ::accept4(aListener.fd.Get(), reinterpret_cast<sockaddr*>(&peer), &length, SOCK_CLOEXEC));
        if (!connection.Valid()) continue;
        unsigned id = nextConnection_++;
        const char* service = ServiceName(static_cast<int>(aListener.kind));
        char peerText[INET_ADDRSTRLEN] = "?";
        ::inet_ntop(AF_INET, &peer.sin_addr, peerText, sizeof peerText);
        std::string accepted = std::string("accepted from ") + peerText + ":" + std::to_string(ntohs(peer.sin_port));
        std::lock_guard<std::mutex> lock(workersMutex_);
        ReapFinishedWorkers();
        if (workers_.size() >= kMaxConnections) {
            context_.log.Write(service, aListener.endpoint.Text(), id, '*',
                               accepted + ", refused: too many connections");
            continue;
        }
        context_.log.Write(service, aListener.endpoint.Text(), id, '*', accepted);
        SetSocketTimeouts(connection.Get(), 10);
        activeFds_.insert(connection.Get());
        auto finished = std::make_shared<std::atomic<bool>>(false);
        Kind kind = aListener.kind;
        Endpoint local = aListener.endpoint;
        workers_.push_back(Worker{std::thread([this, kind, local, id, finished, fd = connection.Release()]() mutable {
                                      Serve(kind, local, FileDescriptor(fd), id);
                                      finished->store(true);
                                  }),
                                  finished});
    }
}

void Server::Serve(Kind aKind, Endpoint aLocal, FileDescriptor aFd, unsigned aId) {
    // Remembered now, because aFd no longer holds the number once it has been moved into a stream.
    int rawFd = aFd.Get();
    std::string service = ServiceName(static_cast<int>(aKind));
    std::unique_ptr<Stream> stream;
    bool ready = true;
    if (aKind == Kind::Nexus || aKind == Kind::Login) {
        std::string error;
        std::unique_ptr<TlsStream> tlsStream = MakeTlsStream(tls_, aFd, error);
        ready = tlsStream && tlsStream->Accept(error);
        if (!ready) context_.log.Write(service, aLocal.Text(), aId, '*', error);
        stream = std::move(tlsStream);
    } else {
        stream = std::make_unique<PlainStream>(std::move(aFd));
    }
    // After a failed TLS handshake no handler runs, but the cleanup below still does. The
    // Connection borrows the stream and ends with this block, before the stream is destroyed.
    if (ready) {
        Connection connection(context_, service, aLocal, aId, *stream);
        switch (aKind) {
            case Kind::Notification: ServeNotification(connection); break;
            case Kind::Switchboard: ServeSwitchboard(connection); break;
            case Kind::Nexus: ServeNexus(connection); break;
            case Kind::Login: ServeLogin(connection); break;
        }
    }
    {
        // The descriptor leaves the set before it is closed, so Stop() never shuts down a
        // number that has meanwhile been reused.
        std::lock_guard<std::mutex> lock(workersMutex_);
        activeFds_.erase(rawFd);
        context_.log.Write(service, aLocal.Text(), aId, '*', "closed");
        stream.reset();
        aFd.Reset();
    }
}

void Server::ReapFinishedWorkers() {
    for (auto worker = workers_.begin(); worker != workers_.end();) {
        // Only workers that have set their flag are joined, so this does not wait for a live
        // connection.
        if (worker->finished->load()) {
            worker->thread.join();
            worker = workers_.erase(worker);
        } else {
            ++worker;
        }
    }
}

// Does nothing unless Start succeeded and no earlier Stop ran. Joining the accept threads first
// guarantees that no worker is added after the list is taken.
void Server::Stop() {
    if (!running_) return;
    running_ = false;
    context_.stop.Raise();
    for (Listener& listener : listeners_) {
        if (listener.thread.joinable()) listener.thread.join();
    }
    std::list<Worker> workers;
    {
        std::lock_guard<std::mutex> lock(workersMutex_);
        // Wakes connections blocked inside a TLS handshake or a write, which do not look
        // at the stop signal.
        for (int fd : activeFds_) ::shutdown(fd, SHUT_RDWR);
        workers.swap(workers_);
    }
    // Joined without the mutex, because each worker must lock it in Serve to finish; holding it
    // here would deadlock.
    for (Worker& worker : workers) worker.thread.join();
    listeners_.clear();
    closed_.clear();
}

}  // namespace loopback
