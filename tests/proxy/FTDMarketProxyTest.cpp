/*
 * Tests the market proxy server over real local sockets. Each case connects raw FTD clients, or a
 * CTP market API client, to a proxy listening on a port the system picks. It sends encoded request
 * packages and checks the answers and pushes by reading fields at fixed byte offsets. A FakeMarket
 * adapter records the subscribe, unsubscribe and holder-release calls the proxy passes on, and the
 * tests push ticks straight in through BroadcastTick. Connect waits until the proxy counts the new
 * session, so a broadcast or request that follows finds the session registered.
 */
#include "FTD/CTPFields.h"
#include "FTD/FTDMarketProxyServer.h"
#include "FTD/TransIds.h"
#include "ctpapi/StandInFixture.h"
#include "proxy/ProxyFakes.h"
#include "support/RawFtdClient.h"

#include <gtest/gtest.h>

using namespace Tesmora;
using namespace Tesmora::FTD;
using namespace Tesmora::Testing;

namespace {

class MarketProxy : public ::testing::Test {
protected:
    // Port 0 lets the system choose a free port, and later code reads it back through
    // GetServer()->GetBoundPort().
    void SetUp() override { ASSERT_TRUE(Proxy.Listen("127.0.0.1", 0)); }

    std::unique_ptr<RawFtdClient> Connect() {
        auto client = std::make_unique<RawFtdClient>(Proxy.GetServer()->GetBoundPort());
        // Clients counts every connection opened through Connect, so the session count to wait for
        // is always that total. Tests that close a client wait on their own lower count
        // afterwards.
        const size_t expected = ++Clients;
        EXPECT_TRUE(Eventually([&] { return Proxy.SessionCount() == expected; }));
        return client;
    }

    // Builds a one-record package carrying a SpecificInstrument field. The transID decides whether
    // it is a subscribe or an unsubscribe.
    void Subscription(RawFtdClient& client, uint32_t transID, const char* instrument, uint32_t reqID) {
        FTDPackage request;
        request.TransID = transID;
        request.ReqID = reqID;
        SpecificInstrumentField field{};
        Utils::CopyText(field.InstrumentID, instrument);
        request.AddRecord(Fid::SpecificInstrument, SpecificInstrumentLayout(), field);
        client.Send(request);
    }

    // Traced through the checks below: UpdateTime "09:30:01.50" arrives as the text "09:30:01"
    // with 500 milliseconds. Volume 1000 and LastVolume 20 arrive as a depth volume of 20. Level 0
    // gets bid 3499/10 and ask 3501/20, but only that level is pushed.
    static TradeApi::Tick SampleTick() {
        TradeApi::Tick tick;
        tick.InstrumentID = "rb2105";
        tick.ExchangeID = "SHFE";
        tick.ExchangeInstID = "rb2105";
        tick.TradingDay = "20261211";
        tick.ActionDay = "20261211";
        tick.UpdateTime = "09:30:01.50";
        tick.LastPrice = 3500;
        tick.Volume = 1000;
        tick.LastVolume = 20;
        for (int level = 0; level < 5; ++level) {
            tick.BidPrice[level] = 3499 - level;
            tick.BidVolume[level] = 10 + level;
            tick.AskPrice[level] = 3501 + level;
            tick.AskVolume[level] = 20 + level;
        }
        tick.AveragePrice = 3498.5;
        return tick;
    }

    FakeMarket Market;
    FTDMarketProxyServer Proxy{&Market};
    size_t Clients = 0;
};

} // namespace

TEST_F(MarketProxy, LoginLogoutAndSubscriptionsAreAnsweredAtOnce) {
    auto client = Connect();
    FTDPackage login;
    login.TransID = TransId::LoginRequest;
    login.ReqID = 2;
    ReqUserLoginField request{};
    Utils::CopyText(request.BrokerID, "9999");
    Utils::CopyText(request.UserID, "1001");
    for (int i = 0; i < 3; ++i) { // one package earns one login answer
        login.AddRecord(Fid::ReqUserLogin, ReqUserLoginLayout(), request);
    }
    // The three login records share one package, so they are expected to earn a single login
    // answer.
    client->Send(login);
    Subscription(*client, TransId::SubscribeRequest, "rb2105", 3);
    Subscription(*client, TransId::UnsubscribeRequest, "rb2105", 4);
    FTDPackage logout;
    logout.TransID = TransId::LogoutRequest;
    logout.ReqID = 5;
    UserLogoutField out{};
    Utils::CopyText(out.UserID, "1001");
    logout.AddRecord(Fid::UserLogout, UserLogoutLayout(), out);
    client->Send(logout);
    // The four answers are login, subscribe, unsubscribe and logout. The three login records
    // produced one answer, not three.
    ASSERT_TRUE(client->WaitForPackages(4));
    EXPECT_EQ(client->Packages[0].Package.TransID, 0x3001u);
    // The request carried no trading day, so the day in the answer must come from the adapter.
    EXPECT_EQ(WireText(client->Packages[0].Package.Fields[1].second, 0, 9), "20261211")
        << "the adapter's day";
    EXPECT_EQ(WireText(client->Packages[0].Package.Fields[1].second, 18, 11), "9999");
    // The subscribe and unsubscribe answers are packages 1 and 2, with ReqIDs 3 and 4. Each holds
    // RspInfo followed by the echoed SpecificInstrument.
    const uint32_t transIDs[] = {0x4402, 0x4404};
    for (size_t i = 0; i < 2; ++i) {
        const auto& answer = client->Packages[i + 1].Package;
        EXPECT_EQ(answer.TransID, transIDs[i]);
        EXPECT_EQ(answer.ReqID, 3 + i);
        ASSERT_EQ(answer.Fields.size(), 2u);
        EXPECT_EQ(WireText(answer.Fields[0].second, 4, 81), "CTP:No Error");
        EXPECT_EQ(answer.Fields[1].first, Fid::SpecificInstrument);
    }
    const auto& loggedOut = client->Packages[3].Package;
    EXPECT_EQ(loggedOut.TransID, 0x3003u);
    EXPECT_EQ(loggedOut.ReqID, 5u);
    EXPECT_EQ(WireInt(*loggedOut.Field(Fid::RspInfo), 0), 0);
    EXPECT_EQ(WireText(*loggedOut.Field(Fid::UserLogout), 11, 16), "1001");
    // Only the two subscription requests reach the adapter. Login and logout are answered by the
    // proxy itself.
    EXPECT_EQ(Market.Calls(), (std::vector<std::string>{"Subscribe rb2105", "Unsubscribe rb2105"}));
}

// A request that would never deliver must not be told it succeeded.
TEST_F(MarketProxy, RequestsItDoesNotServeAreRefusedOnTheirAnswerTransaction) {
    // Each case is a request the market proxy does not serve: its TransID, the field it carries,
    // and the refusal text expected back.
    struct Case {
        const char* Name;
        uint32_t TransID;
        uint16_t Fid;
        const char* Message;
    };
    const Case cases[] = {
        {"for-quote subscription", 0x4405, Fid::SpecificInstrument, "ErrNotServed SpecificInstrument"},
        {"for-quote unsubscription", 0x4407, Fid::SpecificInstrument, "ErrNotServed SpecificInstrument"},
        {"depth query", 0x8014, 0x0718, "ErrNotServed QryDepthMarketData"},
        {"an unknown field", 0x9000, 0x7ffe, "ErrNotServed 0x9000"},
    };
    auto client = Connect();
    uint32_t reqID = 10;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.Name);
        FTDPackage request;
        request.TransID = c.TransID;
        // reqID starts at 10 and is bumped before use, so the nth case sends 10+n and waits for n
        // packages in total.
        request.ReqID = ++reqID;
        const std::vector<unsigned char> bytes(40, 0);
        request.AddField(c.Fid, bytes.data(), uint32_t(bytes.size()));
        client->Send(request);
        ASSERT_TRUE(client->WaitForPackages(reqID - 10));
        const auto& answer = client->Packages.back().Package;
        // The refusal goes out on the request's TransID plus one, for example 0x4405 becomes
        // 0x4406.
        EXPECT_EQ(answer.TransID, c.TransID + 1);
        EXPECT_EQ(answer.ReqID, reqID);
        EXPECT_TRUE(answer.IsLast);
        ASSERT_EQ(answer.Fields.size(), 1u);
        EXPECT_EQ(WireInt(*answer.Field(Fid::RspInfo), 0), 10001);
        EXPECT_EQ(WireText(*answer.Field(Fid::RspInfo), 4, 81), c.Message);
    }
    EXPECT_TRUE(Market.Calls().empty()) << "nothing asked of the adapter";
}

TEST_F(MarketProxy, EveryClientGetsEveryTickLoggedInOrNot) {
    auto first = Connect();
    auto second = Connect();
    // Both clients use ReqID 1, and each session answers its own client.
    Subscription(*first, TransId::SubscribeRequest, "rb2105", 1);
    Subscription(*second, TransId::SubscribeRequest, "rb2105", 1);
    ASSERT_TRUE(first->WaitForPackages(1));
    ASSERT_TRUE(second->WaitForPackages(1));
    // Two Subscribe calls for the same instrument show that each session's subscription goes to
    // the adapter separately.
    EXPECT_EQ(Market.Calls(), (std::vector<std::string>{"Subscribe rb2105", "Subscribe rb2105"}));
    auto silent = Connect(); // never logs in, never subscribes

    // Filtering is never switched on in this case, so the tick goes to all three sessions,
    // including the one that never logged in.
    Proxy.BroadcastTick(SampleTick());
    for (RawFtdClient* client : {first.get(), second.get(), silent.get()}) {
        // The subscribed clients already hold their subscribe answer, so the tick is their second
        // package; for the silent client it is the first.
        ASSERT_TRUE(client->WaitForPackages(client == silent.get() ? 1 : 2));
        const auto& push = client->Packages.back().Package;
        EXPECT_EQ(push.TransID, 0xF101u);
        EXPECT_EQ(push.ReqID, 0u);
        ASSERT_EQ(push.Fields.size(), 1u);
        const auto& depth = push.Fields[0].second;
        // The depth record is 354 bytes. Each field is checked at its offset: day, instrument,
        // price, volume, time, milliseconds, level 1, average price and action day.
        ASSERT_EQ(depth.size(), 354u);
        EXPECT_EQ(WireText(depth, 0, 9), "20261211");
        EXPECT_EQ(WireText(depth, 9, 31), "rb2105");
        EXPECT_EQ(WireText(depth, 40, 9), "");  // exchange not carried
        EXPECT_EQ(WireText(depth, 49, 31), ""); // nor the exchange's code
        EXPECT_EQ(WireDouble(depth, 80), 3500);
        EXPECT_EQ(WireInt(depth, 136), 20); // the volume since the previous tick
        EXPECT_EQ(WireText(depth, 204, 9), "09:30:01");
        EXPECT_EQ(WireInt(depth, 213), 500);
        EXPECT_EQ(WireDouble(depth, 217), 3499);
        EXPECT_EQ(WireInt(depth, 225), 10);
        EXPECT_EQ(WireDouble(depth, 229), 3501);
        EXPECT_EQ(WireInt(depth, 237), 20);
        // Each level holds a bid price (8 bytes), bid volume (4), ask price (8) and ask volume
        // (4), as offsets 217, 225, 229 and 237 show. Four empty levels of 24 bytes give 96 bytes,
        // which is exactly 337 minus 241.
        for (size_t offset = 241; offset < 337; ++offset) {
            EXPECT_EQ(depth[offset], 0) << offset; // levels 2 to 5
        }
        EXPECT_EQ(WireDouble(depth, 337), 3498.5);
        EXPECT_EQ(WireText(depth, 345, 9), "20261211");
    }
}

TEST_F(MarketProxy, DisconnectedClientsGetNoMoreTicks) {
    auto leaving = Connect();
    auto staying = Connect();
    // Standard output is captured so the test can check that the disconnect trace is printed
    // exactly once.
    testing::internal::CaptureStdout();
    leaving->Connection.Close();
    ASSERT_TRUE(Eventually([&] { return Proxy.SessionCount() == 1; }));
    EXPECT_EQ(testing::internal::GetCapturedStdout(), "* OnDisconnect\n");
    // Broadcasting after the other session has left must still reach the remaining client.
    Proxy.BroadcastTick(SampleTick());
    ASSERT_TRUE(staying->WaitForPackages(1));
}

TEST_F(MarketProxy, StandInClientSubscribesAndReceivesTicks) {
    ShortTiming();
    RecordingMdSpi spi;
    CThostFtdcMdApi* api = CThostFtdcMdApi::CreateFtdcMdApi("", false, false);
    api->RegisterSpi(&spi);
    api->Init();
    std::string address = "tcp://127.0.0.1:" + std::to_string(Proxy.GetServer()->GetBoundPort());
    // The front is registered after Init, and connecting is confirmed through the OnFrontConnected
    // callback.
    api->RegisterFront(&address[0]);
    ASSERT_TRUE(spi.WaitForCount("OnFrontConnected", 1));
    ASSERT_TRUE(Eventually([&] { return Proxy.SessionCount() == 1; }));
    CThostFtdcReqUserLoginField login{};
    ASSERT_EQ(api->ReqUserLogin(&login, 1), 0);
    ASSERT_TRUE(spi.WaitForCount("OnRspUserLogin", 1));
    char instrument[] = "rb2105";
    char* instruments[] = {instrument};
    ASSERT_EQ(api->SubscribeMarketData(instruments, 1), 0);
    ASSERT_TRUE(spi.WaitForCount("OnRspSubMarketData", 1));
    EXPECT_TRUE(spi.Named("OnRspSubMarketData")[0].IsLast);
    Proxy.BroadcastTick(SampleTick());
    ASSERT_TRUE(spi.WaitForCount("OnRtnDepthMarketData", 1));
    const auto depth = spi.Named("OnRtnDepthMarketData")[0].As<DepthMarketDataField>();
    EXPECT_STREQ(depth.InstrumentID, "rb2105");
    EXPECT_EQ(depth.UpdateMillisec, 500);
    // A Volume of 20, not 1000, shows that the pushed record carries the tick's LastVolume.
    EXPECT_EQ(depth.Volume, 20);
    api->Release();
}

// With filtering on, each client gets the ticks of what it subscribed; a
// client's holds end with its connection.
TEST_F(MarketProxy, FilteredSessionsGetTheirOwnInstrumentsAndReleaseTheirHoldsWhenTheyLeave) {
    // Filtering is turned on before any client connects, so both sessions are filtered.
    Proxy.SetFilterTicks(true);
    auto rebar = Connect();
    auto gold = Connect();
    Subscription(*rebar, TransId::SubscribeRequest, "rb2105", 1);
    Subscription(*gold, TransId::SubscribeRequest, "au2112", 1);
    ASSERT_TRUE(rebar->WaitForPackages(1));
    ASSERT_TRUE(gold->WaitForPackages(1));
    TradeApi::Tick tick = SampleTick();
    // Of the four ticks, rebar receives the two rb2105 ticks as packages 1 and 2, and gold
    // receives the au2112 tick as package 1. The cu2106 tick is subscribed by nobody.
    for (const char* instrument : {"rb2105", "au2112", "cu2106", "rb2105"}) {
        tick.InstrumentID = instrument;
        Proxy.BroadcastTick(tick);
    }
    ASSERT_TRUE(rebar->WaitForPackages(3));
    ASSERT_TRUE(gold->WaitForPackages(2));
    // A last tick for both shows that nothing else was on its way.
    Subscription(*gold, TransId::SubscribeRequest, "rb2105", 2);
    // Gold's third package is the answer to its second subscription.
    ASSERT_TRUE(gold->WaitForPackages(3));
    tick.InstrumentID = "rb2105";
    Proxy.BroadcastTick(tick);
    // Both clients receive the final rb2105 tick as package 3. No stray tick came before it, so
    // the cu2106 tick went nowhere.
    ASSERT_TRUE(rebar->WaitForPackages(4));
    ASSERT_TRUE(gold->WaitForPackages(4));
    // The instrument is read from offset 9 of the push's only field.
    const auto instrumentOf = [](const RawFtdClient::Received& received) {
        return WireText(received.Package.Fields[0].second, 9, 31);
    };
    EXPECT_EQ(instrumentOf(rebar->Packages[1]), "rb2105");
    EXPECT_EQ(instrumentOf(rebar->Packages[2]), "rb2105");
    EXPECT_EQ(instrumentOf(gold->Packages[1]), "au2112");
    EXPECT_EQ(instrumentOf(gold->Packages[3]), "rb2105");

    // Destroying gold's client closes its connection, and the adapter must see exactly one
    // ReleaseHolder call.
    gold.reset();
    // The holds end right after the session left the server's list.
    EXPECT_TRUE(Eventually([&] {
        const auto calls = Market.Calls();
        return std::count(calls.begin(), calls.end(), "ReleaseHolder") == 1;
    }));
}
