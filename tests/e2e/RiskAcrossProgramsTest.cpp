// The account's rules where every program's orders meet: unchanged CTP
// programs and the host of one gateway on the simulated front.
#include "TradeApi/CTP/CTPTrade.h"
#include "e2e/EndToEndFixture.h"
#include "e2e/ProxyClient.h"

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
