#pragma once

#include "FTD/IProxiedMarket.h"
#include "FTD/IProxiedTrade.h"
#include "Utils/FieldText.h"

#include <functional>
#include <mutex>
#include <set>
#include <string>
#include <vector>

namespace Tesmora {
namespace Testing {

// A trade adapter that records what the proxy hands it. OrderAction assigns
// the references an adapter would: "9" followed by a count, front 5, session
// 6; while Refusal is set, it refuses every request at once with that text;
// while RefusalAfterSending is set, it refuses each once it is numbered and
// handed to beforeSending, as an API that cannot send it.
class FakeTrade : public FTD::IProxiedTrade {
public:
    void Open(const TradeApi::OpenParams&) override {}
    void Close() override {}
    void OrderAction(TradeApi::Order& order) override { ProxyOrderAction(order, nullptr, 0); }
    FTD::ProxyRefusal ProxyOrderAction(TradeApi::Order& order, const BeforeSending& beforeSending,
                                       uint64_t) override {
        {
            std::lock_guard<std::mutex> guard(Mutex);
            if (!Refusal.empty()) {
                Orders.push_back(order);
                return FTD::ProxyRefusal{true, Refusal};
            }
            if (order.ActionType == TradeApi::ActionType::Insert) {
                order.OrderRef = "9" + std::to_string(++Inserted);
                order.FrontID = 5;
                order.SessionID = 6;
            }
        }
        if (beforeSending) {
            beforeSending(order);
        }
        if (WhileSending) {
            WhileSending(order);
        }
        // Seen once the proxy has recorded what it sent: a test that waits for
        // the order may then answer it.
        std::lock_guard<std::mutex> guard(Mutex);
        Orders.push_back(order);
        if (!RefusalAfterSending.empty()) {
            return FTD::ProxyRefusal{true, RefusalAfterSending};
        }
        return {};
    }
    // Exercise orders are numbered "8" followed by a count, front 5, session 6.
    FTD::ProxyRefusal ProxyExecOrder(const FTD::InputExecOrderField& request,
                                     const BeforeSending& beforeSending) override {
        TradeApi::Order numbered;
        {
            std::lock_guard<std::mutex> guard(Mutex);
            if (!Refusal.empty()) {
                return FTD::ProxyRefusal{true, Refusal};
            }
            numbered.OrderKind = TradeApi::OrderKind::Exercise;
            numbered.OrderRef = "8" + std::to_string(++ExercisesInserted);
            numbered.FrontID = 5;
            numbered.SessionID = 6;
            numbered.InstrumentID = Utils::FieldText(request.InstrumentID);
            numbered.Volume = request.Volume;
        }
        if (beforeSending) {
            beforeSending(numbered);
        }
        std::lock_guard<std::mutex> guard(Mutex);
        Exercises.push_back(numbered);
        return {};
    }
    std::vector<TradeApi::Order> ExercisesSeen() {
        std::lock_guard<std::mutex> guard(Mutex);
        return Exercises;
    }
    // Called on the proxy's thread while a request is on its way, where an
    // answer from the adapter's own thread may already come. Set before use.
    std::function<void(const TradeApi::Order&)> WhileSending;
    FTD::ProxyRefusal ProxyQuery(FTD::QueryKind kind, const TradeApi::QueryParams& p,
                                 uint64_t asker) override {
        static const char* const names[] = {"QueryOrder",   "QueryTrade",      "QueryPosition",
                                            "QueryAccount", "QueryInstrument", "QuerySettlement"};
        Record(names[int(kind)], p);
        std::lock_guard<std::mutex> guard(Mutex);
        Askers.insert(asker);
        return Closed ? FTD::ProxyRefusal{true, "ErrNotOpened"} : FTD::ProxyRefusal();
    }
    void ProxyForget(uint64_t asker) override {
        std::lock_guard<std::mutex> guard(Mutex);
        Askers.erase(asker);
    }
    // The askers of queries not forgotten yet.
    size_t AskerCount() {
        std::lock_guard<std::mutex> guard(Mutex);
        return Askers.size();
    }
    // The upstream session the fake's orders are numbered under.
    FTD::UpstreamLogin ProxyUpstreamLogin() override {
        FTD::UpstreamLogin login;
        login.FrontID = 5;
        login.SessionID = 6;
        login.TradingDay = "20261211";
        login.LoginTime = "09:00:01";
        login.SystemName = "fake";
        return login;
    }
    // A closed adapter takes no query.
    void SetClosed(bool closed) {
        std::lock_guard<std::mutex> guard(Mutex);
        Closed = closed;
    }
    void RefuseWith(const std::string& refusal) {
        std::lock_guard<std::mutex> guard(Mutex);
        Refusal = refusal;
    }
    void RefuseAfterSendingWith(const std::string& refusal) {
        std::lock_guard<std::mutex> guard(Mutex);
        RefusalAfterSending = refusal;
    }
    void QueryOrder(const TradeApi::QueryParams& p) override { Record("QueryOrder", p); }
    void QueryTrade(const TradeApi::QueryParams& p) override { Record("QueryTrade", p); }
    void QueryInstrument(const TradeApi::QueryParams& p) override { Record("QueryInstrument", p); }
    void QueryPosition(const TradeApi::QueryParams& p) override { Record("QueryPosition", p); }
    void QueryAccount(const TradeApi::QueryParams& p) override { Record("QueryAccount", p); }
    bool IsOpened() override { return true; }
    void SetListener(TradeApi::TradeListener*) override {}
    const TradeApi::OpenParams& GetOpenParams() override { return Params; }
    const char* GetVersion(int) override { return "fake"; }

    std::vector<TradeApi::Order> OrdersSeen() {
        std::lock_guard<std::mutex> guard(Mutex);
        return Orders;
    }
    std::vector<std::pair<std::string, TradeApi::QueryParams>> QueriesSeen() {
        std::lock_guard<std::mutex> guard(Mutex);
        return Queries;
    }

private:
    void Record(const char* name, const TradeApi::QueryParams& params) {
        std::lock_guard<std::mutex> guard(Mutex);
        Queries.emplace_back(name, params);
    }

    std::mutex Mutex;
    std::string Refusal;
    std::string RefusalAfterSending;
    bool Closed = false;
    std::set<uint64_t> Askers;
    int Inserted = 0;
    int ExercisesInserted = 0;
    std::vector<TradeApi::Order> Exercises;
    std::vector<TradeApi::Order> Orders;
    std::vector<std::pair<std::string, TradeApi::QueryParams>> Queries;
    TradeApi::OpenParams Params;
};

// A market adapter that records the subscriptions the proxy hands it.
class FakeMarket : public FTD::IProxiedMarket {
public:
    void Open(const TradeApi::OpenParams&) override {}
    void Close() override {}
    void Subscribe(const TradeApi::QueryParams& p) override { Record("Subscribe " + p.InstrumentID); }
    void Unsubscribe(const TradeApi::QueryParams& p) override { Record("Unsubscribe " + p.InstrumentID); }
    void ProxySubscribe(const TradeApi::QueryParams& p, FTD::SubscriptionHolder) override {
        Record("Subscribe " + p.InstrumentID);
    }
    void ProxyUnsubscribe(const TradeApi::QueryParams& p, FTD::SubscriptionHolder) override {
        Record("Unsubscribe " + p.InstrumentID);
    }
    void ReleaseHolder(FTD::SubscriptionHolder) override { Record("ReleaseHolder"); }
    std::string ProxyTradingDay() override { return "20261211"; }
    bool IsOpened() override { return true; }
    void SetListener(TradeApi::MarketListener*) override {}
    const TradeApi::OpenParams& GetOpenParams() override { return Params; }
    const char* GetVersion(int) override { return "fake"; }

    std::vector<std::string> Calls() {
        std::lock_guard<std::mutex> guard(Mutex);
        return Log;
    }

private:
    void Record(const std::string& call) {
        std::lock_guard<std::mutex> guard(Mutex);
        Log.push_back(call);
    }

    std::mutex Mutex;
    std::vector<std::string> Log;
    TradeApi::OpenParams Params;
};

} // namespace Testing
} // namespace Tesmora
