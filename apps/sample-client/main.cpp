// tesmora-sample-client: a program written against the CTP API that logs in
// through the gateway's trade proxy, subscribes through its market proxy,
// inserts an order that fills and one that rests, cancels the resting one and
// queries account, positions, orders and trades, printing every step.
// A template for users: everything here is the plain CTP API.
#include "ThostFtdcMdApi.h"
#include "ThostFtdcTraderApi.h"

#include <CLI/CLI.hpp>

#include <chrono>
#include <cmath>
#include <condition_variable>
#include <cstdio>
#include <cstring>
#include <functional>
#include <mutex>
#include <string>
#include <thread>

namespace {

// The text is truncated to N-1 characters and always terminated: a 20-character string copied into
// a char[9] keeps its first 8. strncpy zero-fills the rest of a longer field.
template <size_t N> void Copy(char (&field)[N], const std::string& text) {
    std::strncpy(field, text.c_str(), N - 1);
    field[N - 1] = '\0';
}

// Everything the callbacks report, guarded by one mutex; the main thread waits
// on conditions over it.
struct Events {
    // Guards every field below. Both API threads write through Update, and the main thread reads
    // only under this lock.
    std::mutex Mutex;
    std::condition_variable Changed;
    bool TradeConnected = false, MarketConnected = false;
    bool TradeLoggedIn = false, MarketLoggedIn = false, Confirmed = false, Subscribed = false;
    // Filled from the trade login answer.
    int FrontID = 0, SessionID = 0, MaxOrderRef = 0;
    CThostFtdcDepthMarketDataField LastTick{};
    int Ticks = 0;
    // Every order return is appended, including each status change of the same order, so the waits
    // scan for a reference and a status together.
    std::vector<CThostFtdcOrderField> Orders; // returns
    std::vector<CThostFtdcTradeField> Trades; // returns
    // Counts answers that carried the last flag: one per query, however many rows it returned.
    int Answers = 0;                          // completed query answers
    // Once set, it ends every WaitFor early with a failure.
    std::string Failure;

    // `from`: which proxy should have answered, and what to check when it did not.
    template <class Predicate>
    bool WaitFor(const char* what, const std::string& from, Predicate predicate, int seconds = 15) {
        std::unique_lock<std::mutex> lock(Mutex);
        // wait_for returns the predicate's last value, so a recorded Failure wakes the waiter
        // early, and the check after && then turns that wake-up into false.
        if (Changed.wait_for(lock, std::chrono::seconds(seconds),
                             [&] { return predicate() || !Failure.empty(); }) &&
            Failure.empty()) {
            return true;
        }
        if (Failure.empty()) {
            std::printf("client: FAILED: no %s in %d s from %s\n", what, seconds, from.c_str());
        } else {
            std::printf("client: FAILED waiting for %s: %s, from %s\n", what, Failure.c_str(), from.c_str());
        }
        return false;
    }

    // The change and the notify happen under the same lock, so a waiter cannot test its predicate
    // between them and miss the change.
    void Update(const std::function<void()>& change) {
        std::lock_guard<std::mutex> guard(Mutex);
        change();
        Changed.notify_all();
    }
};

// A null info means success.
bool Failed(CThostFtdcRspInfoField* info) {
    return info != nullptr && info->ErrorID != 0;
}

class TraderEvents : public CThostFtdcTraderSpi {
public:
    explicit TraderEvents(Events& events) : E(events) {}
    void OnFrontConnected() override {
        E.Update([&] { E.TradeConnected = true; });
    }
    // Only printed; Failure is not set, so a pending wait ends by timing out.
    void OnFrontDisconnected(int reason) override {
        std::printf("client: trade front lost (0x%x)\n", reason);
    }
    void OnRspUserLogin(CThostFtdcRspUserLoginField* login, CThostFtdcRspInfoField* info, int,
                        bool last) override {
        // Only the final piece of the answer is acted on.
        if (!last) {
            return;
        }
        E.Update([&] {
            // A null login field is treated as a refusal, even when no error is reported.
            if (Failed(info) || login == nullptr) {
                E.Failure = "login refused";
                return;
            }
            E.TradeLoggedIn = true;
            E.FrontID = login->FrontID;
            E.SessionID = login->SessionID;
            // atoi gives 0 for text that is not a number.
            E.MaxOrderRef = std::atoi(login->MaxOrderRef);
            std::printf("client: trade login ok, user %s\n", login->UserID);
        });
    }
    // Sets Confirmed on the first answer, whatever it carries.
    void OnRspSettlementInfoConfirm(CThostFtdcSettlementInfoConfirmField*, CThostFtdcRspInfoField*, int,
                                    bool) override {
        E.Update([&] { E.Confirmed = true; });
    }
    // Only printed, so a wait for this order's fill or return ends by timing out.
    void OnRspOrderInsert(CThostFtdcInputOrderField* order, CThostFtdcRspInfoField* info, int,
                          bool) override {
        std::printf("client: order %s refused: %d %s\n", order != nullptr ? order->OrderRef : "?",
                    info != nullptr ? info->ErrorID : 0, info != nullptr ? info->ErrorMsg : "");
    }
    void OnRtnOrder(CThostFtdcOrderField* order) override {
        // traded is the original volume minus the remaining volume: 1 original and 0 remaining
        // prints 1/1.
        std::printf("client: order return ref=%s sys=%s status=%c traded=%d/%d\n", order->OrderRef,
                    order->OrderSysID, order->OrderStatus, order->VolumeTotalOriginal - order->VolumeTotal,
                    order->VolumeTotalOriginal);
        E.Update([&] { E.Orders.push_back(*order); });
    }
    void OnRtnTrade(CThostFtdcTradeField* trade) override {
        std::printf("client: trade return %s %d@%.2f (order %s)\n", trade->TradeID, trade->Volume,
                    trade->Price, trade->OrderSysID);
        E.Update([&] { E.Trades.push_back(*trade); });
    }
    void OnRspQryTradingAccount(CThostFtdcTradingAccountField* account, CThostFtdcRspInfoField*, int,
                                bool last) override {
        if (account != nullptr) {
            std::printf("client: account balance=%.2f available=%.2f margin=%.2f commission=%.2f\n",
                        account->Balance, account->Available, account->CurrMargin, account->Commission);
        }
        Done(last);
    }
    void OnRspQryInvestorPosition(CThostFtdcInvestorPositionField* position, CThostFtdcRspInfoField*, int,
                                  bool last) override {
        if (position != nullptr) {
            // '2' is THOST_FTDC_PD_Long; any other direction prints as short.
            std::printf("client: position %s %s %d (today %d)\n", position->InstrumentID,
                        position->PosiDirection == '2' ? "long" : "short", position->Position,
                        position->TodayPosition);
        }
        Done(last);
    }
    void OnRspQryOrder(CThostFtdcOrderField* order, CThostFtdcRspInfoField*, int, bool last) override {
        if (order != nullptr) {
            std::printf("client: order %s %s status=%c\n", order->OrderRef, order->InstrumentID,
                        order->OrderStatus);
        }
        Done(last);
    }
    void OnRspQryTrade(CThostFtdcTradeField* trade, CThostFtdcRspInfoField*, int, bool last) override {
        if (trade != nullptr) {
            std::printf("client: fill %s %s %d@%.2f\n", trade->TradeID, trade->InstrumentID, trade->Volume,
                        trade->Price);
        }
        Done(last);
    }

private:
    // Only the last piece counts, so WaitFor conditions on Answers advance once per query.
    void Done(bool last) {
        if (last) {
            E.Update([&] { ++E.Answers; });
        }
    }
    Events& E;
};

class MarketEvents : public CThostFtdcMdSpi {
public:
    explicit MarketEvents(Events& events) : E(events) {}
    void OnFrontConnected() override {
        E.Update([&] { E.MarketConnected = true; });
    }
    void OnRspUserLogin(CThostFtdcRspUserLoginField*, CThostFtdcRspInfoField* info, int, bool last) override {
        if (last) {
            E.Update([&] {
                // Both branches are cast to void so the conditional expression can assign to
                // either field.
                Failed(info) ? (void)(E.Failure = "market login refused") : (void)(E.MarketLoggedIn = true);
            });
        }
    }
    void OnRspSubMarketData(CThostFtdcSpecificInstrumentField* instrument, CThostFtdcRspInfoField*, int,
                            bool) override {
        std::printf("client: subscribed %s\n", instrument != nullptr ? instrument->InstrumentID : "?");
        // Run waits on Ticks, not on Subscribed.
        E.Update([&] { E.Subscribed = true; });
    }
    void OnRtnDepthMarketData(CThostFtdcDepthMarketDataField* tick) override {
        E.Update([&] {
            // Prints only the first tick, but LastTick is overwritten with every tick.
            if (E.Ticks++ == 0) {
                std::printf("client: first tick %s %s.%03d last=%.2f bid=%.2f ask=%.2f\n", tick->InstrumentID,
                            tick->UpdateTime, tick->UpdateMillisec, tick->LastPrice, tick->BidPrice1,
                            tick->AskPrice1);
            }
            E.LastTick = *tick;
        });
    }

private:
    Events& E;
};

// The defaults; BrokerID and PriceTick have no command-line option.
struct Settings {
    std::string TradeFront = "tcp://127.0.0.1:30222";
    std::string MarketFront = "tcp://127.0.0.1:30223";
    std::string BrokerID = "9999", UserID = "1001", Password = "123456";
    std::string Instrument = "rb2105";
    double PriceTick = 1;
};

// Sends a query again while the API's one-per-second limit refuses it.
bool Query(const char* what, const std::function<int()>& send) {
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
    for (;;) {
        const int result = send();
        if (result == 0) {
            std::printf("client: query %s\n", what);
            return true;
        }
        if (result != -3 || std::chrono::steady_clock::now() > deadline) {
            std::printf("client: FAILED query %s (%d)\n", what, result);
            return false;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(100));
    }
}

// Each step waits for its answer before the next starts. The first failed wait returns 1, with the
// cause already printed by WaitFor.
int Run(const Settings& s, CThostFtdcTraderApi* trader, CThostFtdcMdApi* md, Events& e) {
    const std::string trade =
        "the trade proxy at " + s.TradeFront + "; is the gateway running, and its trade side open?";
    const std::string market =
        "the market proxy at " + s.MarketFront + "; is the gateway running, and its market side open?";
    // || short-circuits, so the market connection is not waited for once the trade wait has
    // failed.
    if (!e.WaitFor("connection", trade, [&] { return e.TradeConnected; }) ||
        !e.WaitFor("connection", market, [&] { return e.MarketConnected; })) {
        return 1;
    }
    CThostFtdcReqUserLoginField login{};
    Copy(login.BrokerID, s.BrokerID);
    Copy(login.UserID, s.UserID);
    Copy(login.Password, s.Password);
    // The same login request goes to both sides.
    trader->ReqUserLogin(&login, 1);
    md->ReqUserLogin(&login, 1);
    if (!e.WaitFor("login answer", trade, [&] { return e.TradeLoggedIn; }) ||
        !e.WaitFor("login answer", market, [&] { return e.MarketLoggedIn; })) {
        return 1;
    }
    CThostFtdcSettlementInfoConfirmField confirm{};
    Copy(confirm.BrokerID, s.BrokerID);
    Copy(confirm.InvestorID, s.UserID);
    // Sent only after the trade login, and confirmed before any order is inserted.
    trader->ReqSettlementInfoConfirm(&confirm, 2);
    if (!e.WaitFor("settlement confirmation", trade, [&] { return e.Confirmed; })) {
        return 1;
    }
    std::printf("client: settlement confirmed\n");

    // SubscribeMarketData takes non-const char*, hence the mutable copy.
    std::string instrument = s.Instrument;
    char* instruments[] = {&instrument[0]};
    md->SubscribeMarketData(instruments, 1);
    if (!e.WaitFor("tick", market, [&] { return e.Ticks > 0; })) {
        return 1;
    }
    // LastTick is copied under the lock because the market callback keeps overwriting it.
    CThostFtdcDepthMarketDataField tick;
    {
        std::lock_guard<std::mutex> guard(e.Mutex);
        tick = e.LastTick;
    }

    // Each order is a one-lot, speculative, good-for-day limit order that opens a position. The
    // result of ReqOrderInsert is returned but not checked by the callers below.
    auto order = [&](const char* ref, char direction, double price) {
        CThostFtdcInputOrderField request{};
        Copy(request.BrokerID, s.BrokerID);
        Copy(request.InvestorID, s.UserID);
        Copy(request.InstrumentID, s.Instrument);
        Copy(request.OrderRef, ref);
        request.OrderPriceType = THOST_FTDC_OPT_LimitPrice;
        request.Direction = direction;
        request.CombOffsetFlag[0] = THOST_FTDC_OF_Open;
        request.CombHedgeFlag[0] = THOST_FTDC_HF_Speculation;
        request.LimitPrice = price;
        request.VolumeTotalOriginal = 1;
        request.TimeCondition = THOST_FTDC_TC_GFD;
        request.VolumeCondition = THOST_FTDC_VC_AV;
        request.ContingentCondition = THOST_FTDC_CC_Immediately;
        request.ForceCloseReason = THOST_FTDC_FCC_NotForceClose;
        std::printf("client: insert %s %s 1 @ %.2f\n", ref, direction == THOST_FTDC_D_Buy ? "buy" : "sell",
                    price);
        return trader->ReqOrderInsert(&request, 10);
    };
    // A buy at the offer fills; one far below the bid rests.
    order("1", THOST_FTDC_D_Buy, tick.AskPrice1);
    // Any trade return ends this wait, whichever order it belongs to.
    if (!e.WaitFor("fill", trade, [&] { return !e.Trades.empty(); })) {
        return 1;
    }
    // The price is 95% of the bid, rounded down to the tick: bid 3803 with tick 5 gives 3612.85 /
    // 5 = 722.57, floored to 722, so 3610.
    const double restingPrice = std::floor(tick.BidPrice1 * 0.95 / s.PriceTick) * s.PriceTick;
    order("2", THOST_FTDC_D_Buy, restingPrice);
    CThostFtdcOrderField resting{};
    // The predicate runs under the lock, so copying the matching return into resting is done while
    // the callbacks are held off.
    if (!e.WaitFor("return of the resting order", trade, [&] {
            for (const auto& o : e.Orders) {
                if (std::strcmp(o.OrderRef, "2") == 0 && o.OrderStatus == THOST_FTDC_OST_NoTradeQueueing) {
                    resting = o;
                    return true;
                }
            }
            return false;
        })) {
        return 1;
    }
    // The cancel carries both the front, session and reference and the exchange and system ID, all
    // taken from the order's return.
    CThostFtdcInputOrderActionField cancel{};
    Copy(cancel.BrokerID, s.BrokerID);
    Copy(cancel.InvestorID, s.UserID);
    Copy(cancel.OrderRef, resting.OrderRef);
    cancel.FrontID = resting.FrontID;
    cancel.SessionID = resting.SessionID;
    Copy(cancel.ExchangeID, resting.ExchangeID);
    Copy(cancel.OrderSysID, resting.OrderSysID);
    Copy(cancel.InstrumentID, resting.InstrumentID);
    cancel.ActionFlag = THOST_FTDC_AF_Delete;
    cancel.LimitPrice = resting.LimitPrice;
    std::printf("client: cancel %s (sys %s)\n", resting.OrderRef, resting.OrderSysID);
    trader->ReqOrderAction(&cancel, 11);
    if (!e.WaitFor("return of the cancel", trade, [&] {
            for (const auto& o : e.Orders) {
                if (std::strcmp(o.OrderRef, "2") == 0 && o.OrderStatus == THOST_FTDC_OST_Canceled) {
                    return true;
                }
            }
            return false;
        })) {
        return 1;
    }

    // Zeroed query fields filter on nothing.
    CThostFtdcQryTradingAccountField account{};
    CThostFtdcQryInvestorPositionField position{};
    CThostFtdcQryOrderField orders{};
    CThostFtdcQryTradeField trades{};
    const std::pair<const char*, std::function<int()>> queries[] = {
        {"account", [&] { return trader->ReqQryTradingAccount(&account, 20); }},
        {"positions", [&] { return trader->ReqQryInvestorPosition(&position, 21); }},
        {"orders", [&] { return trader->ReqQryOrder(&orders, 22); }},
        {"trades", [&] { return trader->ReqQryTrade(&trades, 23); }},
    };
    // The gateway's own session is limited to one query a second as well, and a
    // query it cannot pass on is never answered: ask again after a while.
    int answered = 0;
    // Each query is sent up to 10 times with a 2 s wait after each send, which gives the 20 s in
    // the failure message. answered is cumulative, so the wait looks for Answers to pass the
    // number of queries already answered.
    for (const auto& query : queries) {
        bool done = false;
        for (int attempt = 0; attempt < 10 && !done; ++attempt) {
            if (!Query(query.first, query.second)) {
                return 1;
            }
            std::unique_lock<std::mutex> lock(e.Mutex);
            // Query has already printed its own failure when it returns false, so only the missing
            // answer is reported below.
            done = e.Changed.wait_for(lock, std::chrono::seconds(2), [&] { return e.Answers > answered; });
        }
        if (!done) {
            std::printf("client: FAILED: no %s answer in 20 s from %s\n", query.first, trade.c_str());
            return 1;
        }
        ++answered;
    }
    std::printf("client: done\n");
    return 0;
}

} // namespace

int main(int argc, char** argv) {
    CLI::App app{"A CTP program that logs in to a trade and a market-data front (a gateway's proxies), "
                 "subscribes, inserts and cancels an order, and queries.",
                 "tesmora-sample-client"};
    app.set_version_flag("--version", "tesmora-sample-client " TESMORA_VERSION);
    Settings settings;
    app.add_option("--trade-front", settings.TradeFront, "trade front, tcp://host:port")
        ->capture_default_str();
    app.add_option("--market-front", settings.MarketFront, "market-data front, tcp://host:port")
        ->capture_default_str();
    app.add_option("--user", settings.UserID, "user ID")->capture_default_str();
    app.add_option("--password", settings.Password, "password");
    app.add_option("--instrument", settings.Instrument, "instrument to subscribe and trade")
        ->capture_default_str();
    CLI11_PARSE(app, argc, argv);
    Events events;
    TraderEvents traderEvents(events);
    MarketEvents marketEvents(events);
    CThostFtdcTraderApi* trader = CThostFtdcTraderApi::CreateFtdcTraderApi("");
    // The two false arguments select TCP rather than UDP or multicast.
    CThostFtdcMdApi* md = CThostFtdcMdApi::CreateFtdcMdApi("", false, false);
    trader->RegisterSpi(&traderEvents);
    md->RegisterSpi(&marketEvents);
    // THOST_TERT_QUICK delivers only what is published after login, not the topics' earlier
    // content.
    trader->SubscribePrivateTopic(THOST_TERT_QUICK);
    trader->SubscribePublicTopic(THOST_TERT_QUICK);
    trader->Init();
    md->Init();
    // RegisterFront takes a non-const char*, hence &[0] on the string.
    trader->RegisterFront(&settings.TradeFront[0]);
    md->RegisterFront(&settings.MarketFront[0]);
    std::printf("client: connecting to %s and %s\n", settings.TradeFront.c_str(),
                settings.MarketFront.c_str());
    const int result = Run(settings, trader, md, events);
    // Both APIs are released whatever Run returned, and its result becomes the exit code.
    trader->Release();
    md->Release();
    return result;
}
