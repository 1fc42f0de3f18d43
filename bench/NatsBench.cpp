// NATS publishing of the gateway: how many ticks a second its publisher gets
// to a subscriber on loopback, and p50/p99 from the adapter's callback to that
// subscriber; beside, in the same run, a plain NATS publish of the same
// payload to the same kind of subscriber, the machine's baseline.
//
// Usage: bench_nats URL [ticks for the rate] [seconds of latency at 1,000 ticks/s]
// (default 20000 and 3) against a running nats-server; scripts/bench.sh starts one.
#include "BenchSetup.h"
#include "NatsPayload.h"
#include "NatsTickListener.h"
#include "TradeApi/CTP/BasePath.h"
#include "TradeApi/CTP/CTPConversions.h"
#include "TradeApi/CTP/CTPMarket.h"

#include <nats/nats.h>
#include <nlohmann/json.hpp>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <thread>
#include <vector>

namespace {

using namespace Tesmora;
using Clock = std::chrono::steady_clock;

int64_t Now() {
    return std::chrono::duration_cast<std::chrono::nanoseconds>(Clock::now().time_since_epoch()).count();
}

// Reads tesmora.tick.> on a connection of its own: counts every message and,
// when asked, takes the send time from the payload's Turnover or, for the
// baseline, from the reply subject.
class Subscriber {
public:
    Subscriber(const std::string& url, bool timed) : Timed(timed) {
        if (natsConnection_ConnectTo(&Connection, url.c_str()) != NATS_OK ||
            natsConnection_SubscribeSync(&Subscription, Connection, "tesmora.tick.>") != NATS_OK) {
            std::fprintf(stderr, "bench_nats: cannot subscribe on %s\n", url.c_str());
            std::exit(1);
        }
        natsSubscription_SetPendingLimits(Subscription, -1, -1); // count, never drop
        natsConnection_FlushTimeout(Connection, 5000);
        Reader = std::thread([this] { Read(); });
    }
    ~Subscriber() {
        Stop.store(true);
        Reader.join();
        natsSubscription_Destroy(Subscription);
        natsConnection_Destroy(Connection);
    }
    bool WaitFor(long count, int seconds) {
        const auto until = Clock::now() + std::chrono::seconds(seconds);
        while (Received.load() < count && Clock::now() < until) {
            std::this_thread::sleep_for(std::chrono::microseconds(200));
        }
        return Received.load() >= count;
    }
    int64_t LastAt() const { return LastReceipt.load(); }
    // p in [0, 1], microseconds; after the reader stopped taking samples.
    double Percentile(double p) {
        std::vector<double> samples = Latencies;
        std::sort(samples.begin(), samples.end());
        return samples.empty() ? 0.0 : samples[std::min(samples.size() - 1, size_t(p * samples.size()))];
    }

private:
    void Read() {
        while (!Stop.load()) {
            natsMsg* message = nullptr;
            if (natsSubscription_NextMsg(&message, Subscription, 100) != NATS_OK) {
                continue;
            }
            if (Timed) {
                const nlohmann::json payload = nlohmann::json::parse(
                    natsMsg_GetData(message), natsMsg_GetData(message) + natsMsg_GetDataLength(message));
                const char* reply = natsMsg_GetReply(message);
                const int64_t sent = reply != nullptr ? std::atoll(reply + 2) // "t.<ns>"
                                                      : int64_t(payload["Turnover"].get<double>());
                Latencies.push_back(double(Now() - sent) / 1000.0);
            }
            natsMsg_Destroy(message);
            LastReceipt.store(Now());
            Received.fetch_add(1);
        }
    }

    const bool Timed;
    natsConnection* Connection = nullptr;
    natsSubscription* Subscription = nullptr;
    std::thread Reader;
    std::atomic<bool> Stop{false};
    std::atomic<long> Received{0};
    std::atomic<int64_t> LastReceipt{0};
    std::vector<double> Latencies; // the reader's, until it is joined or quiet
};

// The gateway's path: the adapter's callback, its listener, the publisher.
class GatewayPath {
public:
    // The publishing thread at normal priority: on a busy machine the idle
    // class it has in the gateway would measure its starvation, not the path.
    GatewayPath(const std::string& url, size_t queue) : Listener(url, queue, false) {
        Market.SetListener(&Listener);
    }
    void Inject(CThostFtdcDepthMarketDataField& depth) { Market.OnRtnDepthMarketData(&depth); }
    uint64_t Dropped() const { return Listener.Dropped(); }

private:
    Bench::NatsTickListener Listener; // declared first: it outlives the adapter
    TradeApi::CTPMarket Market;
};

// The baseline: the same payload text, published as it is.
class PlainPath {
public:
    explicit PlainPath(const std::string& url) {
        // The client options the gateway's publisher uses: each message goes out at once.
        natsOptions* options = nullptr;
        natsOptions_Create(&options);
        natsOptions_SetURL(options, url.c_str());
        natsOptions_SetSendAsap(options, true);
        const natsStatus status = natsConnection_Connect(&Connection, options);
        natsOptions_Destroy(options);
        if (status != NATS_OK) {
            std::fprintf(stderr, "bench_nats: cannot connect to %s\n", url.c_str());
            std::exit(1);
        }
        CThostFtdcDepthMarketDataField depth = Bench::SampleDepth();
        Payload = std::string(Gateway::PayloadWriter().Write(TradeApi::ConvertDepthMarketData(depth)));
    }
    ~PlainPath() { natsConnection_Destroy(Connection); }
    void Publish(bool stamped) {
        if (!stamped) {
            natsConnection_Publish(Connection, "tesmora.tick.rb2105", Payload.data(), int(Payload.size()));
            return;
        }
        const std::string reply = "t." + std::to_string(Now());
        natsConnection_PublishRequest(Connection, "tesmora.tick.rb2105", reply.c_str(), Payload.data(),
                                      int(Payload.size()));
    }

private:
    natsConnection* Connection = nullptr;
    std::string Payload;
};

struct Figures {
    double Rate = 0, P50 = 0, P99 = 0;
};

// As fast as the sender goes: the rate at which the subscriber got them all.
template <class Send> double Rate(const std::string& url, long ticks, Send send) {
    Subscriber subscriber(url, false);
    const int64_t start = Now();
    for (long i = 0; i < ticks; ++i) {
        send(i);
    }
    if (!subscriber.WaitFor(ticks, 60)) {
        return 0; // lost some
    }
    return double(ticks) / (double(subscriber.LastAt() - start) / 1e9);
}

// 1,000 ticks a second, each stamped with its send time.
template <class Send> void Latency(const std::string& url, double seconds, Send send, Figures& figures) {
    Subscriber subscriber(url, true);
    const long ticks = long(seconds * 1000);
    const auto start = Clock::now();
    for (long i = 0; i < ticks; ++i) {
        std::this_thread::sleep_until(start + std::chrono::milliseconds(i));
        send(i);
    }
    subscriber.WaitFor(ticks, 10);
    std::this_thread::sleep_for(std::chrono::milliseconds(100));
    figures.P50 = subscriber.Percentile(0.50);
    figures.P99 = subscriber.Percentile(0.99);
}

} // namespace

int main(int argc, char** argv) {
    if (argc < 2) {
        std::fprintf(stderr, "usage: %s URL [ticks for the rate] [seconds of latency]\n", argv[0]);
        return 2;
    }
    const std::string url = argv[1];
    const long ticks = argc > 2 ? std::atol(argv[2]) : 20000;
    const double seconds = argc > 3 ? std::atof(argv[3]) : 3;
    TradeApi::BasePath::Market().Set("/tmp/");

    Figures gateway, plain;
    {
        GatewayPath path(url, size_t(ticks));
        CThostFtdcDepthMarketDataField depth = Bench::SampleDepth();
        gateway.Rate = Rate(url, ticks, [&](long i) {
            depth.Volume = int(i);
            path.Inject(depth);
        });
        if (path.Dropped() != 0) {
            gateway.Rate = 0;
        }
        Latency(
            url, seconds,
            [&](long) {
                depth.Turnover = double(Now());
                path.Inject(depth);
            },
            gateway);
    }
    {
        PlainPath path(url);
        plain.Rate = Rate(url, ticks, [&](long) { path.Publish(false); });
        Latency(
            url, seconds, [&](long) { path.Publish(true); }, plain);
    }
    std::printf("%-44s %12s %10s %10s\n", "path", "ticks/s", "p50 us", "p99 us");
    std::printf("%-44s %12.0f %10.1f %10.1f\n", "gateway: callback -> NATS subscriber", gateway.Rate,
                gateway.P50, gateway.P99);
    std::printf("%-44s %12.0f %10.1f %10.1f\n", "plain NATS publish -> subscriber", plain.Rate, plain.P50,
                plain.P99);
    return 0;
}
