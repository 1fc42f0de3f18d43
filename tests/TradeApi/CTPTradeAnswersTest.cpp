// Every query answered with its own rows: a query asked again while its answer
// is delivered, a connection lost in the middle of an answer or a chain, and a
// demand that races Close.
#include "TradeApi/TradeFixture.h"
#include "support/Eventually.h"

#include <atomic>
#include <thread>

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

// Rows gathered before the connection drops, or before the adapter closes,
// never reach the answer of the query asked after.
TEST_F(CTPTradeAnswers, RowsGatheredBeforeADropAreNotCountedTwice) {
    for (const bool close : {false, true}) {
        SCOPED_TRACE(close ? "closed and opened" : "connection dropped");
        SetUp();
        OpenAndLogin();
        CThostFtdcTradeField first{};
        SetText(first.TradeID, "T1");
        CThostFtdcTradeField second{};
        SetText(second.TradeID, "T2");
        Trade->QueryTrade(QueryParams());
        Trade->OnRspQryTrade(&first, nullptr, 1, false); // more to come, then the connection goes
        if (close) {
            Trade->Close();
            Trade->Open(Params());
        } else {
            Trade->OnFrontDisconnected(0x1001);
        }
        Login();
        Listener.Clear();
        Trade->QueryTrade(QueryParams());
        Trade->OnRspQryTrade(&first, nullptr, 2, false);
        Trade->OnRspQryTrade(&second, nullptr, 2, true);
        ASSERT_EQ(Listener.TradeLists.size(), 1u);
        EXPECT_EQ(Listener.TradeLists[0].size(), 2u) << "T1 once, T2 once";
    }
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
    ASSERT_TRUE(Listener.WaitForNotification(NotifyType::QueryInstrument, NotifyResult::Failed));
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
    ASSERT_FALSE(Trade->ProxyQuery(Tesmora::FTD::QueryKind::Account, QueryParams(), 1).Refused);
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

// A paced query that the front answers with an error answer, rather than
// with its own answer, ends there: its askers get the front's error, and the
// kind is free for the next.
TEST_F(CTPTradeAnswers, AFrontErrorAnswerEndsThePacedQueryItAnswers) {
    auto params = Params();
    params.Configs["QueryQueue"] = "1";
    Trade->Open(params);
    Login();
    Listener.Clear();
    Trade->QueryAccount(QueryParams());
    ASSERT_TRUE(Eventually([&] { return Api().Count("ReqQryTradingAccount") == 1; }));
    auto error = RspInfo(90, "busy front");
    Trade->OnRspError(&error, Api().Last("ReqQryTradingAccount").RequestID, true);
    EXPECT_EQ(Listener.Notes(),
              (std::vector<Note>{{NotifyType::QueryAccount, NotifyResult::Failed, {"ErrUndefined"}}}));
    Trade->QueryAccount(QueryParams());
    EXPECT_TRUE(Eventually([&] { return Api().Count("ReqQryTradingAccount") == 2; }))
        << "the kind stayed in flight";
    // An error answer to anything else is the host's general error, as before.
    Trade->OnRspError(&error, 9999, true);
    EXPECT_EQ(Listener.Notes().back(), (Note{NotifyType::Error, NotifyResult::Failed, {"ErrUndefined"}}));
}

// A query whose answer does not come within "QueryDeadline" fails, the kind
// is free again, and the late answer is dropped rather than taken for the
// answer of the next query of the kind.
TEST_F(CTPTradeAnswers, AQueryPastItsDeadlineFailsAndItsLateAnswerIsDropped) {
    auto params = Params();
    params.Configs["QueryQueue"] = "1";
    params.Configs["QueryDeadline"] = "0.001";
    Trade->Open(params);
    Login();
    Listener.Clear();
    Trade->QueryTrade(QueryParams());
    ASSERT_TRUE(Listener.WaitForNotification(NotifyType::QueryTrade, NotifyResult::Failed));
    EXPECT_EQ(Listener.Notes(),
              (std::vector<Note>{{NotifyType::QueryTrade, NotifyResult::Failed, {"ErrQueryTimeout"}}}));
    const int late = Api().Last("ReqQryTrade").RequestID;

    Trade->SetQueryDeadline(std::chrono::hours(1));
    Listener.Clear();
    Trade->QueryTrade(QueryParams());
    ASSERT_TRUE(Eventually([&] { return Api().Count("ReqQryTrade") == 2; }));
    const int current = Api().Last("ReqQryTrade").RequestID;
    CThostFtdcTradeField stale{};
    SetText(stale.TradeID, "T1");
    Trade->OnRspQryTrade(&stale, nullptr, late, true);
    EXPECT_TRUE(Listener.TradeLists.empty()) << "the late answer was taken for the new query's";
    CThostFtdcTradeField fresh{};
    SetText(fresh.TradeID, "T2");
    Trade->OnRspQryTrade(&fresh, nullptr, current, true);
    ASSERT_EQ(Listener.TradeLists.size(), 1u);
    ASSERT_EQ(Listener.TradeLists[0].size(), 1u);
    EXPECT_EQ(Listener.TradeLists[0][0].TradeID, "T2");
}

// A chain's follow-up waits for its turn on the pacer's thread: the callback
// thread goes on at once, and order returns meanwhile are not held back.
TEST_F(CTPTradeAnswers, AChainWaitingForItsTurnHoldsNoCallbackBack) {
    OpenAndLogin();
    Trade->SetQueryInterval(std::chrono::hours(1));
    Trade->QueryOrder(QueryParams());
    CThostFtdcOrderField last{};
    SetText(last.InstrumentID, "rb2105");
    SetText(last.ExchangeID, "SHFE");
    SetText(last.OrderRef, "1");
    std::atomic<bool> returned{false};
    std::thread callback([&] {
        Trade->OnRspQryOrder(&last, nullptr, Api().Last("ReqQryOrder").RequestID, true);
        returned = true;
    });
    const bool wentOn = Eventually([&] { return returned.load(); });
    if (!wentOn) {
        Trade->Close(); // ends the old blocking wait, so that the thread can be joined
    }
    callback.join();
    EXPECT_TRUE(wentOn) << "the callback thread waited for the chain's turn";
    EXPECT_EQ(Api().Count("ReqQryExecOrder"), 0u) << "the follow-up went before its turn";
}
