#pragma once

#include "TradeApi/MarketListener.h"
#include "TradeApi/OpenParams.h"
#include "TradeApi/QueryParams.h"

namespace Tesmora {
namespace TradeApi {

// Market data through one broker session. Every operation returns at once;
// outcomes arrive through the listener. Callable from any thread.
class IMarket {
public:
    virtual ~IMarket() = default;
    virtual void Open(const OpenParams& params) = 0;
    virtual void Close() = 0;
    virtual void Subscribe(const QueryParams& params) = 0;
    virtual void Unsubscribe(const QueryParams& params) = 0;
    virtual bool IsOpened() = 0;
    // The library never owns the listener; null silences every callback.
    // Once it returns, no call starts on the old listener and none is still
    // running on another thread, so the host may destroy it; from inside a
    // callback it does not wait for that callback itself.
    virtual void SetListener(MarketListener* listener) = 0;
    // A copy of the adapter's parameters for the calling thread. It stays as
    // it is, and valid, until the same thread calls again after the adapter
    // changed them (a login writes its entries), or the adapter is destroyed.
    // Its read-only "Stats.MarketClients" entry (ConfigKeys.h), refreshed at
    // most once a second, counts the market proxy's clients.
    virtual const OpenParams& GetOpenParams() = 0;
    virtual const char* GetVersion(int type) = 0;
};

} // namespace TradeApi
} // namespace Tesmora
