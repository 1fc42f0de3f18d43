/*
 * Registers every gauge and counter once in the constructor, each labelled with the user ID (and
 * the side where there are two), and keeps raw pointers into the registry's families. Adapter
 * callbacks move the metrics as events arrive. Refresh, on the main thread, copies the library's
 * Stats.* entries and the NATS counts in, catching counters up rather than setting them. Order
 * bookkeeping and the refusal counters created on demand share OrdersMutex. StatusLine and
 * Exposition read the same metrics, so the two agree.
 */
#include "Metrics.h"

#include "TradeApi/ConfigKeys.h"
#include "TradeApi/TradeEnums.h"

#include <prometheus/counter.h>
#include <prometheus/exposer.h>
#include <prometheus/family.h>
#include <prometheus/gauge.h>
#include <prometheus/registry.h>
#include <prometheus/text_serializer.h>

#include <cstdio>
#include <cstdlib>

using namespace Tesmora::TradeApi;

namespace Tesmora {
namespace Gateway {

namespace {

// Indexed by Side: Trade is 0, Market is 1.
const char* const SideNames[] = {"trade", "market"};

// A missing key reads as 0, and atof also gives 0 for text that is not a number.
double StatOf(const OpenParams& params, const std::string& key) {
    const auto found = params.Configs.find(key);
    return found != params.Configs.end() ? std::atof(found->second.c_str()) : 0.0;
}

// Steady-clock nanoseconds, so the tick age does not jump when the wall clock changes; only
// differences of two such values are used.
int64_t Now() {
    return std::chrono::duration_cast<std::chrono::nanoseconds>(
               std::chrono::steady_clock::now().time_since_epoch())
        .count();
}

} // namespace

Metrics::Metrics(const std::string& userID)
    : UserID(userID), Registry(std::make_shared<prometheus::Registry>()) {
    for (int side = Trade; side <= Market; ++side) {
        const Labels labels = {{"side", SideNames[side]}};
        SideMetrics& m = Sides[side];
        m.Connected =
            &GaugeOf("tesmora_adapter_connected", "1 while the adapter is connected to its front", labels);
        m.LoggedIn = &GaugeOf("tesmora_adapter_logged_in", "1 while the adapter is logged in", labels);
        m.Open = &GaugeOf("tesmora_adapter_open", "1 while the adapter is open (logged in, its chain done)",
                          labels);
        m.Disconnections =
            &CounterOf("tesmora_front_disconnections_total", "front connections the adapter lost", labels);
        m.Clients = &GaugeOf("tesmora_proxy_clients", "downstream programs connected to the proxy", labels);
        m.RefusedLogins =
            &CounterOf("tesmora_proxy_refused_logins_total", "logins the proxy refused", labels);
        m.RefusedConnections = &CounterOf("tesmora_proxy_refused_connections_total",
                                          "connections the proxy closed at accept", labels);
    }
    Ticks = &CounterOf("tesmora_ticks_received_total", "ticks the market adapter delivered");
    Orders = &CounterOf("tesmora_orders_total", "orders of the account the host saw returned");
    Cancels = &CounterOf("tesmora_cancels_total", "orders of the account the host saw cancelled");
    Fills = &CounterOf("tesmora_fills_total", "fills of the account the host saw");
    MaxCancels =
        &GaugeOf("tesmora_risk_max_cancels_today", "the highest cancel count of any instrument today");
    HaltedGauge = &GaugeOf("tesmora_risk_halted", "1 while the account is halted");
    NatsConnected = &GaugeOf("tesmora_nats_connected", "1 while the NATS client is connected");
    NatsPublished = &CounterOf("tesmora_nats_published_total", "records written to the NATS server");
    NatsBuffered =
        &GaugeOf("tesmora_nats_buffered", "records the NATS client holds while the server is away");
    // Built without GaugeOf so that members with their own error label can be added and removed as
    // the error text changes.
    NatsErrors = &prometheus::BuildGauge()
                      .Name("tesmora_nats_last_error_info")
                      .Help("1, with the NATS client's last error as its label, while it has one")
                      .Register(*Registry);
    NatsDropped =
        &CounterOf("tesmora_nats_dropped_total", "records dropped past the queue or the client's buffer");
    NatsStreamReady =
        &GaugeOf("tesmora_nats_stream_ready", "1 once the JetStream stream recording the ticks exists");
}

Metrics::~Metrics() = default;

// The user label is added to every metric, replacing any "user" the caller passed.
prometheus::Counter& Metrics::CounterOf(const char* name, const char* help, const Labels& labels) {
    Labels all = labels;
    all["user"] = UserID;
    return prometheus::BuildCounter().Name(name).Help(help).Register(*Registry).Add(all);
}

prometheus::Gauge& Metrics::GaugeOf(const char* name, const char* help, const Labels& labels) {
    Labels all = labels;
    all["user"] = UserID;
    return prometheus::BuildGauge().Name(name).Help(help).Register(*Registry).Add(all);
}

// Example: a counter at 3 with a library total of 5 gets Increment(2); a total of 2 leaves it at
// 3.
void Metrics::CatchUp(prometheus::Counter& counter, double total) {
    // The library's counts only grow while the adapter lives; a counter never goes back.
    if (total > counter.Value()) {
        counter.Increment(total - counter.Value());
    }
}

bool Metrics::Serve(const std::string& endpoint, std::string& error) {
    try {
        // Construction binds the listener and throws when the endpoint cannot be used; the second
        // argument asks for one serving thread.
        Exposer = std::make_unique<prometheus::Exposer>(endpoint, 1);
    } catch (const std::exception& e) {
        error = "cannot serve metrics on " + endpoint + ": " + e.what();
        return false;
    }
    Exposer->RegisterCollectable(Registry);
    return true;
}

int Metrics::ServedPort() const {
    if (!Exposer) {
        return 0;
    }
    const std::vector<int> ports = Exposer->GetListeningPorts();
    // Only the first listening port is reported.
    return ports.empty() ? 0 : ports[0];
}

void Metrics::OnNotify(Side side, const NotifyParams& params) {
    SideMetrics& m = Sides[side];
    const bool success = params.Result == NotifyResult::Success;
    switch (params.Type) {
    case NotifyType::Connect:
        m.Connected->Set(1);
        break;
    case NotifyType::Login:
        m.LoggedIn->Set(success ? 1 : 0);
        break;
    case NotifyType::Open:
        m.Open->Set(success ? 1 : 0);
        break;
    case NotifyType::Disconnect:
        // A disconnect counts only when the side was connected, so repeated notices with no
        // connect between them count once. Every disconnect also clears the login and open gauges.
        if (m.Connected->Value() > 0) {
            m.Disconnections->Increment();
        }
        m.Connected->Set(0);
        m.LoggedIn->Set(0);
        m.Open->Set(0);
        break;
    case NotifyType::OrderAction:
        // Only a failed cancel that carries an error counts, under its first error's code. The
        // lock guards Refusals, which OnOrder also changes.
        if (!success && !params.Errors.empty()) {
            std::lock_guard<std::mutex> guard(OrdersMutex);
            RefusalsOf(params.Errors[0].Code).Increment();
        }
        break;
    default:
        break;
    }
}

prometheus::Counter& Metrics::RefusalsOf(const std::string& reason) {
    // The map entry is a reference, so a new reason's counter is created and stored in one lookup;
    // each reason gets its own member of tesmora_refusals_total.
    prometheus::Counter*& refusals = Refusals[reason];
    if (refusals == nullptr) {
        refusals = &CounterOf("tesmora_refusals_total", "orders and cancels refused, by reason",
                              {{"reason", reason}});
    }
    return *refusals;
}

void Metrics::OnTick() {
    Ticks->Increment();
    LastTick.store(Now(), std::memory_order_relaxed);
}

void Metrics::OnOrder(const Order& order) {
    // FrontID, SessionID and OrderRef together key an order within the trading day: "1:42:7" is
    // front 1, session 42, reference 7.
    const std::string key =
        std::to_string(order.FrontID) + ":" + std::to_string(order.SessionID) + ":" + order.OrderRef;
    std::lock_guard<std::mutex> guard(OrdersMutex);
    // An order with an empty TradingDay never changes the day. A new day empties the map, so it
    // holds only one day's orders.
    if (!order.TradingDay.empty() && order.TradingDay != OrdersDay) {
        DayOrders.clear();
        OrdersDay = order.TradingDay;
    }
    // try_emplace counts an order on its first return only; later returns of the same key find it.
    const auto [known, added] = DayOrders.try_emplace(key, false);
    if (added) {
        Orders->Increment();
    }
    const bool ends =
        order.OrderStatus == OrderStatus::Canceled || order.OrderStatus == OrderStatus::Rejected;
    // The flag makes a cancel or rejection count once, however many returns repeat the final
    // status. A rejection counts as a refusal with reason "front".
    if (ends && !known->second) {
        known->second = true;
        if (order.OrderStatus == OrderStatus::Canceled) {
            Cancels->Increment();
        } else {
            RefusalsOf("front").Increment();
        }
    }
}

void Metrics::OnFill() {
    Fills->Increment();
}

void Metrics::Refresh(const OpenParams& trade, const OpenParams& market, const NatsPublisher::Counts* nats) {
    const OpenParams* params[] = {&trade, &market};
    const char* clients[] = {ConfigKey::StatsTradeClients, ConfigKey::StatsMarketClients};
    for (int side = Trade; side <= Market; ++side) {
        // Client counts have a separate key for each side. The refusal counts use the same key
        // name, read from each side's own params.
        Sides[side].Clients->Set(StatOf(*params[side], clients[side]));
        CatchUp(*Sides[side].RefusedLogins, StatOf(*params[side], ConfigKey::StatsRefusedLogins));
        CatchUp(*Sides[side].RefusedConnections, StatOf(*params[side], ConfigKey::StatsRefusedConnections));
    }
    // Each "<StatsRiskRefused>.<rule>" entry of the trade params becomes a counter labelled by
    // rule; entries without the prefix are skipped.
    const std::string rulePrefix = std::string(ConfigKey::StatsRiskRefused) + ".";
    for (const auto& entry : trade.Configs) {
        if (entry.first.compare(0, rulePrefix.size(), rulePrefix) != 0) {
            continue;
        }
        const std::string rule = entry.first.substr(rulePrefix.size());
        prometheus::Counter*& counter = RiskByRule[rule];
        if (counter == nullptr) {
            counter = &CounterOf("tesmora_risk_refusals_total",
                                 "orders and cancels the risk gate refused, by rule", {{"rule", rule}});
        }
        CatchUp(*counter, std::atof(entry.second.c_str()));
    }
    MaxCancels->Set(StatOf(trade, ConfigKey::StatsMaxCancelsToday));
    HaltedGauge->Set(StatOf(trade, ConfigKey::StatsHalted));
    const int64_t lastTick = LastTick.load(std::memory_order_relaxed);
    // The age gauge appears only after the first tick, so no age is served before any tick came.
    if (lastTick != 0) {
        if (LastTickAge == nullptr) {
            LastTickAge = &GaugeOf("tesmora_last_tick_age_seconds", "seconds since the last tick");
        }
        // Example: a tick 2.5e9 ns ago sets 2.5 seconds.
        LastTickAge->Set(double(Now() - lastTick) / 1e9);
    }
    if (nats != nullptr) {
        NatsConnected->Set(nats->Connected ? 1 : 0);
        CatchUp(*NatsPublished, double(nats->Published));
        NatsBuffered->Set(double(nats->Buffered));
        // The error member is replaced only when the text changes. The old member is removed and,
        // for a non-empty error, a new one is set to 1, so at most one error series exists.
        if (nats->LastError != NatsLastError) {
            if (NatsLastErrorGauge != nullptr) {
                NatsErrors->Remove(NatsLastErrorGauge);
                NatsLastErrorGauge = nullptr;
            }
            if (!nats->LastError.empty()) {
                NatsLastErrorGauge = &NatsErrors->Add({{"user", UserID}, {"error", nats->LastError}});
                NatsLastErrorGauge->Set(1);
            }
            NatsLastError = nats->LastError;
        }
        CatchUp(*NatsDropped, double(nats->Dropped));
        NatsStreamReady->Set(nats->StreamReady ? 1 : 0);
    }
}

std::string Metrics::Exposition() const {
    return prometheus::TextSerializer().Serialize(Registry->Collect());
}

double Metrics::TicksReceived() const {
    return Ticks->Value();
}

std::string Metrics::StatusLine(double ticksPerSecond, bool withNats, bool withStream) const {
    // Counts are truncated toward zero to whole numbers.
    const auto count = [](double value) { return std::to_string(static_cast<long long>(value)); };
    const auto state = [](const SideMetrics& side) { return side.Open->Value() > 0 ? "open" : "down"; };
    double riskRefused = 0;
    // The risk total sums every rule's counter that Refresh has created so far.
    for (const auto& rule : RiskByRule) {
        riskRefused += rule.second->Value();
    }
    char rate[32];
    // Example: 4.96 ticks per second prints as 5.0.
    std::snprintf(rate, sizeof rate, "%.1f", ticksPerSecond);
    std::string line =
        std::string("status trade=") + state(Sides[Trade]) + " market=" + state(Sides[Market]) +
        " ticks/s=" + rate + " clients trade=" + count(Sides[Trade].Clients->Value()) +
        " market=" + count(Sides[Market].Clients->Value()) + " risk refused=" + count(riskRefused) +
        " max-cancels=" + count(MaxCancels->Value()) + (HaltedGauge->Value() > 0 ? " halted" : "");
    if (withNats) {
        line += std::string(" nats=") + (NatsConnected->Value() > 0 ? "up" : "down") +
                " published=" + count(NatsPublished->Value()) + " buffered=" + count(NatsBuffered->Value()) +
                " dropped=" + count(NatsDropped->Value());
        if (withStream) {
            line += NatsStreamReady->Value() > 0 ? " stream=ready" : " stream=missing";
        }
    }
    return line;
}

} // namespace Gateway
} // namespace Tesmora
