// A downstream client's queries: handed to the adapter, and answered in batches when the adapter delivers.
#include "FTD/FTDTradeSession.h"

#include "FTD/CTPFields.h"
#include "FTD/ProxyRecords.h"
#include "FTD/TransIds.h"
#include "Utils/FieldText.h"
#include <algorithm>

namespace Tesmora {
namespace FTD {

using Utils::FieldText;
using Utils::SlimLockGuard;

namespace {

// Records per answer package: 12 records go out as packages of 5, 5 and 2.
constexpr size_t BatchSize = 5;

} // namespace

// Decodes the request by its fid and records the request ID and filter as pending for that kind.
// It then hands the query to the adapter. An unknown fid is dropped with no answer. An account
// query decodes no field, so its params stay default-constructed.
void FTDTradeSession::Query(uint16_t fid, const char* data, size_t length) {
    TradeApi::QueryParams params;
    Pending pending;
    QueryKind kind;
    uint32_t answerID;
    switch (fid) {
    case Fid::QryOrder: {
        const auto field = QryOrderLayout().Decode(data, length);
        params.ExchangeID = FieldText(field.ExchangeID);
        params.InstrumentID = FieldText(field.InstrumentID);
        pending = QryOrder;
        kind = QueryKind::Order;
        answerID = TransId::QryOrderAnswer;
        break;
    }
    case Fid::QryTrade: {
        const auto field = QryTradeLayout().Decode(data, length);
        params.ExchangeID = FieldText(field.ExchangeID);
        params.InstrumentID = FieldText(field.InstrumentID);
        pending = QryTrade;
        kind = QueryKind::Trade;
        answerID = TransId::QryTradeAnswer;
        break;
    }
    case Fid::QryInvestorPosition: {
        const auto field = QryInvestorPositionLayout().Decode(data, length);
        params.InstrumentID = FieldText(field.InstrumentID);
        pending = QryInvestorPosition;
        kind = QueryKind::Position;
        answerID = TransId::QryPositionAnswer;
        break;
    }
    case Fid::QryTradingAccount:
        pending = QryTradingAccount;
        kind = QueryKind::Account;
        answerID = TransId::QryAccountAnswer;
        break;
    case Fid::QryInstrument: {
        const auto field = QryInstrumentLayout().Decode(data, length);
        params.InstrumentID = FieldText(field.InstrumentID);
        params.ExchangeID = FieldText(field.ExchangeID);
        params.ExchangeInstID = FieldText(field.ExchangeInstID);
        params.ProductID = FieldText(field.ProductID);
        pending = QryInstrument;
        kind = QueryKind::Instrument;
        answerID = TransId::QryInstrumentAnswer;
        break;
    }
    case Fid::QrySettlementInfo: {
        const auto field = QrySettlementInfoLayout().Decode(data, length);
        // The trading day travels in ProductID, where SettlementDayOf and QueryFilterOf read it.
        params.ProductID = FieldText(field.TradingDay);
        pending = QrySettlementInfo;
        kind = QueryKind::Settlement;
        answerID = TransId::QrySettlementInfoAnswer;
        break;
    }
    default:
        return;
    }
    if (PendingRequests[pending]) {
        // One query of a kind at a time, as a front allows: the earlier one
        // is still owed its answer.
        SendQueryErrorTo(CurrentReqID, answerID, LocalRefusalErrorID, "ErrTooManyRequests");
        return;
    }
    // Recorded before ProxyQuery, so that an answer or error broadcast later finds the request ID
    // and the filter that Awaits compares against.
    PendingRequests[pending] = CurrentReqID;
    // Only the parameters that reach the front for this kind are kept. For example, an instrument
    // query's ExchangeID and ProductID do not take part in matching answers.
    PendingFilters[pending] = QueryFilterOf(kind, params);
    const ProxyRefusal refusal = Trade->ProxyQuery(kind, params, Asker);
    // A refused query is answered at once under the recorded request ID, and its pending slot is
    // cleared so the client may ask again.
    if (refusal.Refused) {
        SendQueryError(pending, answerID, LocalRefusalErrorID, refusal.Message);
    }
}

// Sends one RspInfo record under the given request ID without touching PendingRequests. The busy
// refusal in Query relies on this, so the earlier request stays owed. An errorID of 0 becomes
// LocalRefusalErrorID, so an error never carries zero.
void FTDTradeSession::SendQueryErrorTo(uint32_t reqID, uint32_t transID, int errorID,
                                       const std::string& message) {
    RspInfoField info{};
    info.ErrorID = errorID != 0 ? errorID : LocalRefusalErrorID;
    Utils::CopyText(info.ErrorMsg, message);
    FTDPackage package = NewPackage(Series::Query, transID, reqID, QueryKey);
    package.AddRecord(Fid::RspInfo, RspInfoLayout(), info);
    Transmit(package);
}

void FTDTradeSession::SendQueryError(Pending pending, uint32_t transID, int errorID,
                                     const std::string& message) {
    // Nothing pending means no answer is owed, so nothing is sent.
    if (!PendingRequests[pending]) {
        return;
    }
    SendQueryErrorTo(*PendingRequests[pending], transID, errorID, message);
    // Cleared only after sending, which frees the kind for the client's next query.
    PendingRequests[pending].reset();
}

// Answers are broadcast with the filter they were fetched for. Only one whose filter equals the
// pending request's recorded filter is this client's; others are ignored.
bool FTDTradeSession::Awaits(Pending pending, const TradeApi::QueryParams& filter) const {
    return PendingRequests[pending] && SameQueryFilter(PendingFilters[pending], filter);
}

void FTDTradeSession::AnswerQueryError(QueryKind kind, const TradeApi::QueryParams& filter, int errorID,
                                       const std::string& message) {
    // Both tables are indexed by int(kind), so they must follow QueryKind's order. The
    // static_assert checks only the first table's length.
    static const Pending pendings[] = {QryOrder,          QryTrade,      QryInvestorPosition,
                                       QryTradingAccount, QryInstrument, QrySettlementInfo};
    static const uint32_t answers[] = {TransId::QryOrderAnswer,      TransId::QryTradeAnswer,
                                       TransId::QryPositionAnswer,   TransId::QryAccountAnswer,
                                       TransId::QryInstrumentAnswer, TransId::QrySettlementInfoAnswer};
    static_assert(sizeof pendings / sizeof pendings[0] == QueryKindCount, "a request for every kind");
    // Held across the check and the send-and-clear, as in the Answer methods. Without it, a second
    // delivery could answer the same request twice.
    SlimLockGuard guard(Lock);
    const Pending pending = pendings[int(kind)];
    if (Awaits(pending, filter)) {
        SendQueryError(pending, answers[int(kind)], errorID, message);
    }
}

template <class Record>
void FTDTradeSession::SendInBatches(uint32_t transID, uint32_t reqID, uint16_t fid,
                                    const FieldLayout<Record>& layout, const std::vector<Record>& records) {
    // The do-while sends at least one package. An empty vector still yields one record-less
    // package, so the client always gets a reply.
    size_t next = 0;
    do {
        FTDPackage package = NewPackage(Series::Query, transID, reqID, QueryKey);
        const size_t end = std::min(records.size(), next + BatchSize);
        for (; next < end; ++next) {
            package.AddRecord(fid, layout, records[next]);
        }
        // The second argument is true only for the package holding the last record. With 12
        // records, next runs 0→5, 5→10, 10→12, and only the third package passes true.
        Transmit(package, next == records.size());
    } while (next < records.size());
}

// Built from the Instruments cached by the last matching instrument answer, so before one arrives
// it sends a single empty package. It answers under CurrentReqID, with no pending check.
void FTDTradeSession::AnswerMarginRates() {
    std::vector<InstrumentMarginRateField> rates;
    rates.reserve(Instruments.size());
    for (const auto& instrument : Instruments) {
        rates.push_back(MarginRateFieldFrom(instrument));
    }
    SendInBatches(TransId::QryMarginRateAnswer, CurrentReqID, Fid::InstrumentMarginRate,
                  InstrumentMarginRateLayout(), rates);
}

// Same as AnswerMarginRates, with commission records built from the same cached Instruments.
void FTDTradeSession::AnswerCommissionRates() {
    std::vector<InstrumentCommissionRateField> rates;
    rates.reserve(Instruments.size());
    for (const auto& instrument : Instruments) {
        rates.push_back(CommissionRateFieldFrom(instrument));
    }
    SendInBatches(TransId::QryCommissionRateAnswer, CurrentReqID, Fid::InstrumentCommissionRate,
                  InstrumentCommissionRateLayout(), rates);
}

// Sends the exercise orders that AnswerOrders held back, once a QryExecOrder request is pending.
// Known orders show their recorded identity; others are shown under their own OrderRef.
void FTDTradeSession::SendExecOrders() {
    if (!PendingRequests[QryExecOrder]) {
        return;
    }
    std::vector<ExecOrderField> fields;
    fields.reserve(PendingExecOrders.size());
    for (const auto& order : PendingExecOrders) {
        const std::optional<KnownOrder> known = Known(order);
        fields.push_back(known ? ShownExecOrder(order, *known) : ExecOrderFieldFrom(order, order.OrderRef));
    }
    // Cleared before sending, so each held order goes out once. Later order answers start a new
    // list.
    PendingExecOrders.clear();
    SendInBatches(TransId::QryExecOrderAnswer, *PendingRequests[QryExecOrder], Fid::ExecOrder,
                  ExecOrderLayout(), fields);
    PendingRequests[QryExecOrder].reset();
}

// ---------------------------------------------------------------- answers and pushes

void FTDTradeSession::AnswerOrders(const std::vector<TradeApi::Order>& orders,
                                   const TradeApi::QueryParams& filter) {
    // Matches the delivery against the pending order query. Non-exercise orders go into the
    // answer. Exercise orders are diverted to PendingExecOrders and never appear in this answer.
    SlimLockGuard guard(Lock);
    if (!Awaits(QryOrder, filter)) {
        return;
    }
    std::vector<OrderField> fields;
    for (const auto& order : orders) {
        std::optional<KnownOrder> known = Known(order);
        if (!known) {
            // Its returns reach this client from now on, under the identity shown here.
            const bool exercise = order.OrderKind == TradeApi::OrderKind::Exercise;
            const Identity upstream{order.FrontID, order.SessionID, order.OrderRef};
            Saw(OrderIdentityMap::UpstreamKey(upstream, exercise));
            known = KnownOrder{upstream, false, 0};
        }
        if (order.OrderKind == TradeApi::OrderKind::Exercise) {
            // Held until the client asks; the newest are kept.
            if (PendingExecOrders.size() >= MaxPendingExecOrders) {
                // At the cap, the oldest held order is dropped before the new one is appended, so
                // the list never exceeds MaxPendingExecOrders.
                PendingExecOrders.erase(PendingExecOrders.begin());
            }
            PendingExecOrders.push_back(order);
        } else {
            fields.push_back(ShownOrder(order, *known));
        }
    }
    // If every order was an exercise, fields is empty and one empty package still closes the
    // query.
    SendInBatches(TransId::QryOrderAnswer, *PendingRequests[QryOrder], Fid::Order, OrderLayout(), fields);
    PendingRequests[QryOrder].reset();
}

void FTDTradeSession::AnswerTrades(const std::vector<TradeApi::TradeOrder>& trades,
                                   const TradeApi::QueryParams& filter) {
    SlimLockGuard guard(Lock);
    if (!Awaits(QryTrade, filter)) {
        return;
    }
    std::vector<TradeField> fields;
    fields.reserve(trades.size());
    for (const auto& trade : trades) {
        fields.push_back(TradeFieldFrom(trade));
    }
    SendInBatches(TransId::QryTradeAnswer, *PendingRequests[QryTrade], Fid::Trade, TradeLayout(), fields);
    PendingRequests[QryTrade].reset();
}

void FTDTradeSession::AnswerPositions(const std::vector<TradeApi::Position>& positions,
                                      const TradeApi::QueryParams& filter) {
    SlimLockGuard guard(Lock);
    if (!Awaits(QryInvestorPosition, filter)) {
        return;
    }
    std::vector<InvestorPositionField> fields;
    fields.reserve(positions.size());
    for (const auto& position : positions) {
        fields.push_back(PositionFieldFrom(position));
    }
    SendInBatches(TransId::QryPositionAnswer, *PendingRequests[QryInvestorPosition], Fid::InvestorPosition,
                  InvestorPositionLayout(), fields);
    PendingRequests[QryInvestorPosition].reset();
}

void FTDTradeSession::AnswerInstruments(const std::vector<TradeApi::Instrument>& instruments,
                                        const TradeApi::QueryParams& filter) {
    SlimLockGuard guard(Lock);
    if (!Awaits(QryInstrument, filter)) {
        return;
    }
    // The cache is replaced only by an instrument answer this client was awaiting. The margin and
    // commission answers read it later.
    Instruments = instruments;
    std::vector<InstrumentField> fields;
    fields.reserve(instruments.size());
    for (const auto& instrument : instruments) {
        fields.push_back(InstrumentFieldFrom(instrument));
    }
    SendInBatches(TransId::QryInstrumentAnswer, *PendingRequests[QryInstrument], Fid::Instrument,
                  InstrumentLayout(), fields);
    PendingRequests[QryInstrument].reset();
}

void FTDTradeSession::AnswerSettlement(const TradeApi::QueryParams& filter,
                                       const std::vector<SettlementInfoField>& parts) {
    SlimLockGuard guard(Lock);
    if (!Awaits(QrySettlementInfo, filter)) {
        return;
    }
    // Settlement parts arrive already in wire record form and are batched as given.
    SendInBatches(TransId::QrySettlementInfoAnswer, *PendingRequests[QrySettlementInfo], Fid::SettlementInfo,
                  SettlementInfoLayout(), parts);
    PendingRequests[QrySettlementInfo].reset();
}

// There is no filter check, since an account query's filter is always empty. The answer is a
// single record, so no batching is needed.
void FTDTradeSession::AnswerAccount(const TradeApi::Account& account) {
    SlimLockGuard guard(Lock);
    if (!PendingRequests[QryTradingAccount]) {
        return;
    }
    FTDPackage package =
        NewPackage(Series::Query, TransId::QryAccountAnswer, *PendingRequests[QryTradingAccount], QueryKey);
    package.AddRecord(Fid::TradingAccount, TradingAccountLayout(), AccountFieldFrom(account));
    Transmit(package);
    PendingRequests[QryTradingAccount].reset();
}

} // namespace FTD
} // namespace Tesmora
