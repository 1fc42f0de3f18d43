/*
 * Test helpers for the simulator suites: a config with system-chosen ports and three accounts,
 * plus trader and market-data client wrappers. The wrappers connect to a running SimFront and
 * record every callback in a spy SPI. TraderClient numbers its own request IDs and order
 * references, so each call gives back the ID that later waits match against the recorded
 * callbacks. Those waits poll the recordings through Eventually instead of blocking in a callback.
 * Both constructors call QuickStandIn before creating their API, because the settings apply only
 * to API objects created afterwards.
 */
#pragma once

#include "sim/SimFront.h"
#include "support/Eventually.h"
#include "support/RecordingSpi.h"

#include "ThostFtdcMdApi.h"
#include "ThostFtdcTraderApi.h"
#include "Utils/FieldText.h"
#include "Utils/GbkToUtf8.h"
#include "support/OrderFields.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <string>
#include <vector>

namespace Tesmora {
namespace Testing {

// Shortens the stand-in's reconnect delay and query spacing for API objects created afterwards.
inline void QuickStandIn() {
    // The third argument 1 overwrites a value already in the environment, so an outer setting
    // cannot slow the tests' reconnects.
    setenv("TESMORA_CTP_RECONNECT_MS", "50", 1);
    setenv("TESMORA_CTP_QUERY_INTERVAL_MS", "20", 1);
}

// A front for tests: ephemeral ports, no timer unless asked, three accounts.
inline Sim::SimConfig TestConfig(int tickMilliseconds = 0) {
    Sim::SimConfig config;
    // Port 0 lets the system choose free ports; tests read the real ones back through TradePort()
    // and MarketPort().
    config.TradePort = 0;
    config.MarketPort = 0;
    config.TickMilliseconds = tickMilliseconds;
    config.Seed = 7;
    // Fields are broker, user, password and balance. The Passwords map in SimTradeTest must list
    // the same users and passwords.
    config.Accounts = {{"9999", "1001", "123456", 1000000.0},
                       {"9999", "1002", "pass2", 1000000.0},
                       {"9999", "1003", "pass3", 1000000.0}};
    return config;
}

// The recording callbacks plus those only the simulator tests use: exercise
// orders, instrument status and settlement statements.
class SimTraderSpi : public RecordingTraderSpi {
public:
    void OnRtnExecOrder(CThostFtdcExecOrderField* d) override {
        // Returns carry no answer info, request ID or last flag, so these are passed empty.
        Add<CThostFtdcExecOrderField>("OnRtnExecOrder", d, nullptr, 0, false);
    }
    void OnRtnInstrumentStatus(CThostFtdcInstrumentStatusField* d) override {
        Add<CThostFtdcInstrumentStatusField>("OnRtnInstrumentStatus", d, nullptr, 0, false);
    }
    void OnRspQrySettlementInfo(CThostFtdcSettlementInfoField* d, CThostFtdcRspInfoField* i, int r,
                                bool l) override {
        Add("OnRspQrySettlementInfo", d, i, r, l);
    }
    void OnRspQryExecOrder(CThostFtdcExecOrderField* d, CThostFtdcRspInfoField* i, int r, bool l) override {
        Add("OnRspQryExecOrder", d, i, r, l);
    }
    void OnRspExecOrderInsert(CThostFtdcInputExecOrderField* d, CThostFtdcRspInfoField* i, int r,
                              bool l) override {
        Add("OnRspExecOrderInsert", d, i, r, l);
    }
};

// One stand-in trader API connected to a front's trade port.
class TraderClient {
public:
    explicit TraderClient(uint16_t port) {
        QuickStandIn();
        Api = CThostFtdcTraderApi::CreateFtdcTraderApi("");
        Api->RegisterSpi(&Spi);
        // Quick resumption on both topics: the client gets what is published from now on, not a
        // replay of earlier messages.
        Api->SubscribePrivateTopic(THOST_TERT_QUICK);
        Api->SubscribePublicTopic(THOST_TERT_QUICK);
        Api->Init();
        std::string address = "tcp://127.0.0.1:" + std::to_string(port);
        // RegisterFront takes a non-const char*, hence the pointer into a mutable local string.
        Api->RegisterFront(&address[0]);
        // EXPECT rather than ASSERT, since a gtest ASSERT cannot be used in a constructor; a
        // failed connect lets the test go on and fail later.
        EXPECT_TRUE(Spi.WaitForCount("OnFrontConnected", 1));
    }
    // Release stops the API before the Spi member it calls into is destroyed, since members are
    // destroyed only after this body runs.
    ~TraderClient() { Api->Release(); }
    TraderClient(const TraderClient&) = delete;
    TraderClient& operator=(const TraderClient&) = delete;

    // The (last) answer to a login.
    SpiCall Login(const std::string& user = "1001", const std::string& password = "123456") {
        CThostFtdcReqUserLoginField request{};
        Utils::CopyText(request.BrokerID, "9999");
        Utils::CopyText(request.UserID, user);
        Utils::CopyText(request.Password, password);
        // Each request takes the next ID, so its answers are told apart from earlier ones of the
        // same name.
        const int id = ++RequestID;
        EXPECT_EQ(Api->ReqUserLogin(&request, id), 0);
        // Waits until the answer flagged last arrives. An error answer is returned like any other,
        // so callers decide whether it is a failure.
        return Last("OnRspUserLogin", id);
    }

    // Logs in and keeps what the front said.
    void LoginOrFail(const std::string& user = "1001", const std::string& password = "123456") {
        const SpiCall answer = Login(user, password);
        ASSERT_EQ(answer.ErrorID, 0) << answer.ErrorMsg;
        // Session keeps FrontID, SessionID, MaxOrderRef and the trading day for later cancels and
        // comparisons.
        Session = answer.As<CThostFtdcRspUserLoginField>();
        User = user;
    }

    // A GFD limit order for any-volume with a fresh reference.
    CThostFtdcInputOrderField Order(const char* instrument, char direction, char offset, double price,
                                    int volume) {
        // OrderRef counts up per client from 1, or from a value a test sets, so the first order of
        // a fresh client is "1".
        CThostFtdcInputOrderField order =
            LimitOrderField(std::to_string(++OrderRef).c_str(), direction, price, volume);
        Utils::CopyText(order.InvestorID, User);
        Utils::CopyText(order.UserID, User);
        Utils::CopyText(order.InstrumentID, instrument);
        order.CombOffsetFlag[0] = offset;
        return order;
    }

    // Asks to exercise long option lots; returns the request ID.
    int Exercise(const char* instrument, int volume) {
        CThostFtdcInputExecOrderField exercise{};
        Utils::CopyText(exercise.BrokerID, "9999");
        Utils::CopyText(exercise.InvestorID, User);
        Utils::CopyText(exercise.UserID, User);
        Utils::CopyText(exercise.InstrumentID, instrument);
        exercise.Volume = volume;
        exercise.ActionType = THOST_FTDC_ACTP_Exec;
        exercise.PosiDirection = THOST_FTDC_PD_Long;
        exercise.OffsetFlag = THOST_FTDC_OF_Close;
        exercise.HedgeFlag = THOST_FTDC_HF_Speculation;
        const int id = ++RequestID;
        exercise.RequestID = id;
        EXPECT_EQ(Api->ReqExecOrderInsert(&exercise, id), 0);
        return id;
    }

    // The settlement statement of a day (empty: the latest), its parts joined; GBK.
    std::string Statement(const std::string& day = "") {
        CThostFtdcQrySettlementInfoField query{};
        Utils::CopyText(query.TradingDay, day);
        std::string text;
        for (const SpiCall& call :
             Query("OnRspQrySettlementInfo", &CThostFtdcTraderApi::ReqQrySettlementInfo, query)) {
            if (call.HasData) {
                // Parts are appended in callback order; Content is a char array, so each part is
                // taken up to its first null.
                text += call.As<CThostFtdcSettlementInfoField>().Content;
            }
        }
        return text;
    }

    // Sends the order; returns its request ID.
    int Insert(CThostFtdcInputOrderField order) {
        const int id = ++RequestID;
        order.RequestID = id;
        EXPECT_EQ(Api->ReqOrderInsert(&order, id), 0);
        return id;
    }

    // The order returns of one order reference so far.
    std::vector<CThostFtdcOrderField> OrderReturns(const std::string& ref) {
        std::vector<CThostFtdcOrderField> returns;
        for (const SpiCall& call : Spi.Named("OnRtnOrder")) {
            const auto order = call.As<CThostFtdcOrderField>();
            // Compares up to the null of the char array, so padding after the reference does not
            // matter.
            if (ref == order.OrderRef) {
                returns.push_back(order);
            }
        }
        return returns;
    }

    // Waits for the order return that finishes or rests the order: the first
    // with that status, and returns it.
    CThostFtdcOrderField WaitForStatus(const std::string& ref, char status) {
        // Stays zeroed when the status never comes; the failed expectation is then the only sign.
        CThostFtdcOrderField found{};
        EXPECT_TRUE(Eventually([&] {
            for (const auto& order : OrderReturns(ref)) {
                // The earliest return with the status wins, in the order the callbacks were
                // recorded.
                if (order.OrderStatus == status) {
                    found = order;
                    return true;
                }
            }
            return false;
        })) << "order "
            << ref << " never reached status " << status;
        return found;
    }

    // The trade returns of one order reference so far, in arrival order; an order filled across
    // levels or counterparties has several.
    std::vector<CThostFtdcTradeField> TradeReturns(const std::string& ref) {
        std::vector<CThostFtdcTradeField> trades;
        for (const SpiCall& call : Spi.Named("OnRtnTrade")) {
            const auto trade = call.As<CThostFtdcTradeField>();
            if (ref == trade.OrderRef) {
                trades.push_back(trade);
            }
        }
        return trades;
    }

    // Sends a query (retrying while the stand-in spaces queries) and returns
    // every callback of its answer, once the last one has come.
    template <class Field, class Request>
    std::vector<SpiCall> Query(const char* callback, int (CThostFtdcTraderApi::*request)(Request*, int),
                               Field field) {
        const int id = ++RequestID;
        // The request is repeated while the API call returns nonzero. The local field copy means
        // every retry sends the same request under the same ID.
        EXPECT_TRUE(Eventually([&] { return (Api->*request)(&field, id) == 0; }));
        // Waiting for the last callback first means the filter below sees the whole answer, not a
        // prefix of it.
        Last(callback, id);
        std::vector<SpiCall> answer;
        for (const SpiCall& call : Spi.Named(callback)) {
            // Other requests' callbacks of the same name are left out by request ID.
            if (call.RequestID == id) {
                answer.push_back(call);
            }
        }
        return answer;
    }

    CThostFtdcTradingAccountField Account() {
        const auto answer = Query("OnRspQryTradingAccount", &CThostFtdcTraderApi::ReqQryTradingAccount,
                                  CThostFtdcQryTradingAccountField{});
        // One account per login, so any other count fails. An empty answer gives a zeroed field
        // rather than an out-of-range read.
        EXPECT_EQ(answer.size(), 1u);
        return answer.empty() ? CThostFtdcTradingAccountField{}
                              : answer[0].As<CThostFtdcTradingAccountField>();
    }

    std::vector<CThostFtdcInvestorPositionField> Positions(const char* instrument = "") {
        CThostFtdcQryInvestorPositionField query{};
        // An empty instrument asks for every position; callbacks without a record are skipped, so
        // no positions gives an empty vector.
        Utils::CopyText(query.InstrumentID, instrument);
        std::vector<CThostFtdcInvestorPositionField> rows;
        for (const SpiCall& call :
             Query("OnRspQryInvestorPosition", &CThostFtdcTraderApi::ReqQryInvestorPosition, query)) {
            if (call.HasData) {
                rows.push_back(call.As<CThostFtdcInvestorPositionField>());
            }
        }
        return rows;
    }

    // The last callback of that name for the request, once it has come.
    SpiCall Last(const char* callback, int requestID) {
        SpiCall last;
        EXPECT_TRUE(Eventually([&] {
            for (const SpiCall& call : Spi.Named(callback)) {
                // Only the callback flagged last ends the wait, so a multi-part answer is complete
                // when this returns.
                if (call.RequestID == requestID && call.IsLast) {
                    last = call;
                    return true;
                }
            }
            return false;
        })) << callback
            << " " << requestID;
        return last;
    }

    // Records every callback the API delivers; all waits in this class poll it.
    SimTraderSpi Spi;
    CThostFtdcTraderApi* Api = nullptr;
    CThostFtdcRspUserLoginField Session{};
    std::string User;
    // The last request ID and order reference used; both start at 0, so the first of each is 1.
    int RequestID = 0;
    int OrderRef = 0;
};

// One stand-in market-data API connected and logged in to a front's market port.
class MdClient {
public:
    explicit MdClient(uint16_t port) {
        QuickStandIn();
        // The two false flags select TCP rather than UDP or multicast for market data.
        Api = CThostFtdcMdApi::CreateFtdcMdApi("", false, false);
        Api->RegisterSpi(&Spi);
        Api->Init();
        std::string address = "tcp://127.0.0.1:" + std::to_string(port);
        Api->RegisterFront(&address[0]);
        EXPECT_TRUE(Spi.WaitForCount("OnFrontConnected", 1));
        CThostFtdcReqUserLoginField login{};
        Utils::CopyText(login.BrokerID, "9999");
        Utils::CopyText(login.UserID, "1001");
        // Request ID 1 is enough, since nothing this client waits for is matched by ID.
        EXPECT_EQ(Api->ReqUserLogin(&login, 1), 0);
        // Only that a login answer came is checked, not whether it reports an error.
        EXPECT_TRUE(Spi.WaitForCount("OnRspUserLogin", 1));
    }
    ~MdClient() { Api->Release(); }
    MdClient(const MdClient&) = delete;
    MdClient& operator=(const MdClient&) = delete;

    // Every tick received so far, subscription snapshots included, in arrival order.
    std::vector<CThostFtdcDepthMarketDataField> Ticks() {
        std::vector<CThostFtdcDepthMarketDataField> ticks;
        for (const SpiCall& call : Spi.Named("OnRtnDepthMarketData")) {
            ticks.push_back(call.As<CThostFtdcDepthMarketDataField>());
        }
        return ticks;
    }

    RecordingMdSpi Spi;
    CThostFtdcMdApi* Api = nullptr;
};

// Lets tests compare the front's GBK texts with UTF-8 literals.
inline std::string Utf8(const std::string& gbk) {
    return Utils::GbkToUtf8(gbk.c_str());
}

inline bool OnTickGrid(double price, double tick) {
    // The price as a count of ticks. The 1e-6 tolerance absorbs binary rounding: 0.3 / 0.1 gives
    // 2.9999999999999996, which still counts as on the grid.
    const double ticks = price / tick;
    return std::fabs(ticks - std::round(ticks)) < 1e-6;
}

} // namespace Testing
} // namespace Tesmora
