/*
 * Drives CTPMarket through its front-side callbacks to check connection, login, subscription
 * bookkeeping and tick conversion. TestMarket swaps in a FakeMdApi through the CreateApi hook. The
 * fixture keeps every fake in Apis, points the market base path at a temporary folder and attaches
 * a RecordingMarketListener. Tests call Open, Subscribe or Unsubscribe as the host would, then
 * play the front by calling OnFrontConnected, OnRspUserLogin, OnRspSubMarketData and the like
 * directly. Finally they compare the fake's call and request logs with the listener's notes and
 * callbacks.
 */
#include "TradeApi/CTP/CTPMarket.h"
#include "TradeApi/CTP/BasePath.h"
#include "Utils/FieldText.h"
#include "support/FakeMdApi.h"
#include "support/RecordingListeners.h"
#include "support/TempFolder.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <functional>
#include <memory>
#include <set>
#include <thread>

using namespace Tesmora::TradeApi;
using namespace Tesmora::Testing;
using Tesmora::Utils::CopyText;

namespace {

using N = NotifyType;
using R = NotifyResult;

// Factory must be set before Open, because CreateApi calls it without a check to obtain the API
// the market will drive.
class TestMarket : public CTPMarket {
public:
    std::function<CThostFtdcMdApi*(const std::string&)> Factory;

protected:
    CThostFtdcMdApi* CreateApi(const std::string& flowFolder) override { return Factory(flowFolder); }
};

// Exchange defaults to empty so most tests select by instrument alone.
QueryParams Selection(const char* id, const char* exchange = "") {
    QueryParams params;
    params.InstrumentID = id;
    params.ExchangeID = exchange;
    return params;
}

// Only InstrumentID is set, so any exchange a callback reports must come from what the market
// stored at Subscribe or Unsubscribe time.
CThostFtdcSpecificInstrumentField Specific(const char* id) {
    CThostFtdcSpecificInstrumentField field{};
    CopyText(field.InstrumentID, id);
    return field;
}

// Level-one bid and level-five ask get distinct values so the tick test can check that they land
// at index 0 and index 4 of their arrays.
CThostFtdcDepthMarketDataField Depth(const char* id, int volume) {
    CThostFtdcDepthMarketDataField field{};
    CopyText(field.InstrumentID, id);
    CopyText(field.UpdateTime, "09:30:01");
    field.UpdateMillisec = 500;
    field.Volume = volume;
    field.LastPrice = 3500;
    field.BidPrice1 = 3499;
    field.BidVolume1 = 7;
    field.AskPrice5 = 3505;
    field.AskVolume5 = 9;
    return field;
}

class CTPMarketTest : public ::testing::Test {
public:
    // The base path ends in a slash because the expected flow folders append "Cache/..." directly
    // to it. Calling SetUp again, as one test does, replaces Market and adds a fresh fake without
    // removing earlier ones.
    void SetUp() override {
        BasePath::Market().Set((Folder.Path() + "/").c_str());
        Market = std::make_unique<TestMarket>();
        // Each created API is kept in Apis, so Api() names the one from the latest Open, and the
        // pointer handed to the market stays owned by the fixture.
        Market->Factory = [this](const std::string& flowFolder) {
            Apis.push_back(std::make_unique<FakeMdApi>(flowFolder));
            return Apis.back().get();
        };
        Market->SetListener(&Listener);
    }

    static OpenParams Params() {
        OpenParams params;
        params.HostAddress = "127.0.0.1:41213";
        params.BrokerID = "9999";
        params.UserID = "8001";
        params.Password = "secret";
        return params;
    }

    // Plays the front: a connection, then a final login response whose trading day the market is
    // expected to keep in its configs.
    void Login() {
        Market->OnFrontConnected();
        CThostFtdcRspUserLoginField login{};
        CopyText(login.TradingDay, "20261211");
        Market->OnRspUserLogin(&login, nullptr, 1, true);
    }

    void OpenAndLogin() {
        Market->Open(Params());
        Login();
        ASSERT_TRUE(Market->IsOpened());
        // Clearing here leaves each test only the notes of its own actions.
        Listener.Clear();
    }

    // Precondition: at least one Open has run; otherwise Apis is empty.
    FakeMdApi& Api() { return *Apis.back(); }

    // Members are destroyed in reverse order, so Market goes first, before the listener it
    // notifies, the fakes it points to and the folder holding its flow data.
    TempFolder Folder;
    std::vector<std::unique_ptr<FakeMdApi>> Apis;
    RecordingMarketListener Listener;
    std::unique_ptr<TestMarket> Market;
};

} // namespace

TEST_F(CTPMarketTest, OpenLogsInAndReportsOpen) {
    Market->Open(Params());
    EXPECT_EQ(Api().FlowFolder, Folder.Path() + "/Cache/8001_market/");
    EXPECT_EQ(Api().Front, "tcp://127.0.0.1:41213");
    // The fake records calls in order, which pins RegisterFront after Init.
    EXPECT_EQ(Api().CallLog(), (std::vector<std::string>{"RegisterSpi", "Init", "RegisterFront"}));
    Login();
    ASSERT_EQ(Api().LoginRequests().size(), 1u);
    EXPECT_STREQ(Api().LoginRequests()[0].UserID, "8001");
    EXPECT_STREQ(Api().LoginRequests()[0].Password, "secret");
    EXPECT_EQ(Listener.Notes(),
              (std::vector<Note>{
                  {N::Connect, R::Success, {}}, {N::Login, R::Success, {}}, {N::Open, R::Success, {}}}));
    // The login response set only TradingDay, and no UserName entry may appear.
    EXPECT_EQ(Market->GetOpenParams().Configs.at("TradingDay"), "20261211");
    EXPECT_EQ(Market->GetOpenParams().Configs.count("UserName"), 0u);

    Market->Close();
    EXPECT_EQ(Api().CallLog().back(), "Release");
    const auto notes = Listener.Notes();
    // Only the tail of the notes is compared: the last three that Close reports.
    EXPECT_EQ(std::vector<Note>(notes.end() - 3, notes.end()),
              (std::vector<Note>{
                  {N::Logout, R::Success, {}}, {N::Disconnect, R::Success, {}}, {N::Close, R::Success, {}}}));
}

TEST_F(CTPMarketTest, SubscribeBeforeLoginIsRefusedAndForgotten) {
    Market->Open(Params());
    Market->Subscribe(Selection("rb2105"));
    EXPECT_EQ(Listener.Notes().back(), (Note{N::Subscribe, R::Failed, {"ErrNotOpened"}}));
    Login();
    // The refused subscription must not be replayed by the login, so the fake sees no request at
    // all.
    EXPECT_TRUE(Api().Requests().empty());
    EXPECT_TRUE(Market->GetSubscribedInstruments().empty());
}

TEST_F(CTPMarketTest, ThreeConfirmationsGiveThreeCallbacksAndOneSuccess) {
    OpenAndLogin();
    for (const char* id : {"rb2105", "cu2106", "au2112"}) {
        Market->Subscribe(Selection(id, "SHFE"));
    }
    EXPECT_EQ(Api().Requests(),
              (std::vector<std::string>{"Subscribe rb2105", "Subscribe cu2106", "Subscribe au2112"}));
    auto rb = Specific("rb2105"), cu = Specific("cu2106"), au = Specific("au2112");
    Market->OnRspSubMarketData(&rb, nullptr, 0, false);
    Market->OnRspSubMarketData(&cu, nullptr, 0, false);
    // Each of the three responses produces its own Subscribed callback, but only the one flagged
    // last produces the single Success note.
    Market->OnRspSubMarketData(&au, nullptr, 0, true);
    ASSERT_EQ(Listener.Subscribed.size(), 3u);
    EXPECT_EQ(Listener.Subscribed[2].InstrumentID, "au2112");
    EXPECT_EQ(Listener.Subscribed[2].ExchangeID, "SHFE"); // the parameters stored at Subscribe
    EXPECT_EQ(Listener.Notes(), (std::vector<Note>{{N::Subscribe, R::Success, {}}}));

    // A confirmation for an instrument never subscribed: no callback, still the success.
    Listener.Clear();
    auto unknown = Specific("zz9999");
    // A confirmation for an unknown instrument still closes the batch because it is flagged last.
    Market->OnRspSubMarketData(&unknown, nullptr, 0, true);
    EXPECT_TRUE(Listener.Subscribed.empty());
    EXPECT_EQ(Listener.Notes(), (std::vector<Note>{{N::Subscribe, R::Success, {}}}));
}

TEST_F(CTPMarketTest, RefusalsAndErrorsAreReported) {
    OpenAndLogin();
    // The fake makes the next Subscribe request return -3; the market is expected to report
    // ErrTooManyRequests and not record the instrument.
    Api().QueueResult("Subscribe", -3);
    Market->Subscribe(Selection("rb2105"));
    EXPECT_EQ(Listener.Notes().back(), (Note{N::Subscribe, R::Failed, {"ErrTooManyRequests"}}));
    EXPECT_TRUE(Market->GetSubscribedInstruments().empty());
    CThostFtdcRspInfoField error{};
    error.ErrorID = 23;
    CopyText(error.ErrorMsg, "no such instrument");
    auto rb = Specific("rb2105");
    // An error response maps to the generic ErrUndefined, while the provider's code and message
    // are carried unchanged in the error entry.
    Market->OnRspSubMarketData(&rb, &error, 0, false);
    const auto failed = Listener.Notifications().back();
    EXPECT_EQ(ToNote(failed), (Note{N::Subscribe, R::Failed, {"ErrUndefined"}}));
    EXPECT_EQ(failed.Errors[0].ProviderCode, "23");
    EXPECT_EQ(failed.Errors[0].ProviderMessage, "no such instrument");
    Market->OnRspUnSubMarketData(nullptr, nullptr, 0, true);
    EXPECT_EQ(Listener.Notes().back(), (Note{N::Unsubscribe, R::Failed, {"ErrNullResponce"}}));
}

// Worked numbers: the first tick has no predecessor, so its LastVolume is 0; the second gives 120
// - 100 = 20. The unsubscription confirmation forgets the stored volume, so the third tick at 130
// again gives 0 rather than 10. The null tick is ignored, leaving three recorded ticks.
TEST_F(CTPMarketTest, LastVolumeCountsFromThePreviousTickAndRestartsAfterUnsubscription) {
    OpenAndLogin();
    Market->Subscribe(Selection("rb2105"));
    auto first = Depth("rb2105", 100);
    auto second = Depth("rb2105", 120);
    Market->OnRtnDepthMarketData(&first);
    Market->OnRtnDepthMarketData(&second);
    Market->Unsubscribe(Selection("rb2105"));
    auto rb = Specific("rb2105");
    Market->OnRspUnSubMarketData(&rb, nullptr, 0, true);
    auto third = Depth("rb2105", 130);
    Market->OnRtnDepthMarketData(&third);
    Market->OnRtnDepthMarketData(nullptr);

    ASSERT_EQ(Listener.Ticks.size(), 3u);
    EXPECT_EQ(Listener.Ticks[0].LastVolume, 0);
    EXPECT_EQ(Listener.Ticks[1].LastVolume, 20);
    EXPECT_EQ(Listener.Ticks[2].LastVolume, 0);
    const Tick& tick = Listener.Ticks[1];
    EXPECT_EQ(tick.UpdateTime, "09:30:01.50");
    EXPECT_EQ(tick.Volume, 120);
    EXPECT_EQ(tick.BidPrice[0], 3499);
    EXPECT_EQ(tick.BidVolume[0], 7);
    EXPECT_EQ(tick.AskPrice[4], 3505);
    EXPECT_EQ(tick.AskVolume[4], 9);
    EXPECT_EQ(tick.BidVolume[5], UnsetInt64); // levels past five keep their defaults
    EXPECT_EQ(tick.Status, 14);
    ASSERT_EQ(Listener.Unsubscribed.size(), 1u);
}

// The request goes to the front even though nothing was recorded, and the confirmation's callback
// carries the exchange from the Unsubscribe parameters.
TEST_F(CTPMarketTest, UnsubscribingAnInstrumentNeverSubscribedStillAsks) {
    OpenAndLogin();
    Market->Unsubscribe(Selection("cu2106", "SHFE"));
    EXPECT_EQ(Api().Requests(), (std::vector<std::string>{"Unsubscribe cu2106"}));
    auto cu = Specific("cu2106");
    Market->OnRspUnSubMarketData(&cu, nullptr, 0, true);
    ASSERT_EQ(Listener.Unsubscribed.size(), 1u);
    EXPECT_EQ(Listener.Unsubscribed[0].ExchangeID, "SHFE");
}

TEST_F(CTPMarketTest, EveryLoginSubscribesAgainWhatWasSubscribedBefore) {
    OpenAndLogin();
    Market->Subscribe(Selection("rb2105"));
    Market->Subscribe(Selection("cu2106"));
    Market->Subscribe(Selection("au2112"));
    Market->Unsubscribe(Selection("cu2106"));
    // The disconnect closes the market without clearing its subscription table.
    Market->OnFrontDisconnected(0x1001);
    EXPECT_FALSE(Market->IsOpened());
    Market->Unsubscribe(Selection("au2112")); // refused while closed: stays subscribed
    Listener.Clear();
    const size_t before = Api().Requests().size();

    Login();
    EXPECT_TRUE(Market->IsOpened());
    const auto notes = Listener.Notes();
    ASSERT_GE(notes.size(), 3u);
    // Open follows the connect and login notes as the third.
    EXPECT_EQ(notes[2], (Note{N::Open, R::Success, {}}));
    const auto requests = Api().Requests();
    // Re-subscription order is not fixed, so only the requests issued after the count taken before
    // login are compared, as a set.
    std::set<std::string> again(requests.begin() + before, requests.end());
    EXPECT_EQ(again, (std::set<std::string>{"Subscribe rb2105", "Subscribe au2112"}));
    EXPECT_EQ(Market->GetSubscribedInstruments(), (std::unordered_set<std::string>{"rb2105", "au2112"}));

    // Close leaves the tables; the next session subscribes the same again.
    Market->Close();
    Market->Open(Params());
    Login();
    EXPECT_EQ(Market->GetSubscribedInstruments(), (std::unordered_set<std::string>{"rb2105", "au2112"}));
    // The second Open created a new fake, and the subscription table carried over from the first
    // session.
    EXPECT_EQ(Apis.size(), 2u);
}

// Two proxy sessions and the host hold one instrument: the front is asked to
// unsubscribe only when the last of them lets go, a session's holds end with
// it, and a re-login asks again for what is held without adding holders.
TEST_F(CTPMarketTest, SubscriptionsAreHeldPerHolder) {
    // Holders are told apart only by address, so two ints stand for two sessions; the host's own
    // Subscribe counts as one more holder. Before any release, rb2105 is held by the host, first
    // and second, and au2112 by first alone.
    OpenAndLogin();
    int first = 0, second = 0; // two sessions, by address
    Market->Subscribe(Selection("rb2105"));
    Market->ProxySubscribe(Selection("rb2105"), &first);
    Market->ProxySubscribe(Selection("rb2105"), &second);
    Market->ProxySubscribe(Selection("au2112"), &first);
    const auto count = [&](const std::string& request) {
        const auto requests = Api().Requests();
        return size_t(std::count(requests.begin(), requests.end(), request));
    };
    const auto unsubscribes = [&] { return count("Unsubscribe rb2105"); };

    Market->ProxyUnsubscribe(Selection("rb2105"), &first);
    // Releasing first removes its remaining holds: au2112 has no holder left and is unsubscribed
    // at the front, while rb2105 keeps the host and second.
    Market->ReleaseHolder(&first); // first disconnects; au2112 had no other holder
    EXPECT_EQ(unsubscribes(), 0u);
    EXPECT_EQ(count("Unsubscribe au2112"), 1u);
    Listener.Clear();
    // The host's hold goes but second remains, so no front request is made. The host still gets
    // its callback and success note at once, and rb2105 stays in the subscribed set.
    Market->Unsubscribe(Selection("rb2105"));
    EXPECT_EQ(unsubscribes(), 0u) << "the second session still holds it";
    ASSERT_EQ(Listener.Unsubscribed.size(), 1u) << "the host is answered at once";
    EXPECT_EQ(Listener.Notes(), (std::vector<Note>{{N::Unsubscribe, R::Success, {}}}));
    EXPECT_EQ(Market->GetSubscribedInstruments(), (std::unordered_set<std::string>{"rb2105"}));

    Market->OnFrontDisconnected(0x1001);
    const size_t before = Api().Requests().size();
    Login();
    const auto requests = Api().Requests();
    // The re-login asks once for rb2105, still held by second, and adds no holder, so releasing
    // second alone is enough to let it go later.
    EXPECT_EQ(std::vector<std::string>(requests.begin() + before, requests.end()),
              (std::vector<std::string>{"Subscribe rb2105"}));

    Market->ReleaseHolder(&second);
    // Second was the last holder, so the front is asked once and the table empties.
    EXPECT_EQ(unsubscribes(), 1u) << "the last holder let go";
    EXPECT_TRUE(Market->GetSubscribedInstruments().empty());
}

TEST_F(CTPMarketTest, SchemeAndFlowFolderFollowTheParameters) {
    struct Case {
        const char* Host;
        int Protocol;
        const char* Front;
    };
    for (const Case& c :
         {Case{"127.0.0.1:1", 0, "tcp://127.0.0.1:1"}, Case{"127.0.0.1:1", 1, "udp://127.0.0.1:1"},
          Case{"tcp://127.0.0.1:1", 1, "tcp://127.0.0.1:1"}}) {
        // SetUp rebuilds the market and adds a fresh fake for each case, so Api() refers to this
        // case's fake.
        SetUp();
        auto params = Params();
        params.HostAddress = c.Host;
        params.HostProtocol = c.Protocol;
        params.Configs["CacheFolder"] = "md";
        Market->Open(params);
        EXPECT_EQ(Api().Front, c.Front);
        EXPECT_EQ(Api().FlowFolder, Folder.Path() + "/Cache/md/");
    }
}

// The host subscribes and unsubscribes while the callback thread delivers
// confirmations and ticks and a third thread runs the re-subscription of a
// login: the tables stay consistent, and what the host left subscribed is
// subscribed at the end.
TEST_F(CTPMarketTest, ConcurrentSubscriptionsKeepTheTablesConsistent) {
    OpenAndLogin();
    // The listener is detached so the three threads never record into it; only the tables are
    // checked.
    Market->SetListener(nullptr);
    std::vector<std::string> ids;
    for (int i = 0; i < 200; ++i) {
        ids.push_back("i" + std::to_string(i));
    }
    std::atomic<bool> done{false};
    // For every id in turn, a tick and both confirmations arrive, racing the host's calls on the
    // main thread.
    std::thread callbacks([&] {
        int volume = 0;
        while (!done.load()) {
            for (const auto& id : ids) {
                auto depth = Depth(id.c_str(), ++volume);
                Market->OnRtnDepthMarketData(&depth);
                auto specific = Specific(id.c_str());
                Market->OnRspSubMarketData(&specific, nullptr, 0, true);
                Market->OnRspUnSubMarketData(&specific, nullptr, 0, true);
            }
        }
    });
    // A zero-initialised login flagged last is replayed without pause, running the re-subscription
    // pass again and again.
    std::thread relogin([&] {
        CThostFtdcRspUserLoginField login{};
        while (!done.load()) {
            Market->OnRspUserLogin(&login, nullptr, 1, true);
        }
    });
    for (int round = 0; round < 20; ++round) {
        for (const auto& id : ids) {
            Market->Subscribe(Selection(id.c_str()));
        }
        for (const auto& id : ids) {
            Market->Unsubscribe(Selection(id.c_str()));
        }
    }
    // The final round leaves all 200 ids held by the host, which the check after joining expects
    // however the threads interleaved.
    for (const auto& id : ids) {
        Market->Subscribe(Selection(id.c_str()));
    }
    done = true;
    // Both threads are joined before the table is read, so no callback runs during the check.
    callbacks.join();
    relogin.join();
    const auto subscribed = Market->GetSubscribedInstruments();
    EXPECT_EQ(subscribed.size(), ids.size());
    for (const auto& id : ids) {
        EXPECT_EQ(subscribed.count(id), 1u) << id;
    }
}

// The front may answer before the request call has returned: the answer must
// find the instrument already recorded.
TEST_F(CTPMarketTest, ConfirmationArrivingDuringTheRequestReachesTheHost) {
    OpenAndLogin();
    // The hook calls back into the market from inside the Subscribe request, before Subscribe has
    // returned.
    Api().OnRequest = [&](const std::string& request) {
        if (request == "Subscribe rb2105") {
            CThostFtdcSpecificInstrumentField field = Specific("rb2105");
            Market->OnRspSubMarketData(&field, nullptr, 0, true);
        }
    };
    Market->Subscribe(Selection("rb2105", "SHFE"));
    std::lock_guard<std::mutex> guard(Listener.Mutex);
    ASSERT_EQ(Listener.Subscribed.size(), 1u);
    EXPECT_EQ(Listener.Subscribed[0].ExchangeID, "SHFE");
}

// The host lets go of an instrument between the re-login's look-up of what is
// held and its re-subscription (here: from inside the Open notification), so
// the front hears the Unsubscribe first. The re-login then asks the front to
// let go once more, and the host hears of its Unsubscribe once.
TEST_F(CTPMarketTest, ReLoginDoesNotUndoAnUnsubscribeMadeMeanwhile) {
    OpenAndLogin();
    Market->Subscribe(Selection("rb2105"));
    Market->Subscribe(Selection("cu2106"));
    Market->OnFrontDisconnected(0x1001);
    // The hook runs after each notification; on the Open success it unsubscribes rb2105 while the
    // re-login is still under way.
    Listener.AfterNotify = [&](const NotifyParams& params) {
        if (params.Type == N::Open && params.Result == R::Success) {
            Market->Unsubscribe(Selection("rb2105"));
        }
    };
    Login();
    std::vector<std::string> requests = Api().Requests();
    // The first two requests are the Subscribes made before the disconnect, so the slice holds
    // only what the login and the hook asked for.
    const std::vector<std::string> afterLogin(requests.begin() + 2, requests.end());
    EXPECT_EQ(std::count(afterLogin.begin(), afterLogin.end(), "Subscribe cu2106"), 1);
    // Only the last request about rb2105 decides the front's final state, so whatever the re-login
    // sent, an Unsubscribe must come after it.
    std::string lastAboutRb;
    for (const std::string& request : afterLogin) {
        if (request.find("rb2105") != std::string::npos) {
            lastAboutRb = request;
        }
    }
    EXPECT_EQ(lastAboutRb, "Unsubscribe rb2105") << "the front is left subscribed to rb2105";
    EXPECT_EQ(Market->GetSubscribedInstruments(), (std::unordered_set<std::string>{"cu2106"}));

    Listener.AfterNotify = nullptr;
    // Every Unsubscribe sent is confirmed, yet the host must hear of it exactly once.
    for (const std::string& request : afterLogin) {
        if (request == "Unsubscribe rb2105") {
            CThostFtdcSpecificInstrumentField field = Specific("rb2105");
            Market->OnRspUnSubMarketData(&field, nullptr, 0, true);
        }
    }
    std::lock_guard<std::mutex> guard(Listener.Mutex);
    EXPECT_EQ(Listener.Unsubscribed.size(), 1u);
}
