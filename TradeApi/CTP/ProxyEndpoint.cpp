/*
 * Reads the proxy's listening endpoint and its per-session limits from the configuration map. Keys
 * are looked up with find, so the map is never changed, and every number is read through
 * TextToInt.
 */
#include "TradeApi/CTP/ProxyEndpoint.h"

#include "TradeApi/ConfigKeys.h"
#include "TradeApi/TextToInt.h"

namespace Tesmora {
namespace TradeApi {

bool ProxyEndpoint(const std::map<std::string, std::string>& configs, std::string& address, uint16_t& port) {
    const auto ip = configs.find(ConfigKey::ProxyIP);
    const auto portText = configs.find(ConfigKey::ProxyPort);
    // The port key is enough by itself. With a port but no address, the result is an empty address
    // and the parsed port.
    if (portText != configs.end()) {
        // Masking keeps only the low 16 bits, so a configured 70000 becomes 4464 instead of being
        // refused.
        port = static_cast<uint16_t>(TextToInt(portText->second) & 0xFFFF);
        address = ip != configs.end() ? ip->second : std::string();
        return true;
    }
    if (ip != configs.end()) {
        address = ip->second;
        port = DefaultProxyPort;
        return true;
    }
    return false;
}

ProxySessionLimits ProxyLimits(const std::map<std::string, std::string>& configs) {
    ProxySessionLimits limits;
    const auto bytes = configs.find(ConfigKey::ProxySendQueueBytes);
    if (bytes != configs.end() && TextToInt(bytes->second) > 0) {
        limits.SendQueueBytes = size_t(TextToInt(bytes->second));
    }
    const auto seconds = configs.find(ConfigKey::ProxyIdleSeconds);
    // The digit test stops text that contains no digit at all from replacing the default idle
    // time.
    if (seconds != configs.end() && TextToInt(seconds->second) >= 0 &&
        seconds->second.find_first_of("0123456789") != std::string::npos) {
        limits.IdleSeconds = TextToInt(seconds->second);
    }
    return limits;
}

} // namespace TradeApi
} // namespace Tesmora
