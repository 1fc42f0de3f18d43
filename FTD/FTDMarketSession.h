#pragma once

#include "FTD/FTDProxySession.h"
#include "FTD/IProxiedMarket.h"
#include "Utils/SlimLock.h"

#include <string>
#include <unordered_set>

namespace Tesmora {
namespace FTD {

// One downstream CTP market-data client of the market proxy: its login and
// logout are answered here, every other request it may send is refused as not
// served, its subscriptions go to the market adapter as holds of this
// session, which end with it, and it receives the ticks the proxy server
// broadcasts. Parser callbacks run on the connection's worker thread.
class FTDMarketSession : public FTDProxySession {
public:
    // `access` is the proxy server's and outlives the session.
    FTDMarketSession(IProxiedMarket* market, NetApi::ISession* netSession, ProxyAccess& access);

    void OnReceiveFields(uint16_t series, uint32_t transID, uint32_t reqID, uint32_t counter,
                         uint16_t fieldCount) override;
    void OnFieldData(uint16_t fid, const FTDFieldInfo& info, const char* data, size_t length) override;
    void OnSessionEnd() override;

    // The bytes of one encoded tick, the same for every session. Any thread.
    void SendTick(const unsigned char* data, size_t length) { TransmitBytes(data, length); }
    // The same, only if this client subscribed the instrument. Any thread.
    void SendTickIfSubscribed(const std::string& instrumentID, const unsigned char* data, size_t length);

private:
    void AnswerSubscription(const char* data, size_t length);
    // The login as a front answers it, with the trading day of the adapter's login.
    void AnswerLogin(const char* data, size_t length);
    void AnswerLogout(const char* data, size_t length);

    // Not owned: the proxy's adapter, which outlives its proxy server.
    IProxiedMarket* const Market;
    // Worker thread only: whether the package being decoded was answered a login.
    bool LoginAnswered = false;
    // The instruments this client subscribed: written on the worker thread,
    // read by the broadcasts on the adapter's callback thread.
    Utils::SlimLock SubscribedLock;
    std::unordered_set<std::string> Subscribed;
};

} // namespace FTD
} // namespace Tesmora
