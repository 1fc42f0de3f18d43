/*
 * Runs the simulated front: Start builds a trade listener and a market-data listener, and each
 * accepted session goes to Attach, which builds a TradeConnection or MarketConnection and
 * registers it with the shared FrontHub. When a tick interval is set, a timer thread calls
 * Hub->Tick at that interval until StopTimer wakes it. Stop joins the timer before stopping the
 * servers, and Start may follow it again; the destructor also runs Stop. Tick, Settle and the
 * query methods forward to the hub.
 */
#include "sim/SimFront.h"

#include "sim/FrontHub.h"
#include "sim/MarketConnection.h"
#include "sim/Trace.h"
#include "sim/TradeConnection.h"

#include "NetApi/TCPServer.h"

#include <chrono>
#include <exception>

namespace Tesmora {
namespace Sim {

namespace {

// Worker thread count given to each listener's ThreadCount.
constexpr int WorkersPerPort = 2;

// Formats the peer as "address:port"; Attach computes it once and copies it into the close and
// error handlers for their trace lines.
std::string EndpointOf(NetApi::ISession& session) {
    std::string address;
    unsigned short port = 0;
    session.GetRemoteEndpoint(address, port);
    return address + ":" + std::to_string(port);
}

// Wires one accepted connection to its request handler and the hub's lists.
template <class Connection, class Add, class Remove>
void Attach(FrontHub& hub, const char* portName, std::shared_ptr<NetApi::ISession>& session, Add add,
            Remove remove) {
    // The receive handler below holds a shared_ptr copy of the connection, and the same pointer is
    // also passed to the hub's add method.
    auto connection = std::make_shared<Connection>(hub, session);
    const std::string peer = EndpointOf(*session);
    session->ReceiveHandler = [connection](const unsigned char* data, size_t length) {
        connection->Feed(data, length);
    };
    // The close handler captures only a raw pointer, which is what the hub's remove method takes,
    // so this handler does not share ownership of the connection.
    Connection* raw = connection.get();
    // hub is captured by reference, so the FrontHub must outlive the session; Stop, which the
    // destructor runs before Hub is destroyed, stops the servers and with them their sessions.
    session->CloseHandler = [&hub, raw, remove, portName, peer] {
        (hub.*remove)(raw);
        Trace("%s client %s disconnected", portName, peer.c_str());
    };
    session->ErrorHandler = [portName, peer](int code, const std::string& message) {
        Trace("%s client %s: error %d %s", portName, peer.c_str(), code, message.c_str());
    };
    (hub.*add)(connection);
    Trace("%s client %s connected", portName, peer.c_str());
}

} // namespace

// Settings is declared before Hub, so it is fully constructed when FrontHub is built from it.
SimFront::SimFront(SimConfig config)
    : Settings(std::move(config)), Hub(std::make_unique<FrontHub>(Settings)) {}

SimFront::~SimFront() {
    Stop();
}

bool SimFront::Start() {
    if (Started) {
        return false;
    }
    // Both servers are built and started as locals and moved into the members only once both
    // listen, so a failure leaves TradeServer and MarketServer empty and Started false.
    auto trade = std::make_unique<NetApi::TCPServer>();
    auto market = std::make_unique<NetApi::TCPServer>();
    FrontHub& hub = *Hub;
    trade->Address = Settings.Address;
    trade->Port = Settings.TradePort;
    trade->ThreadCount = WorkersPerPort;
    trade->SetDirectSend(true); // answers go out from the matching thread at once
    // The lambda captures the FrontHub itself, whose address stays fixed because Hub is a const
    // unique_ptr.
    trade->SessionHandler = [&hub](std::shared_ptr<NetApi::ISession>& session) {
        Attach<TradeConnection>(hub, "trade", session, &FrontHub::AddTrader, &FrontHub::RemoveTrader);
    };
    market->Address = Settings.Address;
    market->Port = Settings.MarketPort;
    market->ThreadCount = WorkersPerPort;
    market->SessionHandler = [&hub](std::shared_ptr<NetApi::ISession>& session) {
        Attach<MarketConnection>(hub, "market", session, &FrontHub::AddListener, &FrontHub::RemoveListener);
    };
    for (NetApi::TCPServer* server : {trade.get(), market.get()}) {
        server->ErrorHandler = [](int code, const std::string& message) {
            Trace("listener error %d: %s", code, message.c_str());
        };
    }
    try {
        // Short-circuit: when the trade server fails, the market server is never started.
        if (!trade->Start() || !market->Start()) {
            return false; // the servers' destructors stop whichever one did start
        }
    } catch (const std::exception& e) {
        Trace("cannot listen on %s: %s", Settings.Address.c_str(), e.what());
        return false;
    }
    // Read before the move; with port 0 configured these are the ports actually assigned.
    BoundTradePort = trade->GetBoundPort();
    BoundMarketPort = market->GetBoundPort();
    TradeServer = std::move(trade);
    MarketServer = std::move(market);
    Started = true;
    // With TickMilliseconds 0 or less no timer thread starts, and the market moves only through
    // Tick.
    if (Settings.TickMilliseconds > 0) {
        {
            std::lock_guard<std::mutex> guard(TimerMutex);
            // A previous Stop leaves TimerStopping true; without this reset a restarted timer
            // would exit at its first wait.
            TimerStopping = false;
        }
        Timer = std::thread([this] { RunTimer(); });
    }
    Trace("Tesmora SimFront started: trade port %s:%u, market port %s:%u, tick %d ms, seed %llu, %zu "
          "account(s)",
          Settings.Address.c_str(), unsigned(BoundTradePort), Settings.Address.c_str(),
          unsigned(BoundMarketPort), Settings.TickMilliseconds,
          static_cast<unsigned long long>(Settings.Seed), Settings.Accounts.size());
    return true;
}

void SimFront::Stop() {
    if (!Started) {
        return;
    }
    // The timer thread is joined before the servers stop, so no timer tick is in progress during
    // their shutdown.
    StopTimer();
    // Stopping a server runs the close handlers of its connections, which take the hub's mutex.
    TradeServer->Stop();
    MarketServer->Stop();
    // Destroying the servers lets a later Start build fresh ones, while the hub and its state are
    // kept.
    TradeServer.reset();
    MarketServer.reset();
    BoundTradePort = 0;
    BoundMarketPort = 0;
    Started = false;
    Trace("Tesmora SimFront stopped");
}

void SimFront::StopTimer() {
    // No thread to join when ticks are disabled or it was already joined.
    if (!Timer.joinable()) {
        return;
    }
    {
        std::lock_guard<std::mutex> guard(TimerMutex);
        // Set under TimerMutex so the timer's wait predicate cannot miss it between its check and
        // its sleep.
        TimerStopping = true;
    }
    TimerWake.notify_all();
    Timer.join();
}

void SimFront::RunTimer() {
    const auto interval = std::chrono::milliseconds(Settings.TickMilliseconds);
    auto next = std::chrono::steady_clock::now() + interval;
    std::unique_lock<std::mutex> lock(TimerMutex);
    // wait_until returns the predicate: true once TimerStopping is set, which ends the loop; false
    // when next passes, which runs a tick.
    while (!TimerWake.wait_until(lock, next, [this] { return TimerStopping; })) {
        // TimerMutex is released while the hub ticks, so StopTimer can take it and set the flag
        // without waiting for the tick to finish.
        lock.unlock();
        try {
            Hub->Tick();
        } catch (const std::exception& e) {
            Trace("tick failed: %s", e.what());
        }
        lock.lock();
        // A late tick does not make the next ones crowd in to catch up.
        next = std::max(next + interval, std::chrono::steady_clock::now());
    }
}

// Runs on the caller's thread, without TimerMutex and apart from the timer's schedule.
void SimFront::Tick() {
    Hub->Tick();
}

void SimFront::Settle() {
    Hub->Settle();
}

size_t SimFront::SubscriberCount(const std::string& instrumentID) const {
    return Hub->SubscriberCount(instrumentID);
}

bool SimFront::CurrentQuote(const std::string& instrumentID, FTD::DepthMarketDataField& quote) const {
    // Hub->Mutex is held while the pointer FindQuote returns is dereferenced and the quote copied
    // out.
    std::lock_guard<std::mutex> guard(Hub->Mutex);
    const FTD::DepthMarketDataField* current = Hub->Trading.FindQuote(instrumentID);
    if (current == nullptr) {
        return false;
    }
    quote = *current;
    return true;
}

} // namespace Sim
} // namespace Tesmora
