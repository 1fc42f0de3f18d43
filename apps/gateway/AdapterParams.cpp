/*
 * Builds the OpenParams each adapter is opened with from the gateway's options: CommonParams fills
 * what both sides share, then TradeOpenParams adds the query and risk keys and MarketOpenParams
 * adds the tick filter.
 */
#include "AdapterParams.h"

#include "RiskSettings.h"

#include "TradeApi/ConfigKeys.h"

#include <sstream>

using Tesmora::TradeApi::OpenParams;
namespace ConfigKey = Tesmora::TradeApi::ConfigKey;

namespace Tesmora {
namespace Gateway {

namespace {

OpenParams CommonParams(const Options& options, const std::string& front, uint16_t proxyPort) {
    OpenParams params;
    params.BrokerID = options.BrokerID;
    params.UserID = options.UserID;
    params.Password = options.Password;
    // Texts are taken as UTF-8 unless the Gbk option is set.
    params.IsUTF8 = !options.Gbk;
    params.HostAddress = front;
    auto& configs = params.Configs;
    configs[ConfigKey::ProxyIP] = options.ProxyIP;
    configs[ConfigKey::ProxyPort] = std::to_string(proxyPort);
    // Each optional key is written only when its text is non-empty, so an unset option leaves it
    // absent: an idle time of -1 or a queue of 0 bytes gives "" and no key, while an idle time of
    // 0 is written as "0".
    const std::pair<const char*, std::string> optional[] = {
        {ConfigKey::ProxyUsers, options.ProxyUsers},
        {ConfigKey::ProxyAllowFrom, options.ProxyAllowFrom},
        {ConfigKey::AppID, options.AppID},
        {ConfigKey::AuthCode, options.AuthCode},
        {ConfigKey::ProxyIdleSeconds,
         options.ProxyIdleSeconds >= 0 ? std::to_string(options.ProxyIdleSeconds) : ""},
        {ConfigKey::ProxySendQueueBytes,
         options.ProxySendQueueBytes > 0 ? std::to_string(options.ProxySendQueueBytes) : ""},
    };
    for (const auto& entry : optional) {
        if (!entry.second.empty()) {
            configs[entry.first] = entry.second;
        }
    }
    return params;
}

} // namespace

OpenParams TradeOpenParams(const Options& options) {
    OpenParams params = CommonParams(options, options.TradeFront, options.TradeProxyPort);
    if (options.QueryQueue) {
        params.Configs[ConfigKey::QueryQueue] = "1";
    }
    if (options.QueryDeadline > 0) {
        std::ostringstream seconds;
        seconds << options.QueryDeadline;
        params.Configs[ConfigKey::QueryDeadline] = seconds.str();
    }
    // The account's rule keys go into the same Configs after the proxy and query keys.
    AddRiskConfigs(options, params.Configs);
    return params;
}

OpenParams MarketOpenParams(const Options& options) {
    OpenParams params = CommonParams(options, options.MarketFront, options.MarketProxyPort);
    if (options.ProxyFilterTicks) {
        params.Configs[ConfigKey::ProxyFilterTicks] = "1";
    }
    return params;
}

} // namespace Gateway
} // namespace Tesmora
