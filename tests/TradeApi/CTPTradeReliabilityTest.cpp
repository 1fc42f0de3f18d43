#include "TradeApi/TradeFixture.h"
#include "support/Eventually.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <future>
#include <stdexcept>
#include <thread>

using namespace Tesmora::TradeApi;
using namespace Tesmora::Testing;

namespace {

using N = NotifyType;
using R = NotifyResult;
using CTPState = Tesmora::TradeApi::AdapterState;

using CTPTradeReliability = TradeFixture;

Order Buy(const char* instrumentID) {
    Order order;
    order.InstrumentID = instrumentID;
    order.ExchangeID = "SHFE";
    order.Price = 3500;
    order.Volume = 1;
    order.Direction = DirectionType::Buy;
    return order;
}

size_t CountOf(const std::vector<std::string>& log, const std::string& name) {
    return size_t(std::count(log.begin(), log.end(), name));
}

// Two threads start together: spin until both have arrived.
class StartLine {
public:
    void Arrive() {
        Arrived.fetch_add(1);
        while (Arrived.load() < 2) {
            std::this_thread::yield();
        }
    }

private:
    std::atomic<int> Arrived{0};
};

} // namespace

TEST_F(CTPTradeReliability, CloseAndDestructionRunToTheirEndThoughTheListenerThrows) {
    OpenAndLogin();
    Listener.AfterNotify = [](const NotifyParams&) { throw std::runtime_error("host bug"); };
    Trade->Close();
    EXPECT_FALSE(Trade->HoldsApi());
    EXPECT_EQ(Api().CallLog().back(), "Release");
    const std::vector<Note> expected{
        {N::Logout, R::Success, {}}, {N::Disconnect, R::Success, {}}, {N::Close, R::Success, {}}};
    auto notes = Listener.Notes();
    EXPECT_EQ(std::vector<Note>(notes.end() - 3, notes.end()), expected);

    Trade->Open(Params());
    EXPECT_TRUE(Trade->HoldsApi());
    Trade.reset(); // the API is released although nothing can be told
    EXPECT_EQ(Apis.back()->CallLog().back(), "Release");
}

// Open and Close race from two host threads, many times over. Whatever the
// interleaving, no API is used after its release, each is released once, and
// the adapter ends either closed without an API or opening with one.
TEST_F(CTPTradeReliability, ConcurrentOpenAndCloseLeaveAConsistentAdapter) {
    for (int round = 0; round < 200; ++round) {
        if (round % 2 == 1) {
            Trade->Open(Params()); // Close then has an API to take out
        }
        StartLine line;
        std::thread opener([&] {
            line.Arrive();
            Trade->Open(Params());
        });
        std::thread closer([&] {
            line.Arrive();
            Trade->Close();
        });
        opener.join();
        closer.join();
        const int state = Trade->StateNow();
        EXPECT_TRUE((state == CTPState::Closed && !Trade->HoldsApi()) ||
                    (state == CTPState::Opening && Trade->HoldsApi()))
            << "round " << round << ": state " << state;
        Trade->Close();
        ASSERT_FALSE(Trade->HoldsApi());
    }
    for (const auto& api : Apis) {
        const std::vector<std::string> timeline = api->Timeline();
        ASSERT_EQ(CountOf(timeline, "Release"), 1u);
        EXPECT_EQ(timeline.back(), "Release");
        const auto front = std::find(timeline.begin(), timeline.end(), "RegisterFront");
        const auto detach = std::find(timeline.begin(), timeline.end(), "RegisterSpi(null)");
        EXPECT_LT(front, detach) << "released before it was started";
    }
}

TEST_F(CTPTradeReliability, OpenParamsHandedOutStayWhileAReLoginRewritesThem) {
    OpenAndLogin();
    const OpenParams& seen = Trade->GetOpenParams();
    EXPECT_EQ(&seen, &Trade->GetOpenParams()); // unchanged: the same snapshot
    std::thread callbackThread([&] {
        Trade->OnFrontDisconnected(0x1001);
        CThostFtdcRspUserLoginField login{};
        SetText(login.TradingDay, "20261214");
        SetText(login.MaxOrderRef, "1");
        Trade->OnRspUserLogin(&login, nullptr, 4, true);
    });
    for (int i = 0; i < 1000; ++i) {
        ASSERT_EQ(seen.Configs.at("TradingDay"), "20261211");
    }
    callbackThread.join();
    EXPECT_EQ(seen.Configs.at("TradingDay"), "20261211");
    EXPECT_EQ(Trade->GetOpenParams().Configs.at("TradingDay"), "20261214");
    EXPECT_EQ(Trade->GetOpenParams().Configs.at("UserName"), "Investor One");
}

TEST_F(CTPTradeReliability, SetListenerWaitsForTheCallsRunningOnOtherThreads) {
    Trade->Open(Params());
    std::promise<void> inCallback;
    std::promise<void> leaveCallback;
    std::shared_future<void> leave = leaveCallback.get_future().share();
    Listener.AfterNotify = [&](const NotifyParams& params) {
        if (params.Type == N::Connect) {
            inCallback.set_value();
            leave.wait();
        }
    };
    std::thread callbackThread([&] { Trade->OnFrontConnected(); });
    inCallback.get_future().wait();

    std::atomic<bool> returned{false};
    std::thread host([&] {
        Trade->SetListener(nullptr);
        returned.store(true);
    });
    ASSERT_TRUE(Eventually([&] { return returned.load() || Trade->WaitingListenerSetters() == 1; }));
    EXPECT_FALSE(returned.load()) << "the host could destroy a listener still running";
    leaveCallback.set_value();
    host.join();
    callbackThread.join();
    EXPECT_TRUE(returned.load());
    Listener.Clear();
    Login();
    EXPECT_TRUE(Listener.Notes().empty());
}

TEST_F(CTPTradeReliability, SetListenerFromInsideACallbackReturnsAndSilences) {
    Trade->Open(Params());
    Listener.AfterNotify = [&](const NotifyParams& params) {
        if (params.Type == N::Connect) {
            Trade->SetListener(nullptr);
        }
    };
    Login();
    EXPECT_EQ(Listener.Notes(), (std::vector<Note>{{N::Connect, R::Success, {}}}));
    EXPECT_TRUE(Trade->IsOpened());
}

// A listener that asks again from inside the refusal of its query: no adapter
// lock may be held around the notification.
TEST_F(CTPTradeReliability, ListenerMayQueryAgainFromInsideARefusal) {
    OpenAndLogin();
    QueryParams instrument;
    instrument.InstrumentID = "rb2105";
    Trade->QueryInstrument(instrument);
    int refusals = 0;
    Listener.AfterNotify = [&](const NotifyParams& params) {
        if (params.Type == N::QueryInstrument && params.Result == R::Failed && ++refusals == 1) {
            Trade->QueryInstrument(instrument);
        }
    };
    Trade->QueryInstrument(instrument);
    EXPECT_EQ(refusals, 2);
    EXPECT_EQ(Listener.Notes().back(), (Note{N::QueryInstrument, R::Failed, {"ErrTooManyRequests"}}));
}

TEST_F(CTPTradeReliability, CloseReleasesTheApiOnlyOnceTheRequestsInsideItReturned) {
    OpenAndLogin();
    std::promise<void> inside;
    std::promise<void> leaveApi;
    std::shared_future<void> leave = leaveApi.get_future().share();
    Api().OnCall = [&](const std::string& name) {
        if (name == "ReqQryTradingAccount") {
            inside.set_value();
            leave.wait();
        }
    };
    std::thread query([&] { Trade->QueryAccount(QueryParams()); });
    inside.get_future().wait();
    std::thread closer([&] { Trade->Close(); });
    ASSERT_TRUE(Eventually([&] { return CountOf(Api().Timeline(), "ReqUserLogout") == 1; }));
    EXPECT_FALSE(Trade->HoldsApi());                     // out of reach of new requests...
    EXPECT_EQ(CountOf(Api().Timeline(), "Release"), 0u); // ...but not released beneath the query
    leaveApi.set_value();
    query.join();
    closer.join();
    EXPECT_EQ(Api().Timeline().back(), "Release");
}

// A downstream request that arrives while the adapter is being destroyed (here:
// while its API is released) reaches no listener.
TEST_F(CTPTradeReliability, NothingIsNotifiedDuringDestruction) {
    OpenAndLogin();
    Listener.Clear();
    TestTrade* dying = Trade.get();
    Api().OnCall = [dying](const std::string& name) {
        if (name == "Release") {
            Order order = Buy("rb2105");
            dying->ProxyOrderAction(order, nullptr, 1);
            dying->QueryAccount(QueryParams());
        }
    };
    Trade.reset();
    EXPECT_TRUE(Listener.Notes().empty());
}

// Away from the front the adapter is Closed, yet its API would log in again
// once the front is back: Close releases it and says so.
TEST_F(CTPTradeReliability, CloseWhileTheFrontIsAwayReleasesTheApi) {
    OpenAndLogin();
    Trade->OnFrontDisconnected(0x1001);
    Listener.Clear();
    Trade->Close();
    EXPECT_EQ(Listener.Notes(),
              (std::vector<Note>{
                  {N::Logout, R::Success, {}}, {N::Disconnect, R::Success, {}}, {N::Close, R::Success, {}}}));
    EXPECT_EQ(Api().CallLog().back(), "Release");
    EXPECT_FALSE(Trade->HoldsApi());
    Listener.Clear();
    Trade->Close();
    EXPECT_EQ(Listener.Notes(), (std::vector<Note>{{N::Close, R::Failed, {"ErrAlreadyClosed"}}}));
}

TEST_F(CTPTradeReliability, OrderReferenceAfterTheLargestGoesBackToOne) {
    OpenAndLogin("999999999999"); // the widest reference of twelve digits
    Order first = Buy("rb2105");
    Trade->OrderAction(first);
    Order second = Buy("rb2105");
    Trade->OrderAction(second);
    EXPECT_EQ(first.OrderRef, "1");
    EXPECT_EQ(second.OrderRef, "2");
}

// A host that asks for the parameters from many short-lived threads does not
// make the adapter keep a copy for each of them.
TEST_F(CTPTradeReliability, OpenParamsOfEndedThreadsAreNotKept) {
    OpenAndLogin();
    for (int i = 0; i < 200; ++i) {
        std::thread([&] { EXPECT_EQ(Trade->GetOpenParams().UserID, "1001"); }).join();
    }
    const OpenParams& mine = Trade->GetOpenParams();
    EXPECT_EQ(mine.UserID, "1001");
    EXPECT_LE(Trade->SnapshotCount(), 32u);
}
