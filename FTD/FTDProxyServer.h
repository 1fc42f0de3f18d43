#pragma once

#include "FTD/ProxyAccess.h"
#include "NetApi/TCPServer.h"
#include "NetApi/TCPSession.h"
#include "Utils/SlimLock.h"

#include <chrono>
#include <cstdio>
#include <memory>
#include <string>
#include <utility>
#include <vector>

namespace Tesmora {
namespace FTD {

// What the trade and the market proxy servers share: the TCP listener, the
// list of connected sessions and how sessions join and leave it.
//
// Threads: AddSession runs on the TCP server's accept thread, RemoveSession on
// a worker thread (or on the thread stopping the server), the broadcasts of the
// derived servers on the adapter's callback thread. ListLock serialises them;
// it is taken before any session's own lock.
template <class Session, class Adapter> class FTDProxyServer {
public:
    explicit FTDProxyServer(Adapter* adapter) : Owner(adapter) {}
    FTDProxyServer(const FTDProxyServer&) = delete;
    FTDProxyServer& operator=(const FTDProxyServer&) = delete;

    // The listener goes first: stopping it ends every connection, whose close
    // handlers still find the list; then the list lets go of the sessions.
    virtual ~FTDProxyServer() { Shutdown(); }

    // Creates the TCP server, configures and starts it; false when it could not
    // bind, with the reason in `why` when given. Throws std::system_error when
    // `address` is no IP address text.
    bool Listen(const std::string& address, uint16_t port, std::string* why = nullptr) {
        auto server = std::make_unique<NetApi::TCPServer>();
        server->Address = address;
        server->Port = port;
        server->SetSendQueueLimit(SendQueueBytes);
        server->SetIdleTimeout(IdleTimeout);
        server->SetDirectSend(DirectSends);
        // Without an allow-list or a users file every address may stay.
        if (Access.HasAllowList() || Access.ChecksLogins()) {
            server->AcceptFilter = [this](const std::string& remote) { return Access.Admits(remote); };
        }
        server->SessionHandler = [this](std::shared_ptr<NetApi::ISession>& session) { AddSession(session); };
        NetApi::TCPServer* started = server.get();
        Server = std::move(server);
        if (started->Start()) {
            return true;
        }
        if (why != nullptr) {
            *why = started->GetBindError();
        }
        Server.reset();
        return false;
    }

    // The bound of a session's unsent bytes and how long its client may stay
    // silent (zero: for ever), for the sessions of the next Listen.
    // Sends from the caller's thread while nothing is queued: answers and ticks
    // reach the kernel without a hand-over to a worker; what a busy socket does
    // not take still queues, and the worker writes the queue in few writes.
    void SetDirectSends(bool direct) { DirectSends = direct; }

    void SetSessionLimits(size_t sendQueueBytes, std::chrono::milliseconds idleTimeout) {
        SendQueueBytes = sendQueueBytes;
        IdleTimeout = idleTimeout;
    }

    void AddSession(std::shared_ptr<NetApi::ISession>& netSession) {
        std::shared_ptr<Session> session = NewSession(netSession.get());
        Session* raw = session.get();
        netSession->ReceiveHandler = [session](const unsigned char* data, size_t length) {
            session->Feed(data, length);
        };
        netSession->CloseHandler = [this, raw] { RemoveSession(raw); };
        netSession->ErrorHandler = [session](int code, const std::string& message) {
            session->OnNetError(code, message);
        };
        Utils::SlimLockGuard guard(ListLock);
        Sessions.emplace_back(raw, std::move(session));
    }

    void RemoveSession(Session* session) {
        std::printf("* OnDisconnect\n");
        std::shared_ptr<Session> removed;
        {
            Utils::SlimLockGuard guard(ListLock);
            for (auto entry = Sessions.begin(); entry != Sessions.end(); ++entry) {
                if (entry->first == session) {
                    removed = std::move(entry->second);
                    Sessions.erase(entry);
                    break;
                }
            }
        }
        if (removed) {
            removed->OnSessionEnd();
        }
    }

    size_t SessionCount() {
        Utils::SlimLockGuard guard(ListLock);
        return Sessions.size();
    }

    // The listener, or null when none was asked for.
    NetApi::TCPServer* GetServer() const { return Server.get(); }

    // Who may connect and log in: "Proxy.Users" and "Proxy.AllowFrom". Before
    // Listen, on the thread that owns the server; empty on success, else what
    // is wrong.
    std::string ConfigureAccess(const std::string& usersFile, const std::string& allowFrom) {
        return Access.Configure(usersFile, allowFrom);
    }
    const ProxyAccess& GetAccess() const { return Access; }
    ProxyAccess& GetAccess() { return Access; }

protected:
    // Ends every connection and lets go of the sessions; a derived server whose
    // members the sessions use calls it from its own destructor. Idempotent.
    void Shutdown() {
        Server.reset();
        Utils::SlimLockGuard guard(ListLock);
        Sessions.clear();
    }

    // A session for a new connection; on the accept thread.
    virtual std::shared_ptr<Session> NewSession(NetApi::ISession* netSession) = 0;

    // Runs `step` for every session, in accept order, under the list lock.
    template <class Step> void ForEachSession(Step&& step) {
        Utils::SlimLockGuard guard(ListLock);
        for (auto& entry : Sessions) {
            step(*entry.first);
        }
    }

    // Not owned: the adapter that owns this server.
    Adapter* const Owner;
    std::unique_ptr<NetApi::TCPServer> Server;
    // Set before Listen by the thread that owns the server.
    size_t SendQueueBytes = NetApi::TCPSession::DefaultSendQueueLimit;
    std::chrono::milliseconds IdleTimeout{0};
    bool DirectSends = false;
    // Configured before Listen; the sessions and the accept filter use it.
    ProxyAccess Access;
    Utils::SlimLock ListLock;
    std::vector<std::pair<Session*, std::shared_ptr<Session>>> Sessions; // guarded by ListLock
};

} // namespace FTD
} // namespace Tesmora
