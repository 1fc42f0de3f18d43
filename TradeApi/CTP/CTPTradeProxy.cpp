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

} // namespace TradeApi
} // namespace Tesmora
