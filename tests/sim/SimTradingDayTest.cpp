// A trading day on the simulated front: option premiums, exercises,
// trading phases and the settlement that rolls into the next day.
#include "sim/SettlementStatement.h"
#include "sim/SimClients.h"

#include <algorithm>
#include <atomic>
#include <memory>
#include <numeric>

using namespace Tesmora;
using namespace Tesmora::Testing;

namespace {

// Short names for the direction and offset flags that the orders below pass to
// TraderClient::Order.
constexpr char Buy = THOST_FTDC_D_Buy;
constexpr char Sell = THOST_FTDC_D_Sell;
constexpr char Open = THOST_FTDC_OF_Open;
constexpr char Close = THOST_FTDC_OF_Close;
constexpr const char* Call = "m2109-C-3000"; // on m2109, 10 a lot, 1 a lot in fees, writers 2000 a lot
// Tolerance for money checks in EXPECT_NEAR: half a cent, so sums of prices times multipliers
// still match after floating-point rounding.
constexpr double Cent = 0.005;

// Connects a TraderClient to the front's trade port and logs in, failing the test if the login
// fails; the defaults are account 1001.
std::unique_ptr<TraderClient> LoggedIn(Sim::SimFront& front, const std::string& user = "1001",
                                       const std::string& password = "123456") {
    auto client = std::make_unique<TraderClient>(front.TradePort());
    client->LoginOrFail(user, password);
    return client;
}

// A missing instrument fails the check, and a zeroed quote is returned.
CThostFtdcDepthMarketDataField QuoteOf(Sim::SimFront& front, const char* instrument) {
    CThostFtdcDepthMarketDataField quote{};
    EXPECT_TRUE(front.CurrentQuote(instrument, quote));
    return quote;
}

// Price times volume over an order's fills.
// What the fills of an order of `volume` lots cost. The order's last return
// goes out before its last fill's, so the fills are awaited.
double Spent(TraderClient& client, const std::string& ref, int volume) {
    double amount = 0;
    EXPECT_TRUE(Eventually([&] {
        // Each poll starts over from zero, so fills counted on an earlier poll are not added
        // twice.
        amount = 0;
        int filled = 0;
        for (const auto& trade : client.TradeReturns(ref)) {
            amount += trade.Price * trade.Volume;
            filled += trade.Volume;
        }
        // The amount is complete only once the fills add up to the volume; for example, fills of 1
        // lot at 3010 and 1 at 3012 for a volume of 2 give 6022.
        return filled == volume;
    }));
    return amount;
}

// Waits for the front to end the connection at its day change, then logs in to the new day.
void LogInAgain(TraderClient& client, const std::string& password) {
    // The first connection already counts as one OnFrontConnected, so a second one means the
    // client has reconnected after the day change.
    ASSERT_TRUE(client.Spi.WaitForCount("OnFrontDisconnected", 1));
    ASSERT_TRUE(client.Spi.WaitForCount("OnFrontConnected", 2));
    client.LoginOrFail(client.User, password);
}

// The InstrumentStatus of each OnRtnInstrumentStatus the client has seen, in the order they
// arrived.
std::vector<char> Statuses(TraderClient& client) {
    std::vector<char> statuses;
    for (const SpiCall& call : client.Spi.Named("OnRtnInstrumentStatus")) {
        statuses.push_back(call.As<CThostFtdcInstrumentStatusField>().InstrumentStatus);
    }
    return statuses;
}

// Each test gets its own front, started before the test body runs; a failed start stops the test
// in SetUp.
class SimDay : public ::testing::Test {
protected:
    SimDay() : Front(TestConfig()) {}
    void SetUp() override { ASSERT_TRUE(Front.Start()); }

    CThostFtdcDepthMarketDataField Quote(const char* instrument) { return QuoteOf(Front, instrument); }

    Sim::SimFront Front;
};

} // namespace

TEST_F(SimDay, AnOptionBuyerPaysThePremiumTheSellerReceivesItAndAWriterHoldsMargin) {
    auto client = LoggedIn(Front);
    const auto offered = Quote(Call);
    // Buying at the best ask fills the one lot at that price, which the checks below take as the
    // premium paid.
    client->Insert(client->Order(Call, Buy, Open, offered.AskPrice1, 1));
    client->WaitForStatus("1", THOST_FTDC_OST_AllTraded);
    const auto bought = client->Account();
    // With an ask of 50, the premium is 50 times the multiplier of 10, so CashIn is -500 and
    // Balance is 1000000 - 500 - 1 in fees = 999499.
    EXPECT_NEAR(bought.CashIn, -offered.AskPrice1 * 10, Cent);
    EXPECT_NEAR(bought.Balance, 1000000 - offered.AskPrice1 * 10 - 1, Cent);
    EXPECT_NEAR(bought.CurrMargin, 0, Cent) << "a buyer owes nothing beyond the premium";
    EXPECT_NEAR(bought.PositionProfit, 0, Cent) << "the premium is paid, not marked";

    const auto bid = Quote(Call).BidPrice1;
    // Order refs count up from 1 for each client, so this close is order "2".
    client->Insert(client->Order(Call, Sell, Close, bid, 1));
    client->WaitForStatus("2", THOST_FTDC_OST_AllTraded);
    const auto sold = client->Account();
    // Cash nets to the premium difference times 10, and Balance also loses two fees, one for each
    // lot traded.
    EXPECT_NEAR(sold.CashIn, (bid - offered.AskPrice1) * 10, Cent);
    EXPECT_NEAR(sold.Balance, 1000000 + (bid - offered.AskPrice1) * 10 - 2, Cent);
    EXPECT_NEAR(sold.CloseProfit, 0, Cent) << "the premiums already count once";

    // Writing an option receives the premium and holds it back with the margin per lot.
    const auto written = Quote(Call).BidPrice1;
    client->Insert(client->Order(Call, Sell, Open, written, 1));
    client->WaitForStatus("3", THOST_FTDC_OST_AllTraded);
    const auto writer = client->Account();
    EXPECT_NEAR(writer.CashIn, sold.CashIn + written * 10, Cent);
    // A writer's margin is the premium received plus 2000 a lot; for example, a bid of 40 gives
    // 400 + 2000 = 2400.
    EXPECT_NEAR(writer.CurrMargin, written * 10 + 2000, Cent);
    EXPECT_NEAR(writer.Available, writer.Balance - writer.CurrMargin, Cent);
}

TEST_F(SimDay, AnExerciseIsAnsweredQueriedAndBecomesTheUnderlyingAtTheStrike) {
    auto client = LoggedIn(Front);
    const auto offered = Quote(Call);
    // Bidding at the fifth ask level lets the two lots fill across several levels; Spent then sums
    // what was actually paid.
    client->Insert(client->Order(Call, Buy, Open, offered.AskPrice5, 2));
    client->WaitForStatus("1", THOST_FTDC_OST_AllTraded);
    const double premium = Spent(*client, "1", 2) * 10;

    // Each request below must be refused with its ErrorID and must leave no exec order return
    // behind.
    const struct {
        const char* Instrument;
        int Volume;
        int ErrorID;
    } refused[] = {
        {Call, 3, 30},     // more than is held
        {"m2109", 1, 15},  // not an option
        {Call, 0, 15},     // no volume
        {"zz9999", 1, 16}, // no such instrument
    };
    for (const auto& request : refused) {
        const SpiCall answer =
            client->Last("OnRspExecOrderInsert", client->Exercise(request.Instrument, request.Volume));
        EXPECT_EQ(answer.ErrorID, request.ErrorID) << request.Instrument << " " << request.Volume;
    }
    EXPECT_TRUE(client->Spi.Named("OnRtnExecOrder").empty());

    client->Exercise(Call, 1);
    ASSERT_TRUE(client->Spi.WaitForCount("OnRtnExecOrder", 1));
    const auto accepted = client->Spi.Named("OnRtnExecOrder")[0].As<CThostFtdcExecOrderField>();
    // Before settlement, the exercise is accepted but not yet carried out.
    EXPECT_EQ(accepted.ExecResult, THOST_FTDC_OER_NoExec);
    EXPECT_EQ(accepted.Volume, 1);
    EXPECT_STRNE(accepted.ExecOrderSysID, "");
    // The query must list exactly the one accepted exercise, under the same system ID as its
    // return.
    const auto queried = client->Query("OnRspQryExecOrder", &CThostFtdcTraderApi::ReqQryExecOrder,
                                       CThostFtdcQryExecOrderField{});
    ASSERT_EQ(queried.size(), 1u);
    EXPECT_STREQ(queried[0].As<CThostFtdcExecOrderField>().ExecOrderSysID, accepted.ExecOrderSysID);
    // The exercised lot is held back: only the other one can still be sold.
    const int tooMany = client->Insert(client->Order(Call, Sell, Close, Quote(Call).BidPrice1, 2));
    // Selling two lots while one is under exercise gets the same ErrorID 30 as exercising more
    // than is held.
    EXPECT_EQ(client->Last("OnRspOrderInsert", tooMany).ErrorID, 30);

    // The last price is read before Settle, and the checks below take it as m2109's settlement
    // price.
    const double settlement = Quote("m2109").LastPrice;
    Front.Settle();
    // Settlement carries out the exercise and sends a second exec order return with the result OK.
    ASSERT_TRUE(client->Spi.WaitForCount("OnRtnExecOrder", 2));
    EXPECT_EQ(client->Spi.Named("OnRtnExecOrder")[1].As<CThostFtdcExecOrderField>().ExecResult,
              THOST_FTDC_OER_OK);
    // Settle ends the day, so the client must reconnect and log in before it queries the new day.
    LogInAgain(*client, "123456");

    const auto future = client->Positions("m2109");
    ASSERT_EQ(future.size(), 1u);
    EXPECT_EQ(future[0].PosiDirection, THOST_FTDC_PD_Long);
    EXPECT_EQ(future[0].Position, 1);
    EXPECT_NEAR(future[0].PositionCost, settlement * 10, Cent);
    const auto option = client->Positions(Call);
    ASSERT_EQ(option.size(), 1u);
    EXPECT_EQ(option[0].Position, 1);
    // The lot opened at the strike is marked to the settlement price.
    EXPECT_NEAR(client->Account().PreBalance, 1000000 - premium - 2 + (settlement - 3000) * 10, Cent);
}

TEST_F(SimDay, TheDayRollSettlesAndEachAccountStartsTheNextDayFromItsOwnFills) {
    auto first = LoggedIn(Front, "1001", "123456");
    auto second = LoggedIn(Front, "1002", "pass2");
    // The trading day before the roll, to compare with the next one and to look for in the
    // statement.
    const std::string day = first->Session.TradingDay;

    const auto rb = Quote("rb2105");
    first->Insert(first->Order("rb2105", Buy, Open, rb.AskPrice3, 2));
    first->WaitForStatus("1", THOST_FTDC_OST_AllTraded);
    first->Insert(first->Order("m2109", Sell, Open, Quote("m2109").BidPrice3, 1));
    first->WaitForStatus("2", THOST_FTDC_OST_AllTraded);
    // Bidding 50 below the best bid leaves order "3" resting, so the roll has a working order to
    // expire.
    first->Insert(first->Order("rb2105", Buy, Open, rb.BidPrice1 - 50, 1));
    first->WaitForStatus("3", THOST_FTDC_OST_NoTradeQueueing);
    second->Insert(second->Order("IF2106", Buy, Open, Quote("IF2106").AskPrice3, 1));
    second->WaitForStatus("1", THOST_FTDC_OST_AllTraded);
    // Five ticks move the prices, so the settlement prices differ from the fill prices and the
    // marks to market are not zero.
    for (int step = 0; step < 5; ++step) {
        Front.Tick();
    }
    const double rbSettle = Quote("rb2105").LastPrice;
    const double mSettle = Quote("m2109").LastPrice;
    const double ifSettle = Quote("IF2106").LastPrice;
    // Fill costs in money: rb and m fills times a multiplier of 10, IF fills times 300; Spent
    // already includes the volume.
    const double rbCost = Spent(*first, "1", 2) * 10;
    const double mCost = Spent(*first, "2", 1) * 10;
    const double ifCost = Spent(*second, "1", 1) * 300;
    // rb: 1e-4 of the value to open; m: 1.5 a lot; IF: 2.3e-5 of the value.
    const double firstBalance =
        1000000 + (rbSettle * 20 - rbCost) + (mCost - mSettle * 10) - rbCost * 1e-4 - 1.5;
    const double secondBalance = 1000000 + (ifSettle * 300 - ifCost) - ifCost * 2.3e-5;

    Front.Settle();
    first->WaitForStatus("3", THOST_FTDC_OST_Canceled); // working orders expire
    // The last status pushed before the disconnect closes trading.
    EXPECT_EQ(Statuses(*first).back(), THOST_FTDC_IS_Closed);
    LogInAgain(*first, "123456");
    LogInAgain(*second, "pass2");
    const std::string next = first->Session.TradingDay;
    // The trading days are compared as strings.
    EXPECT_GT(next, day);
    EXPECT_EQ(std::string(second->Session.TradingDay), next);
    // Five instruments, each pushed at the first login, at the close and at the second login, make
    // 15.
    ASSERT_TRUE(first->Spi.WaitForCount("OnRtnInstrumentStatus", 15)); // at each login and at the close
    EXPECT_EQ(Statuses(*first).back(), THOST_FTDC_IS_Continous) << "the next day trades again";

    const auto account = first->Account();
    EXPECT_STREQ(account.TradingDay, next.c_str());
    EXPECT_NEAR(account.PreBalance, firstBalance, Cent);
    EXPECT_NEAR(account.Balance, firstBalance, Cent) << "the new day starts from the settlement prices";
    EXPECT_NEAR(account.Commission, 0, Cent);
    EXPECT_NEAR(account.FrozenMargin, 0, Cent);
    // Margin is held on settlement values: 10% of rb's 2 lots * 10 and 8% of m's 1 lot * 10; the
    // expired order leaves nothing frozen.
    EXPECT_NEAR(account.CurrMargin, rbSettle * 20 * 0.10 + mSettle * 10 * 0.08, Cent);
    EXPECT_NEAR(second->Account().PreBalance, secondBalance, Cent);

    const auto rows = first->Positions("rb2105");
    ASSERT_EQ(rows.size(), 1u);
    // The two lots bought on the old day are now history: all of them yesterday's, none today's,
    // and their cost is reset to the settlement value.
    EXPECT_EQ(rows[0].PositionDate, THOST_FTDC_PSD_History);
    EXPECT_EQ(rows[0].Position, 2);
    EXPECT_EQ(rows[0].YdPosition, 2);
    EXPECT_EQ(rows[0].TodayPosition, 0);
    EXPECT_NEAR(rows[0].PositionCost, rbSettle * 20, Cent);
    // An empty query still answers once, with a record that carries no data.
    EXPECT_EQ(first->Query("OnRspQryOrder", &CThostFtdcTraderApi::ReqQryOrder, CThostFtdcQryOrderField{})
                  .front()
                  .HasData,
              false)
        << "the orders were the old day's";

    // The statement in GBK, as fronts send it.
    const std::string statement = Utf8(first->Statement());
    EXPECT_NE(statement.find("交易结算单"), std::string::npos) << statement;
    EXPECT_NE(statement.find(day), std::string::npos);
    char balance[32];
    // Formatted to two decimals so that the balance can be searched for in the statement text.
    std::snprintf(balance, sizeof balance, "%.2f", firstBalance);
    EXPECT_NE(statement.find(balance), std::string::npos) << statement;
    // Without a day, Statement returns the last settled day's statement.
    EXPECT_EQ(first->Statement(day), first->Statement());
    EXPECT_TRUE(first->Statement(next).empty()) << "the new day is not settled yet";

    // SHFE: yesterday's lots close by a plain close or close-yesterday, never by close-today.
    const double bid = Quote("rb2105").BidPrice1;
    // Refused orders still take a ref, so this one is "4" and the two closes below are "5" and
    // "6".
    const int closeToday = first->Insert(first->Order("rb2105", Sell, THOST_FTDC_OF_CloseToday, bid, 1));
    EXPECT_EQ(first->Last("OnRspOrderInsert", closeToday).ErrorID, 30);
    first->Insert(first->Order("rb2105", Sell, Close, bid - 10, 1));
    first->Insert(first->Order("rb2105", Sell, THOST_FTDC_OF_CloseYesterday, bid - 10, 1));
    first->WaitForStatus("5", THOST_FTDC_OST_AllTraded);
    first->WaitForStatus("6", THOST_FTDC_OST_AllTraded);
    // Once both lots are closed, the position may be gone or listed with zero lots.
    EXPECT_TRUE(first->Positions("rb2105").empty() || first->Positions("rb2105")[0].Position == 0);
}

// Trading phases on a clock the test moves: one morning session and a settlement in the afternoon.
TEST(SimClock, StatusIsPushedOnEveryPhaseChangeAndOrdersWaitForContinuousTrading) {
    // Seconds since midnight, which the front reads through TimeOfDay; the test starts at 08:00,
    // before any trading span.
    std::atomic<int> clock{8 * 3600};
    Sim::SimConfig config = TestConfig();
    // One span from 09:00 to 11:30, and settlement at 15:30.
    config.TradingSpans = {{9 * 3600, 11 * 3600 + 30 * 60}};
    config.SettleAt = 15 * 3600 + 30 * 60;
    config.TimeOfDay = [&clock] { return clock.load(); };
    Sim::SimFront front(config);
    ASSERT_TRUE(front.Start());
    auto client = LoggedIn(front);
    const std::string day = client->Session.TradingDay;
    // Checks that exactly count statuses have arrived and that the last five, one per instrument,
    // all show status; count must be at least 5.
    const auto statusesAre = [&](size_t count, char status) {
        EXPECT_TRUE(client->Spi.WaitForCount("OnRtnInstrumentStatus", count));
        const auto statuses = Statuses(*client);
        EXPECT_EQ(statuses.size(), count);
        EXPECT_EQ(std::count(statuses.end() - 5, statuses.end(), status), 5) << "all five instruments";
    };
    statusesAre(5, THOST_FTDC_IS_Closed); // after the login
    const auto still = QuoteOf(front, "rb2105");
    front.Tick();
    // A tick outside the spans leaves the traded volume unchanged.
    EXPECT_EQ(QuoteOf(front, "rb2105").Volume, still.Volume) << "the market stands outside trading";
    const int early = client->Insert(client->Order("rb2105", Buy, Open, still.BidPrice1, 1));
    // A refused order still takes ref "1", so the resting order below is "3".
    EXPECT_EQ(client->Last("OnRspOrderInsert", early).ErrorID, 27);

    // At 08:57, just before the span, the instruments move to before-trading.
    clock = 8 * 3600 + 57 * 60;
    front.Tick();
    statusesAre(10, THOST_FTDC_IS_BeforeTrading);
    const int before = client->Insert(client->Order("rb2105", Buy, Open, still.BidPrice1, 1));
    EXPECT_EQ(client->Last("OnRspOrderInsert", before).ErrorID, 27);

    clock = 9 * 3600;
    front.Tick();
    statusesAre(15, THOST_FTDC_IS_Continous);
    client->Insert(client->Order("rb2105", Buy, Open, QuoteOf(front, "rb2105").BidPrice1 - 50, 1));
    client->WaitForStatus("3", THOST_FTDC_OST_NoTradeQueueing);

    // The end of the span closes trading, but it does not cancel the resting order.
    clock = 11 * 3600 + 30 * 60;
    front.Tick();
    statusesAre(20, THOST_FTDC_IS_Closed);
    EXPECT_TRUE(client->OrderReturns("3").back().OrderStatus == THOST_FTDC_OST_NoTradeQueueing)
        << "a working order waits out the break";

    // Once SettleAt has passed, the next tick settles: the working order expires and the day
    // rolls.
    clock = 15 * 3600 + 31 * 60; // past the settlement time
    front.Tick();
    client->WaitForStatus("3", THOST_FTDC_OST_Canceled);
    LogInAgain(*client, "123456");
    EXPECT_GT(std::string(client->Session.TradingDay), day);
}

// The statement travels in records of 500 bytes: a two-byte GBK character never straddles two.
TEST(SimStatement, PartsNeverSplitACharacterAndJoinToTheWholeText) {
    const std::string character = "\xbd\xe1"; // one GBK character
    // For example, three two-byte characters at size 5: two fit in 4 bytes, and a third would make
    // 6, so the parts are 4 and 2.
    const struct {
        std::string Text;
        size_t Size;
        std::vector<size_t> Lengths;
    } cases[] = {
        {"", 4, {}},
        {"abcd", 4, {4}},
        {"abcde", 4, {4, 1}},
        {"abc" + character, 4, {3, 2}},            // the character does not fit behind "abc"
        {"ab" + character + character, 4, {4, 2}}, // it does behind "ab"
        {character + character + character, 5, {4, 2}},
        {"a\xbd", 4, {2}}, // a lead byte cut off at the end stays with what came before
    };
    // Each text is split at its size; the checks cover both the part lengths and that joining the
    // parts gives the text back unchanged.
    for (const auto& item : cases) {
        const auto parts = Sim::SplitStatement(item.Text, item.Size);
        std::vector<size_t> lengths;
        std::string joined;
        for (const std::string& part : parts) {
            lengths.push_back(part.size());
            joined += part;
        }
        EXPECT_EQ(lengths, item.Lengths) << item.Text;
        EXPECT_EQ(joined, item.Text);
    }
}
