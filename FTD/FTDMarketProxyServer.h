#pragma once

#include "FTD/FTDMarketSession.h"
#include "FTD/FTDProxyServer.h"
#include "FTD/IProxiedMarket.h"
#include "TradeApi/Tick.h"

#include <atomic>

namespace Tesmora {
namespace FTD {

// The market adapter's end of the proxy service: every tick goes to every
// connected downstream client, logged in or not, unless tick filtering is on:
// then each client gets the ticks of the instruments it subscribed.
// BroadcastTick runs on the adapter's callback thread.
class FTDMarketProxyServer : public FTDProxyServer<FTDMarketSession, IProxiedMarket> {
public:
    explicit FTDMarketProxyServer(IProxiedMarket* market) : FTDProxyServer(market) { SetDirectSends(true); }
    // No connection may be accepted once this part of the server is gone.
    ~FTDMarketProxyServer() override { Shutdown(); }

    // The tick is encoded once; every session is sent the same bytes, straight
    // to the kernel from this thread while the session has nothing queued.
    void BroadcastTick(const TradeApi::Tick& tick);
    // Any thread.
    void SetFilterTicks(bool filter) { FilterTicks.store(filter); }

protected:
    std::shared_ptr<FTDMarketSession> NewSession(NetApi::ISession* netSession) override {
        return std::make_shared<FTDMarketSession>(Owner, netSession, Access);
    }

private:
    FTDPackage TickPackage; // callback thread only; its buffers are reused
    std::atomic<bool> FilterTicks{false};
};

} // namespace FTD
} // namespace Tesmora
