/*
 * Adapts the CTP market-data API to the host's market interface and shares one front session
 * between the host and the proxy's sessions. Each instrument's holders are kept in a table. A
 * subscribe is always sent to the front, but an unsubscribe goes out only when the last holder
 * lets go. Each request's params are recorded so that the front's confirmation, which carries only
 * the instrument ID, can be handed back to the listener. After each login every held instrument is
 * subscribed again. Ticks get a per-instrument volume difference and go to the listener and then
 * the proxy. TablesMutex guards the tables and is released before the API or the listener is
 * called.
 */
#include "TradeApi/CTP/CTPMarket.h"

#include "TradeApi/CTP/AdapterVersion.h"
#include "TradeApi/CTP/BasePath.h"
#include "TradeApi/CTP/CTPConversions.h"
#include "TradeApi/CTP/MarketPrices.h"

#include <vector>

namespace Tesmora {
namespace TradeApi {

// Nothing is notified during teardown, whoever asks.
CTPMarket::~CTPMarket() {
    Listener.Close();
    // The API goes before the proxy because DeliverTick, on the callback thread, reads
    // ProxyServer.
    ReleaseApi();
    ProxyServer.reset();
}

const char* CTPMarket::GetVersion(int type) {
    return AdapterVersion(type);
}

CThostFtdcMdApi* CTPMarket::CreateApi(const std::string& flowFolder) {
    // Both false flags ask for neither UDP nor multicast market data.
    return CThostFtdcMdApi::CreateFtdcMdApi(flowFolder.c_str(), false, false);
}

std::string CTPMarket::GetBasePath() {
    return BasePath::Market().Get();
}

void CTPMarket::Open(const OpenParams& params) {
    AtBoundary("CTPMarket::Open", [&] {
        Notices notices;
        {
            std::lock_guard<std::mutex> lifecycle(LifecycleMutex);
            // The proxy is started only when BeginOpen accepts the params, and the API only when
            // the proxy started.
            if (BeginOpen(params, notices) && StartProxy(ProxyServer, this, notices)) {
                bool filterTicks;
                {
                    std::lock_guard<std::mutex> guard(ParamsMutex);
                    const auto entry = Params.Configs.find(ConfigKey::ProxyFilterTicks);
                    // Only the exact value "1" turns filtering on; a missing key or any other text
                    // leaves it off.
                    filterTicks = entry != Params.Configs.end() && entry->second == "1";
                }
                ProxyServer->SetFilterTicks(filterTicks);
                StartApi(notices);
            }
        }
        // Notices gathered under LifecycleMutex are sent after it is released.
        Send(notices);
    });
}

void CTPMarket::Close() {
    AtBoundary("CTPMarket::Close", [&] { CloseSession(); });
}

void CTPMarket::OnFrontConnected() {
    AtBoundary("OnFrontConnected", [&] {
        Notify(NotifyType::Connect, NotifyResult::Success);
        // The login's success leads to AfterLogin.
        RequestLogin();
    });
}

// Every held instrument is asked for again; the holds stay as they are. An
// Unsubscribe on another thread may let go of one between the look-up and the
// request, and its own request may reach the front first: the look-up after
// the request finds that out, and asks the front to let go once more.
void CTPMarket::AfterLogin() {
    // The snapshot is taken before the state turns Opened, but the state must be Opened before the
    // loop, since RequestSubscription refuses otherwise.
    const std::unordered_set<std::string> instruments = GetSubscribedInstruments();
    State.store(Opened);
    Notify(NotifyType::Open, NotifyResult::Success);
    for (const std::string& instrumentID : instruments) {
        QueryParams params;
        params.InstrumentID = instrumentID;
        if (!RequestSubscription(params, true)) {
            continue;
        }
        {
            std::lock_guard<std::mutex> guard(TablesMutex);
            // The instrument is still held, so the renewed subscription is wanted.
            if (Holders.count(instrumentID) != 0) {
                continue;
            }
            // Counted first so that Confirm, on the callback thread, swallows the front's answer
            // to the undoing request instead of reporting it.
            ++QuietUnsubscribes[instrumentID];
        }
        if (!RequestSubscription(params, false)) {
            std::lock_guard<std::mutex> guard(TablesMutex);
            // The undo never went out, so no answer will come to consume the count.
            ForgetQuietUnsubscribe(instrumentID);
        }
    }
}

bool CTPMarket::ForgetQuietUnsubscribe(const std::string& instrumentID) {
    const auto entry = QuietUnsubscribes.find(instrumentID);
    if (entry == QuietUnsubscribes.end()) {
        return false;
    }
    // Several undoing requests may be outstanding. With a count of 2, the first answer leaves 1
    // and the second erases the entry.
    if (--entry->second == 0) {
        QuietUnsubscribes.erase(entry);
    }
    return true;
}

std::unordered_set<std::string> CTPMarket::GetSubscribedInstruments() {
    std::unordered_set<std::string> instruments;
    std::lock_guard<std::mutex> guard(TablesMutex);
    for (const auto& entry : Holders) {
        instruments.insert(entry.first);
    }
    return instruments;
}

bool CTPMarket::RequestSubscription(const QueryParams& params, bool subscribe) {
    const int type = subscribe ? NotifyType::Subscribe : NotifyType::Unsubscribe;
    if (!IsOpenedState()) {
        NotifyLocalError(type, ErrorCode::ErrNotOpened);
        return false;
    }
    std::string instrumentID = params.InstrumentID;
    // The API takes a non-const char* array, so a local copy gives it writable storage without
    // touching params.
    char* instruments[] = {&instrumentID[0]};
    const int result = CallApi([&](CThostFtdcMdApi& api) {
        return subscribe ? api.SubscribeMarketData(instruments, 1)
                         : api.UnSubscribeMarketData(instruments, 1);
    });
    if (result != 0) {
        NotifyRefused(type, result);
        return false;
    }
    return true;
}

void CTPMarket::Subscribe(const QueryParams& params) {
    AtBoundary("CTPMarket::Subscribe", [&] { SubscribeFor(params, HostHolder()); });
}

void CTPMarket::Unsubscribe(const QueryParams& params) {
    AtBoundary("CTPMarket::Unsubscribe", [&] { UnsubscribeFor(params, HostHolder()); });
}

void CTPMarket::ProxySubscribe(const QueryParams& params, FTD::SubscriptionHolder holder) {
    AtBoundary("CTPMarket::ProxySubscribe", [&] { SubscribeFor(params, holder); });
}

void CTPMarket::ProxyUnsubscribe(const QueryParams& params, FTD::SubscriptionHolder holder) {
    AtBoundary("CTPMarket::ProxyUnsubscribe", [&] { UnsubscribeFor(params, holder); });
}

// The hold is recorded before the request goes out, so that a confirmation
// arriving at once finds it, and taken back if the request is refused.
void CTPMarket::SubscribeFor(const QueryParams& params, FTD::SubscriptionHolder holder) {
    bool added;
    {
        std::lock_guard<std::mutex> guard(TablesMutex);
        // added is false when this holder already held the instrument. The params stored are
        // always the latest ones.
        added = Holders[params.InstrumentID].insert(holder).second;
        SubscribeParams[params.InstrumentID] = params;
    }
    // The request goes out even when others hold the instrument. On refusal, a hold that existed
    // before this call is left in place.
    if (RequestSubscription(params, true) || !added) {
        return;
    }
    std::lock_guard<std::mutex> guard(TablesMutex);
    const auto entry = Holders.find(params.InstrumentID);
    if (entry != Holders.end()) {
        entry->second.erase(holder);
        if (entry->second.empty()) {
            Holders.erase(entry);
        }
    }
}

// The front is asked to unsubscribe only when the last holder lets go. The host
// letting go while others hold the instrument is confirmed at once.
void CTPMarket::UnsubscribeFor(const QueryParams& params, FTD::SubscriptionHolder holder) {
    bool othersHold = false;
    bool held = false;
    {
        std::lock_guard<std::mutex> guard(TablesMutex);
        const auto entry = Holders.find(params.InstrumentID);
        if (entry != Holders.end()) {
            // held is false when this holder never held the instrument. If no one else holds it
            // either, the unsubscribe request still goes out.
            held = entry->second.erase(holder) != 0;
            othersHold = !entry->second.empty();
            if (!othersHold) {
                Holders.erase(entry);
            }
        }
        if (!othersHold) {
            // Stored so that Confirm can give the listener these params when the front answers.
            UnsubscribeParams[params.InstrumentID] = params;
        }
    }
    if (!othersHold) {
        // Refused (not opened, or by the API): the hold stays, as the host was told.
        if (!RequestSubscription(params, false) && held) {
            std::lock_guard<std::mutex> guard(TablesMutex);
            Holders[params.InstrumentID].insert(holder);
        }
        return;
    }
    // A proxy session letting go while others hold gets nothing here. Only the host is confirmed
    // at once.
    if (holder != HostHolder()) {
        return;
    }
    Listener.Call([&](MarketListener& listener) { listener.OnUnsubscribed(params); });
    Notify(NotifyType::Unsubscribe, NotifyResult::Success);
}

void CTPMarket::ReleaseHolder(FTD::SubscriptionHolder holder) {
    AtBoundary("CTPMarket::ReleaseHolder", [&] {
        std::vector<std::string> released;
        {
            std::lock_guard<std::mutex> guard(TablesMutex);
            for (auto entry = Holders.begin(); entry != Holders.end();) {
                // Only instruments left with no holder at all are released. Others just lose this
                // holder.
                if (entry->second.erase(holder) != 0 && entry->second.empty()) {
                    released.push_back(entry->first);
                    entry = Holders.erase(entry);
                } else {
                    ++entry;
                }
            }
        }
        // A closed adapter has nothing to ask the front: the next login
        // subscribes only what is still held.
        if (!IsOpenedState()) {
            return;
        }
        for (const std::string& instrumentID : released) {
            QueryParams params;
            params.InstrumentID = instrumentID;
            // No UnsubscribeParams entry is written here, and refusals are reported through
            // RequestSubscription alone.
            RequestSubscription(params, false);
        }
    });
}

void CTPMarket::Confirm(CThostFtdcSpecificInstrumentField* field, CThostFtdcRspInfoField* rspInfo,
                        bool isLast, bool subscribe) {
    const int type = subscribe ? NotifyType::Subscribe : NotifyType::Unsubscribe;
    // A front error is reported as one failure, with nothing matched against the tables.
    if (IsError(rspInfo)) {
        Notify(type, NotifyResult::Failed, {ResponseErrorOf(*rspInfo)});
        return;
    }
    if (field == nullptr) {
        NotifyLocalError(type, ErrorCode::ErrNullResponce);
        return;
    }
    const std::string instrumentID = FieldText(field->InstrumentID);
    bool known = false;
    QueryParams params;
    {
        std::lock_guard<std::mutex> guard(TablesMutex);
        if (!subscribe) {
            // Dropping the volume base means the next subscription's first tick starts again with
            // LastVolume 0.
            LastVolumes.erase(instrumentID);
            // The host was told of its own Unsubscribe already.
            if (ForgetQuietUnsubscribe(instrumentID)) {
                return;
            }
        }
        const auto& table = subscribe ? SubscribeParams : UnsubscribeParams;
        const auto entry = table.find(instrumentID);
        // An answer for an instrument with no recorded params still counts toward the final
        // Success but reaches no listener.
        if (entry != table.end()) {
            known = true;
            params = entry->second;
        }
    }
    if (known) {
        Listener.Call([&](MarketListener& listener) {
            if (subscribe) {
                listener.OnSubscribed(params);
            } else {
                listener.OnUnsubscribed(params);
            }
        });
    }
    // A batch of answers yields one Success notice, on its last part.
    if (isLast) {
        Notify(type, NotifyResult::Success);
    }
}

void CTPMarket::OnRspSubMarketData(CThostFtdcSpecificInstrumentField* field, CThostFtdcRspInfoField* rspInfo,
                                   int, bool isLast) {
    AtBoundary("OnRspSubMarketData", [&] { Confirm(field, rspInfo, isLast, true); });
}

void CTPMarket::OnRspUnSubMarketData(CThostFtdcSpecificInstrumentField* field,
                                     CThostFtdcRspInfoField* rspInfo, int, bool isLast) {
    AtBoundary("OnRspUnSubMarketData", [&] { Confirm(field, rspInfo, isLast, false); });
}

void CTPMarket::OnRtnDepthMarketData(CThostFtdcDepthMarketDataField* field) {
    AtBoundary("OnRtnDepthMarketData", [&] {
        if (field == nullptr) {
            return;
        }
        Tick tick = ConvertDepthMarketData(*field);
        // For the trade adapters' price band.
        MarketPrices::Update(tick.InstrumentID, InstrumentPrices{field->LastPrice, field->UpperLimitPrice,
                                                                 field->LowerLimitPrice});
        {
            std::lock_guard<std::mutex> guard(TablesMutex);
            auto entry = LastVolumes.try_emplace(tick.InstrumentID, tick.Volume);
            // The first tick for an instrument sets the base and gets 0. After that each tick gets
            // the difference from the previous one, so volumes 100 then 130 give a LastVolume of
            // 30.
            tick.LastVolume = entry.second ? 0 : tick.Volume - entry.first->second;
            entry.first->second = tick.Volume;
        }
        DeliverTick(tick);
    });
}

void CTPMarket::DeliverTick(const Tick& tick) {
    Listener.Call([&](MarketListener& listener) { listener.OnTick(tick); });
    // ProxyServer is null until an Open has passed validation.
    if (ProxyServer) {
        ProxyServer->BroadcastTick(tick);
    }
}

} // namespace TradeApi
} // namespace Tesmora
