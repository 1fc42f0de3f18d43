#pragma once

#include "sim/Exchange.h"
#include "sim/ExchangeListener.h"
#include "sim/SimConfig.h"
#include "sim/TradingHours.h"

#include "FTD/FieldLayout.h"

#include <memory>
#include <mutex>
#include <vector>

namespace Tesmora {
namespace Sim {

class ClientConnection;
class MarketConnection;
class TradeConnection;

// What every connection of a SimFront shares: the exchange, the connected
// clients and the one mutex that guards them.
//
// Threads: connections join on the accept threads, leave on their worker
// thread (or on the thread stopping a server) and handle requests on their
// worker threads; Tick runs on the timer thread or any caller. Every one of
// them holds Mutex while it touches the exchange or a connection's login
// state, and sends what a change produces before letting go, so that every
// client sees returns and quotes in the order they happened.
class FrontHub : public ExchangeListener {
public:
    explicit FrontHub(const SimConfig& config);
    FrontHub(const FrontHub&) = delete;
    FrontHub& operator=(const FrontHub&) = delete;
    ~FrontHub() override;

    static constexpr int FrontID = 1;

    // Guards Trading, the connection lists, LastSessionID and the login state
    // and counters of every connection.
    std::mutex Mutex;
    Exchange Trading; // guarded by Mutex

    // Any thread; each takes Mutex.
    void AddTrader(const std::shared_ptr<TradeConnection>& connection);
    void RemoveTrader(const TradeConnection* connection);
    void AddListener(const std::shared_ptr<MarketConnection>& connection);
    void RemoveListener(const MarketConnection* connection);

    // Whether a market client subscribed to anything; with Mutex held.
    bool AnySubscription() const;

    // A session ID no login has had; with Mutex held.
    int NextSessionID() { return ++LastSessionID; }

    // Follows the clock (see FollowClock), and in continuous trading moves the
    // market one step and pushes the new quotes to their subscribers; at the
    // configured settlement time it settles (see Settle). Any thread but a
    // connection's; takes Mutex.
    void Tick();
    // The trading phase the clock gives, pushed as every instrument's status
    // to the logged-in traders when it changed; with Mutex held.
    void FollowClock();
    // Every instrument's current status to one trader, as a front sends it
    // after a login; with Mutex held.
    void PushStatus(TradeConnection& trader);
    // Ends the trading day as a front does: the instruments close, the
    // exchange settles and rolls to the next day, and every connection ends,
    // so that clients reconnect and log in to the new day. Any thread but a
    // connection's; takes Mutex.
    void Settle();
    // Market-data connections that subscribe the instrument. Any thread; takes Mutex.
    size_t SubscriberCount(const std::string& instrumentID);

    // The exchange's returns, with Mutex held: to every connection logged in
    // as the order's investor.
    void OnOrder(const FTD::OrderField& order) override;
    void OnTrade(const FTD::TradeField& trade) override;
    void OnExecOrder(const FTD::ExecOrderField& execOrder) override;

private:
    int SecondOfDay() const;
    void Step(); // with Mutex held
    void PushStatusToAll(char phase);
    template <class Record>
    void PushToInvestor(uint32_t transID, uint16_t fid, const FTD::FieldLayout<Record>& layout,
                        const Record& record);

    std::vector<std::shared_ptr<TradeConnection>> Traders;    // guarded by Mutex
    std::vector<std::shared_ptr<MarketConnection>> Listeners; // guarded by Mutex
    int LastSessionID = 0;                                    // guarded by Mutex
    const TradingHours Hours;
    const std::function<int()> TimeOfDay; // empty: the wall clock
    const int SettleAt;                   // second of the day, or -1
    int LastSecond = -1;                  // at the last tick; guarded by Mutex
};

} // namespace Sim
} // namespace Tesmora
