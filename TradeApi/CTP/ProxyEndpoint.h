#pragma once

#include <cstddef>
#include <cstdint>
#include <map>
#include <string>

namespace Tesmora {
namespace TradeApi {

// Where the proxy service listens, from "Proxy.IP" and "Proxy.Port": true when
// either key is present. The port is the text-to-integer value of "Proxy.Port"
// cut to 16 bits, or 30222 when only "Proxy.IP" is given; the address is
// "Proxy.IP" or empty. The keys are looked up without inserting them.
bool ProxyEndpoint(const std::map<std::string, std::string>& configs, std::string& address, uint16_t& port);

// What one proxy session may hold and how long its client may stay silent:
// "Proxy.SendQueueBytes" (default 4 MiB) and "Proxy.IdleSeconds" (default 20,
// 0 for never). A value that is no positive number (no negative one, for the
// seconds) keeps the default.
struct ProxySessionLimits {
    static constexpr size_t DefaultSendQueueBytes = size_t(4) << 20;
    static constexpr int DefaultIdleSeconds = 20;
    size_t SendQueueBytes = DefaultSendQueueBytes;
    int IdleSeconds = DefaultIdleSeconds;
};
ProxySessionLimits ProxyLimits(const std::map<std::string, std::string>& configs);

} // namespace TradeApi
} // namespace Tesmora
