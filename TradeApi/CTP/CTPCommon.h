#pragma once

#include "TradeApi/CTP/ApiSlot.h"
#include "TradeApi/CTP/Boundary.h"
#include "TradeApi/CTP/FlowFolder.h"
#include "TradeApi/CTP/ListenerGate.h"
#include "TradeApi/CTP/ProxyEndpoint.h"
#include "TradeApi/ConfigKeys.h"
#include "TradeApi/ErrorCodes.h"
#include "TradeApi/ErrorRules.h"
#include "TradeApi/NotifyParams.h"
#include "TradeApi/OpenParams.h"
#include "TradeApi/TextToInt.h"
#include "Utils/FieldText.h"
#include "Utils/GbkToUtf8.h"

#include "ThostFtdcUserApiStruct.h"

#include <algorithm>
#include <atomic>
#include <chrono>
#include <climits>
#include <cstdio>
#include <functional>
#include <limits>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <unordered_map>
#include <utility>
#include <vector>

namespace Tesmora {
namespace TradeApi {

using Utils::CopyText;
using Utils::FieldText;

enum AdapterState : int { Closed = 0, Opening = 1, Opened = 2 };

// The credentials a request needs, copied out of the stored parameters.
struct Credentials {
    std::string BrokerID;
    std::string UserID;
    std::string Password;
};

// The part both adapters share. It is the CTP callback object (it derives from
// the API's callback class) and owns the state, the stored parameters, the
// listener pointer, the API object and the counters.
//
// Threads: interface operations run on the host's threads and on the proxy's
// network threads; callbacks run on the CTP API's one callback thread. No lock
// of this class is held while the listener, the proxy or the API is called,
// except that Open and Close hold LifecycleMutex while they create, start and
// take out the API (none of which calls back on the calling thread).
template <class ApiT, class SpiT, class ListenerT> class CTPCommon : public SpiT {
public:
    CTPCommon() = default;
    CTPCommon(const CTPCommon&) = delete;
    CTPCommon& operator=(const CTPCommon&) = delete;

    // ---- Callbacks shared by both adapters (CTP callback thread).

    void OnFrontDisconnected(int /*reason*/) override {
        AtBoundary("OnFrontDisconnected", [&] {
            RequestID.store(0);
            State.store(Closed);
            OnConnectionLost();
            Notify(NotifyType::Disconnect, NotifyResult::Success);
        });
    }

    void OnHeartBeatWarning(int) override {}

    void OnRspUserLogin(CThostFtdcRspUserLoginField* field, CThostFtdcRspInfoField* rspInfo, int,
                        bool isLast) override {
        AtBoundary("OnRspUserLogin", [&] {
            if (!isLast) {
                return;
            }
            // Without the record there are no session identifiers to log in with.
            if (!UsableAnswer(NotifyType::Login, field, rspInfo)) {
                return;
            }
            FrontID.store(field->FrontID);
            SessionID.store(field->SessionID);
            MaxOrderRef.store(OrderRefNumber(FieldText(field->MaxOrderRef)));
            EditParams([&](OpenParams& params) {
                auto& configs = params.Configs;
                configs[ConfigKey::TradingDay] = FieldText(field->TradingDay);
                configs[ConfigKey::LoginTime] = FieldText(field->LoginTime);
                configs[ConfigKey::SystemName] = FieldText(field->SystemName);
                configs[ConfigKey::SHFETime] = FieldText(field->SHFETime);
                configs[ConfigKey::DCETime] = FieldText(field->DCETime);
                configs[ConfigKey::CZCETime] = FieldText(field->CZCETime);
                configs[ConfigKey::FFEXTime] = FieldText(field->FFEXTime);
                configs[ConfigKey::INETime] = FieldText(field->INETime);
            });
            Notify(NotifyType::Login, NotifyResult::Success);
            AfterLogin();
        });
    }

    void OnRspUserLogout(CThostFtdcUserLogoutField*, CThostFtdcRspInfoField*, int, bool isLast) override {
        AtBoundary("OnRspUserLogout", [&] {
            if (isLast) {
                Notify(NotifyType::Logout, NotifyResult::Success);
            }
        });
    }

    void OnRspError(CThostFtdcRspInfoField* rspInfo, int, bool) override {
        AtBoundary("OnRspError", [&] {
            if (IsError(rspInfo)) {
                Notify(NotifyType::Error, NotifyResult::Failed, {ResponseErrorOf(*rspInfo)});
            }
        });
    }

protected:
    virtual ~CTPCommon() { ReleaseApi(); }

    // A notification decided under LifecycleMutex, sent once it is released.
    struct Notice {
        int Type;
        int Result;
        std::vector<ErrorInfo> Errors;
    };
    using Notices = std::vector<Notice>;
    void Send(Notices& notices) {
        for (Notice& notice : notices) {
            Notify(notice.Type, notice.Result, std::move(notice.Errors));
        }
        notices.clear();
    }
    static Notice LocalFailure(int type, const char* code) {
        return Notice{type, NotifyResult::Failed, {LocalError(code)}};
    }

    // ---- Hooks the adapters provide.

    virtual ApiT* CreateApi(const std::string& flowFolder) = 0;
    virtual std::string GetBasePath() = 0;
    virtual std::string GetFolderSuffix() = 0;
    virtual void AfterLogin() = 0;
    virtual std::string ConvertText(const char* text) {
        return Utf8.load() ? Utils::GbkToUtf8(text) : std::string(text);
    }
    virtual void SubscribeTopics(ApiT&) {}
    // The front connection dropped; on the CTP callback thread.
    virtual void OnConnectionLost() {}

    // ---- Notifications.

    // Sends one notification to the listener, if one is set. Any thread.
    void Notify(int type, int result, std::vector<ErrorInfo> errors = {}) {
        Listener.Call([&](ListenerT& listener) {
            const NotifyParams params(type, result, std::move(errors));
            listener.OnNotify(params);
        });
    }

    void NotifyLocalError(int type, const char* code) {
        Notify(type, NotifyResult::Failed, {LocalError(code)});
    }
    void NotifyRefused(int type, int result) {
        Notify(type, NotifyResult::Failed, {RefusedRequestError(result)});
    }

    static bool IsError(const CThostFtdcRspInfoField* rspInfo) {
        return rspInfo != nullptr && rspInfo->ErrorID != 0;
    }
    ErrorInfo ResponseErrorOf(const CThostFtdcRspInfoField& rspInfo) {
        return ResponseError(rspInfo.ErrorID, ConvertText(FieldText(rspInfo.ErrorMsg).c_str()));
    }
    // Whether an answer's record can be used: not when the front answered an
    // error or sent no record, each notified as a failure of that type.
    template <class Field>
    bool UsableAnswer(int type, const Field* field, const CThostFtdcRspInfoField* rspInfo) {
        if (IsError(rspInfo)) {
            Notify(type, NotifyResult::Failed, {ResponseErrorOf(*rspInfo)});
            return false;
        }
        if (field == nullptr) {
            NotifyLocalError(type, ErrorCode::ErrNullResponce);
            return false;
        }
        return true;
    }

    // ---- Open and Close (host thread).

    // Refuses unless Closed, enters Opening, copies and validates the
    // parameters. Every failure goes into notices; true when Open may go on.
    // Under LifecycleMutex.
    bool BeginOpen(const OpenParams& params, Notices& notices) {
        int expected = Closed;
        if (!State.compare_exchange_strong(expected, Opening)) {
            notices.push_back(LocalFailure(NotifyType::Open, ErrorCode::ErrAlreadyOpened));
            return false;
        }
        EditParams([&](OpenParams& stored) {
            stored.UserID = params.UserID;
            stored.Password = params.Password;
            stored.HostAddress = params.HostAddress;
            stored.BrokerID = params.BrokerID;
            stored.HostProtocol = params.HostProtocol;
            stored.IsUTF8 = params.IsUTF8;
            stored.AuxFlag = params.AuxFlag;
            stored.Configs = params.Configs;
        });
        Utf8.store(params.IsUTF8);
        std::vector<ErrorInfo> errors;
        if (FrontAddresses(params.HostAddress, params.HostProtocol).empty()) {
            errors.push_back(LocalError(ErrorCode::ErrHostAddress));
        }
        if (params.BrokerID.empty()) {
            errors.push_back(LocalError(ErrorCode::ErrBrokerID));
        }
        if (params.UserID.empty()) {
            errors.push_back(LocalError(ErrorCode::ErrUserID));
        }
        if (params.Password.empty()) {
            errors.push_back(LocalError(ErrorCode::ErrPassword));
        }
        if (!errors.empty()) {
            notices.push_back(Notice{NotifyType::Open, NotifyResult::Failed, std::move(errors)});
            return false;
        }
        return true;
    }

    // Creates the proxy server on the first Open that passes validation and
    // starts its listener when the configuration asks for one. A later Open
    // changes nothing here. A users file or allow-list that cannot be used
    // fails the Open (ErrProxyConfig, the provider message saying where) and
    // leaves no proxy behind, so that the next Open reads them again. So does
    // a listener that cannot start (ErrSocket, saying which address and why).
    // False when the Open fails.
    template <class Proxy, class Adapter>
    bool StartProxy(std::unique_ptr<Proxy>& proxy, Adapter* adapter, Notices& notices) {
        if (proxy) {
            return true;
        }
        proxy = std::make_unique<Proxy>(adapter);
        std::string address;
        uint16_t port = 0;
        bool wanted;
        ProxySessionLimits limits;
        {
            std::lock_guard<std::mutex> guard(ParamsMutex);
            wanted = ProxyEndpoint(Params.Configs, address, port);
            limits = ProxyLimits(Params.Configs);
        }
        if (!wanted) {
            return true;
        }
        const std::string refused = proxy->ConfigureAccess(ConfigValue(ConfigKey::ProxyUsers),
                                                           ConfigValue(ConfigKey::ProxyAllowFrom));
        if (!refused.empty()) {
            proxy.reset();
            notices.push_back(Notice{
                NotifyType::Open, NotifyResult::Failed, {ErrorInfo(ErrorCode::ErrProxyConfig, "", refused)}});
            return false;
        }
        proxy->SetSessionLimits(limits.SendQueueBytes, std::chrono::seconds(limits.IdleSeconds));
        std::string why;
        bool listening = false;
        try {
            listening = proxy->Listen(address, port, &why);
        } catch (const std::exception& e) {
            std::printf("* Proxy start failed: %s\n", e.what());
            why = e.what();
        }
        if (!listening) {
            // Programs would connect to whoever holds the port: no Open without the proxy.
            proxy.reset();
            notices.push_back(Notice{NotifyType::Open,
                                     NotifyResult::Failed,
                                     {ErrorInfo(ErrorCode::ErrSocket, "",
                                                (address.empty() ? std::string("0.0.0.0") : address) + ":" +
                                                    std::to_string(port) + ": " + why)}});
            return false;
        }
        return true;
    }

    // Creates the flow folder and the API, registers this adapter and starts
    // the API, unless an earlier Open left one that is still held. Under
    // LifecycleMutex, so that no Close takes the API out half started.
    void StartApi(Notices& notices) {
        if (Api.Held()) {
            return;
        }
        std::string folder, hostAddress;
        int hostProtocol;
        {
            std::lock_guard<std::mutex> guard(ParamsMutex);
            const auto cacheFolder = Params.Configs.find(ConfigKey::CacheFolder);
            folder =
                cacheFolder != Params.Configs.end() ? cacheFolder->second : Params.UserID + GetFolderSuffix();
            hostAddress = Params.HostAddress;
            hostProtocol = Params.HostProtocol;
        }
        const std::string flowFolder = GetBasePath() + "Cache/" + folder + "/";
        if (!CreateFlowFolder(flowFolder)) {
            notices.push_back(LocalFailure(NotifyType::Open, ErrorCode::ErrCreateCacheDir));
            return;
        }
        ApiT* api = CreateApi(flowFolder);
        if (api == nullptr) {
            notices.push_back(LocalFailure(NotifyType::Open, ErrorCode::ErrApiCreateFailed));
            return;
        }
        ++ApiGeneration;
        Api.Put(api);
        api->RegisterSpi(this);
        SubscribeTopics(*api);
        api->Init();
        // Brokers give two or three fronts a site: the API connects to one and
        // fails over to the others.
        for (std::string front : FrontAddresses(hostAddress, hostProtocol)) {
            api->RegisterFront(&front[0]);
        }
    }

    // Logs out without waiting, then detaches and releases the API. A held
    // API is released in any state: while the front is away the state is
    // Closed, yet the API would log in again once it is back.
    void CloseSession() {
        Notices notices;
        Notices afterRelease;
        ApiT* api = nullptr;
        uint64_t generation = 0;
        {
            std::lock_guard<std::mutex> lifecycle(LifecycleMutex);
            if (State.load() == Closed && !Api.Held()) {
                notices.push_back(LocalFailure(NotifyType::Close, ErrorCode::ErrAlreadyClosed));
            } else {
                if (Api.Held()) {
                    const Credentials credentials = GetCredentials();
                    CThostFtdcUserLogoutField request{};
                    CopyText(request.BrokerID, credentials.BrokerID);
                    CopyText(request.UserID, credentials.UserID);
                    const int result =
                        CallApi([&](ApiT& held) { return held.ReqUserLogout(&request, NextRequestID()); });
                    notices.push_back(result == 0 ? Notice{NotifyType::Logout, NotifyResult::Success, {}}
                                                  : Notice{NotifyType::Logout,
                                                           NotifyResult::Failed,
                                                           {RefusedRequestError(result)}});
                }
                notices.push_back(Notice{NotifyType::Disconnect, NotifyResult::Success, {}});
                // Closed before the release, so that a query chain waiting on the
                // callback thread sees it and stops.
                State.store(Closed);
                api = DetachApi();
                generation = ApiGeneration;
                afterRelease.push_back(Notice{NotifyType::Close, NotifyResult::Success, {}});
            }
        }
        Send(notices);
        // The release joins the callback thread, whose listener may be calling
        // Open or Close right now: no lock may be held here.
        if (api != nullptr) {
            api->Release();
            SettleAfterRelease(generation);
        }
        Send(afterRelease);
    }

    // Takes the API out of reach and detaches this adapter from it; the
    // caller releases it. Under LifecycleMutex, or in destruction.
    ApiT* DetachApi() {
        ApiT* api = Api.Take();
        if (api != nullptr) {
            api->RegisterSpi(nullptr);
            ++ApiGeneration;
        }
        RequestID.store(0);
        return api;
    }

    // A callback that ran while the API was released may have stored another
    // state; unless an Open has started a new API since, the adapter is Closed.
    void SettleAfterRelease(uint64_t generation) {
        std::lock_guard<std::mutex> lifecycle(LifecycleMutex);
        if (ApiGeneration == generation) {
            State.store(Closed);
            RequestID.store(0);
        }
    }

    // Detaches and releases the API; no callback of it runs afterwards.
    // Destruction only.
    void ReleaseApi() {
        if (ApiT* api = DetachApi()) {
            api->Release();
        }
        State.store(Closed);
    }

    // ---- Requests (any thread).

    bool HasApi() { return Api.Held(); }

    // Calls the API with the request, or gives -1 (as a network failure) when
    // Close released it meanwhile. No lock is held during the call; Close
    // waits for it before releasing the API.
    template <class Request> int CallApi(Request&& request) {
        return Api.Call(std::forward<Request>(request));
    }

    int NextRequestID() { return TakeNext(RequestID); }

    // Order references are numbers of up to twelve digits (the reference
    // field's width), wider than an int: a MaxOrderRef above INT_MAX counts
    // on from there. One above the widest reference saturates to it; past it
    // references start again at 1.
    static constexpr int64_t WidestOrderRef = 999999999999;
    static int64_t OrderRefNumber(const std::string& text) {
        // As lenient as TextToInt: the first run of digits.
        const size_t start = text.find_first_of("0123456789");
        int64_t value = 0;
        for (size_t i = start; i != std::string::npos && i < text.size() && text[i] >= '0' && text[i] <= '9';
             ++i) {
            value = std::min<int64_t>(value * 10 + (text[i] - '0'), WidestOrderRef);
        }
        return value;
    }
    // The next value of a positive counter, taken atomically: after `widest`
    // (or from any value below 1) it is 1, so that a request number or an
    // order reference is never zero, negative or the result of an overflow.
    template <class Number>
    static Number TakeNext(std::atomic<Number>& counter, Number widest = std::numeric_limits<Number>::max()) {
        Number current = counter.load();
        Number next;
        do {
            next = current > 0 && current < widest ? current + 1 : 1;
        } while (!counter.compare_exchange_weak(current, next));
        return next;
    }

    // Every change of Params goes through here, so that the host's snapshots
    // (StableParams) see that they are stale. Any thread.
    template <class Edit> void EditParams(Edit&& edit) {
        std::lock_guard<std::mutex> guard(ParamsMutex);
        edit(Params);
        ++ParamsVersion;
    }

    // GetOpenParams' Stats.* entries of the adapter's proxy: written when they
    // changed, looked at most once a second. Any thread. `more` adds the
    // adapter's own counts.
    using MoreStats = std::function<void(std::map<std::string, std::string>&)>;
    template <class Proxy>
    void RefreshProxyStats(const std::unique_ptr<Proxy>& proxy, const char* clientsKey,
                           const MoreStats& more = nullptr) {
        const auto now = std::chrono::steady_clock::now();
        std::map<std::string, std::string> stats;
        {
            // The proxy is created by the first valid Open, on the host's thread,
            // before it notifies anything.
            std::lock_guard<std::mutex> guard(StatsMutex);
            if (StatsLooked && now - StatsLookedAt < std::chrono::seconds(1)) {
                return;
            }
            StatsLooked = true;
            StatsLookedAt = now;
            if (proxy) {
                stats[ConfigKey::StatsRefusedLogins] = std::to_string(proxy->GetAccess().RefusedLogins());
                stats[ConfigKey::StatsRefusedConnections] =
                    std::to_string(proxy->GetAccess().RefusedConnections());
                stats[clientsKey] = std::to_string(proxy->SessionCount());
            }
            if (more) {
                more(stats);
            }
            if (stats.empty()) {
                return;
            }
        }
        {
            std::lock_guard<std::mutex> guard(ParamsMutex);
            bool changed = false;
            for (const auto& entry : stats) {
                const auto found = Params.Configs.find(entry.first);
                changed = changed || found == Params.Configs.end() || found->second != entry.second;
            }
            if (!changed) {
                return;
            }
        }
        EditParams([&](OpenParams& params) {
            for (auto& entry : stats) {
                params.Configs[entry.first] = std::move(entry.second);
            }
        });
    }

    // GetOpenParams: a copy of Params for the calling thread, which neither
    // changes nor goes away until that thread asks again after a change (a
    // re-login rewrites the login entries on the callback thread meanwhile).
    // The copies of threads that ended go, so that a host that asks from many
    // short-lived threads does not make the adapter grow.
    const OpenParams& StableParams() {
        // Alive as long as the calling thread: its snapshots can go once it expired.
        thread_local const std::shared_ptr<const char> threadAlive = std::make_shared<const char>('\0');
        std::lock_guard<std::mutex> guard(ParamsMutex);
        if (Snapshots.size() >= SnapshotSweepSize) {
            for (auto entry = Snapshots.begin(); entry != Snapshots.end();) {
                entry = entry->second.Thread.expired() ? Snapshots.erase(entry) : std::next(entry);
            }
            SnapshotSweepSize = std::max<size_t>(16, 2 * Snapshots.size());
        }
        ParamsSnapshot& snapshot = Snapshots[std::this_thread::get_id()];
        if (snapshot.Thread.expired()) {
            // A new thread, or one that took the id of an ended one.
            snapshot = ParamsSnapshot();
            snapshot.Thread = threadAlive;
        }
        if (!snapshot.Params || snapshot.Version != ParamsVersion) {
            snapshot.Params = std::make_unique<const OpenParams>(Params);
            snapshot.Version = ParamsVersion;
        }
        return *snapshot.Params;
    }

    // One entry of Configs, empty when absent. Any thread.
    std::string ConfigValue(const std::string& key) {
        std::lock_guard<std::mutex> guard(ParamsMutex);
        const auto found = Params.Configs.find(key);
        return found != Params.Configs.end() ? found->second : std::string();
    }

    Credentials GetCredentials() {
        std::lock_guard<std::mutex> guard(ParamsMutex);
        return Credentials{Params.BrokerID, Params.UserID, Params.Password};
    }

    void RequestLogin() {
        const Credentials credentials = GetCredentials();
        CThostFtdcReqUserLoginField request{};
        CopyText(request.BrokerID, credentials.BrokerID);
        CopyText(request.UserID, credentials.UserID);
        CopyText(request.Password, credentials.Password);
        const int result = CallApi([&](ApiT& api) { return api.ReqUserLogin(&request, NextRequestID()); });
        if (result != 0) {
            NotifyRefused(NotifyType::Login, result);
        }
    }

    bool IsOpenedState() const { return State.load() == Opened; }
    bool IsUtf8() const { return Utf8.load(); }

    // Written by Open (host thread) and by the login callbacks (Configs, CTP
    // thread) through EditParams; read under ParamsMutex. The host reads its
    // snapshots (StableParams), one per thread that asked.
    struct ParamsSnapshot {
        std::unique_ptr<const OpenParams> Params;
        uint64_t Version = 0;
        std::weak_ptr<const char> Thread; // expired once its thread ended
    };
    size_t SnapshotSweepSize = 16; // Snapshots' size at which the ended threads' go
    OpenParams Params;
    uint64_t ParamsVersion = 0;
    std::unordered_map<std::thread::id, ParamsSnapshot> Snapshots;
    std::mutex ParamsMutex;
    // When RefreshProxyStats last looked; guarded by StatsMutex.
    std::mutex StatsMutex;
    bool StatsLooked = false;
    std::chrono::steady_clock::time_point StatsLookedAt;
    // Params.IsUTF8 for the callback thread.
    std::atomic<bool> Utf8{false};
    // The host's listener; set by the host, called from every thread.
    ListenerGate<ListenerT> Listener;
    // Held from Open until Close or destruction; requests on any thread.
    ApiSlot<ApiT> Api;
    // Serializes the host's Open and Close: the state checks, the API's
    // creation and start, and its taking out. ApiGeneration counts APIs put
    // in and taken out; under it.
    std::mutex LifecycleMutex;
    uint64_t ApiGeneration = 0;
    // Every thread reads and writes these; new values are taken atomically
    // (TakeNext) so that concurrent callers never share one.
    std::atomic<int> State{Closed};
    std::atomic<int> FrontID{0};
    std::atomic<int> SessionID{0};
    std::atomic<int64_t> MaxOrderRef{0};
    std::atomic<int> RequestID{0};
};

} // namespace TradeApi
} // namespace Tesmora
