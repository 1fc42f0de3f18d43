#pragma once

#include "NatsPublisher.h"

#include "TradeApi/NotifyParams.h"
#include "TradeApi/OpenParams.h"
#include "TradeApi/Order.h"

#include <atomic>
#include <chrono>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <unordered_map>

namespace prometheus {
class Counter;
class Exposer;
class Gauge;
class Registry;
template <typename T> class Family;
} // namespace prometheus

namespace Tesmora {
namespace Gateway {

// What the gateway knows about itself, as Prometheus counters and gauges
// (prefix tesmora_, the account's user ID as a label). The status line reads
// them, and --metrics serves them at /metrics, so the two never disagree.
//
// Threads: OnNotify, OnTick, OnOrder and OnFill come from the adapters'
// callback threads (OnNotify also from the main thread, within Open);
// Refresh, Serve and the figures from the main thread. prometheus-cpp's
// metrics are atomic; the order bookkeeping is guarded by OrdersMutex.
class Metrics {
public:
    enum Side { Trade = 0, Market = 1 };

    explicit Metrics(const std::string& userID);
    ~Metrics();
    Metrics(const Metrics&) = delete;
    Metrics& operator=(const Metrics&) = delete;

    // Serves /metrics on "address:port"; false, with the reason, when it cannot listen.
    bool Serve(const std::string& endpoint, std::string& error);
    // The port /metrics is served on; 0 before Serve.
    int ServedPort() const;

    void OnNotify(Side side, const TradeApi::NotifyParams& params);
    void OnTick();
    // Orders, cancels and refusals, from the order returns the host's listener sees.
    void OnOrder(const TradeApi::Order& order);
    void OnFill();

    // The library's Stats.* entries and the NATS publisher's counts; the main
    // thread, before each status line and every second.
    void Refresh(const TradeApi::OpenParams& trade, const TradeApi::OpenParams& market,
                 const NatsPublisher::Counts* nats);

    double TicksReceived() const;
    // Everything, in the Prometheus text format, as /metrics serves it.
    std::string Exposition() const;
    // "status trade=open market=down ticks/s=5.0 clients ..." from these
    // metrics; the NATS figures when publishing, the stream's when recording.
    std::string StatusLine(double ticksPerSecond, bool withNats, bool withStream) const;

private:
    using Labels = std::map<std::string, std::string>;
    prometheus::Counter& CounterOf(const char* name, const char* help, const Labels& labels = {});
    prometheus::Gauge& GaugeOf(const char* name, const char* help, const Labels& labels = {});
    // The counter of refusals for the reason; under OrdersMutex.
    prometheus::Counter& RefusalsOf(const std::string& reason);
    // Moves a counter to a total the library keeps.
    static void CatchUp(prometheus::Counter& counter, double total);

    const std::string UserID;
    const std::shared_ptr<prometheus::Registry> Registry;
    std::unique_ptr<prometheus::Exposer> Exposer;

    struct SideMetrics {
        prometheus::Gauge* Connected;
        prometheus::Gauge* LoggedIn;
        prometheus::Gauge* Open;
        prometheus::Counter* Disconnections;
        prometheus::Gauge* Clients;
        prometheus::Counter* RefusedLogins;
        prometheus::Counter* RefusedConnections;
    };
    SideMetrics Sides[2];
    prometheus::Counter* Ticks;
    prometheus::Gauge* LastTickAge = nullptr; // once a tick came; main thread
    prometheus::Counter* Orders;
    prometheus::Counter* Cancels;
    prometheus::Counter* Fills;
    prometheus::Gauge* MaxCancels;
    prometheus::Gauge* HaltedGauge;
    prometheus::Gauge* NatsConnected;
    prometheus::Counter* NatsPublished;
    prometheus::Gauge* NatsBuffered;
    // The last error's family, and its one member while there is an error; main thread.
    prometheus::Family<prometheus::Gauge>* NatsErrors;
    prometheus::Gauge* NatsLastErrorGauge = nullptr;
    std::string NatsLastError;
    prometheus::Counter* NatsDropped;
    prometheus::Gauge* NatsStreamReady;

    // Steady-clock nanoseconds of the last tick; 0 before the first.
    std::atomic<int64_t> LastTick{0};

    std::mutex OrdersMutex;
    // The trading day's orders by FrontID:SessionID:OrderRef, true once
    // cancelled or rejected; emptied when a new trading day's order comes, as
    // no return of an earlier day's follows. Guarded by OrdersMutex.
    std::unordered_map<std::string, bool> DayOrders;
    std::string OrdersDay; // guarded by OrdersMutex
    // Refusals by reason, created as reasons appear; guarded by OrdersMutex.
    std::map<std::string, prometheus::Counter*> Refusals;
    // The risk gate's refusals by rule, created as rules appear; main thread.
    std::map<std::string, prometheus::Counter*> RiskByRule;
};

} // namespace Gateway
} // namespace Tesmora
