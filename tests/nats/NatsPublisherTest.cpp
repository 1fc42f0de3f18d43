// The gateway's NATS publishing against a real nats-server: ticks from the
// simulated front and fills reach subscribers as the host's listener saw
// them, JetStream keeps the ticks for replay, and a server that goes away and
// comes back costs counted drops, never the CTP side.
#include "NatsPublisher.h"
#include "NatsJson.h"
#include "SubjectTokens.h"
#include "TradeApi/CTP/CTPMarket.h"
#include "TradeApi/CTP/CTPTrade.h"
#include "apps/GatewayRun.h"
#include "e2e/EndToEndFixture.h"
#include "support/Eventually.h"
#include "support/NatsServer.h"
#include "support/NatsSubscriber.h"
#include "support/RecordingListeners.h"

#include <nats/nats.h>
#include <nlohmann/json.hpp>

#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <thread>
#include <utility>
#include <vector>

using namespace Tesmora;
using namespace Tesmora::Testing;
using namespace Tesmora::TradeApi;
using Gateway::NatsPublisher;
using Json = nlohmann::ordered_json;
using N = NotifyType;
using R = NotifyResult;

namespace {

// Records each tick before publishing it, so the order of the listener's Ticks matches the order
// of publishing. Publish runs inside the adapter's callback, and the outage test relies on that:
// ticks keep arriving during the outage only if Publish returns while the server is gone.
class PublishingMarketListener : public RecordingMarketListener {
public:
    explicit PublishingMarketListener(NatsPublisher& nats) : Nats(nats) {}
    void OnTick(const Tick& tick) override {
        RecordingMarketListener::OnTick(tick);
        Nats.Publish(tick);
    }

private:
    NatsPublisher& Nats;
};

// Sends order updates to PublishOrder and trade returns to PublishFill, recording each one first
// so a received message can be matched against what the listener saw.
class PublishingTradeListener : public RecordingTradeListener {
public:
    explicit PublishingTradeListener(NatsPublisher& nats) : Nats(nats) {}
    void OnOrderUpdate(const Order& order) override {
        RecordingTradeListener::OnOrderUpdate(order);
        Nats.PublishOrder(order);
    }
    void OnTradeOrderUpdate(const TradeOrder& trade) override {
        RecordingTradeListener::OnTradeOrderUpdate(trade);
        Nats.PublishFill(trade);
    }

private:
    NatsPublisher& Nats;
};

class NatsPublishing : public EndToEnd {
protected:
    // Uses EXPECT rather than ASSERT because gtest's fatal assertions only compile in functions
    // that return void. The wait for Connected keeps a test from publishing before the client is
    // up. bufferBytes is 8 << 20 = 8388608 by default, and the outage test passes 4096 so the
    // outage overflows it.
    std::unique_ptr<NatsPublisher> StartPublisher(const std::string& stream = "", int bufferBytes = 8 << 20) {
        NatsPublisher::Settings settings;
        settings.Url = Server.Url();
        settings.UserID = "1001";
        settings.Stream = stream;
        settings.ReconnectBufferBytes = bufferBytes;
        auto publisher = std::make_unique<NatsPublisher>(settings);
        std::string error;
        EXPECT_TRUE(publisher->Start(error)) << error;
        EXPECT_TRUE(Eventually([&] { return publisher->GetCounts().Connected; }));
        return publisher;
    }

    // Opens the market adapter and subscribes to rb2105.
    void OpenMarket(CTPMarket& market, RecordingMarketListener& listener) {
        market.SetListener(&listener);
        market.Open(Params(Front->MarketPort()));
        // A fatal failure here returns only from this helper, not from the test that called it;
        // the caller's later assertions then fail instead.
        ASSERT_TRUE(listener.WaitForNotification(N::Open, R::Success));
        QueryParams rb;
        rb.InstrumentID = "rb2105";
        market.Subscribe(rb);
    }

    NatsServer Server;
};

// Copies the ticks under the listener's mutex, so the test reads a snapshot while callbacks keep
// appending.
std::vector<Tick> TicksOf(RecordingMarketListener& listener) {
    std::lock_guard<std::mutex> guard(listener.Mutex);
    return listener.Ticks;
}

} // namespace

// IDs that the former mapping sent to one subject ("a.b", "a*b", "a_b"; ""
// and "_") each get a token of their own, and come back from it.
TEST(NatsSubjects, EachIdHasItsOwnTokenAndComesBackFromIt) {
    // Each pair is an ID and its expected token. NATS separators and wildcards ('.', '*', '>'),
    // whitespace, non-ASCII bytes and NUL become %XX. '%' itself becomes %25 so that a literal
    // "%2E" cannot decode to ".". The empty ID becomes a bare "%", because a subject cannot hold
    // an empty token.
    const std::pair<std::string, std::string> cases[] = {{"rb2105", "rb2105"},
                                                         {"IF2106.CFFEX", "IF2106%2ECFFEX"},
                                                         {"a.b", "a%2Eb"},
                                                         {"a*b", "a%2Ab"},
                                                         {"a_b", "a_b"},
                                                         {"a>b", "a%3Eb"},
                                                         {"", "%"},
                                                         {"_", "_"},
                                                         {"%", "%25"},
                                                         {"%2E", "%252E"},
                                                         {"a b\tc", "a%20b%09c"},
                                                         {"\xC8\xAB", "%C8%AB"},
                                                         {std::string("\0x", 2), "%00x"}};
    std::set<std::string> tokens;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.first);
        const std::string token = Subjects::EncodeToken(c.first);
        EXPECT_EQ(token, c.second);
        EXPECT_EQ(Subjects::DecodeToken(token), c.first);
        // set::insert returns false for a token already present, so any two IDs that map to one
        // token fail here.
        EXPECT_TRUE(tokens.insert(token).second) << "two IDs share " << token;
    }
    // Decodes each token after the prefix and joins the tokens back with dots. The result is for
    // display and may not be a valid subject.
    EXPECT_EQ(Subjects::DecodeSubject("acme.tick.IF2106%2ECFFEX"), "acme.tick.IF2106.CFFEX");
    EXPECT_EQ(Subjects::DecodeToken("50%"), "50%") << "no token of ours: shown as it is";
    for (const char* head : {"tesmora", "acme.site2"}) {
        // A valid head is one or more non-empty dot-separated tokens. Empty tokens, leading or
        // trailing dots, wildcards, spaces and '%' are refused.
        EXPECT_TRUE(Subjects::IsSubjectHead(head)) << head;
    }
    for (const char* head : {"", ".a", "a.", "a..b", "a*", "a>", "a b", "a%"}) {
        EXPECT_FALSE(Subjects::IsSubjectHead(head)) << head;
    }
}

TEST(NatsJson, MembersBearTheRecordsNamesAndUnsetValuesAreNull) {
    Tick tick;
    tick.InstrumentID = "rb2105";
    tick.LastPrice = 3500.5;
    tick.BidPrice[0] = 3500;
    tick.BidVolume[0] = 7;
    tick.Volume = 0;
    const Json json = Gateway::ToJson(tick);
    // ordered_json keeps insertion order, so the first key shows that ToJson writes members in the
    // record's own order.
    EXPECT_EQ(json.begin().key(), "InstrumentID") << "the record's order";
    EXPECT_EQ(json["InstrumentID"], "rb2105");
    EXPECT_EQ(json["LastPrice"], 3500.5);
    EXPECT_EQ(json["BidPrice"].size(), size_t(Tick::DepthLevels));
    EXPECT_EQ(json["BidPrice"][0], 3500.0);
    EXPECT_EQ(json["BidVolume"][0], 7);
    EXPECT_TRUE(json["BidPrice"][1].is_null());
    EXPECT_TRUE(json["BidVolume"][1].is_null());
    EXPECT_TRUE(json["OpenPrice"].is_null());
    EXPECT_EQ(json["Volume"], 0) << "zero is set";
    EXPECT_FALSE(json.contains("ReservedDouble1"));

    // A GBK text handed through unconverted is no UTF-8: the message still goes.
    Order order;
    order.StatusMsg = "\xC8\xAB\xB2\xBF"; // GBK for "all traded"
    const Json parsed = Json::parse(Gateway::PayloadText(Gateway::ToJson(order)));
    // The invalid bytes come out as U+FFFD (EF BF BD) in the parsed text rather than making the
    // dump fail.
    EXPECT_NE(parsed["StatusMsg"].get<std::string>().find("\xEF\xBF\xBD"), std::string::npos);
}

TEST_F(NatsPublishing, TicksReachASubscriberAsTheListenerSawThem) {
    auto nats = StartPublisher();
    // Subscribes before the market opens, so no early tick is missed. "tesmora.tick.>" takes the
    // ticks of every instrument.
    Subscriber subscriber(Server.Url(), "tesmora.tick.>");
    PublishingMarketListener listener(*nats);
    CTPMarket market;
    OpenMarket(market, listener);

    std::vector<std::pair<std::string, Json>> received;
    for (int i = 0; i < 5; ++i) {
        // Next gives the subject and the parsed payload, or nothing if no message came; an empty
        // result fails the test.
        auto message = subscriber.Next();
        ASSERT_TRUE(message) << "tick " << i << " never came";
        received.push_back(*message);
    }
    const std::vector<Tick> seen = TicksOf(listener);
    // The listener may have seen more ticks than the five read. The index-by-index match relies on
    // PublishingMarketListener recording each tick before publishing it.
    ASSERT_GE(seen.size(), received.size());
    for (size_t i = 0; i < received.size(); ++i) {
        SCOPED_TRACE(i);
        EXPECT_EQ(received[i].first, "tesmora.tick.rb2105");
        // The whole object is compared first, and then single members, so a failure names the
        // member that differs.
        EXPECT_EQ(received[i].second, Gateway::ToJson(seen[i])) << "every field as the listener saw it";
        EXPECT_EQ(received[i].second["LastPrice"], seen[i].LastPrice);
        EXPECT_EQ(received[i].second["AskPrice"][0], seen[i].AskPrice[0]);
        EXPECT_EQ(received[i].second["Volume"], seen[i].Volume);
        EXPECT_EQ(received[i].second["UpdateTime"], seen[i].UpdateTime);
    }
    market.Close();
}

// Two gateways of one account on one server, apart by their prefixes.
TEST_F(NatsPublishing, EachPrefixHeadsItsOwnGatewaysSubjects) {
    std::unique_ptr<NatsPublisher> publishers[2];
    // Both publishers share UserID 1001 and differ only in Prefix, so only the prefix can keep
    // their subjects apart.
    const char* prefixes[] = {"acme", "zeta.site2"};
    for (int i = 0; i < 2; ++i) {
        NatsPublisher::Settings settings;
        settings.Url = Server.Url();
        settings.Prefix = prefixes[i];
        settings.UserID = "1001";
        publishers[i] = std::make_unique<NatsPublisher>(settings);
        std::string error;
        ASSERT_TRUE(publishers[i]->Start(error)) << error;
        ASSERT_TRUE(Eventually([&] { return publishers[i]->GetCounts().Connected; }));
    }
    Subscriber acme(Server.Url(), "acme.>");
    Subscriber zeta(Server.Url(), "zeta.site2.>");
    Tick tick;
    tick.InstrumentID = "IF2106.CFFEX";
    publishers[0]->Publish(tick);
    tick.InstrumentID = "rb2105";
    publishers[1]->Publish(tick);
    Order order;
    order.InstrumentID = "rb2105";
    publishers[1]->PublishOrder(order);

    const auto first = acme.Next();
    ASSERT_TRUE(first);
    // The dot in the instrument is escaped in the subject, while the payload keeps the ID
    // unchanged.
    EXPECT_EQ(first->first, "acme.tick.IF2106%2ECFFEX");
    EXPECT_EQ(first->second["InstrumentID"], "IF2106.CFFEX");
    const auto second = zeta.Next();
    const auto third = zeta.Next();
    ASSERT_TRUE(second && third);
    EXPECT_EQ(second->first, "zeta.site2.tick.rb2105");
    // Orders go on the user's subject, not the instrument's.
    EXPECT_EQ(third->first, "zeta.site2.order.1001");
    EXPECT_EQ(publishers[0]->SubjectOf("control", "1001"), "acme.control.1001");
    // Nothing of the other gateway reached either: a fourth message would be one.
    publishers[0]->PublishFill(TradeOrder());
    const auto fill = acme.Next();
    ASSERT_TRUE(fill);
    EXPECT_EQ(fill->first, "acme.fill.1001") << "the tick of zeta came to acme first";
}

// A gateway that hands the front's texts through in GBK (--gbk) still
// publishes them as UTF-8 text, not as GBK bytes read as UTF-8.
TEST_F(NatsPublishing, GbkTextsArePublishedAsTheirUtf8) {
    NatsPublisher::Settings settings;
    settings.Url = Server.Url();
    settings.UserID = "1001";
    // With Gbk set, the publisher converts texts from GBK to UTF-8 before they are written to the
    // payload.
    settings.Gbk = true;
    NatsPublisher nats(settings);
    std::string error;
    ASSERT_TRUE(nats.Start(error)) << error;
    ASSERT_TRUE(Eventually([&] { return nats.GetCounts().Connected; }));
    Subscriber orders(Server.Url(), "tesmora.order.1001");
    const std::pair<const char*, const char*> cases[] = {
        {"\xC8\xAB\xB2\xBF\xB3\xC9\xBD\xBB", "\xE5\x85\xA8\xE9\x83\xA8\xE6\x88\x90\xE4\xBA\xA4"}, // 全部成交
        {"\xC8", "\xEF\xBF\xBD"}, // no GBK: its byte U+FFFD, the message still goes
        {"ok", "ok"}};
    for (const auto& c : cases) {
        Order order;
        order.StatusMsg = c.first;
        // Each order is read back before the next is published, so every message matches its own
        // case.
        nats.PublishOrder(order);
        const auto message = orders.Next();
        ASSERT_TRUE(message) << c.second;
        EXPECT_EQ(message->second["StatusMsg"], c.second);
    }
}

TEST_F(NatsPublishing, FillOnTheUsersSubjectMatchesTheTradeReturn) {
    auto nats = StartPublisher();
    Subscriber fills(Server.Url(), "tesmora.fill.1001");
    Subscriber orders(Server.Url(), "tesmora.order.1001");
    PublishingTradeListener listener(*nats);
    CTPTrade trade;
    trade.SetListener(&listener);
    trade.Open(Params(Front->TradePort()));
    ASSERT_TRUE(listener.WaitForNotification(N::Open, R::Success));

    CThostFtdcDepthMarketDataField quote{};
    Front->CurrentQuote("rb2105", quote);
    Order buy;
    buy.InstrumentID = "rb2105";
    buy.ExchangeID = "SHFE";
    buy.Direction = DirectionType::Buy;
    // Pricing above the ask lets the simulated front fill the order at once, which produces a
    // trade return.
    buy.Price = quote.AskPrice1 + 20; // through the offer, within the day's limits
    buy.Volume = 1;
    trade.OrderAction(buy);

    auto fill = fills.Next();
    ASSERT_TRUE(fill);
    // The listener records before it publishes, so the update should already be there once the
    // fill has arrived. The wait and the lock make the read sound either way.
    ASSERT_TRUE(listener.WaitFor([&] { return !listener.TradeUpdates.empty(); }));
    TradeOrder returned;
    {
        std::lock_guard<std::mutex> guard(listener.Mutex);
        returned = listener.TradeUpdates.front();
    }
    EXPECT_EQ(fill->first, "tesmora.fill.1001");
    EXPECT_EQ(fill->second, Gateway::ToJson(returned));
    EXPECT_EQ(fill->second["TradeID"], returned.TradeID);
    EXPECT_EQ(fill->second["OrderID"], returned.OrderID);
    EXPECT_EQ(fill->second["InstrumentID"], "rb2105");
    EXPECT_EQ(fill->second["Volume"], 1);
    EXPECT_EQ(fill->second["Price"], returned.Price);
    EXPECT_EQ(fill->second["Direction"], DirectionType::Buy);

    auto order = orders.Next();
    ASSERT_TRUE(order);
    EXPECT_EQ(order->second["OrderRef"], buy.OrderRef);
    trade.Close();
}

TEST_F(NatsPublishing, JetStreamReplayReturnsTheRecordedTicksInOrder) {
    auto nats = StartPublisher("REPLAY");
    // Ticks published before the stream is ready would not be stored, and the replay below expects
    // all 20.
    ASSERT_TRUE(Eventually([&] { return nats->GetCounts().StreamReady; }));
    for (int i = 1; i <= 20; ++i) {
        Tick tick;
        // Odd i goes to rb2105 and even i to cu2106, and Volume carries i, so the replay can check
        // both order and subject.
        tick.InstrumentID = i % 2 ? "rb2105" : "cu2106";
        tick.Volume = i;
        nats->Publish(tick);
    }
    nats->Stop();
    EXPECT_EQ(nats->GetCounts().Published, 20u);

    // Replayed by the operators' program, from the start of the stream, while
    // live ticks keep coming: with --idle it stops at the end of the recording,
    // though the live ticks never leave it idle.
    auto live = StartPublisher("REPLAY");
    std::atomic<bool> replaying{true};
    std::thread liveTicks([&] {
        for (long long volume = 1000; replaying.load(); ++volume) {
            Tick tick;
            tick.InstrumentID = "rb2105";
            tick.Volume = volume;
            live->Publish(tick);
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
        }
    });
    // The subject is in single quotes so the shell does not read '>' as a redirection.
    const std::string command = std::string(TESMORA_NATS_TAIL) + " --server " + Server.Url() +
                                " --stream REPLAY --since all --idle 10 'tesmora.tick.>'";
    FILE* tail = ::popen(command.c_str(), "r");
    ASSERT_NE(tail, nullptr);
    std::vector<long long> volumes;
    std::vector<std::string> subjects;
    char line[8192];
    // The tail prints each message as its subject, a space and its JSON payload.
    while (std::fgets(line, sizeof line, tail) != nullptr) {
        const std::string text(line);
        const size_t space = text.find(' ');
        ASSERT_NE(space, std::string::npos) << text;
        subjects.push_back(text.substr(0, space));
        volumes.push_back(Json::parse(text.substr(space + 1))["Volume"].get<long long>());
    }
    EXPECT_EQ(::pclose(tail), 0);
    // The live ticks went on past the last line the tail printed.
    EXPECT_TRUE(Eventually([&] { return live->GetCounts().Published > volumes.size() - 20 + 5; }));
    replaying.store(false);
    // The thread is joined before the next ASSERT. A failing ASSERT would otherwise leave the test
    // with a joinable std::thread, whose destructor calls std::terminate.
    liveTicks.join();
    ASSERT_GE(volumes.size(), 20u);
    // The first 20 lines are the recording in the order it was published: line i carries volume i
    // + 1, and lines with even i (odd volume) belong to rb2105.
    for (size_t i = 0; i < 20; ++i) {
        EXPECT_EQ(volumes[i], static_cast<long long>(i + 1));
        EXPECT_EQ(subjects[i], i % 2 == 0 ? "tesmora.tick.rb2105" : "tesmora.tick.cu2106");
    }
}

// Without JetStream nothing can record: the gateway's publisher and the tail
// say so, and what to do. A stream that is not there is named.
// A stream the gateway creates is bounded by age and size; one that exists
// is taken as it is, and when it is unbounded the operator is told.
TEST_F(NatsPublishing, TheRecordingIsBoundedAndAnUnboundedStreamIsNamed) {
    // A separate client creates UNBOUNDED beforehand with no limits, so the publisher finds that
    // stream already there rather than creating it.
    natsConnection* connection = nullptr;
    ASSERT_EQ(natsConnection_ConnectTo(&connection, Server.Url().c_str()), NATS_OK);
    jsCtx* js = nullptr;
    ASSERT_EQ(natsConnection_JetStream(&js, connection, nullptr), NATS_OK);
    jsStreamConfig open;
    jsStreamConfig_Init(&open);
    open.Name = "UNBOUNDED";
    const char* subjects[] = {"elsewhere.>"};
    open.Subjects = subjects;
    open.SubjectsLen = 1;
    ASSERT_EQ(js_AddStream(nullptr, js, &open, nullptr, nullptr), NATS_OK);

    struct Case {
        const char* Stream;
        int64_t MaxAgeNanoseconds;
        int64_t MaxBytes;
        bool Warned;
    };
    // BOUNDED is created by the publisher, so it takes the settings: 3600 s is 3600 * 10^9 =
    // 3.6e12 ns, and 1 << 20 is 1048576 bytes. UNBOUNDED keeps JetStream's no-limit values, MaxAge
    // 0 and MaxBytes -1.
    const Case cases[] = {{"BOUNDED", 3600 * 1000000000LL, 1 << 20, false}, {"UNBOUNDED", 0, -1, true}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.Stream);
        NatsPublisher::Settings settings;
        settings.Url = Server.Url();
        settings.UserID = "1001";
        settings.Stream = c.Stream;
        // Both cases pass the same limits; only the stream that the publisher creates takes them.
        settings.StreamMaxAgeSeconds = 3600;
        settings.StreamMaxBytes = 1 << 20;
        NatsPublisher publisher(settings);
        std::string error;
        ASSERT_TRUE(publisher.Start(error)) << error;
        ASSERT_TRUE(Eventually([&] { return publisher.GetCounts().StreamReady; }))
            << publisher.GetCounts().StreamProblem;
        jsStreamInfo* info = nullptr;
        ASSERT_EQ(js_GetStreamInfo(&info, js, c.Stream, nullptr, nullptr), NATS_OK);
        EXPECT_EQ(info->Config->MaxAge, c.MaxAgeNanoseconds);
        EXPECT_EQ(info->Config->MaxBytes, c.MaxBytes);
        jsStreamInfo_Destroy(info);
        const std::string warning = publisher.GetCounts().StreamWarning;
        // Only the stream that already existed without limits brings a warning.
        EXPECT_EQ(warning.find("stream UNBOUNDED has no limits") != std::string::npos, c.Warned) << warning;
    }
    jsCtx_Destroy(js);
    natsConnection_Destroy(connection);
}

TEST_F(NatsPublishing, StreamsThatCannotBeReplayedAreExplained) {
    NatsServer plain(false);
    NatsPublisher::Settings settings;
    settings.Url = plain.Url();
    settings.UserID = "1001";
    settings.Stream = "TICKS";
    NatsPublisher publisher(settings);
    std::string error;
    // Start succeeds even without JetStream. The problem shows up afterwards in Counts, not as a
    // failure of Start.
    ASSERT_TRUE(publisher.Start(error)) << error;
    EXPECT_TRUE(Eventually([&] {
        return publisher.GetCounts().StreamProblem.find("has no JetStream") != std::string::npos;
    })) << publisher.GetCounts().StreamProblem;
    EXPECT_NE(publisher.GetCounts().StreamProblem.find("`nats-server -js`"), std::string::npos);
    EXPECT_FALSE(publisher.GetCounts().StreamReady);
    publisher.Stop();

    struct Case {
        std::string Url;
        std::string Says;
    };
    // The first case is the server without JetStream. The second is Server, which has JetStream
    // but no TICKS stream, since no publisher in this test created one on it.
    const Case cases[] = {
        {plain.Url(),
         "has no JetStream (\"No responders\"), so it keeps no stream: start it with `nats-server "
         "-js`"},
        {Server.Url(), "there is no stream TICKS on " + Server.Url() +
                           ": the gateway creates it when started with --nats-stream TICKS"},
    };
    for (const Case& c : cases) {
        const std::string command =
            std::string(TESMORA_NATS_TAIL) + " --server " + c.Url + " --stream TICKS --idle 1 2>&1";
        FILE* tail = ::popen(command.c_str(), "r");
        ASSERT_NE(tail, nullptr);
        std::string output;
        char line[1024];
        while (std::fgets(line, sizeof line, tail) != nullptr) {
            output += line;
        }
        // The tail has to fail with a nonzero exit status as well as print the explanation.
        EXPECT_NE(::pclose(tail), 0) << output;
        EXPECT_NE(output.find(c.Says), std::string::npos) << output;
    }
}

TEST_F(NatsPublishing, ServerThatGoesAwayCostsCountedDropsAndPublishingResumes) {
    // A small client buffer, so that the outage overflows it.
    auto nats = StartPublisher("", 4096);
    PublishingMarketListener listener(*nats);
    CTPMarket market;
    OpenMarket(market, listener);
    ASSERT_TRUE(Eventually([&] { return nats->GetCounts().Published >= 3; }));

    // SIGKILL gives the server no chance to close its connections cleanly.
    Server.Stop(SIGKILL);
    ASSERT_TRUE(Eventually([&] { return !nats->GetCounts().Connected; }));
    // The longer wait gives the 4096-byte buffer time to fill while ticks keep coming.
    ASSERT_TRUE(Eventually([&] { return nats->GetCounts().Dropped > 0; }, 60)) << "no drop was counted";
    const size_t ticksDuringOutage = TicksOf(listener).size();

    Server.Start();
    ASSERT_TRUE(Eventually([&] { return nats->GetCounts().Connected; }, 30));
    // The subscriber opens only after the restart, so whatever it receives was published after
    // publishing resumed.
    Subscriber subscriber(Server.Url(), "tesmora.tick.rb2105");
    auto message = subscriber.Next();
    ASSERT_TRUE(message) << "publishing did not resume";
    EXPECT_EQ(message->second["InstrumentID"], "rb2105");

    // The CTP side never noticed: ticks kept coming, the adapter never went down.
    EXPECT_GT(TicksOf(listener).size(), ticksDuringOutage);
    EXPECT_TRUE(market.IsOpened());
    size_t disconnects = 0;
    for (const NotifyParams& params : listener.Notifications()) {
        disconnects += params.Type == N::Disconnect;
    }
    EXPECT_EQ(disconnects, 0u);
    market.Close();
    // Stopping before reading the counts makes them final, so the sum can be compared with every
    // tick the listener saw.
    nats->Stop();
    // Every tick the listener saw was either handed to the client or counted dropped.
    const NatsPublisher::Counts counts = nats->GetCounts();
    EXPECT_EQ(counts.Published + counts.Dropped, TicksOf(listener).size());
}

// The gateway program itself: started on the simulated front with --nats, its
// ticks reach a subscriber, and its status line counts what it published.
TEST_F(NatsPublishing, GatewayProgramPublishesTheFrontsTicks) {
    // Subscribes before the gateway starts, so its first ticks are not missed.
    Subscriber subscriber(Server.Url(), "tesmora.tick.>");
    const std::string log = Folder.Path() + "/gateway.log";
    // --duration 3 makes the gateway exit on its own, --status 1 makes it print the status line
    // checked below, and all of its output goes to the log.
    const std::string command =
        GatewayWithLibrary() + " --trade-front tcp://127.0.0.1:" + std::to_string(Front->TradePort()) +
        " --market-front tcp://127.0.0.1:" + std::to_string(Front->MarketPort()) + " --trade-proxy-port " +
        std::to_string(FreePort()) + " --market-proxy-port " + std::to_string(FreePort()) + " --cache " +
        Folder.Path() + "/ --subscribe rb2105 --status 1 --duration 3 --nats " + Server.Url() + " > " + log +
        " 2>&1";
    // std::system blocks until the gateway exits, so it runs on its own thread while this thread
    // waits for a tick.
    std::thread gateway([command] { EXPECT_EQ(std::system(command.c_str()), 0); });
    auto tick = subscriber.Next();
    // The join comes before any ASSERT, so a fatal failure cannot leave a joinable thread behind.
    gateway.join();
    ASSERT_TRUE(tick) << "no tick from the gateway";
    EXPECT_EQ(tick->first, "tesmora.tick.rb2105");
    EXPECT_EQ(tick->second["InstrumentID"], "rb2105");
    EXPECT_TRUE(tick->second["LastPrice"].is_number());
    EXPECT_EQ(tick->second["BidPrice"].size(), size_t(Tick::DepthLevels));
    std::ifstream transcript(log);
    const std::string text((std::istreambuf_iterator<char>(transcript)), std::istreambuf_iterator<char>());
    EXPECT_NE(text.find("nats=up published="), std::string::npos) << text;
    EXPECT_NE(text.find("dropped=0"), std::string::npos) << text;
}

// With --nats-control a "halt" on the user's control subject halts trading as
// SIGUSR2 does: the halt file appears. Anything else is ignored.
TEST_F(NatsPublishing, AHaltOnTheControlSubjectHaltsTheGateway) {
    const std::string log = Folder.Path() + "/gateway.log";
    const std::string haltFile = Folder.Path() + "/halt";
    const std::string command =
        GatewayWithLibrary() + " --trade-front tcp://127.0.0.1:" + std::to_string(Front->TradePort()) +
        " --market-front tcp://127.0.0.1:" + std::to_string(Front->MarketPort()) + " --trade-proxy-port " +
        std::to_string(FreePort()) + " --market-proxy-port " + std::to_string(FreePort()) + " --cache " +
        Folder.Path() + "/ --status 0 --duration 5 --nats " + Server.Url() + " --nats-control > " + log +
        " 2>&1";
    std::thread gateway([command] { std::system(command.c_str()); });
    const auto transcript = [&] {
        std::ifstream file(log);
        return std::string((std::istreambuf_iterator<char>(file)), std::istreambuf_iterator<char>());
    };
    // Waits until the gateway logs that it listens for a halt. A core NATS message published with
    // no subscriber is lost.
    const bool listening =
        Eventually([&] { return transcript().find("halts trading") != std::string::npos; });
    natsConnection* connection = nullptr;
    EXPECT_EQ(natsConnection_ConnectTo(&connection, Server.Url().c_str()), NATS_OK);
    // "resume" goes first: it has to be logged as ignored, and it must not stop the "halt" behind
    // it from taking effect.
    natsConnection_PublishString(connection, "tesmora.control.1001", "resume");
    natsConnection_PublishString(connection, "tesmora.control.1001", "halt");
    // The flush makes both messages leave the client before the connection is destroyed.
    natsConnection_FlushTimeout(connection, 5000);
    natsConnection_Destroy(connection);
    const bool halted = Eventually([&] { return std::ifstream(haltFile).good(); });
    // The gateway exits after --duration 5, and joining first makes the transcript complete before
    // it is searched.
    gateway.join();
    EXPECT_TRUE(listening) << transcript();
    EXPECT_TRUE(halted) << transcript();
    const std::string text = transcript();
    EXPECT_NE(text.find("control message ignored: resume"), std::string::npos) << text;
    EXPECT_NE(text.find("halt on NATS received: trading halted until " + haltFile), std::string::npos)
        << text;
}
