#pragma once

#include "FrontWatch.h"
#include "Metrics.h"
#include "NatsPublisher.h"

#include "TradeApi/IMarket.h"
#include "TradeApi/MarketListener.h"
#include "TradeApi/TradeListener.h"

#include <atomic>
#include <map>
#include <mutex>
#include <string>
#include <vector>

namespace Tesmora {
namespace Gateway {

// What ends the gateway from a listener's thread: the first reason wins, and
// the main thread, which polls it, closes and exits with the code.
class Verdict {
public:
    void Fail(int exitCode, const std::string& why);
    // -1 while the gateway may go on.
    int ExitCode() const { return Code.load(); }
    std::string Why() const;

private:
    std::atomic<int> Code{-1};
    mutable std::mutex WhyMutex;
    std::string Reason; // guarded by WhyMutex
};

// How the gateway names a notification, and what it makes of one that means
// it cannot go on: a proxy port it cannot bind, settings the adapter refuses,
// a login the front refuses (the adapter logs in again only on a new
// connection, so it has given up).
struct NotificationReader {
    Metrics::Side Which;
    const char* Side;    // "trade" or "market"
    std::string Account; // "broker 9999, user 1001", for the login hint
    std::string PortKey; // the option naming the side's proxy port
    FrontWatch* Watch;
    Verdict* Ending;
    Metrics* Figures;

    void Read(const TradeApi::NotifyParams& params) const;
};

class TradePrinter : public TradeApi::TradeListener {
public:
    TradePrinter(NotificationReader reader, NatsPublisher* nats) : Reader(std::move(reader)), Nats(nats) {}

    void OnNotify(const TradeApi::NotifyParams& params) override;
    void OnOrderUpdate(const TradeApi::Order& order) override;
    void OnTradeOrderUpdate(const TradeApi::TradeOrder& trade) override;
    void OnQueryOrder(const std::vector<TradeApi::Order>&) override {}
    void OnQueryTrade(const std::vector<TradeApi::TradeOrder>&) override {}
    void OnQueryInstrument(const std::vector<TradeApi::Instrument>&) override {}
    void OnQueryPosition(const std::vector<TradeApi::Position>&) override {}
    void OnQueryAccount(const TradeApi::Account&) override {}

private:
    const NotificationReader Reader;
    NatsPublisher* const Nats; // null without --nats; outlives the adapters
    // The last status said of each instrument; the CTP callback thread only.
    std::map<std::string, std::string> InstrumentStatuses;
};

class MarketPrinter : public TradeApi::MarketListener {
public:
    MarketPrinter(NotificationReader reader, TradeApi::IMarket*& market,
                  const std::vector<std::string>& subscriptions, NatsPublisher* nats)
        : Reader(std::move(reader)), Market(market), Subscriptions(subscriptions), Nats(nats) {}

    void OnNotify(const TradeApi::NotifyParams& params) override;
    void OnSubscribed(const TradeApi::QueryParams& params) override;
    void OnUnsubscribed(const TradeApi::QueryParams&) override {}
    void OnTick(const TradeApi::Tick& tick) override;

private:
    const NotificationReader Reader;
    TradeApi::IMarket*& Market; // set before Open, read on the callback thread afterwards
    const std::vector<std::string>& Subscriptions;
    NatsPublisher* const Nats; // null without --nats; outlives the adapters
    std::atomic<bool> Subscribed{false};
};

} // namespace Gateway
} // namespace Tesmora
