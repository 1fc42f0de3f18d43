// The account's rules where every program's orders meet: unchanged CTP
// programs and the host of one gateway on the simulated front.
#include "TradeApi/CTP/CTPTrade.h"
#include "TradeApi/CTP/MarketPrices.h"
#include "e2e/EndToEndFixture.h"
#include "e2e/ProxyClient.h"
#include "support/OrderFields.h"

#include <cstdio>
#include <fstream>

using namespace Tesmora;
using namespace Tesmora::Testing;
using namespace Tesmora::TradeApi;
using N = NotifyType;
using R = NotifyResult;

namespace {

class RiskAcrossPrograms : public EndToEnd {
protected:
    // A gateway with the rules, once its gate learnt the day's orders and positions.
    uint16_t OpenGateway(const std::map<std::string, std::string>& rules) {
        auto params = ProxiedParams(Front->TradePort());
        for (const auto& rule : rules) {
            params.Configs[rule.first] = rule.second;
        }
        Trade.SetListener(&Host);
        Trade.Open(params);
        EXPECT_TRUE(Host.WaitForNotification(N::Open, R::Success));
        EXPECT_TRUE(Host.WaitForNotification(N::QueryOrder, R::Success));
        EXPECT_TRUE(Host.WaitForNotification(N::QueryPosition, R::Success));
        return Trade.GetProxyServer()->GetServer()->GetBoundPort();
    }

    // Inserts a buy at the day's lower limit under the reference and cancels
    // it; the cancel's refusal, or "" once the order was cancelled.
    static std::string InsertAndCancel(ProxyClient& program, const std::string& ref, double price) {
        if (program.Insert(ref.c_str(), THOST_FTDC_D_Buy, price) <= 0 ||
            !program.Returned(ref.c_str(), THOST_FTDC_OST_NoTradeQueueing)) {
            return "not resting";
        }
        return Cancel(program, ref);
    }
    // Cancels the program's order by its own reference; the refusal, or ""
    // once the order was cancelled.
    static std::string Cancel(ProxyClient& program, const std::string& ref) {
        const CThostFtdcRspUserLoginField session = program.Session();
        CThostFtdcInputOrderActionField cancel{};
        cancel.ActionFlag = THOST_FTDC_AF_Delete;
        Utils::CopyText(cancel.OrderRef, ref);
        cancel.FrontID = session.FrontID;
        cancel.SessionID = session.SessionID;
        const int id = ++program.RequestID;
        if (program.Api->ReqOrderAction(&cancel, id) != 0) {
            return "not sent";
        }
        // The order's cancelled return, or the refusal of the cancel.
        std::string refusal;
        const bool ended = Eventually([&] {
            for (const SpiCall& call : program.Spi.Named("OnRspOrderAction")) {
                if (call.RequestID == id) {
                    refusal = call.ErrorMsg + " " + std::to_string(call.ErrorID);
                    return true;
                }
            }
            for (const SpiCall& call : program.Spi.Named("OnRtnOrder")) {
                const auto& order = call.As<CThostFtdcOrderField>();
                if (ref == order.OrderRef && order.SessionID == session.SessionID &&
                    order.OrderStatus == THOST_FTDC_OST_Canceled) {
                    return true;
                }
            }
            return false;
        });
        return ended ? refusal : "no answer";
    }

    RecordingTradeListener Host;
    CTPTrade Trade;
};

} // namespace

// Program A rests a buy below the market; program B's sell at that price
// would trade with it and is refused with the rule's name; B's sell above the
// market rests; the host's market sell is refused too.
TEST_F(RiskAcrossPrograms, ProgramsOfOneAccountDoNotTradeWithEachOther) {
    const uint16_t port = OpenGateway({{"Risk.SelfTrade", "true"}});
    FTD::DepthMarketDataField rebar{};
    ASSERT_TRUE(Front->CurrentQuote("rb2105", rebar));
    ProxyClient a(port), b(port);
    ASSERT_TRUE(a.Login());
    ASSERT_TRUE(b.Login());

    ASSERT_GT(a.Insert("1", THOST_FTDC_D_Buy, rebar.LowerLimitPrice), 0);
    ASSERT_TRUE(a.Returned("1", THOST_FTDC_OST_NoTradeQueueing));
    const int refused = b.Insert("1", THOST_FTDC_D_Sell, rebar.LowerLimitPrice);
    SpiCall refusal;
    ASSERT_TRUE(WaitForAnswer(b.Spi, "OnRspOrderInsert", refused, refusal));
    EXPECT_EQ(refusal.ErrorID, 10002);
    EXPECT_EQ(refusal.ErrorMsg, "ErrRiskSelfTrade");
    ASSERT_GT(b.Insert("2", THOST_FTDC_D_Sell, rebar.UpperLimitPrice), 0);
    EXPECT_TRUE(b.Returned("2", THOST_FTDC_OST_NoTradeQueueing));
    EXPECT_TRUE(b.Spi.Named("OnRtnOrder").size() >= 1);
    for (const SpiCall& call : b.Spi.Named("OnRtnOrder")) {
        EXPECT_STRNE(call.As<CThostFtdcOrderField>().OrderRef, "1") << "the refused order reached the front";
    }

    Order market;
    market.InstrumentID = "rb2105";
    market.ExchangeID = "SHFE";
    market.Price = 0;
    market.Volume = 1;
    market.Direction = DirectionType::Sell;
    market.PriceCond = PriceCond::MarketPrice;
    Host.Clear();
    Trade.OrderAction(market);
    ASSERT_FALSE(Host.Notifications().empty());
    const auto note = Host.Notifications().back();
    EXPECT_EQ(note.Type, N::OrderAction);
    ASSERT_EQ(note.Errors.size(), 1u);
    EXPECT_EQ(note.Errors[0].Code, "ErrRiskSelfTrade");
    Trade.Close();
}

// The cancel limit binds the account: two programs' cancels of one
// instrument are counted together, and the one past the limit is refused
// whichever program sends it. The next trading day starts the count again.
TEST_F(RiskAcrossPrograms, CancelsOfAllProgramsCountTowardOneLimit) {
    const uint16_t port = OpenGateway({{"Risk.MaxCancelsPerInstrument", "500"}});
    FTD::DepthMarketDataField rebar{};
    ASSERT_TRUE(Front->CurrentQuote("rb2105", rebar));
    ProxyClient a(port), b(port);
    ASSERT_TRUE(a.Login());
    ASSERT_TRUE(b.Login());
    for (int i = 1; i <= 300; ++i) {
        ASSERT_EQ(InsertAndCancel(a, std::to_string(i), rebar.LowerLimitPrice), "") << "a's cancel " << i;
    }
    for (int i = 1; i <= 200; ++i) {
        ASSERT_EQ(InsertAndCancel(b, std::to_string(i), rebar.LowerLimitPrice), "") << "b's cancel " << i;
    }
    EXPECT_EQ(InsertAndCancel(b, "201", rebar.LowerLimitPrice), "ErrRiskCancels 10002") << "the 501st";
    EXPECT_EQ(InsertAndCancel(a, "301", rebar.LowerLimitPrice), "ErrRiskCancels 10002");
    EXPECT_EQ(Trade.GetOpenParams().Configs.count("Stats.MaxCancelsToday"), 1u);

    Host.Clear();
    Front->Settle();
    ASSERT_TRUE(Host.WaitForNotification(N::Open, R::Success));
    ASSERT_TRUE(Host.WaitForNotification(N::QueryPosition, R::Success));
    ASSERT_TRUE(Host.WaitForNotification(N::QueryOrder, R::Success));
    // The new day's limits come from its settlement price.
    ASSERT_TRUE(Front->CurrentQuote("rb2105", rebar));
    EXPECT_EQ(InsertAndCancel(b, "202", rebar.LowerLimitPrice), "") << "a new trading day";
    Trade.Close();
}

// Each row: a rule, a program's order that passes and its next, refused with
// ErrorID 10002 and the rule's code, and never on the front.
TEST_F(RiskAcrossPrograms, EachRuleRefusesAProgramsOrderBeforeTheFront) {
    FTD::DepthMarketDataField rebar{};
    ASSERT_TRUE(Front->CurrentQuote("rb2105", rebar));
    const double low = rebar.LowerLimitPrice;
    const double high = rebar.UpperLimitPrice;
    struct Row {
        const char* Key;
        const char* Value;
        CThostFtdcInputOrderField Passes;
        CThostFtdcInputOrderField Refused;
        const char* Code;
    };
    const Row rows[] = {
        {"Risk.MaxOrderVolume", "5", LimitOrderField("1", THOST_FTDC_D_Buy, low, 5),
         LimitOrderField("2", THOST_FTDC_D_Buy, low, 6), "ErrRiskOrderVolume"},
        {"Risk.MaxWorkingOrders", "1", LimitOrderField("1", THOST_FTDC_D_Buy, low, 1),
         LimitOrderField("2", THOST_FTDC_D_Buy, low, 1), "ErrRiskWorkingOrders"},
        {"Risk.MaxPosition", "3", LimitOrderField("1", THOST_FTDC_D_Buy, low, 2),
         LimitOrderField("2", THOST_FTDC_D_Buy, low, 2), "ErrRiskPosition"},
        {"Risk.OrdersPerSecond", "1", LimitOrderField("1", THOST_FTDC_D_Buy, low, 1),
         LimitOrderField("2", THOST_FTDC_D_Buy, low, 1), "ErrRiskOrderRate"},
        {"Risk.SessionOrdersPerSecond", "1", LimitOrderField("1", THOST_FTDC_D_Buy, low, 1),
         LimitOrderField("2", THOST_FTDC_D_Buy, low, 1), "ErrRiskSessionOrderRate"},
        {"Risk.PriceBand", "true", LimitOrderField("1", THOST_FTDC_D_Sell, high, 1),
         LimitOrderField("2", THOST_FTDC_D_Sell, high + 1, 1), "ErrRiskPriceBand"},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.Key);
        auto params = ProxiedParams(Front->TradePort());
        params.Configs[row.Key] = row.Value;
        RecordingTradeListener host;
        CTPTrade trade;
        trade.SetListener(&host);
        trade.Open(params);
        ASSERT_TRUE(host.WaitForNotification(N::QueryOrder, R::Success));
        ASSERT_TRUE(host.WaitForNotification(N::QueryPosition, R::Success));
        // The band needs the day's prices: a market adapter of the process has them.
        MarketPrices::Update("rb2105", InstrumentPrices{rebar.LastPrice, high, low});
        ProxyClient program(trade.GetProxyServer()->GetServer()->GetBoundPort());
        ASSERT_TRUE(program.Login());
        ASSERT_GT(program.Insert(row.Passes), 0);
        ASSERT_TRUE(program.Returned("1", THOST_FTDC_OST_NoTradeQueueing));
        const int refused = program.Insert(row.Refused);
        SpiCall refusal;
        ASSERT_TRUE(WaitForAnswer(program.Spi, "OnRspOrderInsert", refused, refusal));
        EXPECT_EQ(refusal.ErrorID, 10002);
        EXPECT_EQ(refusal.ErrorMsg, row.Code);
        for (const SpiCall& call : program.Spi.Named("OnRtnOrder")) {
            EXPECT_STRNE(call.As<CThostFtdcOrderField>().OrderRef, "2")
                << "the refused order reached the front";
        }
        EXPECT_EQ(Cancel(program, "1"), "") << "nothing left working for the next row";
        trade.Close();
    }
}

// A halt cancels the working orders of every program and refuses new ones
// until the file is gone; halting again changes nothing.
TEST_F(RiskAcrossPrograms, AHaltCancelsEveryProgramsOrdersUntilTheFileIsGone) {
    const std::string haltFile = Folder.Path() + "/halt";
    auto params = ProxiedParams(Front->TradePort());
    params.Configs["Risk.HaltFile"] = haltFile;
    Trade.SetListener(&Host);
    Trade.Open(params);
    ASSERT_TRUE(Host.WaitForNotification(N::Open, R::Success));
    const uint16_t port = Trade.GetProxyServer()->GetServer()->GetBoundPort();
    FTD::DepthMarketDataField rebar{};
    ASSERT_TRUE(Front->CurrentQuote("rb2105", rebar));
    ProxyClient a(port), b(port), c(port);
    struct Resting {
        ProxyClient* Program;
        const char* Ref;
    };
    const Resting resting[] = {{&a, "1"}, {&a, "2"}, {&b, "1"}, {&b, "2"}, {&c, "1"}};
    for (ProxyClient* program : {&a, &b, &c}) {
        ASSERT_TRUE(program->Login());
    }
    for (const Resting& order : resting) {
        ASSERT_GT(order.Program->Insert(order.Ref, THOST_FTDC_D_Buy, rebar.LowerLimitPrice), 0);
        ASSERT_TRUE(order.Program->Returned(order.Ref, THOST_FTDC_OST_NoTradeQueueing));
    }

    std::ofstream(haltFile).put('\n');
    for (const Resting& order : resting) {
        EXPECT_TRUE(order.Program->Returned(order.Ref, THOST_FTDC_OST_Canceled)) << order.Ref;
    }
    const int refused = c.Insert("2", THOST_FTDC_D_Buy, rebar.LowerLimitPrice);
    SpiCall refusal;
    ASSERT_TRUE(WaitForAnswer(c.Spi, "OnRspOrderInsert", refused, refusal));
    EXPECT_EQ(refusal.ErrorID, 10002);
    EXPECT_EQ(refusal.ErrorMsg, "ErrRiskHalted");
    const size_t cancelled = a.Spi.Named("OnRtnOrder").size() + b.Spi.Named("OnRtnOrder").size();
    std::ofstream(haltFile).put('\n'); // halted again: nothing more to cancel

    ASSERT_TRUE(Eventually([&] { return Trade.GetOpenParams().Configs.at("Stats.Halted") == "1"; }));
    std::remove(haltFile.c_str());
    ASSERT_TRUE(Eventually([&] { return Trade.GetOpenParams().Configs.at("Stats.Halted") == "0"; }));
    ASSERT_GT(c.Insert("3", THOST_FTDC_D_Buy, rebar.LowerLimitPrice), 0);
    EXPECT_TRUE(c.Returned("3", THOST_FTDC_OST_NoTradeQueueing)) << "orders go again";
    EXPECT_EQ(a.Spi.Named("OnRtnOrder").size() + b.Spi.Named("OnRtnOrder").size(), cancelled)
        << "the second halt cancelled something";
    Trade.Close();
}
