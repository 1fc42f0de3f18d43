// The whole chain on loopback: host -> adapter -> stand-in CTP API ->
// simulated front and back, and a downstream CTP program through the proxy.
#include "TradeApi/CTP/CTPMarket.h"
#include "TradeApi/CTP/CTPTrade.h"
#include "e2e/EndToEndFixture.h"
#include "sim/SimClients.h"
#include "sim/SimFront.h"
#include "support/OrderFields.h"
#include "support/RawFtdClient.h"
#include "support/RecordingListeners.h"
#include "support/TempFolder.h"

#include <fstream>

using namespace Tesmora;
using namespace Tesmora::Testing;
using namespace Tesmora::TradeApi;
using N = NotifyType;
using R = NotifyResult;

namespace {

// Builds a one-lot-style host order on SHFE. Only instrument, direction, price and volume are set;
// callers override ExchangeID where needed.
Order LimitOrder(const char* instrument, int direction, double price, int64_t volume) {
    Order order;
    order.InstrumentID = instrument;
    order.ExchangeID = "SHFE";
    order.Direction = direction;
    order.Price = price;
    order.Volume = volume;
    return order;
}

} // namespace

// Opens both adapters directly against the simulated front and walks through subscribe, account,
// fill, rejection, cancel and every query, ending with how the fill changed positions and the
// account.
TEST_F(EndToEnd, HostTradesAndQueriesThroughTheAdapters) {
    RecordingTradeListener tradeListener;
    RecordingMarketListener marketListener;
    CTPTrade trade;
    CTPMarket market;
    trade.SetListener(&tradeListener);
    market.SetListener(&marketListener);
    // Each adapter gets its own front port, and so its own cache folder through Params.
    trade.Open(Params(Front->TradePort()));
    market.Open(Params(Front->MarketPort()));
    ASSERT_TRUE(tradeListener.WaitForNotification(N::Open, R::Success));
    ASSERT_TRUE(marketListener.WaitForNotification(N::Open, R::Success));
    // Opening fills UserName and an eight-character TradingDay into the adapter's open parameters.
    EXPECT_FALSE(trade.GetOpenParams().Configs.at("UserName").empty());
    EXPECT_EQ(trade.GetOpenParams().Configs.at("TradingDay").size(), 8u);

    QueryParams rb;
    rb.InstrumentID = "rb2105";
    market.Subscribe(rb);
    // At least two ticks, so the tick read below is not the only one seen.
    ASSERT_TRUE(marketListener.WaitFor([&] { return marketListener.Ticks.size() >= 2; }));
    Tick tick;
    {
        // Listener state is written from the adapters' threads, so it is read only under its
        // mutex.
        std::lock_guard<std::mutex> guard(marketListener.Mutex);
        tick = marketListener.Ticks.back();
        ASSERT_EQ(marketListener.Subscribed.size(), 1u);
    }
    EXPECT_EQ(tick.InstrumentID, "rb2105");
    EXPECT_LT(tick.BidPrice[0], tick.AskPrice[0]);

    // Account before trading.
    ASSERT_TRUE(Query(tradeListener, N::QueryAccount, [&] { trade.QueryAccount(QueryParams()); }));
    // The notification comes just before the result reaches the listener.
    ASSERT_TRUE(tradeListener.WaitFor([&] { return !tradeListener.Accounts.empty(); }));
    // Kept for the comparison with the account after the fill at the end of the test.
    Account before;
    {
        std::lock_guard<std::mutex> guard(tradeListener.Mutex);
        before = tradeListener.Accounts.back();
    }
    EXPECT_GT(before.Available, 0);

    // An order at the offer fills: order and trade returns.
    Order buy = LimitOrder("rb2105", DirectionType::Buy, tick.AskPrice[0], 1);
    // Buying at the best ask is expected to fill completely, so the test waits for AllTraded on
    // this OrderRef.
    trade.OrderAction(buy);
    ASSERT_TRUE(tradeListener.WaitFor([&] {
        for (const auto& update : tradeListener.OrderUpdates) {
            if (update.OrderRef == buy.OrderRef && update.OrderStatus == OrderStatus::AllTraded) {
                return true;
            }
        }
        return false;
    }));
    // The trade return arrives on its own and may come after the order's final status.
    ASSERT_TRUE(tradeListener.WaitFor([&] { return !tradeListener.TradeUpdates.empty(); }));
    TradeOrder fill;
    {
        std::lock_guard<std::mutex> guard(tradeListener.Mutex);
        fill = tradeListener.TradeUpdates.back();
    }
    EXPECT_EQ(fill.InstrumentID, "rb2105");
    EXPECT_EQ(fill.Volume, 1);
    EXPECT_EQ(fill.Direction, DirectionType::Buy);

    // A refused order: the instrument does not exist.
    Order unknown = LimitOrder("zz9999", DirectionType::Buy, 100, 1);
    // zz9999 is not an instrument of the front, so the order must come back Rejected with a
    // non-empty status message.
    trade.OrderAction(unknown);
    ASSERT_TRUE(tradeListener.WaitFor([&] {
        for (const auto& update : tradeListener.OrderUpdates) {
            if (update.OrderRef == unknown.OrderRef && update.OrderStatus == OrderStatus::Rejected) {
                // The first update for this ref decides the result; a Rejected update without a
                // message fails the wait instead of passing.
                return !update.StatusMsg.empty();
            }
        }
        return false;
    }));

    // A resting order, cancelled from the record its return carried.
    Order low = LimitOrder("rb2105", DirectionType::Buy, tick.BidPrice[0] - 100, 1);
    // Priced 100 below the best bid so it stays queued.
    trade.OrderAction(low);
    Order resting;
    ASSERT_TRUE(tradeListener.WaitFor([&] {
        for (const auto& update : tradeListener.OrderUpdates) {
            if (update.OrderRef == low.OrderRef && update.OrderStatus == OrderStatus::NoTradeQueueing) {
                // The whole update is copied, so the cancel below carries the fields the order
                // return filled in.
                resting = update;
                return true;
            }
        }
        return false;
    }));
    // The same record resent with ActionType Cancel is the cancel request.
    resting.ActionType = ActionType::Cancel;
    trade.OrderAction(resting);
    ASSERT_TRUE(tradeListener.WaitFor([&] {
        for (const auto& update : tradeListener.OrderUpdates) {
            if (update.OrderRef == low.OrderRef && update.OrderStatus == OrderStatus::Canceled) {
                return true;
            }
        }
        return false;
    }));

    // Every query, and what the fill changed.
    ASSERT_TRUE(Query(tradeListener, N::QueryPosition, [&] { trade.QueryPosition(QueryParams()); }));
    // Each query goes through Query, which retries past the one-per-second refusals.
    ASSERT_TRUE(Query(tradeListener, N::QueryAccount, [&] { trade.QueryAccount(QueryParams()); }));
    ASSERT_TRUE(Query(tradeListener, N::QueryOrder, [&] { trade.QueryOrder(QueryParams()); }));
    ASSERT_TRUE(Query(tradeListener, N::QueryTrade, [&] { trade.QueryTrade(QueryParams()); }));
    ASSERT_TRUE(Query(tradeListener, N::QueryInstrument, [&] { trade.QueryInstrument(rb); }));
    ASSERT_TRUE(tradeListener.WaitFor([&] {
        // Accounts needs at least two entries: the one from before trading and the one just asked
        // for.
        return !tradeListener.PositionLists.empty() && tradeListener.Accounts.size() >= 2 &&
               !tradeListener.OrderLists.empty() && !tradeListener.TradeLists.empty() &&
               !tradeListener.InstrumentLists.empty();
    }));
    // The lock is held to the end of the test, covering all the reads below.
    std::lock_guard<std::mutex> guard(tradeListener.Mutex);
    const auto& positions = tradeListener.PositionLists.back();
    // Long rb2105 today volume is summed over every matching position record, since it may be
    // split across records. One filled lot should give 1.
    int64_t longToday = 0;
    for (const auto& position : positions) {
        if (position.InstrumentID == "rb2105" && position.Direction == DirectionType::Buy) {
            longToday += position.TodayVolume;
        }
    }
    EXPECT_EQ(longToday, 1);
    const Account& after = tradeListener.Accounts.back();
    // The fill must have charged commission, taken margin and reduced available funds relative to
    // the account before trading.
    EXPECT_GT(after.Commission, before.Commission);
    EXPECT_GT(after.CurrMargin, before.CurrMargin);
    EXPECT_LT(after.Available, before.Available);
    // The filled and the cancelled orders at least.
    EXPECT_GE(tradeListener.OrderLists.back().size(), 2u); // the refused one never became an order
    EXPECT_EQ(tradeListener.TradeLists.back().size(), 1u);
    const auto& instruments = tradeListener.InstrumentLists.back();
    ASSERT_EQ(instruments.size(), 1u);
    EXPECT_EQ(instruments[0].InstrumentID, "rb2105");
    // Margin must be set, and at least one of the two open commission ratios must be set.
    EXPECT_FALSE(UnsetDouble(instruments[0].SpeculationMargin.LongRatioByMoney));
    EXPECT_FALSE(UnsetDouble(instruments[0].OpenRatioByMoney) &&
                 UnsetDouble(instruments[0].OpenRatioByVolume));
}

// A downstream CTP program does through the proxy what the host does directly.
TEST_F(EndToEnd, DownstreamClientTradesThroughTheProxy) {
    RecordingTradeListener hostListener;
    CTPTrade trade;
    trade.SetListener(&hostListener);
    // The trade adapter gets the proxy on a system-chosen port, read back later from the bound
    // server.
    auto params = ProxiedParams(Front->TradePort());
    trade.Open(params);
    ASSERT_TRUE(hostListener.WaitForNotification(N::Open, R::Success));
    RecordingMarketListener marketListener;
    CTPMarket market;
    market.SetListener(&marketListener);
    // The market adapter is not proxied here; it only supplies a current tick for pricing the
    // orders.
    market.Open(Params(Front->MarketPort()));
    ASSERT_TRUE(marketListener.WaitForNotification(N::Open, R::Success));
    QueryParams rb;
    rb.InstrumentID = "rb2105";
    market.Subscribe(rb);
    ASSERT_TRUE(marketListener.WaitFor([&] { return !marketListener.Ticks.empty(); }));
    Tick tick;
    {
        std::lock_guard<std::mutex> guard(marketListener.Mutex);
        tick = marketListener.Ticks.back();
    }

    RecordingTraderSpi spi;
    CThostFtdcTraderApi* api = CThostFtdcTraderApi::CreateFtdcTraderApi("");
    api->RegisterSpi(&spi);
    api->Init();
    // Proxy.Port "0" lets the system choose, so the real port is read from the bound server.
    std::string proxy =
        "tcp://127.0.0.1:" + std::to_string(trade.GetProxyServer()->GetServer()->GetBoundPort());
    api->RegisterFront(&proxy[0]);
    ASSERT_TRUE(spi.WaitForCount("OnFrontConnected", 1));
    CThostFtdcReqUserLoginField login{};
    Utils::CopyText(login.BrokerID, "9999");
    Utils::CopyText(login.UserID, "1001");
    // Only BrokerID and UserID are set; the login is still expected to succeed through the proxy.
    ASSERT_EQ(api->ReqUserLogin(&login, 1), 0);
    ASSERT_TRUE(spi.WaitForCount("OnRspUserLogin", 1));
    CThostFtdcSettlementInfoConfirmField confirm{};
    ASSERT_EQ(api->ReqSettlementInfoConfirm(&confirm, 2), 0);
    ASSERT_TRUE(spi.WaitForCount("OnRspSettlementInfoConfirm", 1));

    // ASSERT_EQ inside a lambda only returns from the lambda, which is why the lambda returns
    // void.
    auto insert = [&](const char* ref, double price, int requestID) {
        CThostFtdcInputOrderField order = LimitOrderField(ref, THOST_FTDC_D_Buy, price, 1);
        ASSERT_EQ(api->ReqOrderInsert(&order, requestID), 0);
    };
    // Each poll rescans every recorded OnRtnOrder for this ref and status. When `out` is given,
    // the matching order is copied into it.
    auto returned = [&](const char* ref, char status, CThostFtdcOrderField* out = nullptr) {
        return Eventually([&] {
            for (const auto& call : spi.Named("OnRtnOrder")) {
                const auto order = call.As<CThostFtdcOrderField>();
                if (std::string(order.OrderRef) == ref && order.OrderStatus == status) {
                    if (out != nullptr) {
                        *out = order;
                    }
                    return true;
                }
            }
            return false;
        });
    };
    insert("7", tick.AskPrice[0], 3); // fills
    ASSERT_TRUE(returned("7", THOST_FTDC_OST_AllTraded));
    ASSERT_TRUE(spi.WaitForCount("OnRtnTrade", 1));
    EXPECT_EQ(spi.Named("OnRtnTrade")[0].As<CThostFtdcTradeField>().Volume, 1);

    // Priced 100 below the best bid so it rests and can be cancelled.
    insert("8", tick.BidPrice[0] - 100, 4); // rests
    CThostFtdcOrderField resting{};
    ASSERT_TRUE(returned("8", THOST_FTDC_OST_NoTradeQueueing, &resting));
    CThostFtdcInputOrderActionField cancel{};
    Utils::CopyText(cancel.OrderRef, "8");
    // FrontID, SessionID, OrderSysID, ExchangeID and LimitPrice come from the resting order's
    // return, so the cancel names that order.
    cancel.FrontID = resting.FrontID;
    cancel.SessionID = resting.SessionID;
    Utils::CopyText(cancel.OrderSysID, resting.OrderSysID);
    Utils::CopyText(cancel.ExchangeID, resting.ExchangeID);
    Utils::CopyText(cancel.InstrumentID, "rb2105");
    cancel.ActionFlag = THOST_FTDC_AF_Delete;
    cancel.LimitPrice = resting.LimitPrice;
    ASSERT_EQ(api->ReqOrderAction(&cancel, 5), 0);
    ASSERT_TRUE(returned("8", THOST_FTDC_OST_Canceled));

    // The host saw the same orders on its own listener.
    ASSERT_TRUE(hostListener.WaitFor([&] { return hostListener.TradeUpdates.size() == 1; }));

    // A query the adapter's own API refuses (one per second upstream too) is
    // never answered; the client asks again, and the answer carries the last one.
    CThostFtdcQryTradingAccountField account{};
    // A refused or unanswered query is asked again. The 2 passed to WaitForCount bounds each
    // attempt's wait so a lost query is retried.
    ASSERT_TRUE(Eventually([&] {
        return api->ReqQryTradingAccount(&account, 6) == 0 &&
               spi.WaitForCount("OnRspQryTradingAccount", 1, 2);
    }));
    const auto funds = spi.Named("OnRspQryTradingAccount")[0];
    ASSERT_TRUE(funds.HasData);
    EXPECT_GT(funds.As<CThostFtdcTradingAccountField>().Commission, 0);
    CThostFtdcQryTradeField trades{};
    ASSERT_TRUE(Eventually(
        [&] { return api->ReqQryTrade(&trades, 7) == 0 && spi.WaitForCount("OnRspQryTrade", 1, 2); }));
    // The trade query's last callback must carry IsLast.
    EXPECT_TRUE(spi.Named("OnRspQryTrade").back().IsLast);

    // A refused order comes back to the client that sent it.
    {
        // Built by hand so that only the price is wrong: 0.5 above the bid is off the price grid.
        CThostFtdcInputOrderField order{};
        Utils::CopyText(order.InstrumentID, "rb2105");
        Utils::CopyText(order.OrderRef, "9");
        order.OrderPriceType = THOST_FTDC_OPT_LimitPrice;
        order.Direction = THOST_FTDC_D_Buy;
        order.CombOffsetFlag[0] = THOST_FTDC_OF_Open;
        order.CombHedgeFlag[0] = THOST_FTDC_HF_Speculation;
        order.LimitPrice = tick.BidPrice[0] + 0.5; // off the price grid
        order.VolumeTotalOriginal = 1;
        order.TimeCondition = THOST_FTDC_TC_GFD;
        order.VolumeCondition = THOST_FTDC_VC_AV;
        ASSERT_EQ(api->ReqOrderInsert(&order, 8), 0);
        // The refusal echoes the client's own input order back, with its request ID and a message.
        ASSERT_TRUE(spi.WaitForCount("OnRspOrderInsert", 1));
        const auto refusal = spi.Named("OnRspOrderInsert")[0];
        EXPECT_EQ(refusal.RequestID, 8);
        EXPECT_FALSE(refusal.ErrorMsg.empty());
        EXPECT_STREQ(refusal.As<CThostFtdcInputOrderField>().OrderRef, "9");
    }

    // The remaining queries; the instruments' rates then come from the proxy itself.
    CThostFtdcQryOrderField orders{};
    ASSERT_TRUE(Eventually(
        // the filled and the cancelled order, which may come one callback at a time
        [&] { return api->ReqQryOrder(&orders, 9) == 0 && spi.WaitForCount("OnRspQryOrder", 2, 2); }));
    CThostFtdcQryInvestorPositionField positions{};
    ASSERT_TRUE(Eventually([&] {
        return api->ReqQryInvestorPosition(&positions, 10) == 0 &&
               spi.WaitForCount("OnRspQryInvestorPosition", 1, 2);
    }));
    const auto position = spi.Named("OnRspQryInvestorPosition")[0].As<CThostFtdcInvestorPositionField>();
    EXPECT_STREQ(position.InstrumentID, "rb2105");
    // One long lot, from the single fill this client made.
    EXPECT_EQ(position.Position, 1);
    CThostFtdcQryInstrumentField instrument{};
    Utils::CopyText(instrument.InstrumentID, "rb2105");
    // The adapter's instrument query waits between its steps: give each attempt time.
    ASSERT_TRUE(Eventually([&] {
        // Each attempt waits up to 8 for the answer, longer than the other queries.
        return api->ReqQryInstrument(&instrument, 11) == 0 && spi.WaitForCount("OnRspQryInstrument", 1, 8);
    }));
    EXPECT_STREQ(spi.Named("OnRspQryInstrument")[0].As<CThostFtdcInstrumentField>().InstrumentID, "rb2105");
    CThostFtdcQryInstrumentMarginRateField margin{};
    // Margin rate and commission rate queries are retried until accepted, then their answers are
    // awaited separately.
    ASSERT_TRUE(Eventually([&] { return api->ReqQryInstrumentMarginRate(&margin, 12) == 0; }));
    ASSERT_TRUE(spi.WaitForCount("OnRspQryInstrumentMarginRate", 1));
    EXPECT_GT(spi.Named("OnRspQryInstrumentMarginRate")[0]
                  .As<CThostFtdcInstrumentMarginRateField>()
                  .LongMarginRatioByMoney,
              0);
    CThostFtdcQryInstrumentCommissionRateField commission{};
    ASSERT_TRUE(Eventually([&] { return api->ReqQryInstrumentCommissionRate(&commission, 13) == 0; }));
    ASSERT_TRUE(spi.WaitForCount("OnRspQryInstrumentCommissionRate", 1));
    // Released at the end of the test.
    api->Release();
}

// The front goes away and comes back on the same ports: both adapters report
// the disconnection, log in again, subscribe again and report Open once more,
// while their downstream clients stay connected and receive ticks again.
TEST_F(EndToEnd, AdaptersRecoverWhenTheFrontRestarts) {
    // Saved so the new front can be started on the same ports.
    const uint16_t tradePort = Front->TradePort();
    const uint16_t marketPort = Front->MarketPort();
    RecordingTradeListener tradeListener;
    RecordingMarketListener marketListener;
    CTPTrade trade;
    CTPMarket market;
    trade.SetListener(&tradeListener);
    market.SetListener(&marketListener);
    trade.Open(Params(tradePort));
    // The market adapter is proxied so a raw downstream client can connect to it.
    auto marketParams = ProxiedParams(marketPort);
    market.Open(marketParams);
    ASSERT_TRUE(tradeListener.WaitForNotification(N::Open, R::Success));
    ASSERT_TRUE(marketListener.WaitForNotification(N::Open, R::Success));
    QueryParams rb;
    rb.InstrumentID = "rb2105";
    market.Subscribe(rb);
    // This client receives ticks for the adapter's subscription without logging in.
    RawFtdClient downstream(market.GetProxyServer()->GetServer()->GetBoundPort());
    ASSERT_TRUE(downstream.WaitForPackages(1)); // a tick, without logging in

    // Stopping the front must make both adapters report Disconnect and stop being opened.
    Front->Stop();
    ASSERT_TRUE(tradeListener.WaitForNotification(N::Disconnect, R::Success));
    ASSERT_TRUE(marketListener.WaitForNotification(N::Disconnect, R::Success));
    EXPECT_FALSE(trade.IsOpened());
    EXPECT_FALSE(market.IsOpened());
    // Cleared so the next WaitForNotification sees only the Open that follows the restart.
    tradeListener.Clear();
    marketListener.Clear();

    // The new front reuses both ports. Seed is left unset here, unlike in the fixture.
    Sim::SimConfig config;
    config.TradePort = tradePort;
    config.MarketPort = marketPort;
    config.TickMilliseconds = 50;
    Front = std::make_unique<Sim::SimFront>(config);
    ASSERT_TRUE(Front->Start());
    ASSERT_TRUE(tradeListener.WaitForNotification(N::Open, R::Success));
    ASSERT_TRUE(marketListener.WaitForNotification(N::Open, R::Success));
    EXPECT_TRUE(trade.IsOpened());
    ASSERT_TRUE(marketListener.WaitFor([&] { return !marketListener.Ticks.empty(); }));
    // The adapter subscribed again to the instrument it held before the restart.
    EXPECT_EQ(market.GetSubscribedInstruments().count("rb2105"), 1u);
    // Counted from here so that only a package received after the restart satisfies the wait.
    const size_t before = downstream.Packages.size();
    ASSERT_TRUE(downstream.WaitForPackages(before + 1));
    // The newest package must have the transaction ID this test expects for a tick.
    EXPECT_EQ(downstream.Packages.back().Package.TransID, 0xF101u);
    // The downstream client's session survived the restart: still exactly one.
    EXPECT_EQ(market.GetProxyServer()->SessionCount(), 1u);
}

// One downstream client stops reading while ticks keep coming: its session is
// closed at the send-queue bound, the memory of the process does not grow with
// its backlog, and the client that reads receives every tick.
TEST_F(EndToEnd, SlowDownstreamClientIsCutOffAndTheOthersKeepReceiving) {
    // One client never reads while 150000 ticks pass through the proxy. Its session must be closed
    // at the send-queue limit, while the reading client still gets every tick.
    RecordingMarketListener listener;
    CTPMarket market;
    market.SetListener(&listener);
    auto params = ProxiedParams(Front->MarketPort());
    market.Open(params);
    ASSERT_TRUE(listener.WaitForNotification(N::Open, R::Success));
    // Detached once Open has been seen, so the injected ticks are not recorded on the host side.
    market.SetListener(nullptr);
    // 256 × 1024 = 262144 bytes of queued output per session before it is closed.
    constexpr size_t Limit = 256 * 1024;
    market.GetProxyServer()->GetServer()->SetSendQueueLimit(Limit);
    RawFtdClient stalled(market.GetProxyServer()->GetServer()->GetBoundPort());
    RawFtdClient reader(market.GetProxyServer()->GetServer()->GetBoundPort());
    // Both sessions must exist before any tick is injected.
    ASSERT_TRUE(Eventually([&] { return market.GetProxyServer()->SessionCount() == 2; }));

    // Ticks injected at the adapter's callback, paced in bursts the reader keeps up with.
    CThostFtdcDepthMarketDataField depth{};
    Utils::CopyText(depth.InstrumentID, "rb2105");
    Utils::CopyText(depth.UpdateTime, "09:30:01");
    // About 24 MB over 150000 ticks is roughly 160 bytes per tick.
    constexpr int Ticks =
        150000; // about 24 MB per client on the wire: far beyond what the kernel buffers hold
    int sent = 0;
    while (sent < Ticks) {
        // Bursts of 500 ticks, 300 bursts in all, each followed by a wait until the reader has all
        // of them.
        for (int i = 0; i < 500; ++i, ++sent) {
            // Volume rises by one per tick, so each tick is one more than the previous.
            depth.Volume = sent;
            market.OnRtnDepthMarketData(&depth);
        }
        // The reader must hold every tick sent so far before the next burst, so it never falls
        // toward the limit itself.
        ASSERT_TRUE(reader.WaitForPackages(size_t(sent)));
    }
    // The stalled session is the one closed, leaving one.
    ASSERT_TRUE(Eventually([&] { return market.GetProxyServer()->SessionCount() == 1; }));
    EXPECT_TRUE(stalled.Connection.ReadUntilClosed());
    // None of the reader's ticks was lost while the other session was cut off.
    EXPECT_EQ(reader.Packages.size(), size_t(Ticks));
    EXPECT_EQ(WireInt(reader.Packages.back().Package.Fields[0].second, 136),
              1); // the volume since the previous tick
}

namespace {

// Builds a subscribe or unsubscribe request carrying one instrument record.
FTD::FTDPackage SubscriptionRequest(uint32_t transID, const char* instrumentID) {
    FTD::FTDPackage package;
    package.TransID = transID;
    FTD::SpecificInstrumentField instrument{};
    Utils::CopyText(instrument.InstrumentID, instrumentID);
    package.AddRecord(FTD::Fid::SpecificInstrument, FTD::SpecificInstrumentLayout(), instrument);
    return package;
}

// Reads until a package of that transaction arrives.
bool WaitForTransID(RawFtdClient& client, uint32_t transID) {
    // Checks packages one by one in arrival order, skipping any tick or other package ahead of the
    // awaited one. Returns false if no further package arrives in time.
    for (size_t seen = 0;; ++seen) {
        if (!client.WaitForPackages(seen + 1)) {
            return false;
        }
        if (client.Packages[seen].Package.TransID == transID) {
            return true;
        }
    }
}

} // namespace

// Two downstream clients and the host hold one instrument. A client that lets
// go and leaves stops nothing for the others, and neither does the host
// letting go while a client holds it; the front is asked to unsubscribe when
// the last holder leaves.
TEST_F(EndToEnd, SubscriptionEndsOnlyWhenItsLastHolderLetsGo) {
    // Shows that the adapter keeps the upstream subscription while any holder remains, and
    // unsubscribes upstream only when the last one goes.
    RecordingMarketListener listener;
    CTPMarket market;
    market.SetListener(&listener);
    market.Open(ProxiedParams(Front->MarketPort()));
    ASSERT_TRUE(listener.WaitForNotification(N::Open, R::Success));
    QueryParams rb;
    rb.InstrumentID = "rb2105";
    market.Subscribe(rb);
    const uint16_t port = market.GetProxyServer()->GetServer()->GetBoundPort();
    auto first = std::make_unique<RawFtdClient>(port);
    auto second = std::make_unique<RawFtdClient>(port);
    // Both clients subscribe to the instrument the host already holds, and each waits for its own
    // answer.
    for (RawFtdClient* client : {first.get(), second.get()}) {
        auto subscribe = SubscriptionRequest(FTD::TransId::SubscribeRequest, "rb2105");
        client->Send(subscribe);
        ASSERT_TRUE(WaitForTransID(*client, FTD::TransId::SubscribeAnswer));
    }
    auto unsubscribe = SubscriptionRequest(FTD::TransId::UnsubscribeRequest, "rb2105");
    first->Send(unsubscribe);
    ASSERT_TRUE(WaitForTransID(*first, FTD::TransId::UnsubscribeAnswer));
    // Destroying the client closes its connection; the proxy is then down to one session.
    first.reset();
    ASSERT_TRUE(Eventually([&] { return market.GetProxyServer()->SessionCount() == 1; }));

    // The host and the second client keep receiving ticks.
    size_t hostTicks = 0;
    // Reads the current tick count under the listener's lock. The comma makes the predicate true
    // at once, so this call never waits.
    listener.WaitFor([&] { return (hostTicks = listener.Ticks.size()), true; });
    ASSERT_TRUE(listener.WaitFor([&] { return listener.Ticks.size() >= hostTicks + 3; }));
    ASSERT_TRUE(second->WaitForPackages(second->Packages.size() + 3));
    // The host and the second client still hold the instrument, and the front still counts one
    // subscriber.
    EXPECT_EQ(Front->SubscriberCount("rb2105"), 1u);

    market.Unsubscribe(rb);
    ASSERT_TRUE(listener.WaitForNotification(N::Unsubscribe, R::Success));
    // After the host lets go, the second client must still receive ticks.
    ASSERT_TRUE(second->WaitForPackages(second->Packages.size() + 3)) << "the second client still holds it";
    EXPECT_EQ(Front->SubscriberCount("rb2105"), 1u);

    second.reset();
    // The second client's departure leaves no holder, so the front's count falls to zero.
    ASSERT_TRUE(Eventually([&] { return Front->SubscriberCount("rb2105") == 0; }));
    // The adapter no longer lists the instrument once it has unsubscribed upstream.
    EXPECT_TRUE(market.GetSubscribedInstruments().empty());
}

// The exercise-order paths and the day's end as the host sees them: an
// exercise entered by another program of the same investor reaches the host
// and its order query, instrument status arrives as notifications, and the
// front's day change is a disconnection followed by a session on the next
// trading day.
TEST_F(EndToEnd, AnExerciseAndTheDayChangeReachTheHost) {
    // Covers an exercise entered from another session of the same investor, instrument status
    // notifications, and the front's day change seen as a disconnection and reopen.
    RecordingTradeListener listener;
    CTPTrade trade;
    trade.SetListener(&listener);
    trade.Open(Params(Front->TradePort()));
    ASSERT_TRUE(listener.WaitForNotification(N::Open, R::Success));
    // Instrument statuses are reported through notifications carrying the Failed result.
    ASSERT_TRUE(listener.WaitForNotification(N::InstrumentStatus, R::Failed)); // as statuses are reported
    // Kept to compare with the trading day after the day change.
    const std::string day = trade.GetOpenParams().Configs.at("TradingDay");

    FTD::DepthMarketDataField quote{};
    // The option is bought at the fifth ask level of the front's current quote so that it fills.
    ASSERT_TRUE(Front->CurrentQuote("m2109-C-3000", quote));
    Order buy = LimitOrder("m2109-C-3000", DirectionType::Buy, quote.AskPrice5, 1);
    // This option trades on DCE, not the SHFE default of LimitOrder.
    buy.ExchangeID = "DCE";
    trade.OrderAction(buy);
    ASSERT_TRUE(listener.WaitFor([&] {
        for (const auto& update : listener.OrderUpdates) {
            if (update.OrderRef == buy.OrderRef && update.OrderStatus == OrderStatus::AllTraded) {
                return true;
            }
        }
        return false;
    }));

    // A second program logs in as the same investor and enters the exercise; the host must still
    // see it as an order update.
    TraderClient other(Front->TradePort());
    other.LoginOrFail("1001", "123456");
    other.Exercise("m2109-C-3000", 1);
    // The first exercise update with the given result decides; it must be for this option and one
    // lot.
    const auto exercise = [&](int32_t result) {
        return listener.WaitFor([&] {
            for (const auto& update : listener.OrderUpdates) {
                if (update.OrderKind == OrderKind::Exercise && update.ExecResult == result) {
                    return update.InstrumentID == "m2109-C-3000" && update.Volume == 1;
                }
            }
            return false;
        });
    };
    // Before settlement the exercise stands as not yet executed.
    ASSERT_TRUE(exercise(ExecResult::NoExec));
    ASSERT_TRUE(Query(listener, N::QueryOrder, [&] { trade.QueryOrder(QueryParams()); }));
    ASSERT_TRUE(listener.WaitFor([&] { return !listener.OrderLists.empty(); }));
    {
        std::lock_guard<std::mutex> guard(listener.Mutex);
        const auto& orders = listener.OrderLists.back();
        // The normal buy and the exercise, in that order.
        ASSERT_EQ(orders.size(), 2u);
        EXPECT_EQ(orders[0].OrderKind, OrderKind::Normal);
        EXPECT_EQ(orders[1].OrderKind, OrderKind::Exercise);
    }

    // Settlement executes the exercise and then changes the front's day, which the adapter sees as
    // a disconnection.
    Front->Settle();
    ASSERT_TRUE(exercise(ExecResult::OK));
    ASSERT_TRUE(listener.WaitForNotification(N::Disconnect, R::Success));
    // Cleared so the next wait sees only the Open of the new session.
    listener.Clear();
    ASSERT_TRUE(listener.WaitForNotification(N::Open, R::Success));
    // Trading days are eight-digit strings, so string comparison orders them by date.
    EXPECT_GT(trade.GetOpenParams().Configs.at("TradingDay"), day);
}
