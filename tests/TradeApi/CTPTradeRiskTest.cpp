// The account's rules on the adapter's order path: what they refuse never
// reaches the front; orders wait until the login's answers taught the gate;
// the halt file cancels what works and refuses what comes.
#include "TradeApi/CTP/MarketPrices.h"
#include "TradeApi/TradeFixture.h"
#include "support/Eventually.h"

#include <fstream>

using namespace Tesmora::TradeApi;
using namespace Tesmora::Testing;

namespace {

using N = NotifyType;
using R = NotifyResult;

Order Limit(int32_t direction, double price, int64_t volume = 1) {
    Order order;
    order.InstrumentID = "rb2105";
    order.ExchangeID = "SHFE";
    order.Price = price;
    order.Volume = volume;
    order.Direction = direction;
    return order;
}

class CTPTradeRisk : public TradeFixture {
public:
    // Opens with the rules and answers the login's order and position queries.
    void OpenWithRules(const std::map<std::string, std::string>& rules) {
        auto params = Params();
        for (const auto& rule : rules) {
            params.Configs[rule.first] = rule.second;
        }
        Trade->Open(params);
        Login();
        ASSERT_TRUE(Eventually(
            [&] { return Api().Count("ReqQryOrder") == 1 && Api().Count("ReqQryInvestorPosition") == 1; }));
        Trade->OnRspQryOrder(nullptr, nullptr, Api().Last("ReqQryOrder").RequestID, true);
        Trade->OnRspQryInvestorPosition(nullptr, nullptr, Api().Last("ReqQryInvestorPosition").RequestID,
                                        true);
        Listener.Clear();
    }
    // Sends the order; the error codes of its refusal, none when it went out.
    std::vector<std::string> Send(Order order) {
        const size_t before = Api().Count("ReqOrderInsert");
        Listener.Clear();
        Trade->OrderAction(order);
        const auto notes = Listener.Notes();
        if (notes.empty()) {
            EXPECT_EQ(Api().Count("ReqOrderInsert"), before + 1);
            return {};
        }
        EXPECT_EQ(Api().Count("ReqOrderInsert"), before) << "a refused order reached the front";
        EXPECT_EQ(notes.back().Type, N::OrderAction);
        EXPECT_EQ(notes.back().Result, R::Failed);
        return notes.back().Codes;
    }
};

} // namespace

// Each row: a rule, the host's order that passes and the one refused.
TEST_F(CTPTradeRisk, EachRuleRefusesTheHostsOrderBeforeTheFront) {
    struct Row {
        const char* Key;
        const char* Value;
        Order Passes;
        Order Refused;
        const char* Code;
    };
    const Row rows[] = {
        {"Risk.MaxOrderVolume", "5", Limit(DirectionType::Buy, 3400, 5), Limit(DirectionType::Buy, 3400, 6),
         "ErrRiskOrderVolume"},
        {"Risk.MaxWorkingOrders", "1", Limit(DirectionType::Buy, 3400), Limit(DirectionType::Buy, 3400),
         "ErrRiskWorkingOrders"},
        {"Risk.SelfTrade", "true", Limit(DirectionType::Buy, 3400), Limit(DirectionType::Sell, 3400),
         "ErrRiskSelfTrade"},
        {"Risk.MaxPosition", "3", Limit(DirectionType::Buy, 3400, 2), Limit(DirectionType::Buy, 3400, 2),
         "ErrRiskPosition"},
        {"Risk.OrdersPerSecond", "1", Limit(DirectionType::Buy, 3400), Limit(DirectionType::Buy, 3400),
         "ErrRiskOrderRate"},
        {"Risk.PriceBand", "1", Limit(DirectionType::Buy, 3465), Limit(DirectionType::Buy, 3464),
         "ErrRiskPriceBand"},
    };
    // The band's prices, as a market adapter of the process last saw them.
    MarketPrices::Update("rb2105", InstrumentPrices{3500, 3850, 3150});
    for (const Row& row : rows) {
        SetUp();
        OpenWithRules({{row.Key, row.Value}});
        EXPECT_EQ(Send(row.Passes), std::vector<std::string>()) << row.Key;
        EXPECT_EQ(Send(row.Refused), std::vector<std::string>{row.Code}) << row.Key;
        EXPECT_EQ(Trade->GetOpenParams().Configs.count("Stats.RiskRefused"), 1u);
    }
}

// Until the login's order and position answers came, the gate does not know
// what works: orders wait with "ErrRiskNotReady". Without rules nothing waits.
TEST_F(CTPTradeRisk, OrdersWaitForTheLoginsAnswers) {
    auto params = Params();
    params.Configs["Risk.MaxOrderVolume"] = "10";
    Trade->Open(params);
    Login();
    EXPECT_EQ(Send(Limit(DirectionType::Buy, 3400)), std::vector<std::string>{"ErrRiskNotReady"});
    ASSERT_TRUE(Eventually([&] { return Api().Count("ReqQryInvestorPosition") == 1; }));
    CThostFtdcOrderField resting{};
    SetText(resting.InstrumentID, "rb2105");
    SetText(resting.OrderRef, "5");
    resting.FrontID = 3;
    resting.SessionID = 4;
    resting.Direction = '1';
    resting.LimitPrice = 3450;
    resting.VolumeTotalOriginal = 1;
    resting.VolumeTotal = 1;
    resting.OrderStatus = '3';
    Trade->OnRspQryOrder(&resting, nullptr, Api().Last("ReqQryOrder").RequestID, true);
    ASSERT_TRUE(Eventually([&] { return Api().Count("ReqQryExecOrder") == 1; })); // the chain's follow-up
    Trade->OnRspQryExecOrder(nullptr, nullptr, Api().Last("ReqQryExecOrder").RequestID, true);
    EXPECT_EQ(Send(Limit(DirectionType::Buy, 3400)), std::vector<std::string>{"ErrRiskNotReady"});
    Trade->OnRspQryInvestorPosition(nullptr, nullptr, Api().Last("ReqQryInvestorPosition").RequestID, true);
    EXPECT_EQ(Send(Limit(DirectionType::Buy, 3400)), std::vector<std::string>());

    SetUp();
    OpenAndLogin();
    EXPECT_EQ(Send(Limit(DirectionType::Buy, 3400, 1000)), std::vector<std::string>());
    EXPECT_EQ(Api().Count("ReqQryOrder"), 0u) << "no rule, no query";
}

// While the halt file exists, every working order is cancelled and every new
// order refused; once it is gone, orders go again.
TEST_F(CTPTradeRisk, TheHaltFileCancelsWhatWorksAndRefusesWhatComes) {
    const std::string haltFile = Folder.Path() + "/halt";
    auto params = Params();
    params.Configs["Risk.HaltFile"] = haltFile;
    Trade->Open(params);
    Login();
    EXPECT_EQ(Api().Count("ReqQryOrder"), 0u) << "the halt file alone asks nothing";
    EXPECT_EQ(Send(Limit(DirectionType::Buy, 3400)), std::vector<std::string>());
    EXPECT_EQ(Send(Limit(DirectionType::Sell, 3600)), std::vector<std::string>());

    std::ofstream(haltFile).put('\n');
    ASSERT_TRUE(Eventually([&] { return Api().Count("ReqOrderAction") == 2; }));
    EXPECT_EQ(Send(Limit(DirectionType::Sell, 3600)), std::vector<std::string>{"ErrRiskHalted"});
    EXPECT_TRUE(Eventually([&] { return Trade->GetOpenParams().Configs.at("Stats.Halted") == "1"; }));

    std::remove(haltFile.c_str());
    ASSERT_TRUE(Eventually([&] {
        Order order = Limit(DirectionType::Buy, 3400);
        Trade->OrderAction(order);
        return Api().Count("ReqOrderInsert") == 3;
    }));
    EXPECT_EQ(Api().Count("ReqOrderAction"), 2u) << "the halt's cancels went once";
}

// The host's cancels count toward the limit of the instrument like any program's.
TEST_F(CTPTradeRisk, TheHostsCancelsAreCounted) {
    OpenWithRules({{"Risk.MaxCancelsPerInstrument", "1"}});
    Order cancel = Limit(DirectionType::Buy, 3400);
    cancel.ActionType = ActionType::Cancel;
    cancel.OrderRef = "7";
    cancel.OrderID = "  17";
    cancel.FrontID = 7;
    cancel.SessionID = 99;
    Trade->OrderAction(cancel);
    EXPECT_EQ(Api().Count("ReqOrderAction"), 1u);
    Listener.Clear();
    Trade->OrderAction(cancel);
    EXPECT_EQ(Api().Count("ReqOrderAction"), 1u) << "the refused cancel reached the front";
    EXPECT_EQ(Listener.Notes(), (std::vector<Note>{{N::OrderAction, R::Failed, {"ErrRiskCancels"}}}));
    EXPECT_TRUE(Eventually([&] { return Trade->GetOpenParams().Configs.at("Stats.MaxCancelsToday") == "1"; }));
}
