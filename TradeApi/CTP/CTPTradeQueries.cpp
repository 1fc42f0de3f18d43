// Queries of orders, trades, positions and the account: the host's, sent at once or paced, the proxy's,
// paced, and their deliveries.
#include "TradeApi/CTP/CTPTrade.h"

#include "TradeApi/CTP/CTPConversions.h"
#include "TradeApi/CTP/HostTexts.h"

namespace Tesmora {
namespace TradeApi {

namespace {

int NotifyTypeOf(FTD::QueryKind kind) {
    // The host never asks for statements: their failures are nobody's notification.
    static const int types[] = {NotifyType::QueryOrder,      NotifyType::QueryTrade,
                                NotifyType::QueryPosition,   NotifyType::QueryAccount,
                                NotifyType::QueryInstrument, NotifyType::Error};
    static_assert(sizeof types / sizeof types[0] == FTD::QueryKindCount, "a type for every kind");
    return types[int(kind)];
}

} // namespace

void CTPTrade::DropQueryDemands() {
    QueryPacer* pacer = PacerPointer.load();
    if (pacer == nullptr) {
        return;
    }
    for (const QueryPacer::Dropped& dropped : pacer->DropAll()) {
        if (ProxyServer) {
            ProxyServer->OnQueryFailed(dropped.QueryKind, "", FTD::LocalRefusalErrorID,
                                       ErrorCode::ErrNotOpened);
        }
        if (dropped.Host) {
            NotifyLocalError(NotifyTypeOf(dropped.QueryKind), ErrorCode::ErrNotOpened);
        }
    }
}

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

void CTPTrade::HostQuery(FTD::QueryKind kind, const QueryParams& params) {
    const int type = NotifyTypeOf(kind);
    if (!CheckOpened(type)) {
        return;
    }
    if (QueueHostQueries.load()) {
        if (!Pacer().Demand(kind, params, true)) {
            NotifyLocalError(type, ErrorCode::ErrNotOpened);
        }
        return;
    }
    // Beside a query of the kind that the pacer has under way or waiting, the
    // answers of the two would mix; the front would most likely refuse it for
    // its pace anyway.
    QueryPacer* pacer = PacerPointer.load();
    if (kind != FTD::QueryKind::Instrument && pacer != nullptr && pacer->Busy(kind)) {
        NotifyLocalError(type, ErrorCode::ErrTooManyRequests);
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

QueryPacer& CTPTrade::Pacer() {
    std::lock_guard<std::mutex> guard(PacerMutex);
    if (!PacerOwner) {
        PacerOwner = std::make_unique<QueryPacer>(
            Allowance,
            [this](FTD::QueryKind kind, const QueryParams& params) { return SendQuery(kind, params); },
            [this] { return IsOpenedState(); },
            [this](FTD::QueryKind kind, bool host) {
                if (host) {
                    NotifyLocalError(NotifyTypeOf(kind), ErrorCode::ErrUndefined);
                }
                FailQuery(kind, "", FTD::LocalRefusalErrorID, ErrorCode::ErrUndefined);
            });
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
    case FTD::QueryKind::Settlement: {
        CThostFtdcQrySettlementInfoField request{};
        CopyText(request.BrokerID, credentials.BrokerID);
        CopyText(request.InvestorID, credentials.UserID);
        CopyText(request.TradingDay, FTD::SettlementDayOf(params));
        {
            std::lock_guard<std::mutex> guard(QueryMutex);
            PendingSettlementDay = FTD::SettlementDayOf(params);
            SettlementParts.clear();
        }
        return CallApi(
            [&](CThostFtdcTraderApi& api) { return api.ReqQrySettlementInfo(&request, NextRequestID()); });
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
    CompleteQuery(kind);
    if (ProxyServer) {
        ProxyServer->OnQueryFailed(kind, instrumentID, errorID, message);
    }
}

void CTPTrade::FailQuery(FTD::QueryKind kind, const std::string& instrumentID,
                         const CThostFtdcRspInfoField& rspInfo) {
    FailQuery(kind, instrumentID, rspInfo.ErrorID, FieldText(rspInfo.ErrorMsg));
}

template <typename Field, typename Record, typename Convert>
bool CTPTrade::GatherRow(FTD::QueryKind kind, const Field* field, const CThostFtdcRspInfoField* rspInfo,
                         std::vector<Record>& list, Convert convert) {
    if (IsError(rspInfo)) {
        Notify(NotifyTypeOf(kind), NotifyResult::Failed, {ResponseErrorOf(*rspInfo)});
        FailQuery(kind, "", *rspInfo);
        return false;
    }
    if (field != nullptr) {
        Record row = convert(*field);
        std::lock_guard<std::mutex> guard(QueryMutex);
        list.push_back(std::move(row));
    }
    return true;
}

void CTPTrade::FailFollowUp(FTD::QueryKind kind, const std::string& instrumentID, int result) {
    if (result == FollowUpNotOpened) {
        NotifyLocalError(NotifyTypeOf(kind), ErrorCode::ErrNotOpened);
        FailQuery(kind, instrumentID, FTD::LocalRefusalErrorID, ErrorCode::ErrNotOpened);
    } else {
        NotifyRefused(NotifyTypeOf(kind), result);
        FailQuery(kind, instrumentID, FTD::LocalRefusalErrorID, RefusedRequestError(result).Code);
    }
}

void CTPTrade::OnRspQryOrder(CThostFtdcOrderField* field, CThostFtdcRspInfoField* rspInfo, int, bool isLast) {
    AtBoundary("OnRspQryOrder", [&] {
        if (!GatherRow(FTD::QueryKind::Order, field, rspInfo, OrderList,
                       [&](const auto& row) { return ConvertOrder(row, false); })) {
            return;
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
    if (result != 0) {
        FailFollowUp(FTD::QueryKind::Order, "", result);
    }
}

void CTPTrade::OnRspQryExecOrder(CThostFtdcExecOrderField* field, CThostFtdcRspInfoField* rspInfo, int,
                                 bool isLast) {
    AtBoundary("OnRspQryExecOrder", [&] {
        if (!GatherRow(FTD::QueryKind::Order, field, rspInfo, OrderList,
                       [&](const auto& row) { return ConvertExecOrder(row, false); })) {
            return;
        }
        if (isLast) {
            DeliverOrders();
        }
    });
}

void CTPTrade::OnRspQryTrade(CThostFtdcTradeField* field, CThostFtdcRspInfoField* rspInfo, int, bool isLast) {
    AtBoundary("OnRspQryTrade", [&] {
        if (!GatherRow(FTD::QueryKind::Trade, field, rspInfo, TradeList,
                       [&](const auto& row) { return ConvertTrade(row); })) {
            return;
        }
        if (isLast) {
            DeliverTrades();
        }
    });
}

void CTPTrade::OnRspQryInvestorPosition(CThostFtdcInvestorPositionField* field,
                                        CThostFtdcRspInfoField* rspInfo, int, bool isLast) {
    AtBoundary("OnRspQryInvestorPosition", [&] {
        if (!GatherRow(FTD::QueryKind::Position, field, rspInfo, PositionList,
                       [&](const auto& row) { return ConvertPosition(row); })) {
            return;
        }
        if (isLast) {
            DeliverPositions();
        }
    });
}

// Only downstream programs ask for statements: the parts go to the proxy as
// the front sent them, GBK included.
void CTPTrade::OnRspQrySettlementInfo(CThostFtdcSettlementInfoField* field, CThostFtdcRspInfoField* rspInfo,
                                      int, bool isLast) {
    AtBoundary("OnRspQrySettlementInfo", [&] {
        std::string tradingDay;
        std::vector<FTD::SettlementInfoField> parts;
        {
            std::lock_guard<std::mutex> guard(QueryMutex);
            if (field != nullptr && !IsError(rspInfo)) {
                FTD::SettlementInfoField part{};
                CopyText(part.TradingDay, FieldText(field->TradingDay));
                part.SettlementID = field->SettlementID;
                CopyText(part.BrokerID, FieldText(field->BrokerID));
                CopyText(part.InvestorID, FieldText(field->InvestorID));
                part.SequenceNo = field->SequenceNo;
                CopyText(part.Content, FieldText(field->Content));
                SettlementParts.push_back(part);
            }
            if (!isLast && !IsError(rspInfo)) {
                return;
            }
            tradingDay = PendingSettlementDay;
            parts.swap(SettlementParts);
        }
        if (IsError(rspInfo)) {
            FailQuery(FTD::QueryKind::Settlement, tradingDay, *rspInfo);
            return;
        }
        CompleteQuery(FTD::QueryKind::Settlement);
        if (ProxyServer) {
            ProxyServer->OnSettlementInfo(tradingDay, parts);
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
    CompleteQuery(kind);
    Notify(type, NotifyResult::Success);
    WithHostTexts(records, IsUtf8(),
                  [&] { Listener.Call([&](TradeListener& listener) { (listener.*toListener)(records); }); });
    if (ProxyServer) {
        (ProxyServer.get()->*toProxy)(records);
    }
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

void CTPTrade::DeliverAccount(const Account& account) {
    CompleteQuery(FTD::QueryKind::Account);
    Notify(NotifyType::QueryAccount, NotifyResult::Success);
    Listener.Call([&](TradeListener& listener) { listener.OnQueryAccount(account); });
    if (ProxyServer) {
        ProxyServer->OnQueryAccount(account);
    }
}

} // namespace TradeApi
} // namespace Tesmora
