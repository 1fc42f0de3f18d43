/*
 * Drives a running SimFront over its trade port with TraderClient objects and checks the rules it
 * serves. These cover logins and sessions, fills against the simulated quote levels, frozen and
 * used funds, cancels and refusals with their error IDs. They also cover closing offsets per
 * exchange, matching between investors, queries and concurrent use. Each test gets a fresh front
 * from the SimTrade fixture, started in SetUp with no market timer, so the market moves only when
 * a test calls Front.Tick(). Expectations read the current quote through Front.CurrentQuote first
 * and derive prices and volumes from it instead of fixing them.
 */
#include "sim/SimClients.h"

#include <atomic>
#include <functional>
#include <map>
#include <memory>
#include <set>
#include <thread>

using namespace Tesmora;
using namespace Tesmora::Testing;

namespace {

// Must match the accounts of TestConfig; Trader() looks users up here, and at() throws for any
// other name.
const std::map<std::string, std::string> Passwords = {
    {"1001", "123456"}, {"1002", "pass2"}, {"1003", "pass3"}};

constexpr char Buy = THOST_FTDC_D_Buy;
constexpr char Sell = THOST_FTDC_D_Sell;
constexpr char Open = THOST_FTDC_OF_Open;

class SimTrade : public ::testing::Test {
protected:
    // TestConfig() with no tick interval: the market stands still until a test calls Front.Tick().
    SimTrade() : Front(TestConfig()) {}
    // ASSERT here skips the test body when Start fails.
    void SetUp() override { ASSERT_TRUE(Front.Start()); }

    // Returned through unique_ptr because TraderClient can be neither copied nor moved; its
    // deleted copy operations suppress the implicit move.
    std::unique_ptr<TraderClient> Trader(const std::string& user = "1001") {
        auto client = std::make_unique<TraderClient>(Front.TradePort());
        client->LoginOrFail(user, Passwords.at(user));
        return client;
    }

    CThostFtdcDepthMarketDataField Quote(const char* instrument) {
        CThostFtdcDepthMarketDataField quote{};
        // False for an instrument the front does not list; the zeroed quote then returned makes
        // the caller's later checks fail as well.
        EXPECT_TRUE(Front.CurrentQuote(instrument, quote));
        return quote;
    }

    // Moves the market until the first ask level of each instrument holds at least `volume`.
    void AskVolumeAtLeast(std::initializer_list<const char*> instruments, int volume) {
        // At most 1000 steps, checking before each Tick, so a market that already offers the
        // volume is left as it is.
        for (int step = 0; step < 1000; ++step) {
            bool enough = true;
            for (const char* instrument : instruments) {
                // All instruments must qualify at the same step, since one that met it earlier may
                // have dropped below again.
                enough = enough && Quote(instrument).AskVolume1 >= volume;
            }
            if (enough) {
                return;
            }
            Front.Tick();
        }
        FAIL() << "the market never offered " << volume;
    }

    Sim::SimFront Front;
};

// Cancels an order. A refusal is answered; a cancel that succeeds is not, so
// it shows as the order's canceled return. Gives the refusal, or a call with
// ErrorID 0 for a success.
SpiCall Cancel(TraderClient& client, const std::string& orderSysID, const std::string& orderRef = "",
               int frontID = 0, int sessionID = 0) {
    // Counts canceled returns over the client's whole history, so only a rise after this request
    // means the cancel worked.
    const auto canceledReturns = [&] {
        size_t count = 0;
        for (const SpiCall& call : client.Spi.Named("OnRtnOrder")) {
            count += call.As<CThostFtdcOrderField>().OrderStatus == THOST_FTDC_OST_Canceled;
        }
        return count;
    };
    // Taken before the request is sent, so a canceled return arriving right after it is still
    // counted as new.
    const size_t before = canceledReturns();
    CThostFtdcInputOrderActionField action{};
    Utils::CopyText(action.BrokerID, "9999");
    Utils::CopyText(action.InvestorID, client.User);
    Utils::CopyText(action.UserID, client.User);
    Utils::CopyText(action.OrderSysID, orderSysID);
    Utils::CopyText(action.ExchangeID, "SHFE");
    Utils::CopyText(action.OrderRef, orderRef);
    // With OrderSysID empty, FrontID, SessionID and OrderRef together identify the order, as a
    // later test uses.
    action.FrontID = frontID;
    action.SessionID = sessionID;
    action.ActionFlag = THOST_FTDC_AF_Delete;
    const int id = ++client.RequestID;
    EXPECT_EQ(client.Api->ReqOrderAction(&action, id), 0);
    SpiCall answer;
    // Ends on an answer for this request ID, which is a refusal, or on a new canceled return,
    // which is a success and leaves answer default.
    EXPECT_TRUE(Eventually([&] {
        for (const SpiCall& call : client.Spi.Named("OnRspOrderAction")) {
            if (call.RequestID == id) {
                answer = call;
                return true;
            }
        }
        return canceledReturns() > before;
    }));
    return answer;
}

// Every refusal of one request, or none.
std::vector<SpiCall> InsertAnswers(TraderClient& client, int requestID) {
    // Empty when the insert was accepted, since an accepted order gets only returns, as a later
    // test checks.
    std::vector<SpiCall> answers;
    for (const SpiCall& call : client.Spi.Named("OnRspOrderInsert")) {
        if (call.RequestID == requestID) {
            answers.push_back(call);
        }
    }
    return answers;
}

// Sums lots over trade returns; an order filled at several levels or against several
// counterparties has more than one.
int TradedVolume(const std::vector<CThostFtdcTradeField>& trades) {
    int volume = 0;
    for (const auto& trade : trades) {
        volume += trade.Volume;
    }
    return volume;
}

} // namespace

TEST_F(SimTrade, LoginChecksTheCredentialsAndEveryLoginGetsItsOwnSession) {
    struct Case {
        const char* User;
        const char* Password;
        int ErrorID;
    };
    // A good login, a wrong password and an unknown user. Both failures get ErrorID 3 and the same
    // message.
    for (const Case& c : {Case{"1001", "123456", 0}, Case{"1001", "12345", 3}, Case{"4242", "123456", 3}}) {
        SCOPED_TRACE(std::string(c.User) + "/" + c.Password);
        TraderClient client(Front.TradePort());
        const SpiCall answer = client.Login(c.User, c.Password);
        EXPECT_EQ(answer.ErrorID, c.ErrorID);
        if (c.ErrorID != 0) {
            EXPECT_EQ(Utf8(answer.ErrorMsg), u8"CTP:不合法的登录");
            EXPECT_FALSE(answer.HasData);
            // Nothing but a login is served before one succeeds.
            const auto refused =
                client.Query("OnRspQryTradingAccount", &CThostFtdcTraderApi::ReqQryTradingAccount,
                             CThostFtdcQryTradingAccountField{});
            ASSERT_EQ(refused.size(), 1u);
            // ErrorID 4 marks a request before a successful login.
            EXPECT_EQ(refused[0].ErrorID, 4);
            EXPECT_FALSE(refused[0].HasData);
            continue;
        }
        const auto login = answer.As<CThostFtdcRspUserLoginField>();
        // Only the lengths are checked, the form of an eight-digit day and of an hh:mm:ss time.
        EXPECT_EQ(std::string(login.TradingDay).size(), 8u);
        EXPECT_EQ(std::string(login.LoginTime).size(), 8u);
        EXPECT_STREQ(login.SystemName, "Tesmora SimFront");
        EXPECT_STREQ(login.BrokerID, "9999");
        EXPECT_STREQ(login.UserID, "1001");
        EXPECT_EQ(login.FrontID, 1);
        EXPECT_NE(login.SessionID, 0);
        // "0" because this investor has inserted no order yet.
        EXPECT_STREQ(login.MaxOrderRef, "0");
    }

    // A second login of the same investor: its own session, the highest reference so far, and the
    // returns of the investor's orders from any session.
    auto first = Trader("1001");
    // Starting at 40 makes the first reference "41", which the second login must report as
    // MaxOrderRef.
    first->OrderRef = 40;
    const auto quote = Quote("rb2105");
    // Two below the best bid, so the buy cannot trade and rests.
    first->Insert(first->Order("rb2105", Buy, Open, quote.BidPrice1 - 2, 1));
    const auto resting = first->WaitForStatus("41", THOST_FTDC_OST_NoTradeQueueing);
    auto second = Trader("1001");
    EXPECT_NE(second->Session.SessionID, first->Session.SessionID);
    EXPECT_STREQ(second->Session.MaxOrderRef, "41");
    // The second session cancels, by OrderSysID, the order the first session placed; both sessions
    // then see the canceled return.
    EXPECT_EQ(Cancel(*second, resting.OrderSysID).ErrorID, 0);
    first->WaitForStatus("41", THOST_FTDC_OST_Canceled);
    second->WaitForStatus("41", THOST_FTDC_OST_Canceled);
}

TEST_F(SimTrade, SessionRequestsAreAnsweredAndLogoutEndsTheSession) {
    TraderClient client(Front.TradePort());
    CThostFtdcReqAuthenticateField authenticate{};
    Utils::CopyText(authenticate.BrokerID, "9999");
    Utils::CopyText(authenticate.UserID, "1001");
    Utils::CopyText(authenticate.AppID, "any_app");
    Utils::CopyText(authenticate.AuthCode, "anything");
    // IDs from 90 on are chosen by hand for calls that bypass the client's counter, well above the
    // few IDs it uses. Any app ID and code are accepted, and the answer echoes the AppID.
    ASSERT_EQ(client.Api->ReqAuthenticate(&authenticate, 90), 0);
    const SpiCall authenticated = client.Last("OnRspAuthenticate", 90);
    EXPECT_EQ(authenticated.ErrorID, 0);
    EXPECT_STREQ(authenticated.As<CThostFtdcRspAuthenticateField>().AppID, "any_app");

    client.LoginOrFail();
    CThostFtdcSettlementInfoConfirmField confirm{};
    Utils::CopyText(confirm.BrokerID, "9999");
    Utils::CopyText(confirm.InvestorID, "1001");
    Utils::CopyText(confirm.ConfirmDate, "20210104");
    ASSERT_EQ(client.Api->ReqSettlementInfoConfirm(&confirm, 91), 0);
    const SpiCall confirmed = client.Last("OnRspSettlementInfoConfirm", 91);
    EXPECT_EQ(confirmed.ErrorID, 0);
    // The confirmation echoes the date it was sent.
    EXPECT_STREQ(confirmed.As<CThostFtdcSettlementInfoConfirmField>().ConfirmDate, "20210104");

    const auto investor =
        client.Query("OnRspQryInvestor", &CThostFtdcTraderApi::ReqQryInvestor, CThostFtdcQryInvestorField{});
    ASSERT_EQ(investor.size(), 1u);
    EXPECT_STREQ(investor[0].As<CThostFtdcInvestorField>().InvestorID, "1001");
    // The investor name arrives in GBK and is converted for the comparison.
    EXPECT_EQ(Utf8(investor[0].As<CThostFtdcInvestorField>().InvestorName), u8"模拟投资者 1001");

    CThostFtdcUserLogoutField logout{};
    Utils::CopyText(logout.BrokerID, "9999");
    Utils::CopyText(logout.UserID, "1001");
    ASSERT_EQ(client.Api->ReqUserLogout(&logout, 92), 0);
    const SpiCall loggedOut = client.Last("OnRspUserLogout", 92);
    EXPECT_EQ(loggedOut.ErrorID, 0);
    EXPECT_STREQ(loggedOut.As<CThostFtdcUserLogoutField>().UserID, "1001");
    // After logout the same connection is refused with ErrorID 4, as before any login.
    const auto refused = client.Query("OnRspQryTradingAccount", &CThostFtdcTraderApi::ReqQryTradingAccount,
                                      CThostFtdcQryTradingAccountField{});
    ASSERT_EQ(refused.size(), 1u);
    EXPECT_EQ(refused[0].ErrorID, 4);
}

TEST_F(SimTrade, AFilledOrderChargesTheAccountAndClosingItRealisesTheProfit) {
    auto client = Trader();
    const auto before = Quote("rb2105");
    const double ask = before.AskPrice1;
    // At most the first ask level's volume, so the whole order fills at one price with a single
    // order return.
    const int volume = std::min(3, before.AskVolume1);
    client->Insert(client->Order("rb2105", Buy, Open, ask, volume));

    const auto filled = client->WaitForStatus("1", THOST_FTDC_OST_AllTraded);
    EXPECT_EQ(client->OrderReturns("1").size(), 1u) << "one fill, one return";
    EXPECT_EQ(filled.VolumeTraded, volume);
    EXPECT_EQ(filled.VolumeTotal, 0);
    EXPECT_NE(std::string(filled.OrderSysID), "");
    EXPECT_EQ(filled.FrontID, client->Session.FrontID);
    EXPECT_EQ(filled.SessionID, client->Session.SessionID);
    EXPECT_EQ(Utf8(filled.StatusMsg), u8"全部成交");
    ASSERT_TRUE(Eventually([&] { return client->TradeReturns("1").size() == 1; }));
    const auto trade = client->TradeReturns("1")[0];
    EXPECT_EQ(trade.Price, ask);
    EXPECT_EQ(trade.Volume, volume);
    EXPECT_EQ(trade.Direction, Buy);
    EXPECT_EQ(trade.OffsetFlag, Open);
    EXPECT_STREQ(trade.OrderSysID, filled.OrderSysID);
    EXPECT_NE(std::string(trade.TradeID), "");
    EXPECT_STREQ(trade.TradingDay, client->Session.TradingDay);
    EXPECT_EQ(std::string(trade.TradeTime).size(), 8u);
    EXPECT_EQ(Quote("rb2105").AskVolume1, before.AskVolume1 - volume) << "the fill takes the quote's volume";

    // rb2105: multiple 10, margin 10% of the value, commission 0.01% of it.
    const double last = before.LastPrice;
    // For example, an ask of 3500 and 3 lots give a value of 3500 * 10 * 3 = 105000, a margin of
    // 10500 and an open commission of 10.5.
    const double margin = ask * 10 * volume * 0.10;
    const double openCommission = ask * 10 * volume * 1e-4;
    // The open position is valued at the last price, not the bid: (last - ask) * 10 per lot.
    const double floating = (last - ask) * 10 * volume;
    auto account = client->Account();
    EXPECT_DOUBLE_EQ(account.PreBalance, 1000000.0);
    EXPECT_NEAR(account.CurrMargin, margin, 1e-6);
    EXPECT_NEAR(account.Commission, openCommission, 1e-6);
    EXPECT_NEAR(account.FrozenMargin, 0, 1e-6);
    EXPECT_NEAR(account.FrozenCommission, 0, 1e-6);
    EXPECT_NEAR(account.PositionProfit, floating, 1e-6);
    // Margin is not taken from Balance, only from Available; commission is taken from both.
    EXPECT_NEAR(account.Balance, 1000000.0 + floating - openCommission, 1e-6);
    EXPECT_NEAR(account.Available, account.Balance - margin, 1e-6);
    auto positions = client->Positions();
    ASSERT_EQ(positions.size(), 1u);
    EXPECT_STREQ(positions[0].InstrumentID, "rb2105");
    EXPECT_EQ(positions[0].PosiDirection, THOST_FTDC_PD_Long);
    // Opened today, so TodayPosition holds every lot and YdPosition none.
    EXPECT_EQ(positions[0].PositionDate, THOST_FTDC_PSD_Today);
    EXPECT_EQ(positions[0].Position, volume);
    EXPECT_EQ(positions[0].TodayPosition, volume);
    EXPECT_EQ(positions[0].YdPosition, 0);
    EXPECT_NEAR(positions[0].UseMargin, margin, 1e-6);
    EXPECT_DOUBLE_EQ(positions[0].PreSettlementPrice, 3500.0);

    const auto now = Quote("rb2105");
    const double bid = now.BidPrice1;
    // At most the first bid level's volume, so the close fills entirely at the bid.
    const int closing = std::min(volume, now.BidVolume1);
    // CloseToday because the lots were opened today; a plain close of rb2105 is refused in a later
    // test.
    client->Insert(client->Order("rb2105", Sell, THOST_FTDC_OF_CloseToday, bid, closing));
    client->WaitForStatus("2", THOST_FTDC_OST_AllTraded);
    const double closeProfit = (bid - ask) * 10 * closing;
    const double closeCommission = bid * 10 * closing * 1e-4;
    const int left = volume - closing;
    account = client->Account();
    EXPECT_NEAR(account.CloseProfit, closeProfit, 1e-6);
    EXPECT_NEAR(account.Commission, openCommission + closeCommission, 1e-6);
    // Margin is released per lot: closing 2 of 3 lots leaves a third of it.
    EXPECT_NEAR(account.CurrMargin, margin * left / volume, 1e-6);
    // The remaining lots are still valued at the last price read before the open, so the
    // investor's own fills do not move LastPrice.
    EXPECT_NEAR(account.Balance,
                1000000.0 + closeProfit + (last - ask) * 10 * left - openCommission - closeCommission, 1e-6);
    positions = client->Positions("rb2105");
    ASSERT_EQ(positions.size(), 1u);
    EXPECT_EQ(positions[0].Position, left);
    EXPECT_EQ(positions[0].CloseVolume, closing);
    EXPECT_NEAR(positions[0].CloseProfit, closeProfit, 1e-6);
}

TEST_F(SimTrade, ARestingOrderHoldsFundsUntilItIsCanceled) {
    auto client = Trader();
    // A second investor, to show a cancel cannot reach another investor's order.
    auto other = Trader("1002");
    // Below the bid, so the buy cannot trade and stays queued.
    const double price = Quote("rb2105").BidPrice1 - 2;
    client->Insert(client->Order("rb2105", Buy, Open, price, 2));
    const auto resting = client->WaitForStatus("1", THOST_FTDC_OST_NoTradeQueueing);
    EXPECT_EQ(Utf8(resting.StatusMsg), u8"未成交还在队列中");
    auto account = client->Account();
    // Frozen amounts use the order's own limit. At 3498 for 2 lots, margin is 3498 * 10 * 2 * 0.10
    // = 6996 and commission is 6.996.
    EXPECT_NEAR(account.FrozenMargin, price * 10 * 2 * 0.10, 1e-6);
    EXPECT_NEAR(account.FrozenCommission, price * 10 * 2 * 1e-4, 1e-6);
    // Nothing has traded, so Available is the starting funds less both frozen amounts.
    EXPECT_NEAR(account.Available, 1000000.0 - account.FrozenMargin - account.FrozenCommission, 1e-6);

    EXPECT_EQ(Cancel(*other, resting.OrderSysID).ErrorID, 25) << "another investor's order is unknown to him";
    EXPECT_EQ(Cancel(*client, resting.OrderSysID).ErrorID, 0);
    const auto canceled = client->WaitForStatus("1", THOST_FTDC_OST_Canceled);
    EXPECT_EQ(Utf8(canceled.StatusMsg), u8"已撤单");
    EXPECT_EQ(canceled.VolumeTraded, 0);
    account = client->Account();
    EXPECT_NEAR(account.FrozenMargin, 0, 1e-6);
    EXPECT_NEAR(account.FrozenCommission, 0, 1e-6);
    // Canceling frees everything the order froze, so Available is back to the full starting funds.
    EXPECT_NEAR(account.Available, 1000000.0, 1e-6);

    // Canceling an order that is already canceled is answered with 26, and the answer echoes the
    // action's OrderSysID.
    const SpiCall again = Cancel(*client, resting.OrderSysID);
    EXPECT_EQ(again.ErrorID, 26);
    EXPECT_EQ(Utf8(again.ErrorMsg), u8"CTP:报单已全成交或已撤销，不能再撤");
    EXPECT_STREQ(again.As<CThostFtdcInputOrderActionField>().OrderSysID, resting.OrderSysID);
    // An OrderSysID no order has gives 25, the same code as another investor's order.
    const SpiCall unknown = Cancel(*client, "987654");
    EXPECT_EQ(unknown.ErrorID, 25);
    EXPECT_EQ(Utf8(unknown.ErrorMsg), u8"CTP:撤单找不到相应报单");

    // Without an OrderSysID the reference of the inserting session finds the order.
    client->Insert(client->Order("rb2105", Buy, Open, price, 1));
    client->WaitForStatus("2", THOST_FTDC_OST_NoTradeQueueing);
    // The right reference and front with a session that does not exist find nothing: 25.
    EXPECT_EQ(Cancel(*client, "", "2", client->Session.FrontID, client->Session.SessionID + 1000).ErrorID,
              25);
    EXPECT_EQ(Cancel(*client, "", "2", client->Session.FrontID, client->Session.SessionID).ErrorID, 0);
    client->WaitForStatus("2", THOST_FTDC_OST_Canceled);
}

TEST_F(SimTrade, APartFilledOrderRestsAndFillsWhenTheMarketComesToIt) {
    auto client = Trader();
    const auto quote = Quote("rb2105");
    const int available = quote.AskVolume1;
    // Three lots more than the first ask level, so that level fills now and three lots rest at the
    // ask price.
    client->Insert(client->Order("rb2105", Buy, Open, quote.AskPrice1, available + 3));
    const auto part = client->WaitForStatus("1", THOST_FTDC_OST_PartTradedQueueing);
    EXPECT_EQ(part.VolumeTraded, available);
    EXPECT_EQ(part.VolumeTotal, 3);
    // The trade returns follow the order return.
    EXPECT_TRUE(Eventually([&] { return TradedVolume(client->TradeReturns("1")) == available; }));
    // Only the three unfilled lots still freeze margin, at the limit. At an ask of 3500 that is
    // 3500 * 10 * 3 * 0.10 = 10500.
    EXPECT_NEAR(client->Account().FrozenMargin, quote.AskPrice1 * 10 * 3 * 0.10, 1e-6);

    // The walk comes back to the order's price sooner or later; it then trades there.
    for (int step = 0; step < 2000; ++step) {
        Front.Tick();
    }
    client->WaitForStatus("1", THOST_FTDC_OST_AllTraded);
    ASSERT_TRUE(Eventually([&] { return TradedVolume(client->TradeReturns("1")) == available + 3; }));
    for (const auto& trade : client->TradeReturns("1")) {
        // Both the immediate and the later fills are at the order's limit, the first ask read
        // before inserting.
        EXPECT_EQ(trade.Price, quote.AskPrice1);
    }
    // Once fully traded, no margin stays frozen for the order.
    EXPECT_NEAR(client->Account().FrozenMargin, 0, 1e-6);
    const auto positions = client->Positions("rb2105");
    ASSERT_EQ(positions.size(), 1u);
    EXPECT_EQ(positions[0].Position, available + 3);
}

namespace {

// One way to send an order that must not rest: its price, time and volume conditions, and how it
// should end.
struct ImmediateCase {
    const char* Name;
    char PriceType;
    double TicksFromAsk; // limit orders
    char TimeCondition;
    char VolumeCondition;
    int ExtraVolume;    // beyond the quote's first level
    bool TakesTheLevel; // else nothing trades
    // The status of the order's last return, given as a raw char in the instantiation below.
    char FinalStatus;
};

// Lets gtest print a case by its name in failure messages instead of its raw bytes.
void PrintTo(const ImmediateCase& c, std::ostream* out) {
    *out << c.Name;
}

// The SimTrade fixture, run once per ImmediateCase.
class SimImmediateOrders : public SimTrade, public ::testing::WithParamInterface<ImmediateCase> {};

} // namespace

// Each case buys m2109 from a fresh client, so the order reference is "1". It checks the final
// return, the trades and that nothing stays frozen.
TEST_P(SimImmediateOrders, TradeWhatTheyMayAndCancelTheRest) {
    const ImmediateCase& c = GetParam();
    auto client = Trader();
    // Read before inserting; the expected traded volume and trade price derive from this quote.
    const auto quote = Quote("m2109");
    auto order =
        client->Order("m2109", Buy, Open, quote.AskPrice1 + c.TicksFromAsk, quote.AskVolume1 + c.ExtraVolume);
    order.OrderPriceType = c.PriceType;
    if (c.PriceType == THOST_FTDC_OPT_AnyPrice) {
        // A market order carries no limit price.
        order.LimitPrice = 0;
    }
    order.TimeCondition = c.TimeCondition;
    order.VolumeCondition = c.VolumeCondition;
    client->Insert(order);

    const auto last = client->WaitForStatus("1", c.FinalStatus);
    // A case that takes the level trades exactly the first ask level's volume, whatever the order
    // asked beyond it.
    const int traded = c.TakesTheLevel ? quote.AskVolume1 : 0;
    EXPECT_EQ(last.VolumeTraded, traded);
    EXPECT_EQ(last.VolumeTotal, order.VolumeTotalOriginal - traded);
    EXPECT_EQ(client->OrderReturns("1").back().OrderStatus, c.FinalStatus)
        << "nothing follows the final state";
    ASSERT_TRUE(Eventually([&] { return TradedVolume(client->TradeReturns("1")) == traded; }));
    for (const auto& trade : client->TradeReturns("1")) {
        EXPECT_EQ(trade.Price, quote.AskPrice1);
    }
    const auto account = client->Account();
    EXPECT_NEAR(account.FrozenMargin, 0, 1e-6) << "nothing of the order is left working";
    // m2109: multiple 10, margin 8% of the value.
    EXPECT_NEAR(account.CurrMargin, quote.AskPrice1 * 10 * traded * 0.08, 1e-6);
}

// clang-format off
INSTANTIATE_TEST_SUITE_P(Cases, SimImmediateOrders, ::testing::Values(
    ImmediateCase{"IocTakesTheLevel",       '2', 0,  '1', '1', 2, true,  '5'},
    ImmediateCase{"IocBelowTheMarket",      '2', -1, '1', '1', 0, false, '5'},
    ImmediateCase{"FokShortOfVolume",       '2', 0,  '1', '3', 1, false, '5'},
    ImmediateCase{"FokWithEnoughVolume",    '2', 0,  '1', '3', 0, true,  '0'},
    ImmediateCase{"FokAsGfdNeverRests",     '2', 0,  '3', '3', 1, false, '5'},
    ImmediateCase{"MarketOrderWithinVolume",  '1', 0, '1', '1', 0, true,  '0'}),
    [](const ::testing::TestParamInfo<ImmediateCase>& info) { return std::string(info.param.Name); });
// clang-format on

// A marketable order takes the simulated market's levels one after the other,
// each at its own price, as far as its limit reaches; a market order takes
// all five and cancels what they could not fill.
TEST_F(SimTrade, AMarketableOrderWalksTheLevelsAtEachLevelsPrice) {
    auto client = Trader();
    const auto quote = Quote("m2109");
    // One lot beyond the first two levels, so a limit at the third ask takes both levels whole and
    // one lot of the third.
    const int volume = quote.AskVolume1 + quote.AskVolume2 + 1;
    client->Insert(client->Order("m2109", Buy, Open, quote.AskPrice3, volume));
    client->WaitForStatus("1", THOST_FTDC_OST_AllTraded);
    ASSERT_TRUE(Eventually([&] { return TradedVolume(client->TradeReturns("1")) == volume; }));
    std::map<double, int> byPrice;
    for (const auto& trade : client->TradeReturns("1")) {
        byPrice[trade.Price] += trade.Volume;
    }
    // Summed per price, so neither the number of trade returns per level nor their order matters.
    EXPECT_EQ(byPrice, (std::map<double, int>{{quote.AskPrice1, quote.AskVolume1},
                                              {quote.AskPrice2, quote.AskVolume2},
                                              {quote.AskPrice3, 1}}));
    const auto taken = Quote("m2109");
    // The taken levels are emptied in the quote itself, and the third loses one lot.
    EXPECT_EQ(taken.AskVolume1, 0);
    EXPECT_EQ(taken.AskVolume2, 0);
    EXPECT_EQ(taken.AskVolume3, quote.AskVolume3 - 1);
    // m2109: multiple 10, margin 8% of the value of each fill.
    const double value =
        (quote.AskPrice1 * quote.AskVolume1 + quote.AskPrice2 * quote.AskVolume2 + quote.AskPrice3) * 10;
    EXPECT_NEAR(client->Account().CurrMargin, value * 0.08, 1e-6);

    // Every lot on the five bid levels. The market sell below asks for two more, which find
    // nothing and are canceled.
    const int bids =
        quote.BidVolume1 + quote.BidVolume2 + quote.BidVolume3 + quote.BidVolume4 + quote.BidVolume5;
    // Sell-open, so it need not close the long bought above.
    auto sell = client->Order("m2109", Sell, Open, 0, bids + 2);
    sell.OrderPriceType = THOST_FTDC_OPT_AnyPrice;
    sell.TimeCondition = THOST_FTDC_TC_IOC;
    client->Insert(sell);
    // An IOC market order that cannot fill in full ends canceled, with VolumeTraded equal to the
    // lots the bids held.
    const auto last = client->WaitForStatus("2", THOST_FTDC_OST_Canceled);
    EXPECT_EQ(last.VolumeTraded, bids);
    ASSERT_TRUE(Eventually([&] { return TradedVolume(client->TradeReturns("2")) == bids; }));
    std::set<double> prices;
    for (const auto& trade : client->TradeReturns("2")) {
        prices.insert(trade.Price);
    }
    // One trade price per bid level: all five were reached.
    EXPECT_EQ(prices, (std::set<double>{quote.BidPrice1, quote.BidPrice2, quote.BidPrice3, quote.BidPrice4,
                                        quote.BidPrice5}));
}

TEST_F(SimTrade, RefusedOrdersAreAnsweredWithTheReasonAndLeaveNoTrace) {
    auto client = Trader();
    const auto quote = Quote("rb2105");
    // Margin 10% and commission 0.01% of price * 10 per lot: the most lots the funds hold.
    const int affordableLots = int(1000000.0 / (quote.BidPrice1 * 10 * (0.10 + 1e-4)));
    struct Case {
        const char* Name;
        std::function<void(CThostFtdcInputOrderField&)> Change;
        int ErrorID;
        const char* Message;
    };
    // Each change breaks one rule of an otherwise valid one-lot buy at the bid. The prices 3746
    // and 3254 lie outside rb2105's price limits.
    const Case cases[] = {
        {"unknown instrument", [](auto& o) { Utils::CopyText(o.InstrumentID, "xx0000"); }, 16,
         u8"CTP:找不到合约"},
        {"no volume", [](auto& o) { o.VolumeTotalOriginal = 0; }, 15, u8"CTP:报单字段有误"},
        {"negative volume", [](auto& o) { o.VolumeTotalOriginal = -3; }, 15, u8"CTP:报单字段有误"},
        {"no direction", [](auto& o) { o.Direction = 'x'; }, 15, u8"CTP:报单字段有误"},
        {"force close", [](auto& o) { o.CombOffsetFlag[0] = THOST_FTDC_OF_ForceClose; }, 15,
         u8"CTP:报单字段有误"},
        {"price between ticks", [](auto& o) { o.LimitPrice += 0.5; }, 17,
         u8"CTP:报单价格不是最小变动价位的整数倍"},
        {"price between index ticks",
         [](auto& o) {
             Utils::CopyText(o.InstrumentID, "IF2106");
             // 5000.1 is off IF2106's price grid, so the tick check uses each instrument's own
             // tick size.
             o.LimitPrice = 5000.1;
         },
         17, u8"CTP:报单价格不是最小变动价位的整数倍"},
        {"above the upper limit", [](auto& o) { o.LimitPrice = 3746; }, 18, u8"CTP:报单价格超出涨跌停板"},
        {"below the lower limit", [](auto& o) { o.LimitPrice = 3254; }, 18, u8"CTP:报单价格超出涨跌停板"},
        {"more than the funds", [&](auto& o) { o.VolumeTotalOriginal = affordableLots + 1; }, 31,
         u8"CTP:资金不足"},
        {"closing nothing", [](auto& o) { o.CombOffsetFlag[0] = THOST_FTDC_OF_CloseToday; }, 30,
         u8"CTP:平仓量超过持仓量"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.Name);
        auto order = client->Order("rb2105", Buy, Open, quote.BidPrice1, 1);
        c.Change(order);
        // Insert stamps a new request ID, so each refusal is found by its own ID.
        const int id = client->Insert(order);
        const SpiCall answer = client->Last("OnRspOrderInsert", id);
        EXPECT_EQ(answer.ErrorID, c.ErrorID);
        EXPECT_EQ(Utf8(answer.ErrorMsg), c.Message);
        // A refusal echoes the input order, so its instrument and reference match what was sent.
        EXPECT_STREQ(answer.As<CThostFtdcInputOrderField>().InstrumentID, order.InstrumentID);
        EXPECT_STREQ(answer.As<CThostFtdcInputOrderField>().OrderRef, order.OrderRef);
        EXPECT_TRUE(client->OrderReturns(order.OrderRef).empty());
    }
    auto affordable = client->Order("rb2105", Buy, Open, quote.BidPrice1, affordableLots);
    const int id = client->Insert(affordable);
    // The largest affordable volume is accepted and rests at the bid, with no insert answer at
    // all.
    client->WaitForStatus(affordable.OrderRef, THOST_FTDC_OST_NoTradeQueueing);
    EXPECT_TRUE(InsertAnswers(*client, id).empty());
    // One order reference per session: a second order under it could not be canceled apart.
    auto duplicate = client->Order("rb2105", Buy, Open, quote.BidPrice1 - 5, 1);
    Utils::CopyText(duplicate.OrderRef, affordable.OrderRef);
    // 22: the reference was already used in this session.
    EXPECT_EQ(client->Last("OnRspOrderInsert", client->Insert(duplicate)).ErrorID, 22);
    // The first order under that reference still has its single return.
    EXPECT_EQ(client->OrderReturns(affordable.OrderRef).size(), 1u);
}

TEST_F(SimTrade, ClosingOrdersFollowTheExchangeAndHoldBackWhatTheyClose) {
    auto client = Trader();
    // Both opens of 2 lots at the first ask need that much there to fill completely.
    AskVolumeAtLeast({"rb2105", "m2109"}, 2);
    for (const char* instrument : {"rb2105", "m2109"}) {
        client->Insert(client->Order(instrument, Buy, Open, Quote(instrument).AskPrice1, 2));
    }
    client->WaitForStatus("1", THOST_FTDC_OST_AllTraded);
    client->WaitForStatus("2", THOST_FTDC_OST_AllTraded);

    struct Case {
        const char* Name;
        const char* Instrument;
        char Offset;
        int Volume;
        int ErrorID; // 0: accepted, and resting above the market
    };
    // The cases run in order and build on each other. The accepted CloseToday of 1 lot, reference
    // "5", holds back one of the two rb2105 lots, so the next close of 2 is refused. Likewise the
    // m2109 close of 2, reference "7", leaves none for the last case.
    const Case cases[] = {
        {"a plain close on SHFE takes yesterday's lots only", "rb2105", THOST_FTDC_OF_Close, 1, 30},
        {"nothing from yesterday", "rb2105", THOST_FTDC_OF_CloseYesterday, 1, 30},
        {"close today", "rb2105", THOST_FTDC_OF_CloseToday, 1, 0},
        {"the working close holds its lot back", "rb2105", THOST_FTDC_OF_CloseToday, 2, 30},
        {"elsewhere a plain close takes today's lots", "m2109", THOST_FTDC_OF_Close, 2, 0},
        {"and holds them back too", "m2109", THOST_FTDC_OF_Close, 1, 30},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.Name);
        // Five above the ask, so an accepted sell rests instead of trading.
        auto order = client->Order(c.Instrument, Sell, c.Offset, Quote(c.Instrument).AskPrice1 + 5, c.Volume);
        const int id = client->Insert(order);
        if (c.ErrorID != 0) {
            EXPECT_EQ(client->Last("OnRspOrderInsert", id).ErrorID, c.ErrorID);
        } else {
            client->WaitForStatus(order.OrderRef, THOST_FTDC_OST_NoTradeQueueing);
        }
    }
    const auto rb = client->Positions("rb2105");
    ASSERT_EQ(rb.size(), 1u);
    EXPECT_EQ(rb[0].Position, 2);
    // One rb2105 lot and both m2109 lots are held back by the resting closing sells.
    EXPECT_EQ(rb[0].ShortFrozen, 1);
    const auto m = client->Positions("m2109");
    ASSERT_EQ(m.size(), 1u);
    EXPECT_EQ(m[0].ShortFrozen, 2);

    // Canceling the close gives its lot back.
    EXPECT_EQ(Cancel(*client, "", "5", client->Session.FrontID, client->Session.SessionID).ErrorID, 0);
    client->WaitForStatus("5", THOST_FTDC_OST_Canceled);
    // Both rb2105 lots are free again, so a close-today of 2 is now accepted and rests.
    auto order = client->Order("rb2105", Sell, THOST_FTDC_OF_CloseToday, Quote("rb2105").AskPrice1 + 5, 2);
    client->Insert(order);
    client->WaitForStatus(order.OrderRef, THOST_FTDC_OST_NoTradeQueueing);
}

// Investors' resting orders and the simulated market form one ladder: the
// better price first, at one price the earlier order, and investors before
// the simulated market.
TEST_F(SimTrade, InvestorsTradeWithEachOtherByPriceThenTime) {
    auto seller = Trader("1001");
    auto slower = Trader("1002");
    auto buyer = Trader("1003");
    const auto quote = Quote("rb2105");
    // The seller's order at the second ask comes first; the slower investor's at the same price
    // comes after it.
    seller->Insert(seller->Order("rb2105", Sell, Open, quote.AskPrice2, 1));
    seller->WaitForStatus("1", THOST_FTDC_OST_NoTradeQueueing);
    slower->Insert(slower->Order("rb2105", Sell, Open, quote.AskPrice2, 1));
    slower->WaitForStatus("1", THOST_FTDC_OST_NoTradeQueueing);
    // The seller's second order, at the first ask, is the best-priced sell of all.
    seller->Insert(seller->Order("rb2105", Sell, Open, quote.AskPrice1, 1));
    seller->WaitForStatus("2", THOST_FTDC_OST_NoTradeQueueing);

    // Enough for the seller's two orders and the market's first level, not the slower one's.
    const int volume = 2 + quote.AskVolume1;
    buyer->Insert(buyer->Order("rb2105", Buy, Open, quote.AskPrice2, volume));
    buyer->WaitForStatus("1", THOST_FTDC_OST_AllTraded);
    ASSERT_TRUE(Eventually([&] { return buyer->TradeReturns("1").size() == 3; }));
    const auto fills = buyer->TradeReturns("1");
    EXPECT_EQ(fills[0].Price, quote.AskPrice1)
        << "the better price first, the investor's before the market's";
    EXPECT_EQ(fills[0].Volume, 1);
    EXPECT_EQ(fills[1].Price, quote.AskPrice1);
    EXPECT_EQ(fills[1].Volume, quote.AskVolume1);
    EXPECT_EQ(fills[2].Price, quote.AskPrice2) << "then the earlier order at the next price";
    seller->WaitForStatus("2", THOST_FTDC_OST_AllTraded);
    seller->WaitForStatus("1", THOST_FTDC_OST_AllTraded);
    // The seller sees one trade per filled order.
    ASSERT_TRUE(Eventually([&] { return seller->Spi.Named("OnRtnTrade").size() == 2; }));
    EXPECT_EQ(seller->TradeReturns("1")[0].Direction, Sell);

    // The slower order, last at its price, got nothing: still its one queued return and no
    // position.
    EXPECT_EQ(slower->Positions().size(), 0u);
    EXPECT_EQ(slower->OrderReturns("1").size(), 1u);
    EXPECT_TRUE(slower->Spi.Named("OnRtnTrade").empty());
    for (const SpiCall& call : buyer->Spi.Named("OnRtnOrder")) {
        EXPECT_STREQ(call.As<CThostFtdcOrderField>().InvestorID, "1003") << "each sees only his own orders";
    }
    const auto shortSide = seller->Positions("rb2105");
    ASSERT_EQ(shortSide.size(), 1u);
    EXPECT_EQ(shortSide[0].PosiDirection, THOST_FTDC_PD_Short);
    EXPECT_EQ(shortSide[0].Position, 2);
    const auto longSide = buyer->Positions("rb2105");
    ASSERT_EQ(longSide.size(), 1u);
    EXPECT_EQ(longSide[0].Position, volume);
}

TEST_F(SimTrade, QueriesAnswerWithTheRecordsTheirFiltersSelect) {
    auto client = Trader();
    const auto instruments = [&](const char* instrument, const char* exchange) {
        CThostFtdcQryInstrumentField query{};
        Utils::CopyText(query.InstrumentID, instrument);
        Utils::CopyText(query.ExchangeID, exchange);
        std::vector<std::string> ids;
        const auto answer =
            client->Query("OnRspQryInstrument", &CThostFtdcTraderApi::ReqQryInstrument, query);
        for (const SpiCall& call : answer) {
            if (call.HasData) {
                ids.push_back(call.As<CThostFtdcInstrumentField>().InstrumentID);
            }
        }
        // Even an answer without records ends with one callback flagged last.
        EXPECT_TRUE(answer.back().IsLast);
        return ids;
    };
    // With no filter all five instruments come back; ExchangeID or InstrumentID narrow the answer,
    // and an unknown ID gives no record.
    EXPECT_EQ(instruments("", "").size(), 5u);
    EXPECT_EQ(instruments("", "SHFE"), (std::vector<std::string>{"rb2105", "cu2106"}));
    EXPECT_EQ(instruments("IF2106", ""), (std::vector<std::string>{"IF2106"}));
    EXPECT_TRUE(instruments("zz9999", "").empty());

    CThostFtdcQryInstrumentField optionQuery{};
    Utils::CopyText(optionQuery.InstrumentID, "m2109-C-3000");
    const auto option =
        client->Query("OnRspQryInstrument", &CThostFtdcTraderApi::ReqQryInstrument, optionQuery)[0]
            .As<CThostFtdcInstrumentField>();
    EXPECT_EQ(option.ProductClass, THOST_FTDC_PC_Options);
    EXPECT_EQ(option.OptionsType, THOST_FTDC_CP_CallOptions);
    EXPECT_EQ(option.StrikePrice, 3000.0);
    EXPECT_STREQ(option.UnderlyingInstrID, "m2109");
    EXPECT_STREQ(option.ExchangeID, "DCE");

    CThostFtdcQryInstrumentMarginRateField marginQuery{};
    Utils::CopyText(marginQuery.InstrumentID, "rb2105");
    const auto margin = client->Query("OnRspQryInstrumentMarginRate",
                                      &CThostFtdcTraderApi::ReqQryInstrumentMarginRate, marginQuery);
    ASSERT_EQ(margin.size(), 1u);
    EXPECT_EQ(margin[0].As<CThostFtdcInstrumentMarginRateField>().HedgeFlag, THOST_FTDC_HF_Speculation);
    // The 0.10 ratio matches the 10% margin charged in the fill tests above.
    EXPECT_EQ(margin[0].As<CThostFtdcInstrumentMarginRateField>().LongMarginRatioByMoney, 0.10);
    EXPECT_STREQ(margin[0].As<CThostFtdcInstrumentMarginRateField>().InvestorID, "1001");
    CThostFtdcQryInstrumentCommissionRateField commissionQuery{};
    Utils::CopyText(commissionQuery.InstrumentID, "cu2106");
    const auto commission =
        client->Query("OnRspQryInstrumentCommissionRate",
                      &CThostFtdcTraderApi::ReqQryInstrumentCommissionRate, commissionQuery);
    ASSERT_EQ(commission.size(), 1u);
    // cu2106 charges its open commission per lot, 3.0, not by value.
    EXPECT_EQ(commission[0].As<CThostFtdcInstrumentCommissionRateField>().OpenRatioByVolume, 3.0);
    // An empty instrument gives one rate per instrument: five.
    EXPECT_EQ(client
                  ->Query("OnRspQryInstrumentCommissionRate",
                          &CThostFtdcTraderApi::ReqQryInstrumentCommissionRate,
                          CThostFtdcQryInstrumentCommissionRateField{})
                  .size(),
              5u);

    // Seven working orders in rb2105 and one filled in cu2106: more than one package of five.
    const double low = Quote("rb2105").BidPrice1 - 3;
    for (int i = 0; i < 7; ++i) {
        // Each one lower than the last and all below the bid, so all seven rest; they are
        // references "1" to "7".
        client->Insert(client->Order("rb2105", Buy, Open, low - i, 1));
    }
    const auto cu = Quote("cu2106");
    client->Insert(client->Order("cu2106", Buy, Open, cu.AskPrice1, 1));
    // The cu2106 buy is reference "8"; waiting for it also orders it after the seven.
    client->WaitForStatus("8", THOST_FTDC_OST_AllTraded);
    const auto orders = [&](const char* instrument) {
        CThostFtdcQryOrderField query{};
        Utils::CopyText(query.InstrumentID, instrument);
        return client->Query("OnRspQryOrder", &CThostFtdcTraderApi::ReqQryOrder, query);
    };
    const auto all = orders("");
    // Eight orders in one answer; only the final callback is flagged last, however the answer is
    // split.
    ASSERT_EQ(all.size(), 8u);
    for (size_t i = 0; i < all.size(); ++i) {
        EXPECT_EQ(all[i].IsLast, i + 1 == all.size()) << i;
    }
    EXPECT_EQ(all[7].As<CThostFtdcOrderField>().OrderStatus, THOST_FTDC_OST_AllTraded);
    EXPECT_EQ(orders("rb2105").size(), 7u);

    const auto trades = [&](const char* instrument) {
        CThostFtdcQryTradeField query{};
        Utils::CopyText(query.InstrumentID, instrument);
        return client->Query("OnRspQryTrade", &CThostFtdcTraderApi::ReqQryTrade, query);
    };
    const auto cuTrades = trades("cu2106");
    ASSERT_EQ(cuTrades.size(), 1u);
    EXPECT_EQ(cuTrades[0].As<CThostFtdcTradeField>().Price, cu.AskPrice1);
    const auto none = trades("rb2105");
    // No rb2105 order traded, so the filter matches nothing.
    ASSERT_EQ(none.size(), 1u) << "an empty answer is one callback without a record";
    EXPECT_FALSE(none[0].HasData);
    EXPECT_TRUE(none[0].IsLast);
    EXPECT_EQ(client->Positions("cu2106").size(), 1u);
    EXPECT_TRUE(client->Positions("rb2105").empty());
    // No exercise was requested, so this answer is one empty callback.
    const auto exec = client->Query("OnRspQryExecOrder", &CThostFtdcTraderApi::ReqQryExecOrder,
                                    CThostFtdcQryExecOrderField{});
    ASSERT_EQ(exec.size(), 1u);
    EXPECT_FALSE(exec[0].HasData);
}

TEST_F(SimTrade, ConcurrentInvestorsKeepConsistentBooksWhileTheMarketMoves) {
    TraderClient buyer(Front.TradePort());
    buyer.LoginOrFail("1001", "123456");
    TraderClient seller(Front.TradePort());
    seller.LoginOrFail("1002", "pass2");
    const double last = Quote("rb2105").LastPrice;
    constexpr int Orders = 25;
    const auto place = [&](TraderClient& client, char direction) {
        for (int i = 0; i < Orders; ++i) {
            // Prices from two below to two above the last price and volumes of 1 to 3 lots, so the
            // two investors cross each other and the market while it moves.
            client.Insert(client.Order("rb2105", direction, Open, last + (i % 5) - 2, 1 + i % 3));
        }
    };
    std::atomic<bool> placing{true};
    // Ticks as fast as it can while both threads insert, so market moves, inserts and matching
    // interleave on the front.
    std::thread market([&] {
        while (placing.load()) {
            Front.Tick();
        }
    });
    // Each client is used by one thread only.
    std::thread buying([&] { place(buyer, Buy); });
    std::thread selling([&] { place(seller, Sell); });
    buying.join();
    selling.join();
    // Every order has been handled once each has a return; only then is the market stopped.
    for (TraderClient* client : {&buyer, &seller}) {
        EXPECT_TRUE(Eventually([&] {
            std::set<std::string> seen;
            for (const SpiCall& call : client->Spi.Named("OnRtnOrder")) {
                seen.insert(call.As<CThostFtdcOrderField>().OrderRef);
            }
            return seen.size() == size_t(Orders);
        }));
    }
    placing.store(false);
    market.join();

    std::set<std::string> sysIDs;
    for (TraderClient* client : {&buyer, &seller}) {
        SCOPED_TRACE(client->User);
        const auto orders =
            client->Query("OnRspQryOrder", &CThostFtdcTraderApi::ReqQryOrder, CThostFtdcQryOrderField{});
        // Each client's query holds exactly its own 25 orders.
        ASSERT_EQ(orders.size(), size_t(Orders));
        int traded = 0;
        for (const SpiCall& call : orders) {
            traded += call.As<CThostFtdcOrderField>().VolumeTraded;
            sysIDs.insert(call.As<CThostFtdcOrderField>().OrderSysID);
        }
        int inTrades = 0;
        for (const SpiCall& call :
             client->Query("OnRspQryTrade", &CThostFtdcTraderApi::ReqQryTrade, CThostFtdcQryTradeField{})) {
            inTrades += call.HasData ? call.As<CThostFtdcTradeField>().Volume : 0;
        }
        // The lots in the trade records equal what the order records say traded.
        EXPECT_EQ(inTrades, traded);
        int held = 0;
        for (const auto& row : client->Positions()) {
            // Every order opens a position, so no lots net off and the summed positions must equal
            // the traded lots.
            held += row.Position;
        }
        EXPECT_EQ(held, traded) << "every lot traded is held";
    }
    EXPECT_EQ(sysIDs.size(), size_t(2 * Orders)) << "no OrderSysID is given twice";
}
