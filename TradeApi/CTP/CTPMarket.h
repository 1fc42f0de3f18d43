#pragma once

#include "FTD/FTDMarketProxyServer.h"
#include "FTD/IProxiedMarket.h"
#include "TradeApi/CTP/CTPCommon.h"

#include "ThostFtdcMdApi.h"

#include <cstdint>
#include <mutex>
#include <string>
#include <unordered_map>
#include <unordered_set>

namespace Tesmora {
namespace TradeApi {

// The market adapter: IMarket over the CTP market-data API. Subscribe and
// Unsubscribe run on the host's thread, on the CTP callback thread (the
// re-subscription after each login) and on the proxy's network threads;
// confirmations and ticks on the CTP callback thread.
class CTPMarket : public FTD::IProxiedMarket,
                  public CTPCommon<CThostFtdcMdApi, CThostFtdcMdSpi, MarketListener> {
public:
    CTPMarket() = default;
    // Releases the API first, so that no callback can run on the tables.
    ~CTPMarket() override;

    void Open(const OpenParams& params) override;
    void Close() override;
    void Subscribe(const QueryParams& params) override;
    void Unsubscribe(const QueryParams& params) override;
    void ProxySubscribe(const QueryParams& params, FTD::SubscriptionHolder holder) override;
    void ProxyUnsubscribe(const QueryParams& params, FTD::SubscriptionHolder holder) override;
    void ReleaseHolder(FTD::SubscriptionHolder holder) override;
    std::string ProxyTradingDay() override { return ConfigValue(ConfigKey::TradingDay); }
    bool IsOpened() override { return IsOpenedState(); }
    void SetListener(MarketListener* listener) override { Listener.Set(listener); }
    const OpenParams& GetOpenParams() override {
        RefreshProxyStats(ProxyServer, ConfigKey::StatsMarketClients);
        return StableParams();
    }
    const char* GetVersion(int type) override;

    void OnFrontConnected() override;
    void OnRspSubMarketData(CThostFtdcSpecificInstrumentField* field, CThostFtdcRspInfoField* rspInfo,
                            int requestID, bool isLast) override;
    void OnRspUnSubMarketData(CThostFtdcSpecificInstrumentField* field, CThostFtdcRspInfoField* rspInfo,
                              int requestID, bool isLast) override;
    void OnRtnDepthMarketData(CThostFtdcDepthMarketDataField* field) override;

    // The proxy service, once the first valid Open created it.
    FTD::FTDMarketProxyServer* GetProxyServer() const { return ProxyServer.get(); }

    // The instruments that will be subscribed again after the next login:
    // those with a holder.
    std::unordered_set<std::string> GetSubscribedInstruments();

protected:
    CThostFtdcMdApi* CreateApi(const std::string& flowFolder) override;
    std::string GetBasePath() override;
    std::string GetFolderSuffix() override { return "_market"; }
    void AfterLogin() override;

private:
    // Subscribe or unsubscribe one instrument; true when the API accepted it.
    bool RequestSubscription(const QueryParams& params, bool subscribe);
    void SubscribeFor(const QueryParams& params, FTD::SubscriptionHolder holder);
    void UnsubscribeFor(const QueryParams& params, FTD::SubscriptionHolder holder);
    // The host's holds are this adapter's own.
    FTD::SubscriptionHolder HostHolder() const { return this; }
    void Confirm(CThostFtdcSpecificInstrumentField* field, CThostFtdcRspInfoField* rspInfo, bool isLast,
                 bool subscribe);
    void DeliverTick(const Tick& tick);
    // One of the re-login's undoing requests was answered, or not sent; under
    // TablesMutex. False when none was outstanding.
    bool ForgetQuietUnsubscribe(const std::string& instrumentID);

    // The subscription tables, under TablesMutex; it is never held while the
    // listener or the API is called. Holders: who holds each subscribed
    // instrument (the host, proxy sessions); an instrument is in it while it
    // has a holder.
    std::mutex TablesMutex;
    std::unordered_map<std::string, QueryParams> SubscribeParams;
    std::unordered_map<std::string, QueryParams> UnsubscribeParams;
    std::unordered_map<std::string, std::unordered_set<FTD::SubscriptionHolder>> Holders;
    std::unordered_map<std::string, int64_t> LastVolumes;
    // Unsubscriptions sent by a re-login to undo its own re-subscription of an
    // instrument let go meanwhile; their answers are not the host's.
    std::unordered_map<std::string, int> QuietUnsubscribes;

    // Created by the first Open that passes validation (host thread), before
    // any API thread exists; used by the tick delivery on the callback thread.
    std::unique_ptr<FTD::FTDMarketProxyServer> ProxyServer;
};

} // namespace TradeApi
} // namespace Tesmora
