#pragma once

// The gateway's market listener with --nats, for the benchmarks: a publisher
// connected to a running server, offered every tick.
#include "NatsPublisher.h"
#include "TradeApi/MarketListener.h"

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <thread>

namespace Tesmora {
namespace Bench {

class NatsTickListener : public TradeApi::MarketListener {
public:
    // `idle`: the publishing thread in the idle scheduling class, as in the gateway.
    NatsTickListener(const std::string& url, size_t queueLimit, bool idle = true)
        : Publisher(Settings(url, queueLimit, idle)) {
        std::string error;
        if (!Publisher.Start(error)) {
            std::fprintf(stderr, "cannot publish on NATS: %s\n", error.c_str());
            std::exit(1);
        }
        while (!Publisher.GetCounts().Connected) {
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        }
    }

    void OnTick(const TradeApi::Tick& tick) override { Publisher.Publish(tick); }
    void OnNotify(const TradeApi::NotifyParams&) override {}
    void OnSubscribed(const TradeApi::QueryParams&) override {}
    void OnUnsubscribed(const TradeApi::QueryParams&) override {}

    uint64_t Dropped() const { return Publisher.GetCounts().Dropped; }

private:
    static Gateway::NatsPublisher::Settings Settings(const std::string& url, size_t queueLimit, bool idle) {
        Gateway::NatsPublisher::Settings settings;
        settings.Url = url;
        settings.QueueLimit = queueLimit;
        settings.IdlePriority = idle;
        return settings;
    }

    Gateway::NatsPublisher Publisher;
};

} // namespace Bench
} // namespace Tesmora
