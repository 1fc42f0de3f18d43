#pragma once

// The whole chain on loopback: a simulated front with ticks, the adapters'
// flow files in a temporary folder, and the stand-in API's short timings.
#include "TradeApi/CTP/BasePath.h"
#include "ctpapi/StandInFixture.h"
#include "sim/SimFront.h"
#include "support/RecordingListeners.h"
#include "support/TempFolder.h"

#include <functional>
#include <memory>
#include <string>
#include <thread>

namespace Tesmora {
namespace Testing {

class EndToEnd : public ::testing::Test {
protected:
    void SetUp() override {
        ShortTiming();
        TradeApi::BasePath::Trade().Set((Folder.Path() + "/").c_str());
        TradeApi::BasePath::Market().Set((Folder.Path() + "/").c_str());
        Sim::SimConfig config;
        config.TradePort = 0;
        config.MarketPort = 0;
        config.TickMilliseconds = 50;
        config.Seed = 11;
        Front = std::make_unique<Sim::SimFront>(config);
        ASSERT_TRUE(Front->Start());
    }

    // The flow files of each adapter go to a folder named after its front's
    // port, so that several adapters of one kind can run in one process.
    TradeApi::OpenParams Params(uint16_t port) const {
        TradeApi::OpenParams params;
        params.Configs["CacheFolder"] = "front" + std::to_string(port);
        params.HostAddress = "tcp://127.0.0.1:" + std::to_string(port);
        params.BrokerID = "9999";
        params.UserID = "1001";
        params.Password = "123456";
        params.IsUTF8 = true;
        return params;
    }

    // The same, with the proxy on a loopback port of the system's choosing.
    TradeApi::OpenParams ProxiedParams(uint16_t port) const {
        TradeApi::OpenParams params = Params(port);
        params.Configs["Proxy.IP"] = "127.0.0.1";
        params.Configs["Proxy.Port"] = "0";
        return params;
    }

    // Issues a query until the stand-in API's one-per-second limit lets it
    // through, and waits for its outcome.
    bool Query(RecordingTradeListener& listener, int type, const std::function<void()>& issue) {
        for (int attempt = 0; attempt < 100; ++attempt) {
            const size_t before = listener.Notifications().size();
            issue();
            if (!listener.WaitFor([&] { return NotificationsOf(listener, type, before) > 0; }, 20)) {
                return false;
            }
            const auto notes = listener.Notifications();
            for (size_t i = before; i < notes.size(); ++i) {
                if (notes[i].Type != type) {
                    continue;
                }
                if (notes[i].Result == TradeApi::NotifyResult::Success) {
                    return true;
                }
                if (notes[i].Errors.empty() || notes[i].Errors[0].Code != "ErrTooManyRequests") {
                    return false;
                }
            }
            std::this_thread::sleep_for(std::chrono::milliseconds(200)); // the front's own pace
        }
        return false;
    }

    // Caller holds listener.Mutex (inside WaitFor).
    static size_t NotificationsOf(RecordingTradeListener& listener, int type, size_t from) {
        size_t count = 0;
        for (size_t i = from; i < listener.NotifyLogUnlocked().size(); ++i) {
            count += listener.NotifyLogUnlocked()[i].Type == type;
        }
        return count;
    }

    TempFolder Folder;
    std::unique_ptr<Sim::SimFront> Front;
};

} // namespace Testing
} // namespace Tesmora
