#include "TradeApi/CTP/CTPTrade.h"

#include "FTD/CTPCodes.h"
#include "FTD/OrderRequestFields.h"
#include "TradeApi/CTP/AdapterVersion.h"
#include "TradeApi/CTP/BasePath.h"
#include "TradeApi/CTP/CTPConversions.h"

#include <cstdint>
#include <thread>

namespace Tesmora {
namespace TradeApi {

namespace Codes = FTD::CTPCodes;

using FTD::Low32;

// The listener first (nothing is notified during teardown, whoever asks), then
// the API, then the proxy (no downstream request comes after it), then the
// pacer, whose thread may still be sending on this adapter.
CTPTrade::~CTPTrade() {
    Listener.Close();
    Allowance.Interrupt();
    ReleaseApi();
    ProxyServer.reset();
    PacerPointer.store(nullptr);
    PacerOwner.reset();
}

const char* CTPTrade::GetVersion(int type) {
    return AdapterVersion(type);
}

CThostFtdcTraderApi* CTPTrade::CreateApi(const std::string& flowFolder) {
    return CThostFtdcTraderApi::CreateFtdcTraderApi(flowFolder.c_str());
}

std::string CTPTrade::GetBasePath() {
    return BasePath::Trade().Get();
}

void CTPTrade::PauseChain(std::chrono::milliseconds delay) {
    std::this_thread::sleep_for(delay);
}

void CTPTrade::SubscribeTopics(CThostFtdcTraderApi& api) {
    api.SubscribePrivateTopic(THOST_TERT_QUICK);
    api.SubscribePublicTopic(THOST_TERT_RESTART);
}

// ---------------------------------------------------------------- Open, Close

void CTPTrade::Open(const OpenParams& params) {
    AtBoundary("CTPTrade::Open", [&] {
        Notices notices;
        {
            std::lock_guard<std::mutex> lifecycle(LifecycleMutex);
            if (BeginOpen(params, notices)) {
                {
                    std::lock_guard<std::mutex> guard(ParamsMutex);
                    const auto queue = Params.Configs.find(ConfigKey::QueryQueue);
                    QueueHostQueries.store(queue != Params.Configs.end() && queue->second == "1");
                }
                Allowance.Resume();
                StartProxy(ProxyServer, this);
                StartApi(notices);
                std::lock_guard<std::mutex> guard(QueryMutex);
                PendingInstrumentID.clear();
                InstrumentTable.clear();
            }
        }
        Send(notices);
    });
}

void CTPTrade::Close() {
    AtBoundary("CTPTrade::Close", [&] {
        // A chain waiting for its turn stops at once.
        Allowance.Interrupt();
        CloseSession();
        DropQueryDemands();
    });
}

void CTPTrade::DropQueryDemands() {
    QueryPacer* pacer = PacerPointer.load();
    if (pacer == nullptr) {
        return;
    }
    static const int types[] = {NotifyType::QueryOrder, NotifyType::QueryTrade, NotifyType::QueryPosition,
                                NotifyType::QueryAccount, NotifyType::QueryInstrument};
    for (const QueryPacer::Dropped& dropped : pacer->DropAll()) {
        if (ProxyServer) {
            ProxyServer->OnQueryFailed(dropped.QueryKind, "", FTD::LocalRefusalErrorID,
                                       ErrorCode::ErrNotOpened);
        }
        if (dropped.Host) {
            NotifyLocalError(types[int(dropped.QueryKind)], ErrorCode::ErrNotOpened);
        }
    }
}

void CTPTrade::OnConnectionLost() {
    if (QueryPacer* pacer = PacerPointer.load()) {
        pacer->Requeue();
    }
}

// ---------------------------------------------------------------- login chain

void CTPTrade::OnFrontConnected() {
    AtBoundary("OnFrontConnected", [&] {
        Notify(NotifyType::Connect, NotifyResult::Success);
        std::string appID, authCode;
        EditParams([&](OpenParams& stored) {
            appID = stored.Configs[ConfigKey::AppID];
            authCode = stored.Configs[ConfigKey::AuthCode];
        });
        if (appID.empty() && authCode.empty()) {
            RequestLogin();
            return;
        }
        const Credentials credentials = GetCredentials();
        CThostFtdcReqAuthenticateField request{};
        CopyText(request.BrokerID, credentials.BrokerID);
        CopyText(request.UserID, credentials.UserID);
        CopyText(request.AppID, appID);
        CopyText(request.AuthCode, authCode);
        const int result =
            CallApi([&](CThostFtdcTraderApi& api) { return api.ReqAuthenticate(&request, NextRequestID()); });
        if (result != 0) {
            NotifyRefused(NotifyType::Authenticate, result);
        }
    });
}

void CTPTrade::OnRspAuthenticate(CThostFtdcRspAuthenticateField* field, CThostFtdcRspInfoField* rspInfo, int,
                                 bool isLast) {
    AtBoundary("OnRspAuthenticate", [&] {
        if (!isLast) {
            return;
        }
        if (IsError(rspInfo)) {
            Notify(NotifyType::Authenticate, NotifyResult::Failed, {ResponseErrorOf(*rspInfo)});
            return;
        }
        if (field != nullptr) {
            Notify(NotifyType::Authenticate, NotifyResult::Success);
        } else {
            Notify(NotifyType::Authenticate, NotifyResult::Success, {LocalError(ErrorCode::ErrNullResponce)});
        }
        RequestLogin();
    });
}

void CTPTrade::AfterLogin() {
    const Credentials credentials = GetCredentials();
    CThostFtdcSettlementInfoConfirmField request{};
    CopyText(request.BrokerID, credentials.BrokerID);
    CopyText(request.InvestorID, credentials.UserID);
    const int result = CallApi(
        [&](CThostFtdcTraderApi& api) { return api.ReqSettlementInfoConfirm(&request, NextRequestID()); });
    if (result != 0) {
        NotifyRefused(NotifyType::Open, result);
    }
}

void CTPTrade::OnRspSettlementInfoConfirm(CThostFtdcSettlementInfoConfirmField* field,
                                          CThostFtdcRspInfoField* rspInfo, int, bool isLast) {
    AtBoundary("OnRspSettlementInfoConfirm", [&] {
        if (!isLast) {
            return;
        }
        if (IsError(rspInfo)) {
            Notify(NotifyType::Open, NotifyResult::Failed, {ResponseErrorOf(*rspInfo)});
            return;
        }
        if (field == nullptr) {
            NotifyLocalError(NotifyType::Open, ErrorCode::ErrNullResponce);
            return;
        }
        CThostFtdcQryInvestorField request{};
        CopyText(request.BrokerID, FieldText(field->BrokerID));
        CopyText(request.InvestorID, FieldText(field->InvestorID));
        Allowance.RecordSend();
        const int result =
            CallApi([&](CThostFtdcTraderApi& api) { return api.ReqQryInvestor(&request, NextRequestID()); });
        if (result != 0) {
            NotifyRefused(NotifyType::Open, result);
        }
    });
}

void CTPTrade::OnRspQryInvestor(CThostFtdcInvestorField* field, CThostFtdcRspInfoField* rspInfo, int,
                                bool isLast) {
    AtBoundary("OnRspQryInvestor", [&] {
        if (!isLast) {
            return;
        }
        if (IsError(rspInfo)) {
            Notify(NotifyType::Open, NotifyResult::Failed, {ResponseErrorOf(*rspInfo)});
            return;
        }
        if (field == nullptr) {
            NotifyLocalError(NotifyType::Open, ErrorCode::ErrNullResponce);
            return;
        }
        const std::string userName = ConvertText(FieldText(field->InvestorName).c_str());
        EditParams([&](OpenParams& stored) { stored.Configs[ConfigKey::UserName] = userName; });
        State.store(Opened);
        Allowance.Resume();
        Notify(NotifyType::Open, NotifyResult::Success);
        if (QueryPacer* pacer = PacerPointer.load()) {
            pacer->Wake();
        }
    });
}

// ---------------------------------------------------------------- queries

bool CTPTrade::CheckOpened(int type) {
    if (IsOpenedState()) {
        return true;
    }
    NotifyLocalError(type, ErrorCode::ErrNotOpened);
    return false;
}

void CTPTrade::QueryOrder(const QueryParams& params) {
    AtBoundary("CTPTrade::QueryOrder", [&] { HostQuery(FTD::QueryKind::Order, params); });
}

void CTPTrade::QueryTrade(const QueryParams& params) {
    AtBoundary("CTPTrade::QueryTrade", [&] { HostQuery(FTD::QueryKind::Trade, params); });
}

void CTPTrade::QueryPosition(const QueryParams& params) {
    AtBoundary("CTPTrade::QueryPosition", [&] { HostQuery(FTD::QueryKind::Position, params); });
}

void CTPTrade::QueryAccount(const QueryParams& params) {
    AtBoundary("CTPTrade::QueryAccount", [&] { HostQuery(FTD::QueryKind::Account, params); });
}

void CTPTrade::QueryInstrument(const QueryParams& params) {
    AtBoundary("CTPTrade::QueryInstrument", [&] { HostQuery(FTD::QueryKind::Instrument, params); });
}

namespace {

int NotifyTypeOf(FTD::QueryKind kind) {
    static const int types[] = {NotifyType::QueryOrder, NotifyType::QueryTrade, NotifyType::QueryPosition,
                                NotifyType::QueryAccount, NotifyType::QueryInstrument};
    return types[int(kind)];
}

} // namespace

void CTPTrade::HostQuery(FTD::QueryKind kind, const QueryParams& params) {
    const int type = NotifyTypeOf(kind);
    if (!CheckOpened(type)) {
        return;
    }
    if (QueueHostQueries.load()) {
        Pacer().Demand(kind, params, true);
        return;
    }
    Allowance.RecordSend();
    const int result = SendQuery(kind, params);
    if (result == InstrumentBusy) {
        NotifyLocalError(type, ErrorCode::ErrTooManyRequests);
    } else if (result != 0) {
        NotifyRefused(type, result);
    }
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

QueryPacer& CTPTrade::Pacer() {
    std::lock_guard<std::mutex> guard(PacerMutex);
    if (!PacerOwner) {
        PacerOwner = std::make_unique<QueryPacer>(
            Allowance,
            [this](FTD::QueryKind kind, const QueryParams& params) { return SendQuery(kind, params); },
            [this] { return IsOpenedState(); });
        PacerPointer.store(PacerOwner.get());
    }
    return *PacerOwner;
}

int CTPTrade::SendQuery(FTD::QueryKind kind, const QueryParams& params) {
    const Credentials credentials = GetCredentials();
    switch (kind) {
    case FTD::QueryKind::Order: {
        CThostFtdcQryOrderField request{};
        CopyText(request.BrokerID, credentials.BrokerID);
        CopyText(request.InvestorID, credentials.UserID);
        CopyText(request.ExchangeID, params.ExchangeID);
        CopyText(request.InstrumentID, params.InstrumentID);
        return CallApi([&](CThostFtdcTraderApi& api) { return api.ReqQryOrder(&request, NextRequestID()); });
    }
    case FTD::QueryKind::Trade: {
        CThostFtdcQryTradeField request{};
        CopyText(request.BrokerID, credentials.BrokerID);
        CopyText(request.InvestorID, credentials.UserID);
        CopyText(request.ExchangeID, params.ExchangeID);
        CopyText(request.InstrumentID, params.InstrumentID);
        return CallApi([&](CThostFtdcTraderApi& api) { return api.ReqQryTrade(&request, NextRequestID()); });
    }
    case FTD::QueryKind::Position: {
        CThostFtdcQryInvestorPositionField request{};
        CopyText(request.BrokerID, credentials.BrokerID);
        CopyText(request.InvestorID, credentials.UserID);
        CopyText(request.InstrumentID, params.InstrumentID);
        return CallApi(
            [&](CThostFtdcTraderApi& api) { return api.ReqQryInvestorPosition(&request, NextRequestID()); });
    }
    case FTD::QueryKind::Account: {
        CThostFtdcQryTradingAccountField request{};
        CopyText(request.BrokerID, credentials.BrokerID);
        CopyText(request.InvestorID, credentials.UserID);
        return CallApi(
            [&](CThostFtdcTraderApi& api) { return api.ReqQryTradingAccount(&request, NextRequestID()); });
    }
    case FTD::QueryKind::Instrument:
        break;
    }
    // The guard is claimed before the request goes out, so that two callers
    // racing on different threads cannot both pass the check.
    {
        std::lock_guard<std::mutex> guard(QueryMutex);
        if (!PendingInstrumentID.empty()) {
            return InstrumentBusy;
        }
        PendingInstrumentID = params.InstrumentID;
    }
    CThostFtdcQryInstrumentField request{};
    CopyText(request.InstrumentID, params.InstrumentID);
    const int result =
        CallApi([&](CThostFtdcTraderApi& api) { return api.ReqQryInstrument(&request, NextRequestID()); });
    if (result != 0) {
        std::lock_guard<std::mutex> guard(QueryMutex);
        if (PendingInstrumentID == params.InstrumentID) {
            PendingInstrumentID.clear();
        }
    }
    return result;
}

int CTPTrade::SendFollowUp(const std::function<int()>& send) {
    for (;;) {
        if (!Allowance.WaitTurn(std::chrono::steady_clock::now()) || !IsOpenedState()) {
            return FollowUpNotOpened;
        }
        const int result = send();
        if (result != -3) {
            return result;
        }
    }
}

void CTPTrade::CompleteQuery(FTD::QueryKind kind) {
    if (QueryPacer* pacer = PacerPointer.load()) {
        pacer->Completed(kind);
    }
}

void CTPTrade::FailQuery(FTD::QueryKind kind, const std::string& instrumentID, int errorID,
                         const std::string& message) {
    if (ProxyServer) {
        ProxyServer->OnQueryFailed(kind, instrumentID, errorID, message);
    }
    CompleteQuery(kind);
}

void CTPTrade::FailQuery(FTD::QueryKind kind, const std::string& instrumentID,
                         const CThostFtdcRspInfoField& rspInfo) {
    FailQuery(kind, instrumentID, rspInfo.ErrorID, ConvertText(FieldText(rspInfo.ErrorMsg).c_str()));
}

void CTPTrade::OnRspQryOrder(CThostFtdcOrderField* field, CThostFtdcRspInfoField* rspInfo, int, bool isLast) {
    AtBoundary("OnRspQryOrder", [&] {
        if (IsError(rspInfo)) {
            Notify(NotifyType::QueryOrder, NotifyResult::Failed, {ResponseErrorOf(*rspInfo)});
            FailQuery(FTD::QueryKind::Order, "", *rspInfo);
            return;
        }
        if (field != nullptr) {
            Order order = ConvertOrder(*field, IsUtf8());
            std::lock_guard<std::mutex> guard(QueryMutex);
            OrderList.push_back(std::move(order));
        }
        if (!isLast) {
            return;
        }
        if (field == nullptr) {
            DeliverOrders();
            return;
        }
        const CThostFtdcOrderField lastOrder = *field;
        PauseChain(ExecOrderQueryDelay);
        QueryExecOrders(lastOrder);
    });
}

void CTPTrade::QueryExecOrders(const CThostFtdcOrderField& lastOrder) {
    const Credentials credentials = GetCredentials();
    CThostFtdcQryExecOrderField request{};
    CopyText(request.BrokerID, credentials.BrokerID);
    CopyText(request.InvestorID, credentials.UserID);
    CopyText(request.ExchangeID, FieldText(lastOrder.ExchangeID));
    CopyText(request.InstrumentID, FieldText(lastOrder.InstrumentID));
    const int result = SendFollowUp([&] {
        return CallApi(
            [&](CThostFtdcTraderApi& api) { return api.ReqQryExecOrder(&request, NextRequestID()); });
    });
    if (result == FollowUpNotOpened) {
        NotifyLocalError(NotifyType::QueryOrder, ErrorCode::ErrNotOpened);
        FailQuery(FTD::QueryKind::Order, "", FTD::LocalRefusalErrorID, ErrorCode::ErrNotOpened);
    } else if (result != 0) {
        NotifyRefused(NotifyType::QueryOrder, result);
        FailQuery(FTD::QueryKind::Order, "", FTD::LocalRefusalErrorID, RefusedRequestError(result).Code);
    }
}

void CTPTrade::OnRspQryExecOrder(CThostFtdcExecOrderField* field, CThostFtdcRspInfoField* rspInfo, int,
                                 bool isLast) {
    AtBoundary("OnRspQryExecOrder", [&] {
        if (IsError(rspInfo)) {
            Notify(NotifyType::QueryOrder, NotifyResult::Failed, {ResponseErrorOf(*rspInfo)});
            FailQuery(FTD::QueryKind::Order, "", *rspInfo);
            return;
        }
        if (field != nullptr) {
            Order order = ConvertExecOrder(*field, IsUtf8());
            std::lock_guard<std::mutex> guard(QueryMutex);
            OrderList.push_back(std::move(order));
        }
        if (isLast) {
            DeliverOrders();
        }
    });
}

void CTPTrade::OnRspQryTrade(CThostFtdcTradeField* field, CThostFtdcRspInfoField* rspInfo, int, bool isLast) {
    AtBoundary("OnRspQryTrade", [&] {
        if (IsError(rspInfo)) {
            Notify(NotifyType::QueryTrade, NotifyResult::Failed, {ResponseErrorOf(*rspInfo)});
            FailQuery(FTD::QueryKind::Trade, "", *rspInfo);
            return;
        }
        if (field != nullptr) {
            TradeOrder trade = ConvertTrade(*field);
            std::lock_guard<std::mutex> guard(QueryMutex);
            TradeList.push_back(std::move(trade));
        }
        if (isLast) {
            DeliverTrades();
        }
    });
}

void CTPTrade::OnRspQryInvestorPosition(CThostFtdcInvestorPositionField* field,
                                        CThostFtdcRspInfoField* rspInfo, int, bool isLast) {
    AtBoundary("OnRspQryInvestorPosition", [&] {
        if (IsError(rspInfo)) {
            Notify(NotifyType::QueryPosition, NotifyResult::Failed, {ResponseErrorOf(*rspInfo)});
            FailQuery(FTD::QueryKind::Position, "", *rspInfo);
            return;
        }
        if (field != nullptr) {
            Position position = ConvertPosition(*field);
            std::lock_guard<std::mutex> guard(QueryMutex);
            PositionList.push_back(std::move(position));
        }
        if (isLast) {
            DeliverPositions();
        }
    });
}

void CTPTrade::OnRspQryTradingAccount(CThostFtdcTradingAccountField* field, CThostFtdcRspInfoField* rspInfo,
                                      int, bool isLast) {
    AtBoundary("OnRspQryTradingAccount", [&] {
        if (!isLast) {
            return;
        }
        if (IsError(rspInfo)) {
            Notify(NotifyType::QueryAccount, NotifyResult::Failed, {ResponseErrorOf(*rspInfo)});
            FailQuery(FTD::QueryKind::Account, "", *rspInfo);
            return;
        }
        if (field == nullptr) {
            NotifyLocalError(NotifyType::QueryAccount, ErrorCode::ErrNullResponce);
            FailQuery(FTD::QueryKind::Account, "", FTD::LocalRefusalErrorID, ErrorCode::ErrNullResponce);
            return;
        }
        DeliverAccount(ConvertAccount(*field));
    });
}

void CTPTrade::OnRspQryInstrument(CThostFtdcInstrumentField* field, CThostFtdcRspInfoField* rspInfo, int,
                                  bool isLast) {
    AtBoundary("OnRspQryInstrument", [&] {
        if (IsError(rspInfo) || field == nullptr) {
            std::string instrumentID;
            {
                std::lock_guard<std::mutex> guard(QueryMutex);
                instrumentID.swap(PendingInstrumentID);
            }
            if (IsError(rspInfo)) {
                Notify(NotifyType::QueryInstrument, NotifyResult::Failed, {ResponseErrorOf(*rspInfo)});
                FailQuery(FTD::QueryKind::Instrument, instrumentID, *rspInfo);
            } else {
                NotifyLocalError(NotifyType::QueryInstrument, ErrorCode::ErrNullResponce);
                FailQuery(FTD::QueryKind::Instrument, instrumentID, FTD::LocalRefusalErrorID,
                          ErrorCode::ErrNullResponce);
            }
            return;
        }
        const std::string instrumentID = FieldText(field->InstrumentID);
        {
            std::lock_guard<std::mutex> guard(QueryMutex);
            if (instrumentID == PendingInstrumentID) {
                InstrumentTable[instrumentID] = ConvertInstrument(*field, IsUtf8());
            }
        }
        if (isLast) {
            PauseChain(RateQueryDelay);
            QueryRate(true);
        }
    });
}

// The follow-up requests of the instrument chain, for PendingInstrumentID.
void CTPTrade::QueryRate(bool margin) {
    const Credentials credentials = GetCredentials();
    std::string instrumentID;
    {
        std::lock_guard<std::mutex> guard(QueryMutex);
        instrumentID = PendingInstrumentID;
    }
    const int result = SendFollowUp([&] {
        if (margin) {
            CThostFtdcQryInstrumentMarginRateField request{};
            CopyText(request.BrokerID, credentials.BrokerID);
            CopyText(request.InvestorID, credentials.UserID);
            CopyText(request.InstrumentID, instrumentID);
            request.HedgeFlag = '1'; // speculation
            return CallApi([&](CThostFtdcTraderApi& api) {
                return api.ReqQryInstrumentMarginRate(&request, NextRequestID());
            });
        }
        CThostFtdcQryInstrumentCommissionRateField request{};
        CopyText(request.BrokerID, credentials.BrokerID);
        CopyText(request.InvestorID, credentials.UserID);
        CopyText(request.InstrumentID, instrumentID);
        return CallApi([&](CThostFtdcTraderApi& api) {
            return api.ReqQryInstrumentCommissionRate(&request, NextRequestID());
        });
    });
    if (result == 0) {
        return;
    }
    AbortInstrumentChain();
    if (result == FollowUpNotOpened) {
        NotifyLocalError(NotifyType::QueryInstrument, ErrorCode::ErrNotOpened);
        FailQuery(FTD::QueryKind::Instrument, instrumentID, FTD::LocalRefusalErrorID,
                  ErrorCode::ErrNotOpened);
    } else {
        NotifyRefused(NotifyType::QueryInstrument, result);
        FailQuery(FTD::QueryKind::Instrument, instrumentID, FTD::LocalRefusalErrorID,
                  RefusedRequestError(result).Code);
    }
}

// A stopped chain keeps its guard until the next Open, but none of its
// instruments: they must not reach the next query's answer.
void CTPTrade::AbortInstrumentChain() {
    std::lock_guard<std::mutex> guard(QueryMutex);
    InstrumentTable.clear();
}

void CTPTrade::OnRspQryInstrumentMarginRate(CThostFtdcInstrumentMarginRateField* field,
                                            CThostFtdcRspInfoField* rspInfo, int, bool isLast) {
    AtBoundary("OnRspQryInstrumentMarginRate", [&] {
        if (IsError(rspInfo)) {
            Notify(NotifyType::QueryMarginRate, NotifyResult::Failed, {ResponseErrorOf(*rspInfo)});
        }
        if (field == nullptr) {
            NotifyLocalError(NotifyType::QueryMarginRate, ErrorCode::ErrNullResponce);
        } else {
            const std::string instrumentID = FieldText(field->InstrumentID);
            std::lock_guard<std::mutex> guard(QueryMutex);
            const auto entry = InstrumentTable.find(instrumentID);
            if (entry != InstrumentTable.end() && instrumentID == PendingInstrumentID) {
                MergeMarginRate(entry->second, *field);
            }
        }
        if (isLast) {
            PauseChain(RateQueryDelay);
            QueryRate(false);
        }
    });
}

void CTPTrade::OnRspQryInstrumentCommissionRate(CThostFtdcInstrumentCommissionRateField* field,
                                                CThostFtdcRspInfoField* rspInfo, int, bool isLast) {
    AtBoundary("OnRspQryInstrumentCommissionRate", [&] {
        if (IsError(rspInfo)) {
            Notify(NotifyType::QueryCommissionRate, NotifyResult::Failed, {ResponseErrorOf(*rspInfo)});
        }
        if (field == nullptr) {
            NotifyLocalError(NotifyType::QueryCommissionRate, ErrorCode::ErrNullResponce);
        } else {
            // A rate given for a product code applies to every instrument of it;
            // an empty code applies to all.
            const std::string prefix = FieldText(field->InstrumentID);
            std::lock_guard<std::mutex> guard(QueryMutex);
            for (auto& entry : InstrumentTable) {
                if (entry.first.compare(0, prefix.size(), prefix) == 0) {
                    MergeCommissionRate(entry.second, *field);
                }
            }
        }
        if (isLast) {
            PauseChain(RateQueryDelay);
            DeliverInstruments();
        }
    });
}

// ---------------------------------------------------------------- deliveries

template <typename Record>
void CTPTrade::DeliverList(std::vector<Record>& pending, FTD::QueryKind kind, int type,
                           void (TradeListener::*toListener)(const std::vector<Record>&),
                           void (FTD::FTDTradeProxyServer::*toProxy)(const std::vector<Record>&)) {
    std::vector<Record> records;
    {
        std::lock_guard<std::mutex> guard(QueryMutex);
        records.swap(pending);
    }
    Notify(type, NotifyResult::Success);
    Listener.Call([&](TradeListener& listener) { (listener.*toListener)(records); });
    if (ProxyServer) {
        (ProxyServer.get()->*toProxy)(records);
    }
    CompleteQuery(kind);
}

void CTPTrade::DeliverOrders() {
    DeliverList(OrderList, FTD::QueryKind::Order, NotifyType::QueryOrder, &TradeListener::OnQueryOrder,
                &FTD::FTDTradeProxyServer::OnQueryOrder);
}

void CTPTrade::DeliverTrades() {
    DeliverList(TradeList, FTD::QueryKind::Trade, NotifyType::QueryTrade, &TradeListener::OnQueryTrade,
                &FTD::FTDTradeProxyServer::OnQueryTrade);
}

void CTPTrade::DeliverPositions() {
    DeliverList(PositionList, FTD::QueryKind::Position, NotifyType::QueryPosition,
                &TradeListener::OnQueryPosition, &FTD::FTDTradeProxyServer::OnQueryPosition);
}

void CTPTrade::DeliverInstruments() {
    std::vector<Instrument> instruments;
    std::string instrumentID;
    {
        std::lock_guard<std::mutex> guard(QueryMutex);
        instruments.reserve(InstrumentTable.size());
        for (auto& entry : InstrumentTable) {
            instruments.push_back(std::move(entry.second));
        }
        InstrumentTable.clear();
        instrumentID.swap(PendingInstrumentID);
    }
    Notify(NotifyType::QueryInstrument, NotifyResult::Success);
    Listener.Call([&](TradeListener& listener) { listener.OnQueryInstrument(instruments); });
    if (ProxyServer) {
        ProxyServer->OnQueryInstrument(instruments, instrumentID);
    }
    CompleteQuery(FTD::QueryKind::Instrument);
}

void CTPTrade::DeliverAccount(const Account& account) {
    Notify(NotifyType::QueryAccount, NotifyResult::Success);
    Listener.Call([&](TradeListener& listener) { listener.OnQueryAccount(account); });
    if (ProxyServer) {
        ProxyServer->OnQueryAccount(account);
    }
    CompleteQuery(FTD::QueryKind::Account);
}

void CTPTrade::DeliverRefusal(const Order& order, const CThostFtdcRspInfoField* rspInfo) {
    Listener.Call([&](TradeListener& listener) { listener.OnOrderUpdate(order); });
    if (ProxyServer) {
        ProxyServer->OnOrderAction(order, IsError(rspInfo) ? rspInfo->ErrorID : 0);
    }
}

void CTPTrade::DeliverOrderReturn(const Order& order) {
    Listener.Call([&](TradeListener& listener) { listener.OnOrderUpdate(order); });
    if (ProxyServer) {
        ProxyServer->OnOrderReturn(order);
    }
}

void CTPTrade::DeliverTradeReturn(const TradeOrder& trade) {
    Listener.Call([&](TradeListener& listener) { listener.OnTradeOrderUpdate(trade); });
    if (ProxyServer) {
        ProxyServer->OnTradeReturn(trade);
    }
}

// ---------------------------------------------------------------- orders

void CTPTrade::OrderAction(Order& order) {
    AtBoundary("CTPTrade::OrderAction", [&] { RunOrderAction(order, nullptr); });
}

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

std::vector<ErrorInfo> CTPTrade::RunOrderAction(Order& order, const BeforeSending& beforeSending) {
    if (!IsOpenedState()) {
        return RefuseOrderAction({LocalError(ErrorCode::ErrNotOpened)});
    }
    if (order.OrderType != 0) {
        return RefuseOrderAction({LocalError(ErrorCode::ErrOrderType)});
    }
    switch (order.ActionType) {
    case ActionType::Insert:
        return InsertOrder(order, beforeSending);
    case ActionType::Modify:
    case ActionType::Cancel:
        return ActOnOrder(order, beforeSending);
    default:
        return RefuseOrderAction({LocalError(ErrorCode::ErrActionType)});
    }
}

std::vector<ErrorInfo> CTPTrade::RefuseOrderAction(std::vector<ErrorInfo> errors) {
    Notify(NotifyType::OrderAction, NotifyResult::Failed, errors);
    return errors;
}

std::vector<ErrorInfo> CTPTrade::InsertOrder(Order& order, const BeforeSending& beforeSending) {
    std::vector<ErrorInfo> errors;
    if (order.InstrumentID.empty()) {
        errors.push_back(LocalError(ErrorCode::ErrInstrumentID));
    }
    if (UnsetDouble(order.Price)) {
        errors.push_back(LocalError(ErrorCode::ErrPrice));
    }
    if (order.Volume == UnsetInt64) {
        errors.push_back(LocalError(ErrorCode::ErrVolume));
    }
    if (!errors.empty()) {
        return RefuseOrderAction(std::move(errors));
    }
    // One fetch-add: concurrent callers never share a reference.
    order.OrderRef = std::to_string(TakeNext(MaxOrderRef));
    order.FrontID = FrontID.load();
    order.SessionID = SessionID.load();
    order.NoTradedVolume = order.Volume;

    const Credentials credentials = GetCredentials();
    CThostFtdcInputOrderField request{};
    FTD::FillInputOrder(request, order, order.OrderRef);
    CopyText(request.BrokerID, credentials.BrokerID);
    CopyText(request.InvestorID, credentials.UserID);
    if (beforeSending) {
        beforeSending(order);
    }
    const int result =
        CallApi([&](CThostFtdcTraderApi& api) { return api.ReqOrderInsert(&request, NextRequestID()); });
    if (result != 0) {
        return RefuseOrderAction({RefusedRequestError(result)});
    }
    Listener.Call([&](TradeListener& listener) { listener.OnOrderUpdate(order); });
    return {};
}

std::vector<ErrorInfo> CTPTrade::ActOnOrder(const Order& order, const BeforeSending& beforeSending) {
    std::vector<ErrorInfo> errors;
    if (order.InstrumentID.empty()) {
        errors.push_back(LocalError(ErrorCode::ErrInstrumentID));
    }
    if (order.OrderRef.empty()) {
        errors.push_back(LocalError(ErrorCode::ErrOrderRef));
    }
    if (order.OrderID.empty()) {
        errors.push_back(LocalError(ErrorCode::ErrOrderID));
    }
    if (UnsetDouble(order.Price)) {
        errors.push_back(LocalError(ErrorCode::ErrPrice));
    }
    if (order.FrontID == UnsetInt64) {
        errors.push_back(LocalError(ErrorCode::ErrFrontID));
    }
    if (order.SessionID == UnsetInt64) {
        errors.push_back(LocalError(ErrorCode::ErrSessionID));
    }
    if (!errors.empty()) {
        return RefuseOrderAction(std::move(errors));
    }
    const Credentials credentials = GetCredentials();
    CThostFtdcInputOrderActionField request{};
    CopyText(request.BrokerID, credentials.BrokerID);
    CopyText(request.InvestorID, credentials.UserID);
    FTD::FillOrderAction(request, order, order.OrderRef);
    if (beforeSending) {
        beforeSending(order);
    }
    const int result =
        CallApi([&](CThostFtdcTraderApi& api) { return api.ReqOrderAction(&request, NextRequestID()); });
    if (result != 0) {
        return RefuseOrderAction({RefusedRequestError(result)});
    }
    return {};
}

void CTPTrade::OnRspOrderInsert(CThostFtdcInputOrderField* field, CThostFtdcRspInfoField* rspInfo, int,
                                bool isLast) {
    AtBoundary("OnRspOrderInsert", [&] {
        if (!isLast) {
            return;
        }
        if (IsError(rspInfo)) {
            Notify(NotifyType::OrderAction, NotifyResult::Failed, {ResponseErrorOf(*rspInfo)});
        }
        if (field == nullptr) {
            NotifyLocalError(NotifyType::OrderAction, ErrorCode::ErrNullResponce);
            return;
        }
        DeliverRefusal(ConvertInputOrder(*field, rspInfo, FrontID.load(), SessionID.load(), IsUtf8()),
                       rspInfo);
    });
}

void CTPTrade::OnRspOrderAction(CThostFtdcInputOrderActionField* field, CThostFtdcRspInfoField* rspInfo, int,
                                bool isLast) {
    AtBoundary("OnRspOrderAction", [&] {
        if (!isLast) {
            return;
        }
        if (IsError(rspInfo)) {
            Notify(NotifyType::OrderAction, NotifyResult::Failed, {ResponseErrorOf(*rspInfo)});
        }
        if (field == nullptr) {
            NotifyLocalError(NotifyType::OrderAction, ErrorCode::ErrNullResponce);
            return;
        }
        DeliverRefusal(ConvertInputOrderAction(*field, rspInfo, IsUtf8()), rspInfo);
    });
}

void CTPTrade::OnRspExecOrderInsert(CThostFtdcInputExecOrderField* field, CThostFtdcRspInfoField* rspInfo,
                                    int, bool isLast) {
    AtBoundary("OnRspExecOrderInsert", [&] {
        if (!isLast) {
            return;
        }
        if (IsError(rspInfo)) {
            Notify(NotifyType::OrderAction, NotifyResult::Failed, {ResponseErrorOf(*rspInfo)});
            return;
        }
        if (field == nullptr) {
            NotifyLocalError(NotifyType::OrderAction, ErrorCode::ErrNullResponce);
            return;
        }
        Notify(NotifyType::OrderAction, NotifyResult::Failed);
        Listener.Call([&](TradeListener& listener) {
            listener.OnOrderUpdate(ConvertInputExecOrder(*field, rspInfo, IsUtf8()));
        });
    });
}

// ---------------------------------------------------------------- returns

void CTPTrade::OnRtnOrder(CThostFtdcOrderField* field) {
    AtBoundary("OnRtnOrder", [&] {
        if (field != nullptr) {
            DeliverOrderReturn(ConvertOrder(*field, IsUtf8()));
        }
    });
}

void CTPTrade::OnRtnExecOrder(CThostFtdcExecOrderField* field) {
    AtBoundary("OnRtnExecOrder", [&] {
        if (field != nullptr) {
            DeliverOrderReturn(ConvertExecOrder(*field, IsUtf8()));
        }
    });
}

void CTPTrade::OnRtnTrade(CThostFtdcTradeField* field) {
    AtBoundary("OnRtnTrade", [&] {
        if (field != nullptr) {
            DeliverTradeReturn(ConvertTrade(*field));
        }
    });
}

void CTPTrade::OnRtnInstrumentStatus(CThostFtdcInstrumentStatusField* field) {
    AtBoundary("OnRtnInstrumentStatus", [&] {
        if (field == nullptr) {
            return;
        }
        Notify(NotifyType::InstrumentStatus, NotifyResult::Failed,
               {ErrorInfo(FieldText(field->InstrumentID),
                          std::to_string(Codes::ReadInstrumentStatus(field->InstrumentStatus)))});
    });
}

} // namespace TradeApi
} // namespace Tesmora
