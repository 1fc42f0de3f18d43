// The proxy service as the adapters start and feed it.
#include "TradeApi/CTP/CTPMarket.h"
#include "TradeApi/TradeFixture.h"
#include "support/FakeMdApi.h"
#include "support/RawFtdClient.h"

#include "FTD/CTPFields.h"
#include "FTD/TransIds.h"
#include "ctpapi/StandInFixture.h"

#include <asio/ip/tcp.hpp>

using namespace Tesmora;
using namespace Tesmora::Testing;
using namespace Tesmora::TradeApi;

namespace {

using ProxyAttachment = TradeFixture;

// Returns 0 when there is no proxy or it is not listening, so callers compare with 0.
uint16_t ListeningPort(CTPTrade& trade) {
    auto* proxy = trade.GetProxyServer();
    return proxy != nullptr && proxy->GetServer() != nullptr ? proxy->GetServer()->GetBoundPort() : 0;
}

} // namespace

TEST_F(ProxyAttachment, ConfigurationDecidesWhetherAndWhereToListen) {
    struct Case {
        const char* Name;
        std::map<std::string, std::string> Configs;
        bool Listens;
        std::string Address;
    };
    const std::vector<Case> cases = {
        {"neither key", {}, false, ""},
        {"port only binds every interface", {{"Proxy.Port", "0"}}, true, "0.0.0.0"},
        {"both", {{"Proxy.IP", "127.0.0.1"}, {"Proxy.Port", "0"}}, true, "127.0.0.1"},
    };
    for (const Case& c : cases) {
        // Calls SetUp again so that each case opens a fresh Trade.
        SetUp();
        auto params = Params();
        params.Configs = c.Configs;
        Trade->Open(params);
        auto* proxy = Trade->GetProxyServer();
        ASSERT_NE(proxy, nullptr) << c.Name; // created whether or not it listens
        ASSERT_EQ(proxy->GetServer() != nullptr, c.Listens) << c.Name;
        if (c.Listens) {
            EXPECT_EQ(proxy->GetServer()->Address, c.Address) << c.Name;
            EXPECT_NE(proxy->GetServer()->GetBoundPort(), 0) << c.Name;
        }
    }
    // "Proxy.IP" alone means the default port.
    std::string address;
    uint16_t port = 0;
    // Either key alone is enough for ProxyEndpoint to return true. The IP alone gives the default
    // port 30222.
    EXPECT_TRUE(ProxyEndpoint({{"Proxy.IP", "127.0.0.1"}}, address, port));
    EXPECT_EQ(port, 30222);
    // The expected port is 70001 truncated to 16 bits: 70001 - 65536 = 4465.
    EXPECT_TRUE(ProxyEndpoint({{"Proxy.Port", "port=70001"}}, address, port));
    EXPECT_EQ(port, uint16_t(70001 & 0xFFFF));
    EXPECT_EQ(address, "");
}

// A users file the proxy cannot use fails the Open before any API exists; the
// next Open reads it again.
TEST_F(ProxyAttachment, AUsersFileThatCannotBeUsedFailsTheOpenAndSaysWhere) {
    auto params = Params();
    params.Configs = {
        {"Proxy.IP", "127.0.0.1"}, {"Proxy.Port", "0"}, {"Proxy.Users", Folder.Path() + "/none"}};
    Trade->Open(params);
    const auto notes = Listener.Notifications();
    // A single notification: the failed Open, with one ErrProxyConfig error.
    ASSERT_EQ(notes.size(), 1u);
    EXPECT_EQ(notes[0].Type, NotifyType::Open);
    EXPECT_EQ(notes[0].Result, NotifyResult::Failed);
    ASSERT_EQ(notes[0].Errors.size(), 1u);
    EXPECT_EQ(notes[0].Errors[0].Code, "ErrProxyConfig");
    // The message names the file it could not use.
    EXPECT_NE(notes[0].Errors[0].ProviderMessage.find(Folder.Path() + "/none"), std::string::npos);
    EXPECT_TRUE(Apis.empty()) << "no API without the proxy the configuration asked for";
    EXPECT_EQ(Trade->GetProxyServer(), nullptr);

    // Close first; the next Open, without Proxy.Users, reads the configuration again, listens and
    // creates one API.
    Trade->Close();
    params.Configs.erase("Proxy.Users");
    Trade->Open(params);
    EXPECT_NE(ListeningPort(*Trade), 0);
    EXPECT_EQ(Apis.size(), 1u);
}

// Downstream programs would reach whoever holds the port, or nothing: an Open
// whose proxy cannot listen fails, says where and why, and starts no API. The
// next Open tries again.
TEST_F(ProxyAttachment, AProxyThatCannotListenFailsTheOpen) {
    asio::io_context context;
    // Binding port 0 lets the kernel pick a free port. holder keeps it bound, so the proxy's bind
    // to it fails.
    asio::ip::tcp::acceptor holder(context, asio::ip::tcp::endpoint(asio::ip::make_address("127.0.0.1"), 0));
    const std::string taken = std::to_string(holder.local_endpoint().port());
    struct Case {
        const char* Name;
        std::map<std::string, std::string> Configs;
        std::string Message; // a part of the provider message
    };
    const Case cases[] = {
        {"port in use", {{"Proxy.IP", "127.0.0.1"}, {"Proxy.Port", taken}}, "127.0.0.1:" + taken + ": "},
        {"no IP address", {{"Proxy.IP", "not-an-address"}, {"Proxy.Port", "0"}}, "not-an-address:0: "},
    };
    // The fixture's listener and APIs outlive SetUp: each case looks at what it added.
    for (const Case& c : cases) {
        SetUp();
        // SetUp leaves earlier notifications and APIs in place, so counts are taken before each
        // case.
        const size_t notesBefore = Listener.Notifications().size();
        const size_t apisBefore = Apis.size();
        auto params = Params();
        params.Configs = c.Configs;
        // Captured so that whatever the failed Open prints stays out of the test's output.
        testing::internal::CaptureStdout();
        Trade->Open(params);
        testing::internal::GetCapturedStdout();
        const auto notes = Listener.Notifications();
        ASSERT_EQ(notes.size(), notesBefore + 1) << c.Name;
        const NotifyParams& note = notes.back();
        EXPECT_EQ(note.Type, NotifyType::Open) << c.Name;
        EXPECT_EQ(note.Result, NotifyResult::Failed) << c.Name;
        ASSERT_EQ(note.Errors.size(), 1u) << c.Name;
        EXPECT_EQ(note.Errors[0].Code, "ErrSocket") << c.Name;
        EXPECT_NE(note.Errors[0].ProviderMessage.find(c.Message), std::string::npos)
            << c.Name << ": " << note.Errors[0].ProviderMessage;
        // A failed proxy means no API is started and no proxy is kept.
        EXPECT_EQ(Apis.size(), apisBefore) << c.Name;
        EXPECT_EQ(Trade->GetProxyServer(), nullptr) << c.Name;
        EXPECT_FALSE(Trade->IsOpened()) << c.Name;
    }
    // The kernel's reason is named; once the port is free the next Open listens.
    SetUp();
    auto params = Params();
    params.Configs = cases[0].Configs;
    Trade->Open(params);
    ASSERT_EQ(Trade->GetProxyServer(), nullptr);
    // The port-in-use case again, this time to read the kernel's reason from the error.
    const std::string why = Listener.Notifications().back().Errors[0].ProviderMessage;
    EXPECT_NE(why.find("in use"), std::string::npos) << why;
    Trade->Close();
    // Frees the port, so the next Open can bind exactly that one.
    holder.close();
    const size_t apisBefore = Apis.size();
    Trade->Open(params);
    // The reopened adapter listens on the port that was taken before.
    EXPECT_EQ(ListeningPort(*Trade), std::stoi(taken));
    EXPECT_EQ(Apis.size(), apisBefore + 1);
}

TEST(ProxyLimits, DefaultsAndWhatReplacesThem) {
    struct Case {
        std::map<std::string, std::string> Configs;
        size_t Bytes;
        int Seconds;
    };
    // 4 MiB, i.e. 4194304 bytes.
    const size_t DefaultBytes = size_t(4) << 20;
    // Zero bytes, negative seconds and non-numeric text fall back to the defaults. IdleSeconds 0
    // is kept as given, while SendQueueBytes 0 is not.
    const Case cases[] = {
        {{}, DefaultBytes, 20},
        {{{"Proxy.SendQueueBytes", "65536"}, {"Proxy.IdleSeconds", "0"}}, 65536, 0},
        {{{"Proxy.SendQueueBytes", "0"}, {"Proxy.IdleSeconds", "-5"}}, DefaultBytes, 20},
        {{{"Proxy.SendQueueBytes", "lots"}, {"Proxy.IdleSeconds", "never"}}, DefaultBytes, 20},
        {{{"Proxy.IdleSeconds", "3"}}, DefaultBytes, 3},
    };
    for (const Case& c : cases) {
        // Each key stands alone: setting only IdleSeconds keeps the default byte limit.
        const ProxySessionLimits limits = ProxyLimits(c.Configs);
        EXPECT_EQ(limits.SendQueueBytes, c.Bytes);
        EXPECT_EQ(limits.IdleSeconds, c.Seconds);
    }
}

// The configured idle time closes a client that sends nothing, through the
// proxy of an opened adapter.
TEST_F(ProxyAttachment, SilentClientIsClosedAfterTheConfiguredIdleTime) {
    auto params = Params();
    params.Configs["Proxy.Port"] = "0";
    // One second of silence closes a client.
    params.Configs["Proxy.IdleSeconds"] = "1";
    Trade->Open(params);
    RawFtdClient silent(ListeningPort(*Trade));
    // Waits until the session exists, so the close seen next is the idle timeout and not a
    // refusal.
    ASSERT_TRUE(Eventually([&] { return Trade->GetProxyServer()->SessionCount() == 1; }));
    // The client sends nothing and is closed once the idle time passes.
    EXPECT_TRUE(silent.Connection.ReadUntilClosed());
    EXPECT_TRUE(Eventually([&] { return Trade->GetProxyServer()->SessionCount() == 0; }));
}

TEST_F(ProxyAttachment, FailedValidationCreatesNoProxyAndTheNextValidOpenDoes) {
    auto params = Params();
    // An empty password fails validation, so no proxy is created even though a port is configured.
    params.Password.clear();
    params.Configs["Proxy.Port"] = "0";
    Trade->Open(params);
    EXPECT_EQ(Trade->GetProxyServer(), nullptr);
    Trade->Close();
    params.Password = "secret";
    Trade->Open(params);
    EXPECT_NE(Trade->GetProxyServer(), nullptr);
}

TEST_F(ProxyAttachment, ProxySurvivesCloseAndReopenAndServesWithoutAListener) {
    auto params = Params();
    params.Configs["Proxy.IP"] = "127.0.0.1";
    params.Configs["Proxy.Port"] = "0";
    Trade->Open(params);
    Login();
    const uint16_t port = ListeningPort(*Trade);
    ASSERT_NE(port, 0);
    RawFtdClient client(port);
    ASSERT_TRUE(Eventually([&] { return Trade->GetProxyServer()->SessionCount() == 1; }));

    Trade->Close();
    // Changed only to show it is ignored: after the reopen the proxy listens on the same port, and
    // the session opened before Close is still served.
    params.Configs["Proxy.Port"] = "1"; // not read again
    Trade->Open(params);
    Login();
    EXPECT_EQ(ListeningPort(*Trade), port);

    // With no listener, the fill still reaches the proxy's client.
    Trade->SetListener(nullptr);
    CThostFtdcTradeField fill{};
    Utils::CopyText(fill.TradeID, "T7");
    Trade->OnRtnTrade(&fill);
    ASSERT_TRUE(client.WaitForPackages(1));
    // 0xF002 is the pushed trade. TradeID is read as text from offset 93, at most 21 bytes.
    EXPECT_EQ(client.Packages[0].Package.TransID, 0xF002u);
    EXPECT_EQ(WireText(client.Packages[0].Package.Fields[0].second, 93, 21), "T7");
}

TEST_F(ProxyAttachment, DestroyingTheAdapterClosesItsClients) {
    auto params = Params();
    params.Configs["Proxy.IP"] = "127.0.0.1";
    params.Configs["Proxy.Port"] = "0";
    Trade->Open(params);
    Login();
    RawFtdClient first(ListeningPort(*Trade));
    RawFtdClient second(ListeningPort(*Trade));
    ASSERT_TRUE(Eventually([&] { return Trade->GetProxyServer()->SessionCount() == 2; }));
    Trade.reset();
    EXPECT_TRUE(first.Connection.ReadUntilClosed());
    EXPECT_TRUE(second.Connection.ReadUntilClosed());
}

TEST_F(ProxyAttachment, QueryResultsReachTheClientAfterTheListener) {
    auto params = Params();
    params.Configs["Proxy.IP"] = "127.0.0.1";
    params.Configs["Proxy.Port"] = "0";
    Trade->Open(params);
    Login();
    RawFtdClient client(ListeningPort(*Trade));
    FTD::FTDPackage query;
    query.TransID = FTD::TransId::QryPositionRequest;
    query.ReqID = 31;
    FTD::QryInvestorPositionField filter{};
    Utils::CopyText(filter.InstrumentID, "rb2105");
    query.AddRecord(FTD::Fid::QryInvestorPosition, FTD::QryInvestorPositionLayout(), filter);
    client.Send(query);
    // The proxy turns the client's query into one API call with the same instrument filter.
    // Polling is needed because the client's request is handled on the proxy's thread.
    ASSERT_TRUE(Eventually([&] { return Api().Count("ReqQryInvestorPosition") == 1; }));
    EXPECT_STREQ(Api().Last("ReqQryInvestorPosition").As<FTD::QryInvestorPositionField>().InstrumentID,
                 "rb2105");
    CThostFtdcInvestorPositionField row{};
    Utils::CopyText(row.InstrumentID, "rb2105");
    row.PosiDirection = '2';
    row.PositionDate = '1';
    row.Position = 10;
    row.TodayPosition = 4;
    row.YdPosition = 6;
    // The API answers with its own request ID 5; the client must get the ReqID 31 it sent.
    // PositionLists is checked right away, before the client's package arrives.
    Trade->OnRspQryInvestorPosition(&row, nullptr, 5, true);
    ASSERT_EQ(Listener.PositionLists.size(), 1u);
    ASSERT_TRUE(client.WaitForPackages(1));
    const auto& answer = client.Packages[0].Package;
    EXPECT_EQ(answer.TransID, 0x8005u);
    EXPECT_EQ(answer.ReqID, 31u);
    const auto& field = answer.Fields[0].second;
    // A 303-byte field: PosiDirection at 55, YdPosition 6 at 58, Position 10 at 62 and
    // TodayPosition 4 at 267.
    ASSERT_EQ(field.size(), 303u);
    EXPECT_EQ(field[55], '2');
    EXPECT_EQ(WireInt(field, 58), 6);
    EXPECT_EQ(WireInt(field, 62), 10);
    EXPECT_EQ(WireInt(field, 267), 4);
}

TEST(MarketProxyAttachment, TicksGoToClientsAfterTheListener) {
    TempFolder folder;
    // Points the market adapter's base path at the temporary folder.
    BasePath::Market().Set((folder.Path() + "/").c_str());
    std::vector<std::unique_ptr<FakeMdApi>> apis;
    // Overrides CreateApi to hand out FakeMdApi objects owned by apis. The pointer to apis must be
    // set before Open.
    struct Market : CTPMarket {
        std::vector<std::unique_ptr<FakeMdApi>>* Apis;
        CThostFtdcMdApi* CreateApi(const std::string& flow) override {
            Apis->push_back(std::make_unique<FakeMdApi>(flow));
            return Apis->back().get();
        }
    };
    RecordingMarketListener listener;
    auto market = std::make_unique<Market>();
    market->Apis = &apis;
    market->SetListener(&listener);
    OpenParams params;
    params.HostAddress = "127.0.0.1:1";
    params.BrokerID = "9999";
    params.UserID = "8001";
    params.Password = "secret";
    params.Configs["Proxy.IP"] = "127.0.0.1";
    params.Configs["Proxy.Port"] = "0";
    market->Open(params);
    // These callbacks are called directly, as the API would call them, connecting and logging in
    // the adapter.
    market->OnFrontConnected();
    CThostFtdcRspUserLoginField login{};
    market->OnRspUserLogin(&login, nullptr, 1, true);
    RawFtdClient client(market->GetProxyServer()->GetServer()->GetBoundPort());
    ASSERT_TRUE(Eventually([&] { return market->GetProxyServer()->SessionCount() == 1; }));
    CThostFtdcDepthMarketDataField depth{};
    Utils::CopyText(depth.InstrumentID, "rb2105");
    Utils::CopyText(depth.UpdateTime, "09:30:01");
    depth.UpdateMillisec = 500;
    depth.Volume = 100;
    market->OnRtnDepthMarketData(&depth);
    depth.Volume = 130;
    // The second tick's cumulative Volume is 130 after 100.
    market->OnRtnDepthMarketData(&depth);
    ASSERT_EQ(listener.Ticks.size(), 2u);
    ASSERT_TRUE(client.WaitForPackages(2));
    // The client receives 30 at offset 136, the difference between the two ticks, and
    // UpdateMillisec 500 at offset 213.
    EXPECT_EQ(WireInt(client.Packages[1].Package.Fields[0].second, 136), 30);
    EXPECT_EQ(WireInt(client.Packages[1].Package.Fields[0].second, 213), 500);
    // Destroying the adapter closes its proxy's client.
    market.reset();
    EXPECT_TRUE(client.Connection.ReadUntilClosed());
}
