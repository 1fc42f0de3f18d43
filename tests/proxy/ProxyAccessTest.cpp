// Who may connect to the proxies and log in: the users file, the allow-list
// and the refusals of guessing, through both proxies at the byte level.
#include "FTD/CTPFields.h"
#include "FTD/FTDMarketProxyServer.h"
#include "FTD/FTDTradeProxyServer.h"
#include "FTD/TransIds.h"
#include "ctpapi/StandInFixture.h"
#include "proxy/ProxyFakes.h"
#include "support/Eventually.h"
#include "support/RawFtdClient.h"
#include "support/TempFolder.h"

#include <crypt.h>
#include <gtest/gtest.h>

#include <atomic>
#include <fstream>
#include <memory>

using namespace Tesmora;
using namespace Tesmora::FTD;
using namespace Tesmora::Testing;

namespace {

// What mkpasswd -m sha-512 writes for the password.
std::string Sha512Hash(const char* password) {
    // make_unique value-initializes the crypt_data, so its state starts zeroed as crypt_r expects.
    // Keeping it on the heap keeps the large struct off the stack.
    auto data = std::make_unique<crypt_data>();
    // The "$6$" prefix selects SHA-512 and the salt is fixed, so a password always hashes the same
    // way. The returned pointer points into data and is copied into the std::string before data is
    // freed.
    return crypt_r(password, "$6$proxytestsalt$", data.get());
}

// The front's text of a refused login, GBK.
const char BadLoginText[] = "CTP:\xb2\xbb\xba\xcf\xb7\xa8\xb5\xc4\xb5\xc7\xc2\xbc";

// Builds a Dialogue-series login request holding one ReqUserLogin record. The proxy's answer
// carries the same reqID, which lets a test match it.
FTDPackage Login(const char* user, const char* password, const char* broker, uint32_t reqID) {
    // Value-initialized, so every field not copied into below stays zeroed on the wire.
    ReqUserLoginField login{};
    Utils::CopyText(login.BrokerID, broker);
    Utils::CopyText(login.UserID, user);
    Utils::CopyText(login.Password, password);
    FTDPackage package;
    package.Series = Series::Dialogue;
    package.TransID = TransId::LoginRequest;
    package.ReqID = reqID;
    package.AddRecord(Fid::ReqUserLogin, ReqUserLoginLayout(), login);
    return package;
}

// Does what Login does for any record type and its layout. Callers change Series afterwards when
// the request is not a Dialogue one, as the account query does.
template <class Record>
FTDPackage RequestWith(uint32_t transID, uint32_t reqID, uint16_t fid, const FieldLayout<Record>& layout,
                       const Record& record) {
    FTDPackage package;
    package.Series = Series::Dialogue;
    package.TransID = transID;
    package.ReqID = reqID;
    package.AddRecord(fid, layout, record);
    return package;
}

// The ErrorID and ErrorMsg of a package's RspInfo.
std::pair<int, std::string> RspInfoOf(const RawFtdClient::Received& received) {
    // A package without an RspInfo field gives null here.
    const auto* info = received.Package.Field(Fid::RspInfo);
    // ErrorID is the integer at offset 0 and ErrorMsg the text from offset 4, at most 81 bytes. A
    // missing RspInfo yields -1, so a check for 0 cannot pass by accident.
    return info != nullptr ? std::make_pair(WireInt(*info, 0), WireText(*info, 4, 81))
                           : std::make_pair(-1, std::string("no RspInfo"));
}

// Holds a trade proxy and a market proxy over recording fakes, a users file in a temporary folder,
// and a clock the test can move forward.
class ProxyAccessFixture : public ::testing::Test {
protected:
    void SetUp() override {
        // The proxies' clock, moved on by the test.
        for (ProxyAccess* access : {&TradeProxy.GetAccess(), &MarketProxy.GetAccess()}) {
            // Each proxy reads the time through Now, so adding Skipped seconds moves past the
            // one-second wait and the block time without sleeping. Skipped is atomic because this
            // lambda may run on the proxy's threads while the test writes it.
            access->Now = [this] { return ProxyAccess::Clock::now() + std::chrono::seconds(Skipped.load()); };
        }
        UsersFile = Folder.Path() + "/users";
        std::ofstream users(UsersFile);
        // The header comment and the blank line must be skipped by the parser. trader may act for
        // two brokers and two investors and has an AppID; reader has one of each and no AppID.
        users << "# user:hash:brokers:investors[:appid]\n\n"
              << "trader:" << Sha512Hash("right") << ":9999,8888:1001,1002:firm_app_1.0\n"
              << "reader:" << Sha512Hash("other") << ":9999:1003\n";
    }

    // A listening trade proxy that checks logins against the users file.
    void ListenTrade(const std::string& allowFrom = "") {
        // An empty string means the configuration was accepted. An empty allowFrom admits every
        // address, as these tests connect without naming one.
        ASSERT_EQ(TradeProxy.ConfigureAccess(UsersFile, allowFrom), "");
        // Port 0 lets the kernel pick a port; TradePort reads the bound one back.
        ASSERT_TRUE(TradeProxy.Listen("127.0.0.1", 0));
    }
    uint16_t TradePort() { return TradeProxy.GetServer()->GetBoundPort(); }

    // A login on a new connection; its answer.
    RawFtdClient::Received LoginOnce(const char* user, const char* password, const char* broker) {
        // Each call opens a new connection, so the one-second wait after a refusal on one session
        // does not reach the next call.
        RawFtdClient client(TradePort());
        auto login = Login(user, password, broker, 7);
        client.Send(login);
        EXPECT_TRUE(client.WaitForPackages(1));
        // On timeout this returns an empty Received, so the caller's checks fail instead of
        // indexing past the end.
        return client.Packages.empty() ? RawFtdClient::Received{} : client.Packages[0];
    }

    // Seconds added to the proxies' clock.
    std::atomic<int> Skipped{0}; // seconds
    TempFolder Folder;
    std::string UsersFile;
    FakeTrade Trade;
    // The proxies are given pointers to the fakes. The fakes are declared first, so they are built
    // before the proxies and destroyed after them.
    FTDTradeProxyServer TradeProxy{&Trade};
    FakeMarket Market;
    FTDMarketProxyServer MarketProxy{&Market};
};

} // namespace

TEST_F(ProxyAccessFixture, TradeLoginsAreCheckedAgainstTheUsersFile) {
    ListenTrade();
    struct Case {
        const char* Name;
        const char* User;
        const char* Password;
        const char* Broker;
        int ErrorID;
    };
    // Three cases are refusals, each with ErrorID 3: a wrong password, an unknown user and a
    // broker not listed for the user.
    const Case cases[] = {
        {"the right user and password", "trader", "right", "9999", 0},
        {"another of its brokers", "trader", "right", "8888", 0},
        {"a wrong password", "trader", "wrong", "9999", 3},
        {"an unknown user", "nobody", "right", "9999", 3},
        {"a broker the user may not act for", "trader", "right", "7777", 3},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.Name);
        const auto answer = LoginOnce(c.User, c.Password, c.Broker);
        // 0x3001 is the login answer; the proxy keeps the request's ReqID 7.
        EXPECT_EQ(answer.Package.TransID, 0x3001u);
        EXPECT_EQ(answer.Package.ReqID, 7u);
        const auto info = RspInfoOf(answer);
        EXPECT_EQ(info.first, c.ErrorID);
        // Every refusal carries the same front text, whichever check failed.
        if (c.ErrorID != 0) {
            EXPECT_EQ(info.second, BadLoginText) << "the front's own refusal, in GBK";
        }
    }
    // Three of the five cases were refused, and each counts once.
    EXPECT_EQ(TradeProxy.GetAccess().RefusedLogins(), 3u);
}

TEST_F(ProxyAccessFixture, FiveRefusedLoginsWithinAMinuteCloseTheAddressAtAcceptForFiveMinutes) {
    ListenTrade();
    // A session that was just refused waits a second, even with the right password.
    RawFtdClient client(TradePort());
    // Both logins go out back to back on one session, so the second, though correct, arrives
    // within a second of the first one's refusal.
    for (uint32_t reqID : {1u, 2u}) {
        auto login = Login("trader", reqID == 1 ? "wrong" : "right", "9999", reqID);
        client.Send(login);
    }
    ASSERT_TRUE(client.WaitForPackages(2));
    // Refused with 3 even though the password is right.
    EXPECT_EQ(RspInfoOf(client.Packages[1]).first, 3) << "within the second after a refusal";
    // Two seconds on the proxies' clock puts the next login past the wait after a refusal.
    Skipped += 2;
    auto login = Login("trader", "right", "9999", 3);
    client.Send(login);
    ASSERT_TRUE(client.WaitForPackages(3));
    EXPECT_EQ(RspInfoOf(client.Packages[2]).first, 0) << "a second later";

    // Starts at 1 because of the refusals already made on the first connection. Together they
    // reach RefusalsBeforeBlock while the moved clock is still within the same minute.
    for (int refused = 1; refused < ProxyAccess::RefusalsBeforeBlock; ++refused) {
        EXPECT_EQ(RspInfoOf(LoginOnce("trader", "guess", "9999")).first, 3);
    }
    // Taken now, so the check below counts only the blocked connection.
    const uint64_t before = TradeProxy.GetAccess().RefusedConnections();
    RawFtdClient blocked(TradePort());
    // The block acts at accept: the connection is closed before it can send a login.
    EXPECT_TRUE(blocked.Connection.ReadUntilClosed()) << "closed at accept";
    EXPECT_EQ(TradeProxy.GetAccess().RefusedConnections(), before + 1);
    // One second past BlockTime lifts the block, and a fresh connection with the right password
    // logs in again.
    Skipped += int(ProxyAccess::BlockTime.count()) + 1;
    EXPECT_EQ(RspInfoOf(LoginOnce("trader", "right", "9999")).first, 0) << "five minutes later";
}

// With a users file, a client that has not logged in may only authenticate
// and log in, and a logged-in user trades only for its own investors.
TEST_F(ProxyAccessFixture, RequestsBeforeLoginAndOrdersForOthersAreRefusedWith10003) {
    ListenTrade();
    RawFtdClient client(TradePort());
    QryTradingAccountField account{};
    // This query is sent before any authentication or login.
    auto query = RequestWith(TransId::QryAccountRequest, 1, Fid::QryTradingAccount, QryTradingAccountLayout(),
                             account);
    // Overrides the Dialogue series that RequestWith set.
    query.Series = Series::Query;
    client.Send(query);
    ReqAuthenticateField authenticate{};
    Utils::CopyText(authenticate.UserID, "trader");
    // An AppID the users file does not give for trader.
    Utils::CopyText(authenticate.AppID, "another_app");
    auto wrongApp = RequestWith(TransId::AuthenticateRequest, 2, Fid::ReqAuthenticate,
                                ReqAuthenticateLayout(), authenticate);
    client.Send(wrongApp);
    // Same struct; only the AppID changes, to the one the users file lists for trader.
    Utils::CopyText(authenticate.AppID, "firm_app_1.0");
    auto rightApp = RequestWith(TransId::AuthenticateRequest, 3, Fid::ReqAuthenticate,
                                ReqAuthenticateLayout(), authenticate);
    client.Send(rightApp);
    auto login = Login("trader", "right", "9999", 4);
    client.Send(login);
    // Only the first order names a broker and an investor that the users file grants trader.
    const struct {
        const char* Name;
        const char* Broker;
        const char* Investor;
        int ErrorID;
    } orders[] = {
        {"its own investor", "9999", "1002", 0},
        {"another investor", "9999", "1003", 10003},
        {"another broker", "7777", "1001", 10003},
    };
    // Pre-incremented, so the three orders go out as 11, 12 and 13.
    uint32_t reqID = 10;
    for (const auto& o : orders) {
        InputOrderField order{};
        Utils::CopyText(order.BrokerID, o.Broker);
        Utils::CopyText(order.InvestorID, o.Investor);
        Utils::CopyText(order.InstrumentID, "rb2105");
        Utils::CopyText(order.OrderRef, "1");
        order.Direction = '0';
        order.LimitPrice = 3500;
        order.VolumeTotalOriginal = 1;
        auto insert =
            RequestWith(TransId::OrderInsertRequest, ++reqID, Fid::InputOrder, InputOrderLayout(), order);
        client.Send(insert);
    }
    // The answers: the query, two authentications, the login and its flows, two refused orders.
    ASSERT_TRUE(client.WaitForPackages(7));
    EXPECT_EQ(client.Packages[0].Package.TransID, TransId::QryAccountAnswer);
    EXPECT_EQ(RspInfoOf(client.Packages[0]), std::make_pair(10003, std::string("ErrNotLoggedIn")));
    EXPECT_EQ(client.Packages[1].Package.TransID, TransId::AuthenticateAnswer);
    EXPECT_EQ(RspInfoOf(client.Packages[1]), std::make_pair(10003, std::string("ErrAppID")));
    EXPECT_EQ(RspInfoOf(client.Packages[2]).first, 0) << "the AppID of the users file";
    EXPECT_EQ(RspInfoOf(client.Packages[3]).first, 0) << "logged in";
    // Indices 5 and 6 are the two refused orders, in the order they were sent.
    for (size_t i = 5; i < 7; ++i) {
        EXPECT_EQ(client.Packages[i].Package.TransID, TransId::OrderInsertAnswer);
        EXPECT_EQ(RspInfoOf(client.Packages[i]), std::make_pair(10003, std::string("ErrInvestorID")));
    }
    // The adapter gets orders on the proxy's thread, so this polls. Only the order for investor
    // 1002 should arrive.
    ASSERT_TRUE(Eventually([&] { return Trade.OrdersSeen().size() == 1; }));
    EXPECT_EQ(Trade.OrdersSeen()[0].InvestorID, "1002") << "only the allowed order reached the adapter";
}

TEST_F(ProxyAccessFixture, MarketLoginsAndSubscriptionsFollowTheUsersFile) {
    ASSERT_EQ(MarketProxy.ConfigureAccess(UsersFile, ""), "");
    ASSERT_TRUE(MarketProxy.Listen("127.0.0.1", 0));
    RawFtdClient client(MarketProxy.GetServer()->GetBoundPort());
    // Builds its package without setting Series, unlike the trade requests.
    const auto subscribe = [&](uint32_t reqID) {
        SpecificInstrumentField instrument{};
        Utils::CopyText(instrument.InstrumentID, "rb2105");
        FTDPackage package;
        package.TransID = TransId::SubscribeRequest;
        package.ReqID = reqID;
        package.AddRecord(Fid::SpecificInstrument, SpecificInstrumentLayout(), instrument);
        client.Send(package);
    };
    // A subscription before login is refused with ErrNotLoggedIn and must not reach the fake
    // market.
    subscribe(1);
    auto wrong = Login("reader", "wrong", "9999", 2);
    client.Send(wrong);
    ASSERT_TRUE(client.WaitForPackages(2));
    EXPECT_EQ(client.Packages[0].Package.TransID, TransId::SubscribeAnswer);
    EXPECT_EQ(RspInfoOf(client.Packages[0]), std::make_pair(10003, std::string("ErrNotLoggedIn")));
    // The market proxy refuses a bad login with the same ErrorID and front text as the trade
    // proxy.
    EXPECT_EQ(RspInfoOf(client.Packages[1]), std::make_pair(3, std::string(BadLoginText)));
    // Neither refused request reached the fake market.
    EXPECT_TRUE(Market.Calls().empty());
    // Moves past the one-second wait that follows the refused login; without it, the right
    // password would still be refused.
    Skipped += 2;
    auto right = Login("reader", "other", "9999", 3);
    client.Send(right);
    // Sent right after the login without waiting for its answer, so the proxy must handle the
    // session's requests in order.
    subscribe(4);
    ASSERT_TRUE(client.WaitForPackages(4));
    EXPECT_EQ(RspInfoOf(client.Packages[2]).first, 0);
    EXPECT_EQ(RspInfoOf(client.Packages[3]).first, 0);
    // Exactly one call: the subscription made after login.
    EXPECT_EQ(Market.Calls(), std::vector<std::string>{"Subscribe rb2105"});
}

TEST_F(ProxyAccessFixture, AnAddressOffTheAllowListIsClosedAtAccept) {
    // No users file, only an allow-list of the IPv4 and IPv6 loopback addresses.
    ASSERT_EQ(TradeProxy.ConfigureAccess("", "127.0.0.1, ::1"), "");
    ASSERT_TRUE(TradeProxy.Listen("127.0.0.1", 0));
    RawFtdClient stranger(TradePort(), "127.0.0.2");
    EXPECT_TRUE(stranger.Connection.ReadUntilClosed());
    // Only the stranger's connection is counted.
    EXPECT_EQ(TradeProxy.GetAccess().RefusedConnections(), 1u);
    RawFtdClient allowed(TradePort(), "127.0.0.1");
    auto login = Login("anyone", "anything", "9999", 1);
    allowed.Send(login);
    ASSERT_TRUE(allowed.WaitForPackages(1));
    EXPECT_EQ(RspInfoOf(allowed.Packages[0]).first, 0) << "without a users file any login is accepted";
    // The refused connection left no session behind.
    EXPECT_EQ(TradeProxy.SessionCount(), 1u);
}

TEST(ProxyAccess, UsersFilesAndAllowListsThatCannotBeUsedSayWhere) {
    TempFolder folder;
    const std::string hash = Sha512Hash("x");
    struct Case {
        const char* Name;
        std::string Users; // the file's text; empty: no file at all
        const char* AllowFrom;
        const char* Error; // a part of the error; empty: none
    };
    const Case cases[] = {
        {"a good file", "# comment\n\nu:" + hash + ":9999:1001\r\nv:" + hash + ":9999:1001:app\n", "", ""},
        {"too few fields", "u:" + hash + ":9999\n", "",
         "line 1: expected user:hash:brokers:investors[:appid]"},
        {"no crypt hash", "\nu:secret:9999:1001\n", "", "line 2: the hash is no SHA-512"},
        {"an MD5 hash", "u:$1$salt$abc:9999:1001\n", "", "line 1: the hash is no SHA-512"},
        {"no investor", "u:" + hash + ":9999:\n", "", "line 1: no broker or no investor"},
        {"a user twice", "u:" + hash + ":9999:1\nu:" + hash + ":9999:1\n", "", "line 2: user u given twice"},
        {"ranges", "", "10.0.0.0/8 192.168.1.7,fd00::/8", ""},
        {"a prefix too long", "", "10.0.0.0/33", "\"10.0.0.0/33\" is no address or CIDR range"},
        {"a name", "", "gateway.example", "\"gateway.example\" is no address"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.Name);
        std::string path;
        // With empty Users, path stays empty and Configure runs without any users file.
        if (!c.Users.empty()) {
            path = folder.Path() + "/users";
            // The temporary stream is flushed and closed at the end of this statement, before
            // Configure reads the file.
            std::ofstream(path) << c.Users;
        }
        // A fresh ProxyAccess for each case, so nothing from a previous case carries over.
        ProxyAccess access;
        const std::string error = access.Configure(path, c.AllowFrom);
        if (std::string(c.Error).empty()) {
            EXPECT_EQ(error, "");
        } else {
            EXPECT_NE(error.find(c.Error), std::string::npos) << error;
            // Error messages quote the line number, never the hash itself.
            EXPECT_EQ(error.find(hash), std::string::npos) << "no hash in the message";
        }
    }
    ProxyAccess missing;
    // A path that does not exist is an error, unlike an empty path.
    EXPECT_NE(missing.Configure(folder.Path() + "/none", "").find("cannot read"), std::string::npos);
    ProxyAccess ranges;
    // Entries may be separated by a comma and a space.
    ASSERT_EQ(ranges.Configure("", "10.0.0.0/8, fd00::/8, 192.168.1.7"), "");
    for (const char* admitted : {"10.1.2.3", "::ffff:10.9.9.9", "fd12::1", "192.168.1.7"}) {
        EXPECT_TRUE(ranges.Admits(admitted)) << admitted;
    }
    for (const char* refused : {"11.0.0.1", "192.168.1.8", "fe80::1", "::1"}) {
        EXPECT_FALSE(ranges.Admits(refused)) << refused;
    }
}
