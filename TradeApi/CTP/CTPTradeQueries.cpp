// Queries of orders, trades, positions and the account: the host's, sent at once or paced, the proxy's,
// paced, and their deliveries.
#include "TradeApi/CTP/CTPTrade.h"

#include "TradeApi/CTP/CTPConversions.h"
#include "TradeApi/CTP/HostTexts.h"

namespace Tesmora {
namespace TradeApi {

namespace {

// Maps a query kind to the host notification type. The entries follow the kinds' numeric order,
// and the assert checks only their number, so adding a kind means adding its entry in the same
// place.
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
    {
        // The API is gone: rows it gathered for a query cut off must not
        // reach the next query's answer.
        std::lock_guard<std::mutex> guard(QueryMutex);
        // Every kind is cleared, including the instrument chain's table and pending ID.
        for (int kind = 0; kind < FTD::QueryKindCount; ++kind) {
            ClearGatheredLocked(FTD::QueryKind(kind));
        }
    }
    QueryPacer* pacer = PacerPointer.load();
    if (pacer == nullptr) {
        return;
    }
    // Each dropped query is failed to the proxy with its own filter. The host is notified only for
    // the queries it asked for itself.
    for (const QueryPacer::Ended& dropped : pacer->DropAll()) {
        if (ProxyServer) {
            ProxyServer->OnQueryFailed(dropped.QueryKind, dropped.Filter, FTD::LocalRefusalErrorID,
                                       ErrorCode::ErrNotOpened);
        }
        if (dropped.Host) {
            NotifyLocalError(NotifyTypeOf(dropped.QueryKind), ErrorCode::ErrNotOpened);
        }
    }
}

// A false result has already notified ErrNotOpened under the given type.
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
    // When host queries are queued, they wait in the pacer like the proxy's. Accepted says nothing
    // now, and the answer is delivered later through the usual callbacks.
    if (QueueHostQueries.load()) {
        const QueryPacer::Verdict verdict = Pacer().Demand(kind, params, QueryPacer::HostAsker);
        if (verdict == QueryPacer::Verdict::Closed) {
            NotifyLocalError(type, ErrorCode::ErrNotOpened);
        } else if (verdict == QueryPacer::Verdict::Full) {
            NotifyLocalError(type, ErrorCode::ErrTooManyRequests);
        }
        return;
    }
    // Beside a query of the kind that the pacer has under way or waiting, the
    // answers of the two would mix; the front would most likely refuse it for
    // its pace anyway.
    const int result = Pacer().SendNow(kind, params);
    if (result == QueryPacer::Busy) {
        NotifyLocalError(type, ErrorCode::ErrTooManyRequests);
    } else if (result == QueryPacer::Closed) {
        NotifyLocalError(type, ErrorCode::ErrNotOpened);
    } else if (result != 0) {
        NotifyRefused(type, result);
    }
}

// Created on first use under PacerMutex. PacerPointer is published only after construction, so
// readers that never create a pacer see null until then. The pacer sends through SendQuery, checks
// IsOpenedState and reports failures to OnPacerFailure.
QueryPacer& CTPTrade::Pacer() {
    std::lock_guard<std::mutex> guard(PacerMutex);
    if (!PacerOwner) {
        PacerOwner = std::make_unique<QueryPacer>(
            Allowance,
            [this](FTD::QueryKind kind, const QueryParams& params) { return SendQuery(kind, params); },
            [this] { return IsOpenedState(); },
            [this](const QueryPacer::Ended& ended, QueryPacer::Failure failure) {
                OnPacerFailure(ended, failure);
            });
        PacerPointer.store(PacerOwner.get());
    }
    return *PacerOwner;
}

void CTPTrade::OnPacerFailure(const QueryPacer::Ended& ended, QueryPacer::Failure failure) {
    {
        std::lock_guard<std::mutex> guard(QueryMutex);
        // The latest request ID sent for this kind. It is 0 when none is recorded.
        const int requestID = SentRequests[int(ended.QueryKind)];
        // Only deadline failures are remembered. insert().second is false for an ID already held,
        // which keeps the ID out of the queue a second time.
        if (failure == QueryPacer::Failure::DeadlinePassed && requestID != 0 &&
            GivenUpIDs.insert(requestID).second) {
            GivenUpOrder.push_back(requestID);
            // Bounded first in, first out. When MaxGivenUp is exceeded, the oldest ID is
            // forgotten, and a very late answer to it would pass the give-up check again.
            if (GivenUpOrder.size() > MaxGivenUp) {
                GivenUpIDs.erase(GivenUpOrder.front());
                GivenUpOrder.pop_front();
            }
        }
        // Rows gathered before the failure are cleared, so a later query does not deliver them.
        ClearGatheredLocked(ended.QueryKind);
    }
    AskAgainForRisk(ended);
    // A passed deadline reports a query timeout. Any other failure reports an undefined error.
    const char* error =
        failure == QueryPacer::Failure::DeadlinePassed ? ErrorCode::ErrQueryTimeout : ErrorCode::ErrUndefined;
    if (ended.Host) {
        NotifyLocalError(NotifyTypeOf(ended.QueryKind), error);
    }
    if (ProxyServer) {
        ProxyServer->OnQueryFailed(ended.QueryKind, ended.Filter, FTD::LocalRefusalErrorID, error);
    }
}

void CTPTrade::ClearGatheredLocked(FTD::QueryKind kind) {
    switch (kind) {
    case FTD::QueryKind::Order:
        OrderList.clear();
        break;
    case FTD::QueryKind::Trade:
        TradeList.clear();
        break;
    case FTD::QueryKind::Position:
        PositionList.clear();
        break;
    case FTD::QueryKind::Account:
        // Nothing is gathered for the account: it is delivered from the last answer alone.
        break;
    case FTD::QueryKind::Instrument:
        InstrumentTable.clear();
        PendingInstrumentID.clear();
        break;
    case FTD::QueryKind::Settlement:
        SettlementParts.clear();
        break;
    }
}

// One error answers a whole request: whether it is the last of its answers tells nothing more.
void CTPTrade::OnRspError(CThostFtdcRspInfoField* rspInfo, int requestID, bool /*isLast*/) {
    AtBoundary("OnRspError", [&] {
        if (!IsError(rspInfo)) {
            return;
        }
        int kind = 0;
        {
            std::lock_guard<std::mutex> guard(QueryMutex);
            // Finds the kind whose last request carries this ID. The loop ends with QueryKindCount
            // when none does.
            while (kind < FTD::QueryKindCount && SentRequests[kind] != requestID) {
                ++kind;
            }
        }
        QueryParams filter;
        QueryPacer* pacer = PacerPointer.load();
        // An ID of 0, an unknown ID, no pacer, or a kind with no query under way all mean the
        // error belongs to no query. It then goes out as a general Error notification.
        if (requestID == 0 || kind == FTD::QueryKindCount || pacer == nullptr ||
            !pacer->FlightFilter(FTD::QueryKind(kind), filter)) {
            Notify(NotifyType::Error, NotifyResult::Failed, {ResponseErrorOf(*rspInfo)});
            return;
        }
        // The front's answer to a query under way: that query failed.
        {
            std::lock_guard<std::mutex> guard(QueryMutex);
            ClearGatheredLocked(FTD::QueryKind(kind));
        }
        Notify(NotifyTypeOf(FTD::QueryKind(kind)), NotifyResult::Failed, {ResponseErrorOf(*rspInfo)});
        FailQuery(FTD::QueryKind(kind), *rspInfo);
    });
}

int CTPTrade::SendQueryRequest(FTD::QueryKind kind,
                               const std::function<int(CThostFtdcTraderApi&, int)>& send) {
    // The ID is taken before the send, so it can be recorded first.
    const int requestID = NextRequestID();
    {
        // Known before the request goes: its answer may come before the call returns.
        std::lock_guard<std::mutex> guard(QueryMutex);
        SentRequests[int(kind)] = requestID;
    }
    // SentRequests keeps the ID even when the API refuses the send.
    return CallApi([&](CThostFtdcTraderApi& api) { return send(api, requestID); });
}

int CTPTrade::SendQuery(FTD::QueryKind kind, const QueryParams& params) {
    const Credentials credentials = GetCredentials();
    switch (kind) {
    case FTD::QueryKind::Order: {
        CThostFtdcQryOrderField request{};
        CopyText(request.BrokerID, credentials.BrokerID);
        CopyText(request.InvestorID, credentials.UserID);
        // Empty filter fields are copied as empty, and the front then applies no filter for them.
        CopyText(request.ExchangeID, params.ExchangeID);
        CopyText(request.InstrumentID, params.InstrumentID);
        return SendQueryRequest(
            kind, [&](CThostFtdcTraderApi& api, int id) { return api.ReqQryOrder(&request, id); });
    }
    case FTD::QueryKind::Trade: {
        CThostFtdcQryTradeField request{};
        CopyText(request.BrokerID, credentials.BrokerID);
        CopyText(request.InvestorID, credentials.UserID);
        CopyText(request.ExchangeID, params.ExchangeID);
        CopyText(request.InstrumentID, params.InstrumentID);
        return SendQueryRequest(
            kind, [&](CThostFtdcTraderApi& api, int id) { return api.ReqQryTrade(&request, id); });
    }
    case FTD::QueryKind::Position: {
        CThostFtdcQryInvestorPositionField request{};
        CopyText(request.BrokerID, credentials.BrokerID);
        CopyText(request.InvestorID, credentials.UserID);
        CopyText(request.InstrumentID, params.InstrumentID);
        return SendQueryRequest(
            kind, [&](CThostFtdcTraderApi& api, int id) { return api.ReqQryInvestorPosition(&request, id); });
    }
    case FTD::QueryKind::Account: {
        CThostFtdcQryTradingAccountField request{};
        CopyText(request.BrokerID, credentials.BrokerID);
        CopyText(request.InvestorID, credentials.UserID);
        return SendQueryRequest(
            kind, [&](CThostFtdcTraderApi& api, int id) { return api.ReqQryTradingAccount(&request, id); });
    }
    case FTD::QueryKind::Settlement: {
        CThostFtdcQrySettlementInfoField request{};
        CopyText(request.BrokerID, credentials.BrokerID);
        CopyText(request.InvestorID, credentials.UserID);
        CopyText(request.TradingDay, FTD::SettlementDayOf(params));
        {
            std::lock_guard<std::mutex> guard(QueryMutex);
            // Cleared before the send, so parts of an earlier statement cannot mix into this one.
            SettlementParts.clear();
        }
        return SendQueryRequest(
            kind, [&](CThostFtdcTraderApi& api, int id) { return api.ReqQrySettlementInfo(&request, id); });
    }
    case FTD::QueryKind::Instrument:
        // The instrument query leaves the switch and starts its chain below.
        break;
    }
    // One instrument chain at a time: the pacer sends none beside another.
    {
        std::lock_guard<std::mutex> guard(QueryMutex);
        // Resets the chain before the request goes. The rows and the rate steps match against this
        // ID.
        PendingInstrumentID = params.InstrumentID;
        InstrumentTable.clear();
    }
    CThostFtdcQryInstrumentField request{};
    // Only the instrument ID is sent. An empty ID asks for every instrument.
    CopyText(request.InstrumentID, params.InstrumentID);
    return SendQueryRequest(
        kind, [&](CThostFtdcTraderApi& api, int id) { return api.ReqQryInstrument(&request, id); });
}

bool CTPTrade::FollowUpSent(FTD::QueryKind kind, int result) {
    // Only -3 reports the request as not sent. Every other result counts as sent, and a nonzero
    // one ends the query here.
    if (result == -3) {
        return false;
    }
    if (result != 0) {
        if (kind == FTD::QueryKind::Instrument) {
            // The instrument chain's table and pending ID are cleared, so the next chain can
            // start.
            AbortInstrumentChain();
        }
        NotifyRefused(NotifyTypeOf(kind), result);
        // The proxy hears of the refusal through FailQuery, with the local refusal ErrorID and the
        // refused request's error code.
        FailQuery(kind, FTD::LocalRefusalErrorID, RefusedRequestError(result).Code);
    }
    return true;
}

QueryPacer::Completion CTPTrade::CompleteQuery(FTD::QueryKind kind, QueryPacer::Ended& ended) {
    return Pacer().Complete(kind, ended);
}

void CTPTrade::FailQuery(FTD::QueryKind kind, int errorID, const std::string& message) {
    QueryPacer::Ended ended;
    // An abandoned query reports nothing to the proxy. Callers notify the host themselves before
    // they call this.
    if (CompleteQuery(kind, ended) == QueryPacer::Completion::Abandoned) {
        return;
    }
    AskAgainForRisk(ended);
    if (ProxyServer) {
        ProxyServer->OnQueryFailed(kind, ended.Filter, errorID, message);
    }
}

void CTPTrade::FailQuery(FTD::QueryKind kind, const CThostFtdcRspInfoField& rspInfo) {
    // Passes on the front's own ErrorID and message.
    FailQuery(kind, rspInfo.ErrorID, FieldText(rspInfo.ErrorMsg));
}

template <typename Field, typename Record, typename Convert>
bool CTPTrade::GatherRow(FTD::QueryKind kind, int requestID, const Field* field,
                         const CThostFtdcRspInfoField* rspInfo, std::vector<Record>& list, Convert convert) {
    {
        std::lock_guard<std::mutex> guard(QueryMutex);
        // Answers to a request given up after its deadline are dropped before they are converted.
        if (GivenUpLocked(requestID)) {
            return false;
        }
    }
    // An error fails the whole query. The caller gets false and delivers nothing.
    if (IsError(rspInfo)) {
        Notify(NotifyTypeOf(kind), NotifyResult::Failed, {ResponseErrorOf(*rspInfo)});
        FailQuery(kind, *rspInfo);
        return false;
    }
    // A null record without an error adds nothing and still returns true. A query with no matches,
    // answered by one null last record, therefore delivers an empty list.
    if (field != nullptr) {
        Record row = convert(*field);
        std::lock_guard<std::mutex> guard(QueryMutex);
        // Checked again with the row: the deadline may have passed meanwhile.
        if (GivenUpLocked(requestID)) {
            return false;
        }
        list.push_back(std::move(row));
    }
    return true;
}

void CTPTrade::OnRspQryOrder(CThostFtdcOrderField* field, CThostFtdcRspInfoField* rspInfo, int requestID,
                             bool isLast) {
    AtBoundary("OnRspQryOrder", [&] {
        if (!GatherRow(FTD::QueryKind::Order, requestID, field, rspInfo, OrderList,
                       [&](const auto& row) { return ConvertOrder(row, false); })) {
            return;
        }
        if (!isLast) {
            return;
        }
        // With no last order to take a filter from, the orders are delivered without the exercise
        // step.
        if (field == nullptr) {
            DeliverOrders();
            return;
        }
        // Copied because the follow-up runs after this callback has returned.
        const CThostFtdcOrderField lastOrder = *field;
        // Exercise orders for the last order's exchange and instrument are gathered into the same
        // OrderList. OnRspQryExecOrder then delivers orders and exercises together as one answer.
        Pacer().FollowUp(FTD::QueryKind::Order, PauseChain(ExecOrderQueryDelay), true, [this, lastOrder] {
            return FollowUpSent(FTD::QueryKind::Order, QueryExecOrders(lastOrder));
        });
    });
}

int CTPTrade::QueryExecOrders(const CThostFtdcOrderField& lastOrder) {
    const Credentials credentials = GetCredentials();
    CThostFtdcQryExecOrderField request{};
    CopyText(request.BrokerID, credentials.BrokerID);
    CopyText(request.InvestorID, credentials.UserID);
    CopyText(request.ExchangeID, FieldText(lastOrder.ExchangeID));
    CopyText(request.InstrumentID, FieldText(lastOrder.InstrumentID));
    // Filed under the Order kind, so errors and give-ups for the exercise step count against the
    // order query.
    return SendQueryRequest(FTD::QueryKind::Order, [&](CThostFtdcTraderApi& api, int id) {
        return api.ReqQryExecOrder(&request, id);
    });
}

void CTPTrade::OnRspQryExecOrder(CThostFtdcExecOrderField* field, CThostFtdcRspInfoField* rspInfo,
                                 int requestID, bool isLast) {
    AtBoundary("OnRspQryExecOrder", [&] {
        if (!GatherRow(FTD::QueryKind::Order, requestID, field, rspInfo, OrderList,
                       [&](const auto& row) { return ConvertExecOrder(row, false); })) {
            return;
        }
        if (isLast) {
            DeliverOrders();
        }
    });
}

void CTPTrade::OnRspQryTrade(CThostFtdcTradeField* field, CThostFtdcRspInfoField* rspInfo, int requestID,
                             bool isLast) {
    AtBoundary("OnRspQryTrade", [&] {
        if (!GatherRow(FTD::QueryKind::Trade, requestID, field, rspInfo, TradeList,
                       [&](const auto& row) { return ConvertTrade(row); })) {
            return;
        }
        if (isLast) {
            DeliverTrades();
        }
    });
}

void CTPTrade::OnRspQryInvestorPosition(CThostFtdcInvestorPositionField* field,
                                        CThostFtdcRspInfoField* rspInfo, int requestID, bool isLast) {
    AtBoundary("OnRspQryInvestorPosition", [&] {
        if (!GatherRow(FTD::QueryKind::Position, requestID, field, rspInfo, PositionList,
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
                                      int requestID, bool isLast) {
    AtBoundary("OnRspQrySettlementInfo", [&] {
        std::vector<FTD::SettlementInfoField> parts;
        {
            std::lock_guard<std::mutex> guard(QueryMutex);
            if (GivenUpLocked(requestID)) {
                return;
            }
            // A part is kept only when there is a record and no error.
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
            // Parts are gathered until the last one. An error ends the statement at once.
            if (!isLast && !IsError(rspInfo)) {
                return;
            }
            // Swapped out under the lock, which leaves SettlementParts empty for the next
            // statement.
            parts.swap(SettlementParts);
        }
        if (IsError(rspInfo)) {
            // The statement's failure goes only to the proxy, through FailQuery. No host
            // notification is made.
            FailQuery(FTD::QueryKind::Settlement, *rspInfo);
            return;
        }
        QueryPacer::Ended ended;
        if (CompleteQuery(FTD::QueryKind::Settlement, ended) == QueryPacer::Completion::Abandoned) {
            return;
        }
        if (ProxyServer) {
            ProxyServer->OnSettlementInfo(ended.Filter, parts);
        }
    });
}

void CTPTrade::OnRspQryTradingAccount(CThostFtdcTradingAccountField* field, CThostFtdcRspInfoField* rspInfo,
                                      int requestID, bool isLast) {
    AtBoundary("OnRspQryTradingAccount", [&] {
        {
            std::lock_guard<std::mutex> guard(QueryMutex);
            // Only the last answer is used. Earlier account answers are ignored.
            if (!isLast || GivenUpLocked(requestID)) {
                return;
            }
        }
        if (IsError(rspInfo)) {
            Notify(NotifyType::QueryAccount, NotifyResult::Failed, {ResponseErrorOf(*rspInfo)});
            FailQuery(FTD::QueryKind::Account, *rspInfo);
            return;
        }
        if (field == nullptr) {
            NotifyLocalError(NotifyType::QueryAccount, ErrorCode::ErrNullResponce);
            FailQuery(FTD::QueryKind::Account, FTD::LocalRefusalErrorID, ErrorCode::ErrNullResponce);
            return;
        }
        DeliverAccount(ConvertAccount(*field));
    });
}

// ---------------------------------------------------------------- deliveries

template <typename Record>
void CTPTrade::DeliverList(std::vector<Record>& pending, FTD::QueryKind kind, int type,
                           void (TradeListener::*toListener)(const std::vector<Record>&),
                           void (FTD::FTDTradeProxyServer::*toProxy)(const std::vector<Record>&,
                                                                     const QueryParams&)) {
    std::vector<Record> records;
    {
        std::lock_guard<std::mutex> guard(QueryMutex);
        // Swapped out under the lock, so the list is empty for the next query of the kind before
        // delivery starts.
        records.swap(pending);
    }
    QueryPacer::Ended ended;
    if (CompleteQuery(kind, ended) == QueryPacer::Completion::Abandoned) {
        return;
    }
    // When the risk asker is among the query's askers, the records also feed LearnForRisk before
    // they are delivered.
    if (ended.Asked(RiskAsker)) {
        LearnForRisk(records);
    }
    Notify(type, NotifyResult::Success);
    // The host and the proxy get the same records, and the proxy also gets the filter of the
    // pacer's query.
    WithHostTexts(records, IsUtf8(),
                  [&] { Listener.Call([&](TradeListener& listener) { (listener.*toListener)(records); }); });
    if (ProxyServer) {
        (ProxyServer.get()->*toProxy)(records, ended.Filter);
    }
}

void CTPTrade::DeliverOrders() {
    // Orders and exercise orders gathered in OrderList go out as one list.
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

// A single record, so it does not go through DeliverList, and the account feeds no risk learning.
void CTPTrade::DeliverAccount(const Account& account) {
    QueryPacer::Ended ended;
    if (CompleteQuery(FTD::QueryKind::Account, ended) == QueryPacer::Completion::Abandoned) {
        return;
    }
    Notify(NotifyType::QueryAccount, NotifyResult::Success);
    Listener.Call([&](TradeListener& listener) { listener.OnQueryAccount(account); });
    if (ProxyServer) {
        // The proxy call carries no filter.
        ProxyServer->OnQueryAccount(account);
    }
}

} // namespace TradeApi
} // namespace Tesmora
