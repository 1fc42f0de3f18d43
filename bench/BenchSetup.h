#pragma once

// What the load programs share: a quiet simulated front and the parameters of
// an adapter session with its proxy on a port of the system's choosing.
#include "TradeApi/OpenParams.h"
#include "sim/SimConfig.h"

#include <cstdint>
#include <string>

namespace Tesmora {
namespace Bench {

// Ephemeral ports and no ticks: the market moves only when a program says.
inline Sim::SimConfig QuietFrontConfig() {
    Sim::SimConfig config;
    config.TradePort = 0;
    config.MarketPort = 0;
    config.TickMilliseconds = 0;
    return config;
}

// The default account on the front at that port, the proxy on loopback, the
// flow files in their own folder.
inline TradeApi::OpenParams ProxiedParams(uint16_t frontPort, const std::string& cacheFolder) {
    TradeApi::OpenParams params;
    params.HostAddress = "tcp://127.0.0.1:" + std::to_string(frontPort);
    params.BrokerID = "9999";
    params.UserID = "1001";
    params.Password = "123456";
    params.Configs["CacheFolder"] = cacheFolder;
    params.Configs["Proxy.IP"] = "127.0.0.1";
    params.Configs["Proxy.Port"] = "0";
    return params;
}

} // namespace Bench
} // namespace Tesmora
