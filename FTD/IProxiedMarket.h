#pragma once

#include "TradeApi/IMarket.h"

#include <string>

namespace Tesmora {
namespace FTD {

// Who holds a subscription: the host, or one proxy session. Compared only.
using SubscriptionHolder = const void*;

// What the market proxy asks of its adapter beyond IMarket: subscriptions
// held per holder, so that one client letting go of an instrument does not
// stop it for the others. The front is asked to unsubscribe only when no
// holder is left. Called on the proxy sessions' worker threads; the adapter
// never calls back into the proxy on the calling thread.
class IProxiedMarket : public TradeApi::IMarket {
public:
    virtual void ProxySubscribe(const TradeApi::QueryParams& params, SubscriptionHolder holder) = 0;
    virtual void ProxyUnsubscribe(const TradeApi::QueryParams& params, SubscriptionHolder holder) = 0;
    // The holder's session ended: every hold of it ends.
    virtual void ReleaseHolder(SubscriptionHolder holder) = 0;
    // The trading day of the adapter's last login, empty before it. Any thread.
    virtual std::string ProxyTradingDay() = 0;
};

} // namespace FTD
} // namespace Tesmora
