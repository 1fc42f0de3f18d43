/*
 * Tests the trade proxy server end to end. Raw FTD clients, and one CTP trader API client, connect
 * to a proxy on a local port and send requests built from the field layouts, and their answers are
 * checked at byte offsets. A FakeTrade adapter records the orders and queries the proxy passes on,
 * and can be told to refuse them or to act as closed. The tests play the adapter's side by calling
 * the proxy's On... callbacks directly. Query, Insert and Cancel wait until the fake has counted
 * the request, so a callback fired next finds the request already recorded. The cases cover how
 * client references map to adapter orders, where answers and refusals go, one pending query per
 * kind, bounds on what a session holds, and malformed input.
 */
#include "FTD/CTPFields.h"
#include "FTD/FTDTradeProxyServer.h"
#include "FTD/TransIds.h"
#include "ctpapi/StandInFixture.h"
#include "proxy/ProxyFakes.h"
#include "support/RawFtdClient.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <future>
#include <thread>

using namespace Tesmora;
using namespace Tesmora::FTD;
using namespace Tesmora::Testing;
using Tesmora::TradeApi::Order;

namespace {

// Every request starts in the Dialogue series; cases that need another series overwrite it.
FTDPackage Request(uint32_t transID, uint32_t reqID) {
    FTDPackage package;
    package.Series = Series::Dialogue;
    package.TransID = transID;
    package.ReqID = reqID;
    return package;
}

template <class Record>
FTDPackage RequestWith(uint32_t transID, uint32_t reqID, uint16_t fid, const FieldLayout<Record>& layout,
                       const Record& record) {
    FTDPackage package = Request(transID, reqID);
    package.AddRecord(fid, layout, record);
    return package;
}

// The package is taken by value so callers can pass the temporary that RequestWith returns.
void Send(RawFtdClient& client, FTDPackage package) {
    client.Send(package);
}

// The default direction '0' is the one the proxy turns into DirectionType::Buy, as the
// confirmation test checks on the inserted order.
InputOrderField InputOrder(const char* clientRef, char direction = '0') {
    InputOrderField field{};
    Utils::CopyText(field.BrokerID, "9999");
    Utils::CopyText(field.InvestorID, "1001");
    Utils::CopyText(field.InstrumentID, "rb2105");
    Utils::CopyText(field.OrderRef, clientRef);
    Utils::CopyText(field.ExchangeID, "SHFE");
    field.OrderPriceType = '2';
    field.Direction = direction;
    field.CombOffsetFlag[0] = '0';
    field.CombHedgeFlag[0] = '1';
    field.LimitPrice = 3500;
    field.VolumeTotalOriginal = 2;
    field.TimeCondition = '3';
    field.VolumeCondition = '1';
    return field;
}

class TradeProxy : public ::testing::Test {
protected:
    void SetUp() override { ASSERT_TRUE(Proxy.Listen("127.0.0.1", 0)); }

    uint16_t Port() { return Proxy.GetServer()->GetBoundPort(); }

    std::unique_ptr<RawFtdClient> Connect() {
        auto client = std::make_unique<RawFtdClient>(Port());
        const size_t expected = ++Clients;
        EXPECT_TRUE(Eventually([&] { return Proxy.SessionCount() == expected; }));
        return client;
    }

    // Sends a request and waits until the fake adapter has seen `queries` queries.
    void Query(RawFtdClient& client, uint32_t transID, uint32_t reqID, uint16_t fid, size_t queries) {
        auto package = Request(transID, reqID);
        const std::vector<unsigned char> empty(64, 0);
        package.AddField(fid, empty.data(), uint32_t(empty.size()));
        client.Send(package);
        // The wait is on the fake's query count, not on an answer. An answer comes only when the
        // test calls the matching On... callback, except for requests the proxy answers itself.
        ASSERT_TRUE(Eventually([&] { return Trade.QueriesSeen().size() == queries; }));
    }

    // Inserts an order and waits until the fake adapter has it.
    void Insert(RawFtdClient& client, const char* clientRef, uint32_t reqID, size_t orders) {
        auto package = RequestWith(TransId::OrderInsertRequest, reqID, Fid::InputOrder, InputOrderLayout(),
                                   InputOrder(clientRef));
        client.Send(package);
        // The fake's order count includes cancels, so callers pass the running total of inserts
        // and cancels.
        ASSERT_TRUE(Eventually([&] { return Trade.OrdersSeen().size() == orders; }));
    }

    // Sends a cancel of the client's reference and waits until the fake adapter
    // has seen `orders` orders.
    void Cancel(RawFtdClient& client, const char* clientRef, uint32_t reqID, size_t orders,
                int32_t frontID = 0, int32_t sessionID = 0) {
        // The cancel carries a fixed OrderSysID "  88" and price 3500. Front and session default
        // to 0 unless the caller names them.
        InputOrderActionField action{};
        Utils::CopyText(action.OrderRef, clientRef);
        action.ActionFlag = '0';
        action.FrontID = frontID;
        action.SessionID = sessionID;
        Utils::CopyText(action.OrderSysID, "  88");
        Utils::CopyText(action.InstrumentID, "rb2105");
        action.LimitPrice = 3500;
        Send(client, RequestWith(TransId::OrderActionRequest, reqID, Fid::InputOrderAction,
                                 InputOrderActionLayout(), action));
        ASSERT_TRUE(Eventually([&] { return Trade.OrdersSeen().size() == orders; }));
    }

    FakeTrade Trade;
    FTDTradeProxyServer Proxy{&Trade};
    size_t Clients = 0;
};

// A front that no case expects, for cases that do not check the front.
constexpr int64_t UnsetFront = -1;

// Builds the adapter's view of an order, with front 5 and session 6. The proxy shows the client
// its own session number in place of the 6.
Order AdapterOrder(const char* ref, TradeApi::OrderKind::Value kind = TradeApi::OrderKind::Normal) {
    Order order;
    order.OrderRef = ref;
    order.OrderKind = kind;
    order.InstrumentID = "rb2105";
    order.OrderStatus = TradeApi::OrderStatus::NoTradeQueueing;
    order.Price = 3500;
    order.Volume = 2;
    order.NoTradedVolume = 2;
    order.FrontID = 5;
    order.SessionID = 6;
    return order;
}

} // namespace

// The first downstream session's own number: the top of the int32 range.
constexpr int32_t FirstSessionID = 2147483647;

TEST_F(TradeProxy, LoginIsAnsweredWithTheFlowsAnnouncedUnderTheSameCounter) {
    auto client = Connect();
    ReqUserLoginField login{};
    Utils::CopyText(login.TradingDay, "20200101");
    Utils::CopyText(login.BrokerID, "9999");
    Utils::CopyText(login.UserID, "1001");
    Utils::CopyText(login.Password, "anything");
    // Both logins use ReqID 3 on the same connection.
    for (int round = 0; round < 2; ++round) {
        auto request = RequestWith(TransId::LoginRequest, 3, Fid::ReqUserLogin, ReqUserLoginLayout(), login);
        client->Send(request);
    }
    // Each login earns two packages, the answer and a flow announcement, so two logins give four.
    ASSERT_TRUE(client->WaitForPackages(4));
    const auto& answer = client->Packages[0];
    EXPECT_EQ(answer.Package.TransID, 0x3001u);
    EXPECT_EQ(answer.Package.ReqID, 3u);
    // Both packages of the first login carry Counter 0, and those of the second login carry 1.
    EXPECT_EQ(answer.Counter, 0u);
    ASSERT_EQ(answer.Package.Fields.size(), 2u);
    // RspInfo is 85 bytes: an error number at offset 0 and an 81-byte message at offset 4.
    EXPECT_EQ(answer.Package.Fields[0].second.size(), 85u);
    EXPECT_EQ(WireText(answer.Package.Fields[0].second, 4, 81), "CTP:No Error");
    const auto& rsp = answer.Package.Fields[1].second;
    ASSERT_EQ(rsp.size(), 152u);
    // As a front answers: the day, time and system of the gateway's own login,
    // its front, and a session of the client's own.
    EXPECT_EQ(WireText(rsp, 0, 9), "20261211");
    EXPECT_EQ(WireText(rsp, 9, 9), "09:00:01");
    EXPECT_EQ(WireText(rsp, 18, 11), "9999");
    EXPECT_EQ(WireText(rsp, 29, 16), "1001");
    EXPECT_EQ(WireText(rsp, 45, 41), "fake");
    EXPECT_EQ(WireInt(rsp, 86), 5);
    EXPECT_EQ(WireInt(rsp, 90), FirstSessionID);
    EXPECT_EQ(WireText(rsp, 94, 13), "");
    // A second login on the connection keeps its session.
    EXPECT_EQ(WireInt(client->Packages[2].Package.Fields[1].second, 90), FirstSessionID);

    const auto& flows = client->Packages[1];
    EXPECT_EQ(flows.Package.TransID, 0xF102u);
    EXPECT_EQ(flows.Package.ReqID, 0u);
    EXPECT_EQ(flows.Counter, 0u);
    ASSERT_EQ(flows.Package.Fields.size(), 4u);
    // There are four Dissemination fields, for series 1 to 4. Series 2 is announced at 100, which
    // is why the first order push in the next test carries Counter 101.
    const int16_t series[] = {1, 2, 3, 4};
    const int32_t numbers[] = {0, 100, 0, 0};
    for (size_t i = 0; i < 4; ++i) {
        const auto& field = flows.Package.Fields[i].second;
        EXPECT_EQ(flows.Package.Fields[i].first, Fid::Dissemination);
        EXPECT_EQ(int16_t(LoadBigEndian16(field.data())), series[i]);
        EXPECT_EQ(WireInt(field, 2), numbers[i]);
    }
    EXPECT_EQ(client->Packages[2].Counter, 1u);
    EXPECT_EQ(client->Packages[3].Counter, 1u);
}

TEST_F(TradeProxy, ConfirmationStartsPushesAt101AndQueriesAt1) {
    auto client = Connect();
    SettlementInfoConfirmField confirm{};
    Utils::CopyText(confirm.BrokerID, "9999");
    Utils::CopyText(confirm.InvestorID, "1001");
    Utils::CopyText(confirm.ConfirmDate, "20261211");
    auto request = RequestWith(TransId::SettlementConfirmRequest, 4, Fid::SettlementInfoConfirm,
                               SettlementInfoConfirmLayout(), confirm);
    client->Send(request);
    ASSERT_TRUE(client->WaitForPackages(1));
    const auto& answer = client->Packages[0];
    EXPECT_EQ(answer.Package.TransID, 0x4014u);
    EXPECT_EQ(answer.Package.Series, 1);
    EXPECT_EQ(answer.Package.ReqID, 4u);
    // The confirmation is echoed back byte for byte, as its own layout encodes it.
    EXPECT_EQ(answer.Package.Fields[0].second, SettlementInfoConfirmLayout().Encode(confirm));

    Insert(*client, "1", 5, 1);
    const Order inserted = Trade.OrdersSeen()[0];
    EXPECT_EQ(inserted.InstrumentID, "rb2105");
    EXPECT_EQ(inserted.ExchangeID, "SHFE");
    EXPECT_EQ(inserted.Direction, TradeApi::DirectionType::Buy);
    EXPECT_EQ(inserted.Price, 3500);
    EXPECT_EQ(inserted.Volume, 2);
    // The adapter reports the order as 91, and the client must see its own reference "1" at offset
    // 55.
    Proxy.OnOrderReturn(AdapterOrder("91"));
    ASSERT_TRUE(client->WaitForPackages(2));
    const auto& push = client->Packages[1];
    EXPECT_EQ(push.Package.TransID, 0xF001u);
    EXPECT_EQ(push.Package.Series, 2);
    EXPECT_EQ(push.Counter, 101u);
    const auto& order = push.Package.Fields[0].second;
    ASSERT_EQ(order.size(), 635u);
    EXPECT_EQ(WireText(order, 55, 13), "1"); // the reference the client knows
    EXPECT_EQ(WireText(order, 24, 31), "rb2105");
    EXPECT_EQ(order[302], '3');
    // Front 5 comes from the adapter's order. At offset 406 the adapter's session 6 is replaced by
    // the client's own session number.
    EXPECT_EQ(WireInt(order, 402), 5);
    EXPECT_EQ(WireInt(order, 406), FirstSessionID) << "the client's own session";

    Query(*client, TransId::QryAccountRequest, 6, Fid::QryTradingAccount, 1);
    TradeApi::Account account;
    account.Balance = 1000000;
    account.Available = 800000;
    Proxy.OnQueryAccount(account);
    ASSERT_TRUE(client->WaitForPackages(3));
    const auto& funds = client->Packages[2];
    EXPECT_EQ(funds.Package.TransID, 0x8007u);
    // Query answers are counted separately and start at 1, even after the push numbered 101.
    EXPECT_EQ(funds.Counter, 1u);
    EXPECT_EQ(funds.Package.ReqID, 6u);
    EXPECT_EQ(WireDouble(funds.Package.Fields[0].second, 160), 1000000);
    EXPECT_EQ(WireDouble(funds.Package.Fields[0].second, 168), 800000);
}

// Twelve trades split into packages of 5, 5 and 2. Only the last is marked IsLast, and the
// counters run on consecutively.
TEST_F(TradeProxy, AnswersComeFiveRecordsToAPackage) {
    auto client = Connect();
    Query(*client, TransId::QryTradeRequest, 7, Fid::QryTrade, 1);
    std::vector<TradeApi::TradeOrder> trades(12);
    for (size_t i = 0; i < trades.size(); ++i) {
        trades[i].TradeID = "T" + std::to_string(i);
        trades[i].Direction = TradeApi::DirectionType::Buy;
        trades[i].Volume = 1;
    }
    Proxy.OnQueryTrade(trades);
    ASSERT_TRUE(client->WaitForPackages(3));
    const size_t sizes[] = {5, 5, 2};
    for (size_t i = 0; i < 3; ++i) {
        const auto& package = client->Packages[i];
        EXPECT_EQ(package.Package.TransID, 0x8003u);
        EXPECT_EQ(package.Package.ReqID, 7u);
        EXPECT_EQ(package.Package.Fields.size(), sizes[i]);
        EXPECT_EQ(package.Package.IsLast, i == 2);
        EXPECT_EQ(package.Counter, client->Packages[0].Counter + i);
    }
    // The last package holds T10 and T11, so its field 1 is T11. Byte 114 '0' is the Buy
    // direction.
    EXPECT_EQ(WireText(client->Packages[2].Package.Fields[1].second, 93, 21), "T11");
    EXPECT_EQ(client->Packages[2].Package.Fields[1].second[114], '0');

    // The answer cleared the pending query: another result reaches nobody.
    Proxy.OnQueryTrade(trades);
    // The fake has now counted a second query in total.
    Query(*client, TransId::QryOrderRequest, 8, Fid::QryOrder, 2);
    Proxy.OnQueryOrder({});
    // The empty order answer arrives as the fourth package, which shows the repeated trade answer
    // reached no client.
    ASSERT_TRUE(client->WaitForPackages(4));
    const auto& empty = client->Packages[3];
    EXPECT_EQ(empty.Package.TransID, 0x8001u);
    EXPECT_TRUE(empty.Package.Fields.empty());
    EXPECT_TRUE(empty.Package.IsLast);
}

// One query of a kind at a time, as a front allows: a second while the first
// is owed its answer is refused at once, and the first is still answered.
TEST_F(TradeProxy, ASecondQueryOfAKindWhileOneIsOwedIsRefusedAtOnce) {
    auto client = Connect();
    Query(*client, TransId::QryAccountRequest, 7, Fid::QryTradingAccount, 1);
    // The second query is built by hand because Query would wait for a second query at the fake,
    // and none arrives.
    auto second = Request(TransId::QryAccountRequest, 8);
    const std::vector<unsigned char> empty(64, 0);
    second.AddField(Fid::QryTradingAccount, empty.data(), uint32_t(empty.size()));
    client->Send(second);
    ASSERT_TRUE(client->WaitForPackages(1));
    EXPECT_EQ(client->Packages[0].Package.TransID, 0x8007u);
    EXPECT_EQ(client->Packages[0].Package.ReqID, 8u);
    EXPECT_EQ(WireText(*client->Packages[0].Package.Field(Fid::RspInfo), 4, 81), "ErrTooManyRequests");
    EXPECT_EQ(Trade.QueriesSeen().size(), 1u);

    Proxy.OnQueryAccount(TradeApi::Account());
    Proxy.OnQueryAccount(TradeApi::Account());                             // reaches nobody
    Query(*client, TransId::QryExecOrderRequest, 9, Fid::QryExecOrder, 1); // answered at once, nothing held
    // The three packages are the immediate refusal (ReqID 8), the owed account answer (ReqID 7)
    // and the exercise-order answer.
    ASSERT_TRUE(client->WaitForPackages(3));
    EXPECT_EQ(client->Packages[1].Package.TransID, 0x8007u);
    EXPECT_EQ(client->Packages[1].Package.ReqID, 7u);
    const auto& exec = client->Packages[2].Package;
    EXPECT_EQ(exec.TransID, 0x8307u);
    EXPECT_EQ(exec.ReqID, 9u);
    EXPECT_TRUE(exec.Fields.empty());
    EXPECT_TRUE(exec.IsLast);
}

// Answers go only to the clients that asked with the same filter; a client
// that goes is forgotten by the adapter with it.
TEST_F(TradeProxy, AnswersReachOnlyTheClientsOfTheirFilter) {
    auto gold = Connect();
    auto all = Connect();
    // Sends a position query with an instrument filter and waits for the fake's running query
    // count.
    auto ask = [&](RawFtdClient& client, const char* instrumentID, uint32_t reqID, size_t queries) {
        QryInvestorPositionField filter{};
        Utils::CopyText(filter.InstrumentID, instrumentID);
        auto query = RequestWith(TransId::QryPositionRequest, reqID, Fid::QryInvestorPosition,
                                 QryInvestorPositionLayout(), filter);
        client.Send(query);
        ASSERT_TRUE(Eventually([&] { return Trade.QueriesSeen().size() == queries; }));
    };
    ask(*gold, "au2112", 3, 1);
    ask(*all, "", 4, 2);
    TradeApi::Position position;
    position.InstrumentID = "au2112";
    TradeApi::QueryParams goldOnly;
    goldOnly.InstrumentID = "au2112";
    // An answer carrying goldOnly's filter goes to the session whose query matches it, and to no
    // other.
    Proxy.OnQueryPosition({position}, goldOnly);
    ASSERT_TRUE(gold->WaitForPackages(1));
    EXPECT_EQ(gold->Packages[0].Package.ReqID, 3u);
    // Default parameters match the second client's filter. Gold's query was cleared by its answer,
    // so gold still holds exactly one package.
    Proxy.OnQueryPosition({position, position});
    ASSERT_TRUE(all->WaitForPackages(1));
    EXPECT_EQ(all->Packages[0].Package.ReqID, 4u);
    EXPECT_EQ(all->Packages[0].Package.Fields.size(), 2u) << "all got the rows of another filter";
    EXPECT_EQ(gold->Packages.size(), 1u);

    // Both sessions are registered with the adapter as askers, and the count must fall to zero
    // once both connections close.
    EXPECT_EQ(Trade.AskerCount(), 2u);
    gold.reset();
    all.reset();
    EXPECT_TRUE(Eventually([&] { return Trade.AskerCount() == 0; }));
}

TEST_F(TradeProxy, ReturnsGoToTheSessionsThatKnowTheOrderAndFillsToAll) {
    auto first = Connect();
    auto second = Connect();
    Insert(*first, "17", 3, 1);
    Proxy.OnOrderReturn(AdapterOrder("91"));
    Proxy.OnOrderReturn(AdapterOrder("12345")); // nobody knows it
    TradeApi::TradeOrder fill;
    fill.TradeID = "T1";
    Proxy.OnTradeReturn(fill);
    Order refused = AdapterOrder("91");
    refused.StatusMsg = "rejected by the exchange";
    refused.OrderStatus = TradeApi::OrderStatus::Rejected;
    // A Rejected order action with error 31 becomes an insert refusal. It goes to the session that
    // inserted the order, under that session's ReqID 3.
    Proxy.OnOrderAction(refused, 31);

    // The first client gets the return, the fill and the refusal. The second client gets only the
    // fill, which goes to every session.
    ASSERT_TRUE(first->WaitForPackages(3));
    ASSERT_TRUE(second->WaitForPackages(1));
    EXPECT_EQ(first->Packages[0].Package.TransID, 0xF001u);
    EXPECT_EQ(first->Packages[1].Package.TransID, 0xF002u);
    const auto& refusal = first->Packages[2].Package;
    EXPECT_EQ(refusal.TransID, 0x4001u);
    EXPECT_EQ(refusal.ReqID, 3u); // the client's insert request
    EXPECT_EQ(WireText(*refusal.Field(Fid::RspInfo), 4, 81), "rejected by the exchange");
    EXPECT_EQ(WireInt(*refusal.Field(Fid::RspInfo), 0), 31) << "the front's number";
    EXPECT_EQ(WireText(*refusal.Field(Fid::InputOrder), 55, 13), "17");
    // The refusal echoes the client's insert as a 261-byte InputOrder record.
    EXPECT_EQ(refusal.Field(Fid::InputOrder)->size(), 261u);
    EXPECT_EQ(second->Packages[0].Package.TransID, 0xF002u);
    EXPECT_EQ(second->Packages.size(), 1u);
}

TEST_F(TradeProxy, OrderQueryTeachesReferencesAndHoldsExerciseOrdersBack) {
    auto client = Connect();
    Query(*client, TransId::QryOrderRequest, 4, Fid::QryOrder, 1);
    // The normal order 55 is answered now. The exercise order 77 is held back for the exec-order
    // query.
    Proxy.OnQueryOrder({AdapterOrder("55"), AdapterOrder("77", TradeApi::OrderKind::Exercise)});
    ASSERT_TRUE(client->WaitForPackages(1));
    ASSERT_EQ(client->Packages[0].Package.Fields.size(), 1u);
    EXPECT_EQ(WireText(client->Packages[0].Package.Fields[0].second, 55, 13), "55");

    // The query count stays at 1, so the proxy answers the exec-order query from the held exercise
    // orders without asking the adapter.
    Query(*client, TransId::QryExecOrderRequest, 5, Fid::QryExecOrder, 1);
    ASSERT_TRUE(client->WaitForPackages(2));
    const auto& exec = client->Packages[1].Package;
    EXPECT_EQ(exec.TransID, 0x8307u);
    ASSERT_EQ(exec.Fields.size(), 1u);
    EXPECT_EQ(exec.Fields[0].second.size(), 501u);
    EXPECT_EQ(WireText(exec.Fields[0].second, 55, 13), "77");

    // The query answer taught the session reference 55, so this return is pushed to it.
    Proxy.OnOrderReturn(AdapterOrder("55"));
    ASSERT_TRUE(client->WaitForPackages(3));
    EXPECT_EQ(client->Packages[2].Package.TransID, 0xF001u);
}

TEST_F(TradeProxy, RatesAreAnsweredFromTheLastInstrumentAnswer) {
    auto client = Connect();
    Query(*client, TransId::QryInstrumentRequest, 4, Fid::QryInstrument, 1);
    TradeApi::Instrument instrument;
    instrument.InstrumentID = "rb2105";
    // A VolumeMultiple of 10.9 is expected as the integer 10 at offset 148, because the fraction
    // is cut off.
    instrument.VolumeMultiple = 10.9;
    instrument.HedgeMargin.LongRatioByMoney = 0.2;
    instrument.HedgeMargin.ShortRatioByVolume = 3;
    instrument.SpeculationMargin.LongRatioByMoney = 0.1;
    instrument.OpenRatioByMoney = 0.0001;
    Proxy.OnQueryInstrument({instrument});
    ASSERT_TRUE(client->WaitForPackages(1));
    EXPECT_EQ(WireInt(client->Packages[0].Package.Fields[0].second, 148), 10);

    for (uint16_t fid : {Fid::QryInstrumentMarginRate, Fid::QryInstrumentCommissionRate}) {
        // The field id doubles as the ReqID, so each answer shows which request it belongs to.
        auto request = Request(fid == Fid::QryInstrumentMarginRate ? TransId::QryMarginRateRequest
                                                                   : TransId::QryCommissionRateRequest,
                               fid);
        const std::vector<unsigned char> empty(56, 0);
        request.AddField(fid, empty.data(), uint32_t(empty.size()));
        client->Send(request);
    }
    // Neither rate request is waited for at the fake. Both are answered from the instrument the
    // last instrument answer stored.
    ASSERT_TRUE(client->WaitForPackages(3));
    const auto& margin = client->Packages[1].Package;
    EXPECT_EQ(margin.TransID, 0x800Fu);
    EXPECT_EQ(margin.ReqID, Fid::QryInstrumentMarginRate);
    ASSERT_EQ(margin.Fields[0].second.size(), 93u);
    EXPECT_EQ(margin.Fields[0].second[56], '3'); // hedge rates are set, arbitrage ones are not
    EXPECT_EQ(WireDouble(margin.Fields[0].second, 57), 0.2);
    // The 3 at offset 81 is the hedge ShortRatioByVolume. The speculation ratio set above does not
    // appear in these checks.
    EXPECT_EQ(WireDouble(margin.Fields[0].second, 81), 3);
    const auto& commission = client->Packages[2].Package;
    EXPECT_EQ(commission.TransID, 0x8011u);
    ASSERT_EQ(commission.Fields[0].second.size(), 104u);
    EXPECT_EQ(WireDouble(commission.Fields[0].second, 56), 0.0001);
}

// A program that authenticates before it logs in, and logs out, gets the
// answers a front gives; the connection stays after the logout.
TEST_F(TradeProxy, AuthenticationAndLogoutAreAnswered) {
    auto client = Connect();
    ReqAuthenticateField authenticate{};
    Utils::CopyText(authenticate.BrokerID, "9999");
    Utils::CopyText(authenticate.UserID, "1001");
    Utils::CopyText(authenticate.UserProductInfo, "strategy");
    Utils::CopyText(authenticate.AuthCode, "secret");
    Utils::CopyText(authenticate.AppID, "firm_app_1.0");
    Send(*client, RequestWith(TransId::AuthenticateRequest, 1, Fid::ReqAuthenticate, ReqAuthenticateLayout(),
                              authenticate));
    UserLogoutField logout{};
    Utils::CopyText(logout.BrokerID, "9999");
    Utils::CopyText(logout.UserID, "1001");
    Send(*client, RequestWith(TransId::LogoutRequest, 2, Fid::UserLogout, UserLogoutLayout(), logout));
    ReqUserLoginField login{};
    Send(*client, RequestWith(TransId::LoginRequest, 3, Fid::ReqUserLogin, ReqUserLoginLayout(), login));
    // The four packages are the authentication answer, the logout answer, the login answer and the
    // login's flow announcement.
    ASSERT_TRUE(client->WaitForPackages(4));

    const auto& authenticated = client->Packages[0].Package;
    EXPECT_EQ(authenticated.TransID, 0x3011u);
    EXPECT_EQ(authenticated.ReqID, 1u);
    EXPECT_EQ(WireInt(*authenticated.Field(Fid::RspInfo), 0), 0);
    const auto& rsp = *authenticated.Field(Fid::RspAuthenticate);
    EXPECT_EQ(WireText(rsp, 0, 11), "9999");
    EXPECT_EQ(WireText(rsp, 11, 16), "1001");
    EXPECT_EQ(WireText(rsp, 27, 11), "strategy");
    EXPECT_EQ(WireText(rsp, 38, 33), "firm_app_1.0");
    const auto& loggedOut = client->Packages[1].Package;
    EXPECT_EQ(loggedOut.TransID, 0x3003u);
    EXPECT_EQ(loggedOut.ReqID, 2u);
    EXPECT_EQ(WireInt(*loggedOut.Field(Fid::RspInfo), 0), 0);
    EXPECT_EQ(WireText(*loggedOut.Field(Fid::UserLogout), 11, 16), "1001");
    EXPECT_EQ(client->Packages[2].Package.TransID, 0x3001u) << "logged in again on the same connection";
}

// Every request gets an answer: what the proxy does not serve is refused on
// the request's answer transaction, in its series, marked last.
TEST_F(TradeProxy, RequestsItDoesNotServeAreRefusedOnTheirAnswerTransaction) {
    struct Case {
        const char* Name;
        uint16_t Series;
        uint32_t TransID;
        int Fid; // negative: a package of no fields
        const char* Message;
    };
    const Case cases[] = {
        {"depth query", Series::Query, 0x8014, 0x0718, "ErrNotServed QryDepthMarketData"},
        {"cancel of an exercise", Series::Dialogue, 0x4008, Fid::InputExecOrderAction,
         "ErrNotServed InputExecOrderAction"},
        {"for-quote insertion", Series::Dialogue, 0x4020, 0x081a, "ErrNotServed InputForQuote"},
        {"an unknown field", Series::Dialogue, 0x9000, 0x7ffe, "ErrNotServed 0x9000"},
        {"no field at all", Series::Dialogue, 0x4030, -1, "ErrNotServed 0x4030"},
    };
    auto client = Connect();
    uint32_t reqID = 10;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.Name);
        // Each case's reqID is 10+n, so after n cases exactly n answers are expected.
        FTDPackage request = Request(c.TransID, ++reqID);
        request.Series = c.Series;
        if (c.Fid >= 0) {
            const std::vector<unsigned char> bytes(60, 0);
            request.AddField(uint16_t(c.Fid), bytes.data(), uint32_t(bytes.size()));
        }
        client->Send(request);
        ASSERT_TRUE(client->WaitForPackages(reqID - 10));
        const auto& answer = client->Packages.back().Package;
        EXPECT_EQ(answer.TransID, c.TransID + 1);
        // The refusal stays in the series the request came in: Query for the depth query, Dialogue
        // for the rest.
        EXPECT_EQ(answer.Series, c.Series);
        EXPECT_EQ(answer.ReqID, reqID);
        EXPECT_TRUE(answer.IsLast);
        ASSERT_EQ(answer.Fields.size(), 1u);
        EXPECT_EQ(WireInt(*answer.Field(Fid::RspInfo), 0), 10001);
        EXPECT_EQ(WireText(*answer.Field(Fid::RspInfo), 4, 81), c.Message);
    }
    // None of the refused requests may reach the adapter, either as an order or as a query.
    EXPECT_TRUE(Trade.OrdersSeen().empty());
    EXPECT_TRUE(Trade.QueriesSeen().empty());
}

TEST_F(TradeProxy, MalformedInputLeavesTheProxyServingEveryone) {
    auto bad = Connect();
    auto good = Connect();
    // Random bytes, a frame of type 7, short fields of every kind the session reads,
    // and an order with a direction no record can hold.
    bad->SendRaw({0x07, 0x00, 0x00, 0x02, 0xAB, 0xCD});
    // A second raw frame follows the first; its bytes are sent as given.
    bad->SendRaw(std::vector<unsigned char>{0x02, 0x00, 0x00, 0x05, 0xE0, 0xE0, 0xEF, 0x01, 0xE0});
    for (uint16_t fid : {Fid::ReqUserLogin, Fid::Dissemination, Fid::SettlementInfoConfirm, Fid::InputOrder,
                         Fid::InputOrderAction, Fid::QryOrder, Fid::QryTrade, Fid::QryInvestorPosition,
                         Fid::QryTradingAccount, Fid::QryInstrument, Fid::QryInstrumentMarginRate,
                         Fid::QryInstrumentCommissionRate, Fid::QryExecOrder}) {
        // Each field is cut to 3 bytes under TransID 0x1234, so no record of full length can be
        // read from it.
        auto request = Request(0x1234, 1);
        const unsigned char shortField[3] = {'1', '2', '3'};
        request.AddField(fid, shortField, sizeof shortField);
        bad->Send(request);
    }
    auto unknownDirection = RequestWith(TransId::OrderInsertRequest, 2, Fid::InputOrder, InputOrderLayout(),
                                        InputOrder("5", '7'));
    bad->Send(unknownDirection);
    InputOrderActionField unknownAction{};
    unknownAction.ActionFlag = '1';
    Utils::CopyText(unknownAction.InstrumentID, "rb2105");
    auto badAction = RequestWith(TransId::OrderActionRequest, 3, Fid::InputOrderAction,
                                 InputOrderActionLayout(), unknownAction);
    bad->Send(badAction);

    ReqUserLoginField login{};
    auto request = RequestWith(TransId::LoginRequest, 9, Fid::ReqUserLogin, ReqUserLoginLayout(), login);
    good->Send(request);
    // The well-formed client gets its login answer and flow announcement, and both connections are
    // still counted.
    ASSERT_TRUE(good->WaitForPackages(2));
    EXPECT_EQ(good->Packages[0].Package.ReqID, 9u);
    EXPECT_EQ(Proxy.SessionCount(), 2u);
    // The bad client is still served too, and no order with an unknown direction went through.
    auto again = RequestWith(TransId::LoginRequest, 10, Fid::ReqUserLogin, ReqUserLoginLayout(), login);
    bad->Send(again);
    // The bad client's earlier requests earn an unknown number of answers. So each poll waits
    // briefly for one more package and then searches all of them for ReqID 10.
    ASSERT_TRUE(Eventually([&] {
        bad->WaitForPackages(bad->Packages.size() + 1, 1);
        for (const auto& package : bad->Packages) {
            if (package.Package.ReqID == 10u) {
                return true;
            }
        }
        return false;
    }));
    // Neither the short order and action fields (direction and flag zero), nor
    // the unknown direction, nor the unknown action flag reached the adapter.
    EXPECT_TRUE(Trade.OrdersSeen().empty());
}

TEST_F(TradeProxy, DisconnectingClientLeavesTheListOnceAndDestructionClosesTheRest) {
    auto leaving = Connect();
    auto staying = Connect();
    testing::internal::CaptureStdout();
    leaving->Connection.Close();
    ASSERT_TRUE(Eventually([&] { return Proxy.SessionCount() == 1; }));
    const std::string trace = testing::internal::GetCapturedStdout();
    EXPECT_EQ(trace, "* OnDisconnect\n");
    // A fill goes to every session, so the one client left must receive it.
    Proxy.OnTradeReturn(TradeApi::TradeOrder()); // reaches the one left
    ASSERT_TRUE(staying->WaitForPackages(1));

    // A second proxy on the same fake, with one client connected, shows that destroying the server
    // closes the connections still open.
    auto proxy = std::make_unique<FTDTradeProxyServer>(&Trade);
    ASSERT_TRUE(proxy->Listen("127.0.0.1", 0));
    RawFtdClient client(proxy->GetServer()->GetBoundPort());
    ASSERT_TRUE(Eventually([&] { return proxy->SessionCount() == 1; }));
    proxy.reset();
    // ReadUntilClosed must see the proxy's side close once the proxy is destroyed.
    EXPECT_TRUE(client.Connection.ReadUntilClosed());
}

TEST_F(TradeProxy, ControlFramesAreAnsweredWithKeepAlives) {
    auto client = Connect();
    // The raw frame is sent as given, and a keep-alive is expected in reply.
    client->SendRaw({0x00, 0x02, 0x00, 0x00, 0x05, 0x00});
    EXPECT_TRUE(client->WaitForKeepAlive());
}

// A program written against the CTP API logs in through the proxy, inserts an
// order and receives its return under its own reference.
TEST_F(TradeProxy, StandInClientTradesThroughTheProxy) {
    ShortTiming();
    RecordingTraderSpi spi;
    CThostFtdcTraderApi* api = CThostFtdcTraderApi::CreateFtdcTraderApi("");
    api->RegisterSpi(&spi);
    api->Init();
    std::string address = "tcp://127.0.0.1:" + std::to_string(Port());
    api->RegisterFront(&address[0]);
    ASSERT_TRUE(spi.WaitForCount("OnFrontConnected", 1));
    ASSERT_TRUE(Eventually([&] { return Proxy.SessionCount() == 1; }));

    CThostFtdcReqUserLoginField login{};
    Utils::CopyText(login.BrokerID, "9999");
    Utils::CopyText(login.UserID, "1001");
    ASSERT_EQ(api->ReqUserLogin(&login, 1), 0);
    ASSERT_TRUE(spi.WaitForCount("OnRspUserLogin", 1));
    EXPECT_STREQ(spi.Named("OnRspUserLogin")[0].As<RspUserLoginField>().UserID, "1001");
    CThostFtdcSettlementInfoConfirmField confirm{};
    ASSERT_EQ(api->ReqSettlementInfoConfirm(&confirm, 2), 0);
    ASSERT_TRUE(spi.WaitForCount("OnRspSettlementInfoConfirm", 1));

    CThostFtdcInputOrderField order{};
    static_cast<InputOrderField&>(order) = InputOrder("100");
    ASSERT_EQ(api->ReqOrderInsert(&order, 3), 0);
    ASSERT_TRUE(Eventually([&] { return Trade.OrdersSeen().size() == 1; }));
    // The adapter's 91 is matched to the client's insert "100", so OnRtnOrder must show the
    // client's own reference.
    Proxy.OnOrderReturn(AdapterOrder("91"));
    ASSERT_TRUE(spi.WaitForCount("OnRtnOrder", 1));
    const auto pushed = spi.Named("OnRtnOrder")[0].As<OrderField>();
    EXPECT_STREQ(pushed.OrderRef, "100");
    // The adapter's NoTradeQueueing status is pushed as '3'.
    EXPECT_EQ(pushed.OrderStatus, '3');
    api->Release();
}

// A refusal reaches the client that sent the request, as the answer to it, and
// says why with a number a client that tests ErrorID reads as a failure.
TEST_F(TradeProxy, RequestsRefusedAtOnceAreAnsweredAndTheConnectionStays) {
    struct Case {
        const char* Name;
        bool Insert;
        // For an insert, Code is the direction: '0' is valid and '7' is not. For an action, '0' is
        // valid and 'x' is not.
        char Code; // Direction of an insert, ActionFlag of an action
        bool AdapterRefuses;
        uint32_t TransID;
        const char* Message;
    };
    const Case cases[] = {
        {"insert refused by the adapter", true, '0', true, 0x4001, "ErrNotOpened"},
        {"insert of no direction", true, '7', false, 0x4001, "ErrDirection"},
        {"cancel refused by the adapter", false, '0', true, 0x4005, "ErrNotOpened"},
        {"action of no flag", false, 'x', false, 0x4005, "ErrActionType"},
    };
    auto client = Connect();
    uint32_t reqID = 40;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.Name);
        Trade.RefuseWith(c.AdapterRefuses ? "ErrNotOpened" : "");
        // before is the index the answer will take in the client's package list.
        const size_t before = client->Packages.size();
        if (c.Insert) {
            Send(*client, RequestWith(TransId::OrderInsertRequest, ++reqID, Fid::InputOrder,
                                      InputOrderLayout(), InputOrder("21", c.Code)));
        } else {
            InputOrderActionField action{};
            Utils::CopyText(action.OrderRef, "21");
            action.ActionFlag = c.Code;
            Send(*client, RequestWith(TransId::OrderActionRequest, ++reqID, Fid::InputOrderAction,
                                      InputOrderActionLayout(), action));
        }
        ASSERT_TRUE(client->WaitForPackages(before + 1));
        const auto& answer = client->Packages[before].Package;
        EXPECT_EQ(answer.TransID, c.TransID);
        EXPECT_EQ(answer.ReqID, reqID);
        EXPECT_TRUE(answer.IsLast);
        // Every refusal here carries LocalRefusalErrorID, whether the adapter refused or the proxy
        // did before reaching it.
        EXPECT_EQ(WireInt(*answer.Field(Fid::RspInfo), 0), LocalRefusalErrorID);
        EXPECT_EQ(WireText(*answer.Field(Fid::RspInfo), 4, 81), c.Message);
        const uint16_t echoed = c.Insert ? Fid::InputOrder : Fid::InputOrderAction;
        ASSERT_NE(answer.Field(echoed), nullptr);
        // The client's reference "21" is echoed at offset 55 of an InputOrder and at offset 28 of
        // an InputOrderAction.
        EXPECT_EQ(WireText(*answer.Field(echoed), c.Insert ? 55 : 28, 13), "21");
    }
    Trade.RefuseWith("");
    // A query after the refusals shows the connection still serves: four refusals plus its answer
    // give five packages.
    Query(*client, TransId::QryAccountRequest, 50, Fid::QryTradingAccount, 1);
    Proxy.OnQueryAccount(TradeApi::Account());
    ASSERT_TRUE(client->WaitForPackages(std::size(cases) + 1));
    EXPECT_EQ(client->Packages.back().Package.ReqID, 50u);
}

// Which order a cancel names: the session's own first, never one of several.
// A cancel names an order by the identity its client was shown, or by the
// exchange's; the proxy sends it under the upstream identity, completed from
// what it knows of the order.
TEST_F(TradeProxy, CancelIsResolvedToTheUpstreamOrderAndCompleted) {
    struct Case {
        const char* Name;
        int32_t FrontID;
        int32_t SessionID;
        const char* Ref;
        const char* ExchangeID;
        const char* OrderSysID;
        const char* AdapterRef;
        int64_t AdapterFront;
        int64_t AdapterSession;
        const char* SentSysID;
        double SentPrice;
    };
    // Traced through the fixture: the client's "17" is the adapter's 91 (front 5, session 6,
    // system id "  88", price 3500). The other client's "17" is 92, and the query answer taught
    // this client 42 (7, 8, "  99", 3100) and 92 ("  89"). A reference known to nobody goes
    // unchanged, with front 5 and the client's own session, and has no system id or price.
    const Case cases[] = {
        {"own order by the login's identity", 5, FirstSessionID, "17", "", "", "91", 5, 6, "  88", 3500},
        {"own order, front and session zero", 0, 0, "17", "", "", "91", 5, 6, "  88", 3500},
        {"an order seen in a query answer", 7, 8, "42", "", "", "42", 7, 8, "  99", 3100},
        {"the same by the exchange's identity", 0, 0, "", "SHFE", "99", "42", 7, 8, "99", 3100},
        {"another program's order, as this one saw it", 5, 6, "92", "", "", "92", 5, 6, "  89", 3500},
        {"a reference nobody has goes as the client's own", 0, 0, "55", "", "", "55", 5, FirstSessionID, "",
         0},
    };
    auto client = Connect();
    auto other = Connect();
    Insert(*client, "17", 3, 1); // the adapter's 91
    Insert(*other, "17", 3, 2);  // the adapter's 92
    Order own = AdapterOrder("91");
    own.ExchangeID = "SHFE";
    own.OrderID = "  88";
    // Returning 91 records its exchange, system id and price for the cancels to complete from, and
    // pushes package 0 to the client.
    Proxy.OnOrderReturn(own);
    // Order 92 is never returned to this client; the client learns it only from the query answer
    // below.
    Order others = AdapterOrder("92");
    others.ExchangeID = "SHFE";
    others.OrderID = "  89";
    Order seen = AdapterOrder("42");
    seen.FrontID = 7;
    seen.SessionID = 8;
    seen.ExchangeID = "SHFE";
    seen.OrderID = "  99";
    seen.Price = 3100;
    Query(*client, TransId::QryOrderRequest, 4, Fid::QryOrder, 1);
    // The query answer becomes the client's package 1. The exercise check aside, both orders in it
    // are normal, so the client learns 42 and 92.
    Proxy.OnQueryOrder({seen, others});
    ASSERT_TRUE(client->WaitForPackages(2));

    uint32_t reqID = 60;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.Name);
        const size_t orders = Trade.OrdersSeen().size();
        InputOrderActionField action{};
        Utils::CopyText(action.OrderRef, c.Ref);
        action.ActionFlag = '0';
        action.FrontID = c.FrontID;
        action.SessionID = c.SessionID;
        Utils::CopyText(action.ExchangeID, c.ExchangeID);
        Utils::CopyText(action.OrderSysID, c.OrderSysID);
        Send(*client, RequestWith(TransId::OrderActionRequest, ++reqID, Fid::InputOrderAction,
                                  InputOrderActionLayout(), action));
        // Each cancel must reach the fake as exactly one new order.
        ASSERT_TRUE(Eventually([&] { return Trade.OrdersSeen().size() == orders + 1; }));
        const Order cancel = Trade.OrdersSeen().back();
        EXPECT_EQ(cancel.OrderRef, c.AdapterRef);
        EXPECT_EQ(cancel.FrontID, c.AdapterFront);
        EXPECT_EQ(cancel.SessionID, c.AdapterSession);
        EXPECT_EQ(cancel.OrderID, c.SentSysID);
        EXPECT_EQ(cancel.Price, c.SentPrice);
        // A sent price of zero marks the unknown reference, which has no instrument to complete it
        // with.
        if (c.SentPrice != 0) {
            EXPECT_EQ(cancel.InstrumentID, "rb2105");
        }
    }

    // The client's identity and an OrderSysID of another order: refused, never a guess.
    const size_t orders = Trade.OrdersSeen().size();
    InputOrderActionField action{};
    Utils::CopyText(action.OrderRef, "17");
    action.ActionFlag = '0';
    // The reference "17" names order 91, but system id "  99" belongs to 42. The two disagree, so
    // the cancel must be refused.
    Utils::CopyText(action.OrderSysID, "  99");
    Send(*client, RequestWith(TransId::OrderActionRequest, ++reqID, Fid::InputOrderAction,
                              InputOrderActionLayout(), action));
    // The refusal is the third package, after the return of 91 and the query answer.
    ASSERT_TRUE(client->WaitForPackages(3));
    const auto& refusal = client->Packages[2].Package;
    EXPECT_EQ(refusal.TransID, 0x4005u);
    EXPECT_EQ(refusal.ReqID, reqID);
    EXPECT_EQ(WireText(*refusal.Field(Fid::RspInfo), 4, 81), "ErrOrderRef");
    EXPECT_EQ(Trade.OrdersSeen().size(), orders) << "nothing reaches the adapter";
}

TEST_F(TradeProxy, FrontsRefusalOfACancelAnswersTheClientThatAskedForIt) {
    auto owner = Connect();
    auto other = Connect();
    Insert(*owner, "17", 3, 1);
    // The fake's count of 2 is the insert plus the cancel.
    Cancel(*owner, "17", 8, 2);
    Order refused = AdapterOrder("91");
    refused.ActionType = TradeApi::ActionType::Cancel;
    refused.StatusMsg = "too late";
    // The front's refusal of the cancel, error 26, goes to the owner as the answer to its cancel
    // request 8.
    Proxy.OnOrderAction(refused, 26);
    ASSERT_TRUE(owner->WaitForPackages(1));
    const auto& answer = owner->Packages[0].Package;
    EXPECT_EQ(answer.TransID, 0x4005u);
    EXPECT_EQ(answer.ReqID, 8u);
    EXPECT_EQ(WireInt(*answer.Field(Fid::RspInfo), 0), 26);
    EXPECT_EQ(WireText(*answer.Field(Fid::InputOrderAction), 28, 13), "17");
    // A marker push shows that nothing came before it to the other client.
    TradeApi::TradeOrder fill;
    Proxy.OnTradeReturn(fill);
    ASSERT_TRUE(other->WaitForPackages(1));
    EXPECT_EQ(other->Packages[0].Package.TransID, 0xF002u);
}

// Once a client's cancel succeeded, a refusal of another's later cancel of the
// same order is not its answer; the waiting cancels are bounded, the oldest going first.
TEST_F(TradeProxy, ARefusalAfterASuccessfulCancelGoesOnlyToTheClientThatAsked) {
    auto owner = Connect();
    auto other = Connect();
    Insert(*owner, "17", 3, 1); // the adapter's 91
    Cancel(*owner, "17", 8, 2);
    Order cancelled = AdapterOrder("91");
    cancelled.OrderStatus = TradeApi::OrderStatus::Canceled;
    Proxy.OnOrderReturn(cancelled);
    ASSERT_TRUE(owner->WaitForPackages(1));
    EXPECT_EQ(owner->Packages[0].Package.TransID, 0xF001u);
    // The other client names the order by the adapter's front 5 and session 6, under reference
    // "91".
    Cancel(*other, "91", 9, 3, 5, 6); // the order as the other client could name it
    Order refused = AdapterOrder("91");
    refused.ActionType = TradeApi::ActionType::Cancel;
    // Only the other client has a pending cancel for 91, because the owner's cancel ended with the
    // Canceled return.
    Proxy.OnOrderAction(refused, 26);
    ASSERT_TRUE(other->WaitForPackages(1));
    EXPECT_EQ(other->Packages[0].Package.TransID, 0x4005u);
    EXPECT_EQ(other->Packages[0].Package.ReqID, 9u);
    // A marker push shows that no refusal came to the owner before it.
    TradeApi::TradeOrder fill;
    Proxy.OnTradeReturn(fill);
    ASSERT_TRUE(owner->WaitForPackages(2));
    EXPECT_EQ(owner->Packages[1].Package.TransID, 0xF002u);

    // Past the bound the oldest waiting cancel goes, not an arbitrary one.
    const size_t count = FTDTradeSession::MaxPendingActions + 1;
    for (size_t i = 0; i < count; ++i) {
        // References 1000+i are unknown and are sent as they stand. Each one adds a single order
        // at the fake, so the running total is 4+i.
        Cancel(*owner, std::to_string(1000 + i).c_str(), uint32_t(100 + i), 4 + i, 5, 6);
    }
    // Refusals come back for the oldest cancel (i = 0) and for the newest (i = count-1).
    for (const size_t i : {size_t(0), count - 1}) {
        Order late = AdapterOrder(std::to_string(1000 + i).c_str());
        late.ActionType = TradeApi::ActionType::Cancel;
        Proxy.OnOrderAction(late, 26);
    }
    Proxy.OnTradeReturn(fill);
    // The owner's four packages are the return, the first fill, the newest cancel's refusal and
    // the marker fill. The oldest cancel's refusal found no owner.
    ASSERT_TRUE(owner->WaitForPackages(4));
    EXPECT_EQ(owner->Packages[2].Package.TransID, 0x4005u);
    EXPECT_EQ(owner->Packages[2].Package.ReqID, uint32_t(100 + count - 1))
        << "the newest kept, the oldest gone";
    EXPECT_EQ(owner->Packages[3].Package.TransID, 0xF002u);
}

// The adapter's thread may answer while the proxy's worker is still inside
// the request: it must neither wait for that worker nor miss what the request
// recorded (the client's reference, the request it answers).
TEST_F(TradeProxy, AnswersThatOvertakeTheRequestFindItAndWaitForNothing) {
    auto client = Connect();
    std::atomic<int> answered{0};
    // WhileSending runs while the proxy is still passing the request to the fake. From another
    // thread it fires the answer an adapter would send, as a return for an insert or a refusal for
    // a cancel.
    Trade.WhileSending = [&](const Order& order) {
        std::promise<void> done;
        std::thread adapterThread([&] {
            Order answer = AdapterOrder(order.OrderRef.c_str());
            if (order.ActionType == TradeApi::ActionType::Insert) {
                Proxy.OnOrderReturn(answer);
            } else {
                answer.ActionType = TradeApi::ActionType::Cancel;
                Proxy.OnOrderAction(answer, 26);
            }
            done.set_value();
        });
        // The 20-second bound turns a deadlock into a failure. If the answer never finished, the
        // thread is detached, because join would block forever.
        const bool finished =
            done.get_future().wait_for(std::chrono::seconds(20)) == std::future_status::ready;
        EXPECT_TRUE(finished) << "the answer waited for the request's thread";
        if (finished) {
            adapterThread.join();
            ++answered;
        } else {
            adapterThread.detach();
        }
    };
    // The fake maps the insert's reference "17" to itself in AdapterOrder, so the return names 17
    // directly.
    Insert(*client, "17", 3, 1);
    Cancel(*client, "17", 8, 2);
    ASSERT_TRUE(client->WaitForPackages(2));
    // The client may hold the answers a moment before the fake counts them.
    EXPECT_TRUE(Eventually([&] { return answered.load() == 2; }));
    const auto& pushed = client->Packages[0].Package;
    EXPECT_EQ(pushed.TransID, 0xF001u);
    EXPECT_EQ(WireText(*pushed.Field(Fid::Order), 55, 13), "17") << "the client's own reference";
    const auto& refusal = client->Packages[1].Package;
    EXPECT_EQ(refusal.TransID, 0x4005u);
    EXPECT_EQ(refusal.ReqID, 8u);
    EXPECT_EQ(WireText(*refusal.Field(Fid::InputOrderAction), 28, 13), "17");
}

// A request the adapter numbered but could not send leaves nothing behind: a
// cancel of that client reference still reaches the order that went out.
TEST_F(TradeProxy, RequestRefusedAfterNumberingIsForgotten) {
    auto client = Connect();
    Insert(*client, "17", 3, 1); // the adapter's 91
    // From here the fake numbers each request but then refuses it with ErrNetwork.
    Trade.RefuseAfterSendingWith("ErrNetwork");
    Insert(*client, "17", 4, 2); // numbered 92, never sent
    ASSERT_TRUE(client->WaitForPackages(1));
    EXPECT_EQ(client->Packages[0].Package.TransID, 0x4001u);
    EXPECT_EQ(client->Packages[0].Package.ReqID, 4u);
    // The registry still holds a single identity, the first insert's, so the refused 92 was not
    // kept.
    EXPECT_EQ(Proxy.GetShared().Identities.Size(), 1u) << "the refused insert is still known";
    Trade.RefuseAfterSendingWith("");
    Cancel(*client, "17", 5, 3);
    // OrdersSeen holds the insert, the refused insert and then the cancel, so index 2 is the
    // cancel, sent to 91.
    EXPECT_EQ(Trade.OrdersSeen()[2].OrderRef, "91");
}

TEST_F(TradeProxy, LastReqIDIsServedAndOnePackageEarnsOneLoginAnswer) {
    auto client = Connect();
    // The largest 32-bit ReqID must come back unchanged.
    Query(*client, TransId::QryAccountRequest, 0xFFFFFFFFu, Fid::QryTradingAccount, 1);
    Proxy.OnQueryAccount(TradeApi::Account());
    ASSERT_TRUE(client->WaitForPackages(1));
    EXPECT_EQ(client->Packages[0].Package.ReqID, 0xFFFFFFFFu);

    ReqUserLoginField login{};
    Utils::CopyText(login.BrokerID, "9999");
    Utils::CopyText(login.UserID, "1001");
    FTDPackage logins = Request(TransId::LoginRequest, 5);
    // Fifty login records in one package must still earn a single login answer.
    for (int i = 0; i < 50; ++i) {
        logins.AddRecord(Fid::ReqUserLogin, ReqUserLoginLayout(), login);
    }
    Send(*client, logins);
    // The investor query that follows shows that the login answered once.
    Send(*client, RequestWith(TransId::QryInvestorRequest, 6, Fid::QryInvestor, QryInvestorLayout(),
                              QryInvestorField{}));
    // The packages are the account answer, one login answer, its flow announcement and the
    // investor answer. Nothing else came between them.
    ASSERT_TRUE(client->WaitForPackages(4));
    EXPECT_EQ(client->Packages[1].Package.TransID, 0x3001u);
    EXPECT_EQ(client->Packages[2].Package.TransID, 0xF102u);
    EXPECT_EQ(client->Packages[3].Package.TransID, 0x8009u);
}

// A gateway whose trade adapter logs in to this proxy completes its login
// chain with the investor the proxy answers from the login.
TEST_F(TradeProxy, InvestorQueryIsAnsweredFromTheSessionsLogin) {
    auto client = Connect();
    ReqUserLoginField login{};
    Utils::CopyText(login.BrokerID, "9999");
    Utils::CopyText(login.UserID, "1001");
    Send(*client, RequestWith(TransId::LoginRequest, 1, Fid::ReqUserLogin, ReqUserLoginLayout(), login));
    Send(*client, RequestWith(TransId::QryInvestorRequest, 7, Fid::QryInvestor, QryInvestorLayout(),
                              QryInvestorField{}));
    // The packages are the login answer, its flows and the investor answer, which the proxy builds
    // without asking the adapter.
    ASSERT_TRUE(client->WaitForPackages(3));
    const auto& answer = client->Packages[2].Package;
    EXPECT_EQ(answer.TransID, 0x8009u);
    EXPECT_EQ(answer.ReqID, 7u);
    EXPECT_TRUE(answer.IsLast);
    EXPECT_EQ(WireInt(*answer.Field(Fid::RspInfo), 0), 0);
    const auto& investor = *answer.Field(Fid::Investor);
    // The investor record's first two fields are the login's UserID and BrokerID.
    EXPECT_EQ(WireText(investor, 0, 13), "1001");
    EXPECT_EQ(WireText(investor, 13, 11), "9999");
}

// A query that ends without an answer is answered with its error, marked last;
// an adapter that is closed answers at once.
TEST_F(TradeProxy, QueriesThatFailAreAnsweredWithTheirError) {
    auto client = Connect();
    Query(*client, TransId::QryTradeRequest, 11, Fid::QryTrade, 1);
    Query(*client, TransId::QryInstrumentRequest, 12, Fid::QryInstrument, 2);
    TradeApi::QueryParams gold;
    gold.InstrumentID = "au2112";
    // Failure 44 matches the client's pending trade query and answers ReqID 11 on the trade
    // query's answer transaction.
    Proxy.OnQueryFailed(QueryKind::Trade, TradeApi::QueryParams(), 44, "front says no");
    // This failure carries the au2112 filter, which does not match the client's instrument query,
    // so it reaches nobody.
    Proxy.OnQueryFailed(QueryKind::Instrument, gold, 45, "not this one"); // another client's instrument
    // A failure with default parameters matches the instrument query and answers ReqID 12.
    Proxy.OnQueryFailed(QueryKind::Instrument, TradeApi::QueryParams(), LocalRefusalErrorID, "ErrNotOpened");
    ASSERT_TRUE(client->WaitForPackages(2));
    const uint32_t transIDs[] = {0x8003, 0x802F};
    const uint32_t reqIDs[] = {11, 12};
    const int errors[] = {44, LocalRefusalErrorID};
    for (size_t i = 0; i < 2; ++i) {
        const auto& answer = client->Packages[i].Package;
        EXPECT_EQ(answer.TransID, transIDs[i]);
        EXPECT_EQ(answer.ReqID, reqIDs[i]);
        EXPECT_TRUE(answer.IsLast);
        ASSERT_EQ(answer.Fields.size(), 1u);
        EXPECT_EQ(WireInt(*answer.Field(Fid::RspInfo), 0), errors[i]);
    }

    Trade.SetClosed(true);
    // The fake still counts the query, the third, while the proxy answers at once with
    // ErrNotOpened.
    Query(*client, TransId::QryAccountRequest, 13, Fid::QryTradingAccount, 3);
    ASSERT_TRUE(client->WaitForPackages(3));
    EXPECT_EQ(client->Packages[2].Package.TransID, 0x8007u);
    EXPECT_EQ(client->Packages[2].Package.ReqID, 13u);
    EXPECT_EQ(WireText(*client->Packages[2].Package.Field(Fid::RspInfo), 4, 81), "ErrNotOpened");
}

// What one client can make its session hold is bounded: the oldest references
// and exercise orders go first.
TEST_F(TradeProxy, ReferencesAndHeldExerciseOrdersAreBounded) {
    auto client = Connect();
    Query(*client, TransId::QryOrderRequest, 4, Fid::QryOrder, 1);
    std::vector<Order> orders;
    // More exercise orders than MaxOrderRefs are sent, so the oldest references must be dropped.
    const size_t count = FTDTradeSession::MaxOrderRefs + 10;
    for (size_t i = 0; i < count; ++i) {
        orders.push_back(AdapterOrder(std::to_string(100000 + i).c_str(), TradeApi::OrderKind::Exercise));
    }
    Proxy.OnQueryOrder(orders);
    // The order answer fits in one package, because the exercise orders are held back for the
    // exec-order query.
    ASSERT_TRUE(client->WaitForPackages(1));
    Query(*client, TransId::QryExecOrderRequest, 5, Fid::QryExecOrder, 1);
    // This is ceiling division over records of five per package. For example, 23 held orders give
    // 27 / 5 = 5 packages.
    const size_t batches = (FTDTradeSession::MaxPendingExecOrders + 4) / 5;
    ASSERT_TRUE(client->WaitForPackages(1 + batches));
    size_t held = 0;
    for (size_t i = 1; i <= batches; ++i) {
        held += client->Packages[i].Package.Fields.size();
    }
    EXPECT_EQ(held, FTDTradeSession::MaxPendingExecOrders);
    EXPECT_TRUE(client->Packages[batches].Package.IsLast);

    const auto exercise = TradeApi::OrderKind::Exercise;
    Proxy.OnOrderReturn(AdapterOrder("100000", exercise));                                   // forgotten
    Proxy.OnOrderReturn(AdapterOrder(std::to_string(100000 + count - 1).c_str(), exercise)); // kept
    // Only the newest exercise order's return is pushed, so exactly one package more arrives.
    ASSERT_TRUE(client->WaitForPackages(2 + batches));
    EXPECT_EQ(client->Packages.back().Package.TransID, 0xF003u) << "an exercise order's return";
    EXPECT_EQ(WireText(client->Packages.back().Package.Fields[0].second, 55, 13),
              std::to_string(100000 + count - 1));
    TradeApi::TradeOrder fill;
    // A fill goes to every session, so it marks the end: the forgotten return must not have come
    // before it.
    Proxy.OnTradeReturn(fill);
    ASSERT_TRUE(client->WaitForPackages(3 + batches));
    EXPECT_EQ(client->Packages.back().Package.TransID, 0xF002u) << "nothing else came before the marker";
}
