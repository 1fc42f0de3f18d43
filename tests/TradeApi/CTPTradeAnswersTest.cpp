// Every query answered with its own rows: a query asked again while its answer
// is delivered, a connection lost in the middle of an answer or a chain, and a
// demand that races Close.
#include "TradeApi/CTP/QueryPacer.h"
#include "TradeApi/TradeFixture.h"
#include "support/Eventually.h"

#include <atomic>
#include <new>

using namespace Tesmora::TradeApi;
using namespace Tesmora::Testing;

namespace {

using CTPTradeAnswers = TradeFixture;

// Asks for the account again from inside the account's answer, once, as a
// program that keeps its figures fresh does.
class AsksAgainInTheAnswer : public RecordingTradeListener {
public:
    explicit AsksAgainInTheAnswer(ITrade& trade) : Trade(trade) {}
    void OnQueryAccount(const Account& account) override {
        RecordingTradeListener::OnQueryAccount(account);
        if (!Asked.exchange(true)) {
            Trade.QueryAccount(QueryParams());
        }
    }

private:
    ITrade& Trade;
    std::atomic<bool> Asked{false};
};

} // namespace

TEST_F(CTPTradeAnswers, AQueryAskedAgainWhileItsAnswerIsDeliveredGoesOutAgain) {
    auto params = Params();
    params.Configs["QueryQueue"] = "1";
    Trade->Open(params);
    Login();
    AsksAgainInTheAnswer listener(*Trade);
    Trade->SetListener(&listener);
    Trade->QueryAccount(QueryParams());
    ASSERT_TRUE(Eventually([&] { return Api().Count("ReqQryTradingAccount") == 1; }));
    CThostFtdcTradingAccountField account{};
    Trade->OnRspQryTradingAccount(&account, nullptr, 1, true);
    EXPECT_TRUE(Eventually([&] { return Api().Count("ReqQryTradingAccount") == 2; }))
        << "the second ask was folded into the answer already given";
    Trade->SetListener(&Listener);
}

TEST_F(CTPTradeAnswers, RowsGatheredBeforeADropAreNotCountedTwice) {
    OpenAndLogin();
    CThostFtdcTradeField first{};
    SetText(first.TradeID, "T1");
    CThostFtdcTradeField second{};
    SetText(second.TradeID, "T2");
    Trade->QueryTrade(QueryParams());
    Trade->OnRspQryTrade(&first, nullptr, 1, false); // more to come, then the connection goes
    Trade->OnFrontDisconnected(0x1001);
    Login();
    Listener.Clear();
    Trade->QueryTrade(QueryParams());
    Trade->OnRspQryTrade(&first, nullptr, 2, false);
    Trade->OnRspQryTrade(&second, nullptr, 2, true);
    ASSERT_EQ(Listener.TradeLists.size(), 1u);
    EXPECT_EQ(Listener.TradeLists[0].size(), 2u) << "T1 once, T2 once";
}

// An instrument chain the connection cut off, or whose follow-up the API
// refused for good, lets the next instrument query go.
TEST_F(CTPTradeAnswers, AnInstrumentChainThatCannotGoOnFreesItsGuard) {
    OpenAndLogin();
    QueryParams rebar;
    rebar.InstrumentID = "rb2105";
    Trade->QueryInstrument(rebar);
    Trade->OnFrontDisconnected(0x1001);
    Login();
    Listener.Clear();
    Trade->QueryInstrument(rebar);
    EXPECT_EQ(Api().Count("ReqQryInstrument"), 2u) << "not refused as busy";

    CThostFtdcInstrumentField instrument{};
    SetText(instrument.InstrumentID, "rb2105");
    Api().QueueResult("ReqQryInstrumentMarginRate", -1);
    Trade->OnRspQryInstrument(&instrument, nullptr, 3, true);
    EXPECT_EQ(Listener.Notes().back(),
              (Note{NotifyType::QueryInstrument, NotifyResult::Failed, {"ErrNetwork"}}));
    Trade->QueryInstrument(rebar);
    EXPECT_EQ(Api().Count("ReqQryInstrument"), 3u);
}

// The host's own query of a kind the pacer has under way would go out beside
// it, and the two answers would mix: it is refused as the front would refuse
// it for its pace.
TEST_F(CTPTradeAnswers, AHostQueryBesideThePacersOfItsKindIsRefused) {
    OpenAndLogin();
    ASSERT_TRUE(Trade->ProxyQuery(Tesmora::FTD::QueryKind::Account, QueryParams()));
    ASSERT_TRUE(Eventually([&] { return Api().Count("ReqQryTradingAccount") == 1; }));
    Listener.Clear();
    Trade->QueryAccount(QueryParams());
    EXPECT_EQ(Listener.Notes(),
              (std::vector<Note>{{NotifyType::QueryAccount, NotifyResult::Failed, {"ErrTooManyRequests"}}}));
    EXPECT_EQ(Api().Count("ReqQryTradingAccount"), 1u);
    CThostFtdcTradingAccountField account{};
    Trade->OnRspQryTradingAccount(&account, nullptr, 4, true);
    Trade->QueryAccount(QueryParams());
    EXPECT_EQ(Api().Count("ReqQryTradingAccount"), 2u) << "the kind is free again after its answer";
}

// A demand that comes after Close dropped the demands (ProxyQuery saw the API
// a moment before) is refused at once rather than waiting for the next Open.
TEST(QueryPacer, ADemandAfterCloseIsRefusedUntilTheNextOpen) {
    QueryAllowance allowance;
    allowance.SetInterval(std::chrono::milliseconds(1));
    std::atomic<int> sent{0};
    QueryPacer pacer(
        allowance,
        [&](Tesmora::FTD::QueryKind, const QueryParams&) {
            ++sent;
            return 0;
        },
        [] { return true; });
    pacer.DropAll();
    EXPECT_FALSE(pacer.Demand(Tesmora::FTD::QueryKind::Account, QueryParams(), false));
    pacer.Reopen();
    EXPECT_TRUE(pacer.Demand(Tesmora::FTD::QueryKind::Account, QueryParams(), false));
    EXPECT_TRUE(Eventually([&] { return sent.load() == 1; }));
}

// A send that throws (out of memory, say) ends its demand with an error answer;
// the pacer's thread goes on with the next.
TEST(QueryPacer, ASendThatThrowsFailsItsDemandAndThePacerGoesOn) {
    QueryAllowance allowance;
    allowance.SetInterval(std::chrono::milliseconds(1));
    std::atomic<int> sent{0};
    std::atomic<int> failed{0};
    QueryPacer pacer(
        allowance,
        [&](Tesmora::FTD::QueryKind kind, const QueryParams&) {
            if (kind == Tesmora::FTD::QueryKind::Trade) {
                throw std::bad_alloc();
            }
            ++sent;
            return 0;
        },
        [] { return true; },
        [&](Tesmora::FTD::QueryKind kind, bool host) {
            EXPECT_EQ(kind, Tesmora::FTD::QueryKind::Trade);
            EXPECT_TRUE(host);
            ++failed;
        });
    EXPECT_TRUE(pacer.Demand(Tesmora::FTD::QueryKind::Trade, QueryParams(), true));
    EXPECT_TRUE(Eventually([&] { return failed.load() == 1; }));
    EXPECT_TRUE(pacer.Demand(Tesmora::FTD::QueryKind::Account, QueryParams(), false));
    EXPECT_TRUE(Eventually([&] { return sent.load() == 1; }));
    EXPECT_FALSE(pacer.Busy(Tesmora::FTD::QueryKind::Trade)) << "the failed kind is free";
}
