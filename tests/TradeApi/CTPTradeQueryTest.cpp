/*
 * Tests of the CTP trade adapter's query path, driven through TradeFixture. Each test opens and
 * logs in, calls a host query, then calls the adapter's OnRspQry callbacks directly, as the front
 * would. It checks the requests the fake API recorded (Api().Count, Api().Last) and the notes and
 * lists the Listener collected. Order queries chain into an exercise-order query, and instrument
 * queries into margin-rate and then commission-rate queries. The pause before each step of a chain
 * shows up in Trade->Pauses. A per-kind guard refuses a second query of a kind until the first is
 * answered, refused or stopped.
 */
#include "TradeApi/TradeFixture.h"
#include "support/Eventually.h"

#include <algorithm>
#include <cmath>
#include <condition_variable>
#include <thread>

using namespace Tesmora::TradeApi;
using namespace Tesmora::Testing;

namespace {

using N = NotifyType;
using R = NotifyResult;

// Builds a zero-initialised CTP order row where only instrument, exchange and reference vary. The
// other fields are fixed, so the rows of a test differ only in what it checks.
CThostFtdcOrderField CtpOrder(const char* instrument, const char* exchange, const char* ref) {
    CThostFtdcOrderField order{};
    SetText(order.InstrumentID, instrument);
    SetText(order.ExchangeID, exchange);
    SetText(order.OrderRef, ref);
    SetText(order.OrderSysID, "  1234");
    order.FrontID = 7;
    order.SessionID = 99;
    order.LimitPrice = 3500;
    order.VolumeTotalOriginal = 2;
    order.OrderStatus = '3';
    return order;
}

// The multiplier of 10 comes back as the delivered instrument's VolumeMultiple of 10.0.
CThostFtdcInstrumentField CtpInstrument(const char* id) {
    CThostFtdcInstrumentField instrument{};
    SetText(instrument.InstrumentID, id);
    SetText(instrument.ExchangeID, "SHFE");
    instrument.VolumeMultiple = 10;
    return instrument;
}

} // namespace

using CTPTradeQuery = TradeFixture;

// Before Open, a query fails at once with ErrNotOpened. After login, every request carries the
// broker and investor IDs from the fixture's parameters, along with the host's filters.
TEST_F(CTPTradeQuery, QueriesBeforeOpenAreRefusedAndRequestsCarryTheFilters) {
    Trade->QueryPosition(QueryParams());
    EXPECT_EQ(Listener.Notes().back(), (Note{N::QueryPosition, R::Failed, {"ErrNotOpened"}}));
    OpenAndLogin();
    QueryParams params;
    params.ExchangeID = "SHFE";
    params.InstrumentID = "rb2105";
    Trade->QueryOrder(params);
    Trade->QueryTrade(params);
    Trade->QueryPosition(params);
    Trade->QueryAccount(params);
    const auto order = Api().Last("ReqQryOrder").As<CThostFtdcQryOrderField>();
    EXPECT_STREQ(order.BrokerID, "9999");
    EXPECT_STREQ(order.InvestorID, "1001");
    EXPECT_STREQ(order.ExchangeID, "SHFE");
    EXPECT_STREQ(order.InstrumentID, "rb2105");
    const auto trade = Api().Last("ReqQryTrade").As<CThostFtdcQryTradeField>();
    EXPECT_STREQ(trade.ExchangeID, "SHFE");
    const auto position = Api().Last("ReqQryInvestorPosition").As<CThostFtdcQryInvestorPositionField>();
    EXPECT_STREQ(position.InstrumentID, "rb2105");
    EXPECT_STREQ(position.ExchangeID, ""); // positions are not filtered by exchange
    const auto account = Api().Last("ReqQryTradingAccount").As<CThostFtdcQryTradingAccountField>();
    EXPECT_STREQ(account.InvestorID, "1001");

    // One query of a kind at a time: the next goes once the first is answered.
    Trade->QueryTrade(params);
    // The refusal sends nothing to the API, so the recorded ReqQryTrade count stays at one.
    EXPECT_EQ(Listener.Notes().back(), (Note{N::QueryTrade, R::Failed, {"ErrTooManyRequests"}}));
    EXPECT_EQ(Api().Count("ReqQryTrade"), 1u);
    // A last packet with no row, answering the recorded request's ID, ends the first query and
    // frees the trade kind.
    Trade->OnRspQryTrade(nullptr, nullptr, Api().Last("ReqQryTrade").RequestID, true);
    // The fake returns -3 from its next ReqQryTrade. The adapter reports that as
    // ErrTooManyRequests and puts the raw return value, as text, in ProviderCode.
    Api().QueueResult("ReqQryTrade", -3);
    Trade->QueryTrade(params);
    const auto refused = Listener.Notifications().back();
    EXPECT_EQ(ToNote(refused), (Note{N::QueryTrade, R::Failed, {"ErrTooManyRequests"}}));
    EXPECT_EQ(refused.Errors[0].ProviderCode, "-3");
}

// Rows with one request ID build up across packets, and only the last packet (flag true) ends the
// order step. The exercise-order follow-up filters on the exchange and instrument of that last
// row, DCE and m2109-C-3000 here, not the first.
TEST_F(CTPTradeQuery, OrderQueryIsFollowedByTheExerciseOrdersOfItsLastOrder) {
    OpenAndLogin();
    Listener.Clear();
    Trade->QueryOrder(QueryParams());
    auto first = CtpOrder("rb2105", "SHFE", "1");
    auto second = CtpOrder("cu2106", "SHFE", "2");
    auto last = CtpOrder("m2109-C-3000", "DCE", "3");
    Trade->OnRspQryOrder(&first, nullptr, 1, false);
    Trade->OnRspQryOrder(&second, nullptr, 1, false);
    Trade->OnRspQryOrder(&last, nullptr, 1, true);
    // One pause of 1000 ms comes between the order answer and the exercise-order request.
    EXPECT_EQ(Trade->Pauses, (std::vector<std::chrono::milliseconds>{std::chrono::milliseconds(1000)}));
    EXPECT_TRUE(Listener.OrderLists.empty()); // nothing until the exercise orders are in
    // The follow-up request comes after the pause, so it is polled for rather than checked at
    // once.
    ASSERT_TRUE(Eventually([&] { return Api().Count("ReqQryExecOrder") == 1; }));
    const auto exec = Api().Last("ReqQryExecOrder").As<CThostFtdcQryExecOrderField>();
    EXPECT_STREQ(exec.ExchangeID, "DCE");
    EXPECT_STREQ(exec.InstrumentID, "m2109-C-3000");
    EXPECT_STREQ(exec.InvestorID, "1001");

    CThostFtdcExecOrderField exercise{};
    SetText(exercise.InstrumentID, "m2109-C-3000");
    SetText(exercise.ExecOrderRef, "8");
    exercise.ExecResult = '0';
    // The exercise row is appended after the three order rows, giving four in arrival order. Its
    // ExecResult '0' becomes ExecResult::OK and its kind Exercise.
    Trade->OnRspQryExecOrder(&exercise, nullptr, 2, true);

    // The whole chain yields one QueryOrder success note; the exercise-order answer adds none of
    // its own.
    EXPECT_EQ(Listener.Notes(), (std::vector<Note>{{N::QueryOrder, R::Success, {}}}));
    ASSERT_EQ(Listener.OrderLists.size(), 1u);
    const auto& orders = Listener.OrderLists[0];
    ASSERT_EQ(orders.size(), 4u);
    EXPECT_EQ(orders[0].OrderRef, "1");
    EXPECT_EQ(orders[2].OrderRef, "3");
    EXPECT_EQ(orders[3].OrderKind, OrderKind::Exercise);
    EXPECT_EQ(orders[3].ExecResult, ExecResult::OK);
}

// A last packet with a null row delivers an empty list straight away, with no pause and no
// exercise-order request, since there is no last row to take filters from.
TEST_F(CTPTradeQuery, OrderQueryWithoutOrdersDeliversAnEmptyListAtOnce) {
    OpenAndLogin();
    Listener.Clear();
    Trade->QueryOrder(QueryParams());
    Trade->OnRspQryOrder(nullptr, nullptr, 1, true);
    EXPECT_EQ(Listener.Notes(), (std::vector<Note>{{N::QueryOrder, R::Success, {}}}));
    ASSERT_EQ(Listener.OrderLists.size(), 1u);
    EXPECT_TRUE(Listener.OrderLists[0].empty());
    EXPECT_EQ(Api().Count("ReqQryExecOrder"), 0u);
    EXPECT_TRUE(Trade->Pauses.empty());
}

// No QueryTrade is issued here: the callbacks are fed without a pending query. The error arrives
// on the last packet of request 1 after row T1.
TEST_F(CTPTradeQuery, TradeQueryErrorKeepsRowsForTheNextQuery) {
    OpenAndLogin();
    Listener.Clear();
    CThostFtdcTradeField first{};
    SetText(first.TradeID, "T1");
    CThostFtdcTradeField second{};
    SetText(second.TradeID, "T2");
    auto error = RspInfo(90, "query failed");
    Trade->OnRspQryTrade(&first, nullptr, 1, false);
    Trade->OnRspQryTrade(nullptr, &error, 1, true);
    // The provider code 90 maps to no named error, so the note carries ErrUndefined, and no list
    // is delivered.
    EXPECT_EQ(Listener.Notes(), (std::vector<Note>{{N::QueryTrade, R::Failed, {"ErrUndefined"}}}));
    EXPECT_TRUE(Listener.TradeLists.empty());

    // The buffered T1 was not dropped by the error. The next last packet, although for request 2,
    // delivers T1 then T2.
    Trade->OnRspQryTrade(&second, nullptr, 2, true);
    ASSERT_EQ(Listener.TradeLists.size(), 1u);
    ASSERT_EQ(Listener.TradeLists[0].size(), 2u);
    EXPECT_EQ(Listener.TradeLists[0][0].TradeID, "T1");
    EXPECT_EQ(Listener.TradeLists[0][1].TradeID, "T2");
}

// Each CTP row becomes one record, split by PositionDate. For the '1' row, TodayVolume is
// TodayPosition 4 and YesterdayVolume is Position 10 minus 4, so 6. For the '2' row, the whole
// Position 10 counts as yesterday's and today's is 0.
TEST_F(CTPTradeQuery, PositionRowsAreDeliveredOneRecordEach) {
    OpenAndLogin();
    CThostFtdcInvestorPositionField today{};
    SetText(today.InstrumentID, "rb2105");
    today.PositionDate = '1';
    today.Position = 10;
    today.TodayPosition = 4;
    today.PosiDirection = '2';
    CThostFtdcInvestorPositionField history = today;
    history.PositionDate = '2';
    Trade->OnRspQryInvestorPosition(&today, nullptr, 1, false);
    Trade->OnRspQryInvestorPosition(&history, nullptr, 1, true);
    ASSERT_EQ(Listener.PositionLists.size(), 1u);
    ASSERT_EQ(Listener.PositionLists[0].size(), 2u);
    EXPECT_EQ(Listener.PositionLists[0][0].TodayVolume, 4);
    EXPECT_EQ(Listener.PositionLists[0][0].YesterdayVolume, 6);
    EXPECT_EQ(Listener.PositionLists[0][1].TodayVolume, 0);
    EXPECT_EQ(Listener.PositionLists[0][1].YesterdayVolume, 10);
}

// Only the row of the last packet is delivered: Balance 1000000, not the early 1.
TEST_F(CTPTradeQuery, AccountAnswerActsOnlyOnTheLastPacket) {
    OpenAndLogin();
    Listener.Clear();
    CThostFtdcTradingAccountField early{};
    early.Balance = 1;
    CThostFtdcTradingAccountField last{};
    last.Balance = 1000000;
    last.Available = 900000;
    Trade->OnRspQryTradingAccount(&early, nullptr, 1, false);
    Trade->OnRspQryTradingAccount(&last, nullptr, 1, true);
    EXPECT_EQ(Listener.Notes(), (std::vector<Note>{{N::QueryAccount, R::Success, {}}}));
    ASSERT_EQ(Listener.Accounts.size(), 1u);
    EXPECT_EQ(Listener.Accounts[0].Balance, 1000000);
    EXPECT_EQ(Listener.Accounts[0].Available, 900000);

    // A last packet without a row fails with ErrNullResponce rather than delivering an empty
    // account.
    Trade->OnRspQryTradingAccount(nullptr, nullptr, 2, true);
    EXPECT_EQ(Listener.Notes().back(), (Note{N::QueryAccount, R::Failed, {"ErrNullResponce"}}));
}

// While an instrument chain runs, any second instrument query is refused, whatever its filter. The
// answer keeps only instruments matching the filter, so rb2110 is dropped.
TEST_F(CTPTradeQuery, InstrumentChainMergesRatesAndGuardsAgainstOverlap) {
    OpenAndLogin();
    Listener.Clear();
    QueryParams params;
    params.InstrumentID = "rb2105";
    Trade->QueryInstrument(params);
    QueryParams other;
    other.InstrumentID = "cu2106";
    Trade->QueryInstrument(other);
    EXPECT_EQ(Listener.Notes(), (std::vector<Note>{{N::QueryInstrument, R::Failed, {"ErrTooManyRequests"}}}));
    EXPECT_EQ(Api().Count("ReqQryInstrument"), 1u);
    EXPECT_STREQ(Api().Last("ReqQryInstrument").As<CThostFtdcQryInstrumentField>().InstrumentID, "rb2105");

    auto wanted = CtpInstrument("rb2105");
    auto unrelated = CtpInstrument("rb2110");
    Trade->OnRspQryInstrument(&unrelated, nullptr, 1, false);
    Trade->OnRspQryInstrument(&wanted, nullptr, 1, true);
    // The margin-rate request follows after a pause, asks for hedge flag '1' and carries the
    // investor ID.
    ASSERT_TRUE(Eventually([&] { return Api().Count("ReqQryInstrumentMarginRate") == 1; }));
    const auto margin = Api().Last("ReqQryInstrumentMarginRate").As<CThostFtdcQryInstrumentMarginRateField>();
    EXPECT_STREQ(margin.InstrumentID, "rb2105");
    EXPECT_EQ(margin.HedgeFlag, '1');
    EXPECT_STREQ(margin.InvestorID, "1001");

    CThostFtdcInstrumentMarginRateField speculation{};
    SetText(speculation.InstrumentID, "rb2105");
    speculation.HedgeFlag = '1';
    speculation.LongMarginRatioByMoney = 0.1;
    speculation.ShortMarginRatioByVolume = 5;
    CThostFtdcInstrumentMarginRateField later = speculation;
    later.LongMarginRatioByMoney = 0.9;
    CThostFtdcInstrumentMarginRateField unknownHedge = speculation;
    unknownHedge.HedgeFlag = '5';
    unknownHedge.LongMarginRatioByVolume = 77;
    // Of two rows for hedge flag '1', the first is kept (0.1, not 0.9). The row with flag '5'
    // fills no margin set, so the arbitrage and hedge margins stay NaN.
    Trade->OnRspQryInstrumentMarginRate(&speculation, nullptr, 2, false);
    Trade->OnRspQryInstrumentMarginRate(&later, nullptr, 2, false);
    Trade->OnRspQryInstrumentMarginRate(&unknownHedge, nullptr, 2, true);
    ASSERT_TRUE(Eventually([&] { return Api().Count("ReqQryInstrumentCommissionRate") == 1; }));
    EXPECT_STREQ(Api()
                     .Last("ReqQryInstrumentCommissionRate")
                     .As<CThostFtdcQryInstrumentCommissionRateField>()
                     .InstrumentID,
                 "rb2105");

    // Each commission row's CloseRatioByVolume is ten times its OpenRatioByMoney, so the delivered
    // values show which row was applied.
    auto commission = [](const char* id, double open) {
        CThostFtdcInstrumentCommissionRateField rate{};
        SetText(rate.InstrumentID, id);
        rate.OpenRatioByMoney = open;
        rate.CloseRatioByVolume = open * 10;
        return rate;
    };
    auto tooLong = commission("rb21050", 0.5); // no instrument starts with it
    auto product = commission("rb", 0.0001);
    auto exact = commission("rb2105", 0.0002); // comes second: the product's rate stays
    // A commission row applies to instruments whose ID starts with the row's ID. "rb21050" matches
    // none, and "rb" matches rb2105 first. Its 0.0001 gives a CloseRatioByVolume of 0.001.
    Trade->OnRspQryInstrumentCommissionRate(&tooLong, nullptr, 3, false);
    Trade->OnRspQryInstrumentCommissionRate(&product, nullptr, 3, false);
    Trade->OnRspQryInstrumentCommissionRate(&exact, nullptr, 3, true);

    // Two pauses of 1200 ms are recorded, one before the margin request and one before the
    // commission request.
    EXPECT_EQ(Trade->Pauses, (std::vector<std::chrono::milliseconds>(2, std::chrono::milliseconds(1200))));
    EXPECT_EQ(Listener.Notes().back(), (Note{N::QueryInstrument, R::Success, {}}));
    ASSERT_EQ(Listener.InstrumentLists.size(), 1u);
    ASSERT_EQ(Listener.InstrumentLists[0].size(), 1u);
    const Instrument& instrument = Listener.InstrumentLists[0][0];
    EXPECT_EQ(instrument.InstrumentID, "rb2105");
    EXPECT_EQ(instrument.VolumeMultiple, 10.0);
    EXPECT_EQ(instrument.SpeculationMargin.LongRatioByMoney, 0.1); // the first rate wins
    EXPECT_EQ(instrument.SpeculationMargin.ShortRatioByVolume, 5);
    EXPECT_TRUE(std::isnan(instrument.ArbitrageMargin.LongRatioByVolume));
    EXPECT_TRUE(std::isnan(instrument.HedgeMargin.LongRatioByVolume));
    EXPECT_EQ(instrument.OpenRatioByMoney, 0.0001);
    EXPECT_EQ(instrument.CloseRatioByVolume, 0.001);
    EXPECT_EQ(instrument.CloseTodayRatioByMoney, 0.0); // a zero from the front is a set value

    // The guard is free again.
    Trade->QueryInstrument(other);
    // Delivery frees the guard, so the cu2106 query that was refused earlier now goes out.
    EXPECT_EQ(Api().Count("ReqQryInstrument"), 2u);
}

// Failed or empty rate steps are reported with their own notes, and the chain still goes on to
// deliver the instrument.
TEST_F(CTPTradeQuery, MarginErrorStillLeadsToCommissionAndDelivery) {
    OpenAndLogin();
    QueryParams params;
    params.InstrumentID = "rb2105";
    Trade->QueryInstrument(params);
    auto instrument = CtpInstrument("rb2105");
    Trade->OnRspQryInstrument(&instrument, nullptr, 1, true);
    // Cleared here so that only the notes of the rate steps and the delivery are compared.
    Listener.Clear();
    auto error = RspInfo(12, "no rates");
    ASSERT_TRUE(Eventually([&] { return Api().Count("ReqQryInstrumentMarginRate") == 1; }));
    // One callback carrying both an error and no row gives two failed margin notes: the error's
    // ErrUndefined and the null row's ErrNullResponce.
    Trade->OnRspQryInstrumentMarginRate(nullptr, &error, 2, true);
    ASSERT_TRUE(Eventually([&] { return Api().Count("ReqQryInstrumentCommissionRate") == 1; }));
    Trade->OnRspQryInstrumentCommissionRate(nullptr, nullptr, 3, true);
    EXPECT_EQ(Listener.Notes(), (std::vector<Note>{{N::QueryMarginRate, R::Failed, {"ErrUndefined"}},
                                                   {N::QueryMarginRate, R::Failed, {"ErrNullResponce"}},
                                                   {N::QueryCommissionRate, R::Failed, {"ErrNullResponce"}},
                                                   {N::QueryInstrument, R::Success, {}}}));
    ASSERT_EQ(Listener.InstrumentLists.size(), 1u);
    ASSERT_EQ(Listener.InstrumentLists[0].size(), 1u);
    // With no commission row applied, the rate stays NaN rather than zero.
    EXPECT_TRUE(std::isnan(Listener.InstrumentLists[0][0].OpenRatioByMoney));
}

// An empty filter names no instrument: the chain runs and delivers none. Its
// chain is one like any other: a second query waits for its end.
TEST_F(CTPTradeQuery, EmptyInstrumentQueryDeliversAnEmptyList) {
    OpenAndLogin();
    Trade->QueryInstrument(QueryParams());
    Trade->QueryInstrument(QueryParams());
    EXPECT_EQ(Api().Count("ReqQryInstrument"), 1u);
    EXPECT_EQ(Listener.Notes().back(), (Note{N::QueryInstrument, R::Failed, {"ErrTooManyRequests"}}));
    auto instrument = CtpInstrument("rb2105");
    // The rb2105 row matches no filter and is dropped, yet the chain still runs its margin and
    // commission steps before delivering the empty list.
    Trade->OnRspQryInstrument(&instrument, nullptr, 1, true);
    ASSERT_TRUE(Eventually([&] { return Api().Count("ReqQryInstrumentMarginRate") == 1; }));
    Trade->OnRspQryInstrumentMarginRate(nullptr, nullptr, 2, true);
    ASSERT_TRUE(Eventually([&] { return Api().Count("ReqQryInstrumentCommissionRate") == 1; }));
    Trade->OnRspQryInstrumentCommissionRate(nullptr, nullptr, 3, true);
    ASSERT_EQ(Listener.InstrumentLists.size(), 1u);
    EXPECT_TRUE(Listener.InstrumentLists[0].empty());
}

// Both an error answer and a request the API refuses end the chain, so the next instrument query
// is sent.
TEST_F(CTPTradeQuery, InstrumentErrorFreesTheGuard) {
    OpenAndLogin();
    QueryParams params;
    params.InstrumentID = "rb2105";
    Trade->QueryInstrument(params);
    auto error = RspInfo(16, "unknown instrument");
    Trade->OnRspQryInstrument(nullptr, &error, 1, true);
    EXPECT_EQ(Listener.Notes().back(), (Note{N::QueryInstrument, R::Failed, {"ErrUndefined"}}));
    Trade->QueryInstrument(params);
    EXPECT_EQ(Api().Count("ReqQryInstrument"), 2u);
    // A refused request frees it too.
    Trade->OnRspQryInstrument(nullptr, nullptr, 2, true);
    // The -3 applies to the third ReqQryInstrument. Because that refusal frees the guard, the
    // fourth query goes out too, for a count of four.
    Api().QueueResult("ReqQryInstrument", -3);
    Trade->QueryInstrument(params);
    Trade->QueryInstrument(params);
    EXPECT_EQ(Api().Count("ReqQryInstrument"), 4u);
}

// Close runs on the host thread while the callback thread waits inside the
// chain; the chain then stops with "ErrNotOpened" and delivers nothing.
TEST_F(CTPTradeQuery, CloseDuringAChainWaitStopsTheChain) {
    // The OnPause hook blocks the callback thread inside the chain's pause until the host thread
    // has closed. This pins Close between the instrument answer and the margin request.
    OpenAndLogin();
    std::mutex mutex;
    std::condition_variable changed;
    bool pausing = false, closed = false;
    // It sets pausing and then waits for closed, both under the same mutex. The host thread waits
    // on pausing before it closes.
    Trade->OnPause = [&](std::chrono::milliseconds) {
        std::unique_lock<std::mutex> lock(mutex);
        pausing = true;
        changed.notify_all();
        changed.wait(lock, [&] { return closed; });
    };
    QueryParams params;
    params.InstrumentID = "rb2105";
    Trade->QueryInstrument(params);
    auto instrument = CtpInstrument("rb2105");
    std::thread callback([&] { Trade->OnRspQryInstrument(&instrument, nullptr, 1, true); });
    {
        std::unique_lock<std::mutex> lock(mutex);
        changed.wait(lock, [&] { return pausing; });
    }
    Trade->Close();
    {
        std::lock_guard<std::mutex> guard(mutex);
        closed = true;
        changed.notify_all();
    }
    callback.join();
    // After the pause the chain sees the adapter closed, fails with ErrNotOpened, sends no margin
    // request and delivers nothing.
    EXPECT_EQ(Listener.Notes().back(), (Note{N::QueryInstrument, R::Failed, {"ErrNotOpened"}}));
    EXPECT_EQ(Apis.back()->Count("ReqQryInstrumentMarginRate"), 0u);
    EXPECT_TRUE(Listener.InstrumentLists.empty());

    // The same for the order chain.
    Trade->Open(Params());
    Login();
    // Both threads are joined, so the flags can be reset without the mutex before the order chain
    // is paused the same way.
    closed = false;
    pausing = false;
    Trade->QueryOrder(QueryParams());
    auto order = CtpOrder("rb2105", "SHFE", "1");
    std::thread orders([&] { Trade->OnRspQryOrder(&order, nullptr, 1, true); });
    {
        std::unique_lock<std::mutex> lock(mutex);
        changed.wait(lock, [&] { return pausing; });
    }
    Trade->Close();
    {
        std::lock_guard<std::mutex> guard(mutex);
        closed = true;
        changed.notify_all();
    }
    orders.join();
    EXPECT_EQ(Listener.Notes().back(), (Note{N::QueryOrder, R::Failed, {"ErrNotOpened"}}));
    EXPECT_TRUE(Listener.OrderLists.empty());

    // The stopped instrument chain left nothing behind: the next one delivers its own instrument only.
    Trade->Open(Params());
    Login();
    params.InstrumentID = "au2106";
    Trade->QueryInstrument(params);
    auto gold = CtpInstrument("au2106");
    Trade->OnRspQryInstrument(&gold, nullptr, 1, true);
    // Null margin and commission rows still let the instrument be delivered. Only au2106 is
    // delivered, so nothing of the stopped rb2105 chain was kept.
    Trade->OnRspQryInstrumentMarginRate(nullptr, nullptr, 2, true);
    Trade->OnRspQryInstrumentCommissionRate(nullptr, nullptr, 3, true);
    ASSERT_EQ(Listener.InstrumentLists.size(), 1u);
    ASSERT_EQ(Listener.InstrumentLists[0].size(), 1u);
    EXPECT_EQ(Listener.InstrumentLists[0][0].InstrumentID, "au2106");
}

// With "QueryQueue" the host's queries wait for the allowance instead of
// failing: a kind asked while it waits or is under way goes out once, a query
// the API refuses is asked again, and Close answers what still waits.
TEST_F(CTPTradeQuery, QueuedQueriesAreCoalescedRetriedAndAnsweredOnClose) {
    // The short query interval keeps the refused-and-retried account query within Eventually's
    // polling.
    auto params = Params();
    params.Configs["QueryQueue"] = "1";
    Trade->Open(params);
    Login();
    Trade->SetQueryInterval(std::chrono::milliseconds(20));
    Listener.Clear();
    Api().QueueResult("ReqQryTradingAccount", -3);
    for (int i = 0; i < 3; ++i) {
        // Three asks while the first request is refused and retried lead to only two requests in
        // all: the refused one and its retry.
        Trade->QueryAccount(QueryParams());
    }
    ASSERT_TRUE(Eventually([&] { return Api().Count("ReqQryTradingAccount") == 2; }))
        << "refused once, asked again";
    CThostFtdcTradingAccountField account{};
    account.Balance = 1000;
    // A single answer gives one success note, which stands for all three asks.
    Trade->OnRspQryTradingAccount(&account, nullptr, 0, true);
    EXPECT_EQ(Listener.Notes(), (std::vector<Note>{{N::QueryAccount, R::Success, {}}}));
    EXPECT_TRUE(Listener.Notes().size() == 1 && Api().Count("ReqQryTradingAccount") == 2)
        << "the three asks were served by one query";

    // Asked again after its answer: a new query.
    Trade->QueryAccount(QueryParams());
    // After the answer the kind is free again, so this ask sends a third request, which stays
    // unanswered.
    ASSERT_TRUE(Eventually([&] { return Api().Count("ReqQryTradingAccount") == 3; }));
    // Under way when the adapter closes: the host is told.
    Listener.Clear();
    Trade->QueryTrade(QueryParams());
    ASSERT_TRUE(Eventually([&] { return Api().Count("ReqQryTrade") == 1; }));
    // Close answers each kind still under way, the unanswered account query and the trade query,
    // with exactly one ErrNotOpened note each.
    Trade->Close();
    const auto notes = Listener.Notes();
    EXPECT_EQ(std::count(notes.begin(), notes.end(), Note{N::QueryAccount, R::Failed, {"ErrNotOpened"}}), 1);
    EXPECT_EQ(std::count(notes.begin(), notes.end(), Note{N::QueryTrade, R::Failed, {"ErrNotOpened"}}), 1);
}

// Without the key the host sees refusals as before.
TEST_F(CTPTradeQuery, WithoutTheQueueARefusedHostQueryFailsAsBefore) {
    // Without the QueryQueue key, one refusal from the API fails the host's query at once, with no
    // retry.
    OpenAndLogin();
    Listener.Clear();
    Api().QueueResult("ReqQryTrade", -3);
    Trade->QueryTrade(QueryParams());
    EXPECT_EQ(Listener.Notes(), (std::vector<Note>{{N::QueryTrade, R::Failed, {"ErrTooManyRequests"}}}));
    EXPECT_EQ(Api().Count("ReqQryTrade"), 1u);
}
