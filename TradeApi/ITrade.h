#pragma once

#include "TradeApi/OpenParams.h"
#include "TradeApi/QueryParams.h"
#include "TradeApi/TradeListener.h"

namespace Tesmora {
namespace TradeApi {

// Trading through one broker session. Every operation returns at once; outcomes
// arrive through the listener (Notify and the result slots). Operations may be
// called from any thread; the proxy service calls them from its network threads
// while the host uses the same object.
class ITrade {
public:
    virtual ~ITrade() = default;
    virtual void Open(const OpenParams& params) = 0;
    virtual void Close() = 0;
    // An insertion writes the references it assigns back into the order.
    virtual void OrderAction(Order& order) = 0;
    virtual void QueryOrder(const QueryParams& params) = 0;
    virtual void QueryTrade(const QueryParams& params) = 0;
    virtual void QueryInstrument(const QueryParams& params) = 0;
    virtual void QueryPosition(const QueryParams& params) = 0;
    virtual void QueryAccount(const QueryParams& params) = 0;
    virtual bool IsOpened() = 0;
    // The library never owns the listener; null silences every callback.
    // Once it returns, no call starts on the old listener and none is still
    // running on another thread, so the host may destroy it; from inside a
    // callback it does not wait for that callback itself.
    virtual void SetListener(TradeListener* listener) = 0;
    // A copy of the adapter's parameters for the calling thread. It stays as
    // it is, and valid, until the same thread calls again after the adapter
    // changed them (a login writes its entries), or the adapter is destroyed.
    // Its read-only "Stats.*" entries (ConfigKeys.h), refreshed at most once a
    // second: "Stats.TradeClients", "Stats.RefusedLogins",
    // "Stats.RefusedConnections" of the proxy; "Stats.RiskRefused",
    // "Stats.RiskRefused.<Rule>", "Stats.MaxCancelsToday" and "Stats.Halted"
    // of the account's rules.
    virtual const OpenParams& GetOpenParams() = 0;
    // -1: interface version, 1: CTP API version, other: adapter version.
    virtual const char* GetVersion(int type) = 0;
};

} // namespace TradeApi
} // namespace Tesmora
