#pragma once

#include "FTD/WireRecords.h"
#include "TradeApi/ITrade.h"

#include <cstdint>
#include <functional>
#include <string>

namespace Tesmora {
namespace FTD {

// The ErrorID of every refusal the proxy sends downstream without a number from
// the front: the adapter refused the request itself (docs/wire.md). ErrorMsg
// then names the adapter's error codes.
constexpr int LocalRefusalErrorID = 10000;
// The ErrorID of an order or cancel the account's rules refused; ErrorMsg
// names the rule's error code ("ErrRiskSelfTrade", ...).
constexpr int RiskRefusalErrorID = 10002;

// The queries a downstream client can ask the adapter for. The host asks the
// first five; the settlement statement only downstream clients do.
enum class QueryKind : int { Order, Trade, Position, Account, Instrument, Settlement };
constexpr int QueryKindCount = 6;

// The trading day a settlement statement query asks for (empty: the latest).
// QueryParams has no member of its own for it; ProductID carries it.
inline const std::string& SettlementDayOf(const TradeApi::QueryParams& params) {
    return params.ProductID;
}

// What of a query's parameters reaches the front for its kind. Queries with
// equal filters get the same rows: only they share an answer.
inline TradeApi::QueryParams QueryFilterOf(QueryKind kind, const TradeApi::QueryParams& params) {
    TradeApi::QueryParams filter;
    switch (kind) {
    case QueryKind::Order:
    case QueryKind::Trade:
        filter.ExchangeID = params.ExchangeID;
        filter.InstrumentID = params.InstrumentID;
        break;
    case QueryKind::Position:
    case QueryKind::Instrument:
        filter.InstrumentID = params.InstrumentID;
        break;
    case QueryKind::Account:
        break;
    case QueryKind::Settlement:
        filter.ProductID = SettlementDayOf(params);
        break;
    }
    return filter;
}

inline bool SameQueryFilter(const TradeApi::QueryParams& a, const TradeApi::QueryParams& b) {
    return a.InstrumentID == b.InstrumentID && a.ExchangeID == b.ExchangeID && a.ProductID == b.ProductID;
}

// What the adapter's own login upstream gave; the downstream login answers
// carry it. Zero and empty before the adapter's first login.
struct UpstreamLogin {
    int32_t FrontID = 0;
    int32_t SessionID = 0;
    std::string TradingDay;
    std::string LoginTime;
    std::string SystemName;
    std::string SHFETime;
    std::string DCETime;
    std::string CZCETime;
    std::string FFEXTime;
    std::string INETime;
};

// A request the adapter refused before it reached the front.
struct ProxyRefusal {
    bool Refused = false;
    std::string Message; // the adapter's error codes, space-separated
    int ErrorID = LocalRefusalErrorID;
};

// What the trade proxy asks of its adapter beyond ITrade. Called on the
// proxy sessions' worker threads; the adapter never calls back into the proxy
// on the calling thread.
class IProxiedTrade : public TradeApi::ITrade {
public:
    // OrderAction on behalf of a downstream client: the same checks, request and
    // notifications, and the refusal when the request did not go out (adapter
    // not opened, invalid order, request refused by the API). `beforeSending`,
    // when set, is called on the calling thread once the order carries the
    // references its answers will name and before the request goes out: what
    // an answer must find is recorded there, since the answer may arrive on
    // the adapter's thread before this call returns.
    using BeforeSending = std::function<void(const TradeApi::Order& order)>;
    // `sender` names the client, as for queries: the account's rules count
    // per client too.
    virtual ProxyRefusal ProxyOrderAction(TradeApi::Order& order, const BeforeSending& beforeSending,
                                          uint64_t sender) = 0;
    // An exercise order on behalf of a downstream client (the host's
    // OrderAction sends none): the request as the client sent it, under a
    // reference of the adapter's. `beforeSending` gets an exercise-kind order
    // with that reference, front and session. The refusal when the request
    // did not go out.
    virtual ProxyRefusal ProxyExecOrder(const InputExecOrderField& request,
                                        const BeforeSending& beforeSending) = 0;
    // A query on behalf of a downstream client, `asker` naming it: paced to
    // the front's allowance and coalesced with queries of its kind and filter
    // that wait or are under way. Its answer, or an error, comes through the
    // proxy server's broadcasts, carrying the filter. The refusal when nothing
    // will come (the adapter is closed, or the asker has too many waiting).
    virtual ProxyRefusal ProxyQuery(QueryKind kind, const TradeApi::QueryParams& params, uint64_t asker) = 0;
    // The asker is gone: its waiting demands that nobody else shares end.
    virtual void ProxyForget(uint64_t asker) = 0;
    // The adapter's upstream session as its last login gave it. Any thread.
    virtual UpstreamLogin ProxyUpstreamLogin() = 0;
};

} // namespace FTD
} // namespace Tesmora
