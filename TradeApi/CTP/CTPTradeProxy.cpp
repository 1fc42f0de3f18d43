// The proxy service's entry points into the adapter: its orders and its paced queries.
#include "TradeApi/CTP/CTPTrade.h"

namespace Tesmora {
namespace TradeApi {

FTD::ProxyRefusal CTPTrade::ProxyOrderAction(Order& order, const BeforeSending& beforeSending) {
    FTD::ProxyRefusal refusal;
    AtBoundary("CTPTrade::ProxyOrderAction", [&] {
        const std::vector<ErrorInfo> errors = RunOrderAction(order, beforeSending);
        refusal.Refused = !errors.empty();
        for (const ErrorInfo& error : errors) {
            refusal.Message += (refusal.Message.empty() ? "" : " ") + error.Code;
        }
    });
    return refusal;
}

bool CTPTrade::ProxyQuery(FTD::QueryKind kind, const QueryParams& params) {
    bool accepted = false;
    AtBoundary("CTPTrade::ProxyQuery", [&] {
        // A closed adapter answers nothing; one whose front is away asks once it is back.
        if (!HasApi()) {
            return;
        }
        Pacer().Demand(kind, params, false);
        accepted = true;
    });
    return accepted;
}

FTD::UpstreamLogin CTPTrade::ProxyUpstreamLogin() {
    FTD::UpstreamLogin login;
    login.FrontID = int32_t(FrontID.load());
    login.SessionID = int32_t(SessionID.load());
    login.TradingDay = ConfigValue(ConfigKey::TradingDay);
    login.LoginTime = ConfigValue(ConfigKey::LoginTime);
    login.SystemName = ConfigValue(ConfigKey::SystemName);
    login.SHFETime = ConfigValue(ConfigKey::SHFETime);
    login.DCETime = ConfigValue(ConfigKey::DCETime);
    login.CZCETime = ConfigValue(ConfigKey::CZCETime);
    login.FFEXTime = ConfigValue(ConfigKey::FFEXTime);
    login.INETime = ConfigValue(ConfigKey::INETime);
    return login;
}

} // namespace TradeApi
} // namespace Tesmora
