// Many downstream CTP programs on the one session of a gateway: the whole
// chain on loopback, with the simulated front and the real allowance of one
// query a second.
#include "TradeApi/CTP/CTPMarket.h"
#include "TradeApi/CTP/CTPTrade.h"
#include "e2e/EndToEndFixture.h"
#include "e2e/ProxyClient.h"
#include "support/OrderFields.h"
#include "support/RecordingSpi.h"

#include "ThostFtdcMdApi.h"
#include "ThostFtdcTraderApi.h"

#include <atomic>
#include <chrono>
#include <cstdio>
#include <set>
#include <thread>

using namespace Tesmora;
using namespace Tesmora::Testing;
using namespace Tesmora::TradeApi;
using N = NotifyType;
using R = NotifyResult;

namespace {

using ManyPrograms = EndToEnd;

} // namespace

// Eight programs each ask for account, positions, orders and trades in turn,
// one query a second at most and each kind again only after its answer, as CTP
// programs do; the host queries too, with "QueryQueue". The front grants one
// query a second to all of them together. Every query is answered, and every
// answer carries the reqID of its request.
TEST_F(ManyPrograms, EveryQueryOfEveryProgramAndOfTheHostIsAnswered) {
    RecordingTradeListener listener;
    CTPTrade trade;
    trade.SetListener(&listener);
    auto params = ProxiedParams(Front->TradePort());
    params.Configs["QueryQueue"] = "1";
    trade.Open(params);
    ASSERT_TRUE(listener.WaitForNotification(N::Open, R::Success, 20));
    const uint16_t port = trade.GetProxyServer()->GetServer()->GetBoundPort();

    struct Kind {
        const char* Callback;
        std::function<int(CThostFtdcTraderApi&, int)> Ask;
    };
    const Kind kinds[] = {
        {"OnRspQryTradingAccount",
         [](CThostFtdcTraderApi& api, int id) {
             CThostFtdcQryTradingAccountField query{};
             return api.ReqQryTradingAccount(&query, id);
         }},
        {"OnRspQryInvestorPosition",
         [](CThostFtdcTraderApi& api, int id) {
             CThostFtdcQryInvestorPositionField query{};
             return api.ReqQryInvestorPosition(&query, id);
         }},
        {"OnRspQryOrder",
         [](CThostFtdcTraderApi& api, int id) {
             CThostFtdcQryOrderField query{};
             return api.ReqQryOrder(&query, id);
         }},
        {"OnRspQryTrade",
         [](CThostFtdcTraderApi& api, int id) {
             CThostFtdcQryTradeField query{};
             return api.ReqQryTrade(&query, id);
         }},
    };
    constexpr int Programs = 8;
    const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(20);
    std::atomic<int> asked{0}, answered{0}, unanswered{0}, errors{0}, strangers{0};

    std::vector<std::thread> programs;
    for (int program = 0; program < Programs; ++program) {
        programs.emplace_back([&, program] {
            ProxyClient client(port);
            if (!client.Login()) {
                unanswered.fetch_add(1);
                return;
            }
            std::set<int> mine;
            int requestID = 1000 * (program + 1);
            for (size_t turn = program; std::chrono::steady_clock::now() < end; ++turn) {
                const Kind& kind = kinds[turn % 4];
                const int id = ++requestID;
                // The stand-in API itself lets a program ask once a second.
                while (kind.Ask(*client.Api, id) == -3) {
                    std::this_thread::sleep_for(std::chrono::milliseconds(50));
                }
                mine.insert(id);
                asked.fetch_add(1);
                SpiCall answer;
                if (!WaitForAnswer(client.Spi, kind.Callback, id, answer)) {
                    unanswered.fetch_add(1);
                    return;
                }
                answered.fetch_add(1);
                errors.fetch_add(answer.ErrorID != 0);
            }
            for (const SpiCall& call : client.Spi.Calls()) {
                if (call.Name.rfind("OnRspQry", 0) == 0 && mine.count(call.RequestID) == 0) {
                    strangers.fetch_add(1);
                }
            }
        });
    }

    // The host asks meanwhile, each time waiting for an account answer after its ask.
    int hostAsked = 0, hostAnswered = 0;
    while (std::chrono::steady_clock::now() < end) {
        size_t before = 0;
        listener.WaitFor([&] { return (before = listener.NotifyLogUnlocked().size()), true; });
        trade.QueryAccount(QueryParams());
        ++hostAsked;
        const bool came = listener.WaitFor(
            [&] {
                const auto& log = listener.NotifyLogUnlocked();
                for (size_t i = before; i < log.size(); ++i) {
                    if (log[i].Type == N::QueryAccount) {
                        return true;
                    }
                }
                return false;
            },
            60);
        if (!came) {
            break;
        }
        ++hostAnswered;
    }
    for (std::thread& program : programs) {
        program.join();
    }
    std::printf("programs asked %d queries, %d answered; the host asked %d, %d answered\n", asked.load(),
                answered.load(), hostAsked, hostAnswered);
    EXPECT_EQ(unanswered.load(), 0);
    EXPECT_EQ(answered.load(), asked.load());
    EXPECT_GE(asked.load(), Programs * 2) << "the front's allowance serves every program";
    EXPECT_EQ(errors.load(), 0);
    EXPECT_EQ(strangers.load(), 0) << "an answer to a request the program never made";
    EXPECT_EQ(hostAnswered, hostAsked);
    for (const Note& note : listener.Notes()) {
        // Instrument status is reported with that result; it is no failure.
        EXPECT_TRUE(note.Result != R::Failed || note.Type == N::InstrumentStatus)
            << "type " << note.Type << ": the host waits for the allowance instead";
    }
}

// The front goes away: an order of a downstream program is refused at once,
// with a number it reads as a failure, and its connection stays.
TEST_F(ManyPrograms, OrdersWhileTheFrontIsDownAreRefusedAndTheProgramsStay) {
    RecordingTradeListener listener;
    CTPTrade trade;
    trade.SetListener(&listener);
    trade.Open(ProxiedParams(Front->TradePort()));
    ASSERT_TRUE(listener.WaitForNotification(N::Open, R::Success, 20));
    const uint16_t port = trade.GetProxyServer()->GetServer()->GetBoundPort();
    ProxyClient first(port), second(port);
    ASSERT_TRUE(first.Login());
    ASSERT_TRUE(second.Login());
    Front->Stop();
    ASSERT_TRUE(listener.WaitForNotification(N::Disconnect, R::Success, 20));

    for (ProxyClient* client : {&first, &second}) {
        const int id = client->Insert("7", THOST_FTDC_D_Buy, 3500);
        ASSERT_GT(id, 0);
        SpiCall refusal;
        ASSERT_TRUE(WaitForAnswer(client->Spi, "OnRspOrderInsert", id, refusal));
        EXPECT_NE(refusal.ErrorID, 0);
        EXPECT_EQ(refusal.ErrorMsg, "ErrNotOpened");
        EXPECT_STREQ(refusal.As<CThostFtdcInputOrderField>().OrderRef, "7");
    }
    EXPECT_EQ(trade.GetProxyServer()->SessionCount(), 2u);
    EXPECT_TRUE(first.Spi.Named("OnFrontDisconnected").empty());
    EXPECT_TRUE(second.Spi.Named("OnFrontDisconnected").empty());
}

// Gateway B's adapters log in to gateway A's proxies as to a front. A program
// on B trades, and its order and trade returns come back through both
// proxies; it receives ticks the same way.
TEST_F(ManyPrograms, ChainedGatewayServesItsProgramsThroughTheFirstGateway) {
    RecordingTradeListener aTradeListener, bTradeListener;
    RecordingMarketListener aMarketListener, bMarketListener;
    CTPTrade aTrade, bTrade;
    CTPMarket aMarket, bMarket;
    aTrade.SetListener(&aTradeListener);
    aMarket.SetListener(&aMarketListener);
    bTrade.SetListener(&bTradeListener);
    bMarket.SetListener(&bMarketListener);
    aTrade.Open(ProxiedParams(Front->TradePort()));
    aMarket.Open(ProxiedParams(Front->MarketPort()));
    ASSERT_TRUE(aTradeListener.WaitForNotification(N::Open, R::Success, 20));
    ASSERT_TRUE(aMarketListener.WaitForNotification(N::Open, R::Success, 20));
    bTrade.Open(ProxiedParams(aTrade.GetProxyServer()->GetServer()->GetBoundPort()));
    bMarket.Open(ProxiedParams(aMarket.GetProxyServer()->GetServer()->GetBoundPort()));
    ASSERT_TRUE(bTradeListener.WaitForNotification(N::Open, R::Success, 20));
    ASSERT_TRUE(bMarketListener.WaitForNotification(N::Open, R::Success, 20));

    // A program on B's proxies.
    ProxyClient trader(bTrade.GetProxyServer()->GetServer()->GetBoundPort());
    ASSERT_TRUE(trader.Login());
    RecordingMdSpi marketSpi;
    CThostFtdcMdApi* md = CThostFtdcMdApi::CreateFtdcMdApi("", false, false);
    md->RegisterSpi(&marketSpi);
    md->Init();
    std::string mdAddress =
        "tcp://127.0.0.1:" + std::to_string(bMarket.GetProxyServer()->GetServer()->GetBoundPort());
    md->RegisterFront(&mdAddress[0]);
    ASSERT_TRUE(marketSpi.WaitForCount("OnFrontConnected", 1));
    CThostFtdcReqUserLoginField login{};
    ASSERT_EQ(md->ReqUserLogin(&login, 1), 0);
    char rebar[] = "rb2105";
    char* instruments[] = {rebar};
    ASSERT_EQ(md->SubscribeMarketData(instruments, 1), 0);
    ASSERT_TRUE(marketSpi.WaitForCount("OnRspSubMarketData", 1));
    ASSERT_TRUE(Eventually([&] { return Front->SubscriberCount("rb2105") == 1; }))
        << "the subscription reached the front through both gateways";
    EXPECT_TRUE(Eventually([&] {
        Front->Tick();
        return !marketSpi.Named("OnRtnDepthMarketData").empty();
    }));

    FTD::DepthMarketDataField quote{};
    ASSERT_TRUE(Front->CurrentQuote("rb2105", quote));
    const int id = trader.Insert("31", THOST_FTDC_D_Buy, quote.AskPrice1);
    ASSERT_GT(id, 0);
    ASSERT_TRUE(Eventually([&] {
        for (const SpiCall& call : trader.Spi.Named("OnRtnOrder")) {
            const auto order = call.As<CThostFtdcOrderField>();
            if (std::string(order.OrderRef) == "31" && order.OrderStatus == THOST_FTDC_OST_AllTraded) {
                return true;
            }
        }
        return false;
    })) << "the filled order's return, under the program's reference";
    ASSERT_TRUE(trader.Spi.WaitForCount("OnRtnTrade", 1));
    EXPECT_EQ(trader.Spi.Named("OnRtnTrade")[0].As<CThostFtdcTradeField>().Volume, 1);
    md->Release();

    // B reads today's lots as A does: the row holds today's and earlier lots.
    QueryParams all;
    ASSERT_TRUE(Query(aTradeListener, N::QueryPosition, [&] { aTrade.QueryPosition(all); }));
    ASSERT_TRUE(Query(bTradeListener, N::QueryPosition, [&] { bTrade.QueryPosition(all); }));
    const auto today = [](RecordingTradeListener& listener) {
        // The list follows its notification.
        EXPECT_TRUE(listener.WaitFor([&] { return !listener.PositionLists.empty(); }));
        std::lock_guard<std::mutex> guard(listener.Mutex);
        int64_t lots = -1;
        if (listener.PositionLists.empty()) {
            return lots;
        }
        for (const Position& position : listener.PositionLists.back()) {
            if (position.InstrumentID == "rb2105" && position.Direction == DirectionType::Buy) {
                lots = position.TodayVolume;
            }
        }
        return lots;
    };
    EXPECT_GE(today(aTradeListener), 1);
    EXPECT_EQ(today(bTradeListener), today(aTradeListener));
}
