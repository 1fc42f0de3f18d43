#include "FTD/FTDTradeSession.h"

#include "FTD/BigEndian.h"
#include "FTD/CTPFields.h"
#include "FTD/ProxyRecords.h"
#include "FTD/TransIds.h"
#include "FTD/WireCodes.h"
#include "Utils/FieldText.h"

#include <algorithm>
#include <cstdio>

namespace Tesmora {
namespace FTD {

using Utils::FieldText;
using Utils::SlimLockGuard;

namespace {

constexpr size_t BatchSize = 5;

} // namespace

FTDTradeSession::FTDTradeSession(IProxiedTrade* trade, NetApi::ISession* netSession)
    : FTDProxySession(netSession), Trade(trade) {}

std::string FTDTradeSession::OrderKey(int64_t frontID, int64_t sessionID, const std::string& orderRef) {
    return std::to_string(frontID) + ':' + std::to_string(sessionID) + ':' + orderRef;
}

std::string FTDTradeSession::OrderKey(const TradeApi::Order& order) {
    return OrderKey(order.FrontID, order.SessionID, order.OrderRef);
}

// Own orders are known by the adapter's reference alone: a gateway chained
// behind another learns its front and session only from the returns.
std::string FTDTradeSession::EntryKey(const OrderRefEntry& entry) {
    return entry.Own ? entry.OrderRef : OrderKey(entry.FrontID, entry.SessionID, entry.OrderRef);
}

const FTDTradeSession::OrderRefEntry* FTDTradeSession::FindOrder(const TradeApi::Order& order) const {
    const auto own = OrderRefs.find(order.OrderRef);
    if (own != OrderRefs.end()) {
        const OrderRefEntry& entry = own->second;
        const bool unknownSession = entry.FrontID == 0 && entry.SessionID == 0;
        if (unknownSession || (entry.FrontID == order.FrontID && entry.SessionID == order.SessionID)) {
            return &entry;
        }
    }
    const auto seen = OrderRefs.find(OrderKey(order));
    return seen != OrderRefs.end() ? &seen->second : nullptr;
}

void FTDTradeSession::RememberOrder(OrderRefEntry entry) {
    const std::string key = EntryKey(entry);
    entry.Sequence = NextSequence++;
    const auto inserted = OrderRefs.insert_or_assign(key, std::move(entry));
    if (!inserted.second) {
        return;
    }
    OrderRefsInOrder.push_back(key);
    // The oldest go first: a client that cancels an order that old names it by
    // its exchange identification, which needs no entry.
    while (OrderRefs.size() > MaxOrderRefs) {
        OrderRefs.erase(OrderRefsInOrder.front());
        OrderRefsInOrder.pop_front();
    }
}

const FTDTradeSession::OrderRefEntry* FTDTradeSession::ResolveOrderRef(const std::string& clientRef,
                                                                       int64_t frontID, int64_t sessionID,
                                                                       bool& ambiguous) const {
    ambiguous = false;
    const OrderRefEntry* own = nullptr;
    const OrderRefEntry* seen = nullptr;
    size_t seenCount = 0;
    for (const auto& item : OrderRefs) {
        const OrderRefEntry& entry = item.second;
        if (entry.Own) {
            if (entry.ClientOrderRef == clientRef && (own == nullptr || entry.Sequence > own->Sequence)) {
                own = &entry;
            }
        } else if (entry.OrderRef == clientRef && (frontID == 0 || entry.FrontID == frontID) &&
                   (sessionID == 0 || entry.SessionID == sessionID)) {
            seen = &entry;
            ++seenCount;
        }
    }
    if (own != nullptr) {
        return own;
    }
    ambiguous = seenCount > 1;
    return seenCount == 1 ? seen : nullptr;
}

uint32_t FTDTradeSession::TakeCounter(uint32_t key) {
    SlimLockGuard guard(CounterLock);
    return SequenceCounters[key]++;
}

void FTDTradeSession::SetCounter(uint32_t key, int32_t value) {
    SlimLockGuard guard(CounterLock);
    SequenceCounters[key] = static_cast<uint32_t>(value);
}

std::string FTDTradeSession::ClientOrderRef(const TradeApi::Order& order) const {
    const OrderRefEntry* entry = FindOrder(order);
    return entry != nullptr ? entry->ClientOrderRef : order.OrderRef;
}

// ---------------------------------------------------------------- requests

void FTDTradeSession::OnReceiveFields(uint16_t series, uint32_t transID, uint32_t reqID, uint32_t counter,
                                      uint16_t fieldCount) {
    FTDProxySession::OnReceiveFields(series, transID, reqID, counter, fieldCount);
    LoginAnswered = false;
}

void FTDTradeSession::OnFieldData(uint16_t fid, const FTDFieldInfo& info, const char* data, size_t length) {
    SlimLockGuard guard(Lock);
    TraceField(fid, info);
    switch (fid) {
    case Fid::ReqUserLogin:
        // One answer per package, however many login fields it carries.
        if (!LoginAnswered) {
            LoginAnswered = true;
            AnswerLogin(data, length);
        }
        break;
    case Fid::QryInvestor:
        AnswerInvestor();
        break;
    case Fid::Dissemination: {
        const DisseminationField dissemination = DisseminationLayout().Decode(data, length);
        std::printf("** SequenceSeries=%d, SequenceNo=%d\n", int(dissemination.SequenceSeries),
                    int(dissemination.SequenceNo));
        break;
    }
    case Fid::SettlementInfoConfirm:
        AnswerConfirm(data, length);
        break;
    case Fid::InputOrder:
        InsertOrder(data, length);
        break;
    case Fid::InputOrderAction:
        ActOnOrder(data, length);
        break;
    case Fid::QryOrder:
    case Fid::QryTrade:
    case Fid::QryInvestorPosition:
    case Fid::QryTradingAccount:
    case Fid::QryInstrument:
        Query(fid, data, length);
        break;
    case Fid::QryInstrumentMarginRate:
        AnswerMarginRates();
        break;
    case Fid::QryInstrumentCommissionRate:
        AnswerCommissionRates();
        break;
    case Fid::QryExecOrder:
        PendingRequests[QryExecOrder] = CurrentReqID;
        SendExecOrders();
        break;
    default:
        break;
    }
}

void FTDTradeSession::AnswerLogin(const char* data, size_t length) {
    const ReqUserLoginField login = ReqUserLoginLayout().Decode(data, length);
    LoginBrokerID = FieldText(login.BrokerID);
    LoginUserID = FieldText(login.UserID);
    const uint32_t counter = TakeCounter(DialogueKey);
    FTDPackage answer = LoginAnswer(data, length, CurrentReqID, counter);
    TransmitBytes(answer.Output.Data(), answer.Output.Size());

    FTDPackage flows;
    flows.Series = Series::Session;
    flows.TransID = TransId::Dissemination;
    flows.ReqID = 0;
    flows.Counter = counter;
    const DisseminationField announced[] = {{1, 0}, {2, 100}, {3, 0}, {4, 0}};
    for (const DisseminationField& sequence : announced) {
        flows.AddRecord(Fid::Dissemination, DisseminationLayout(), sequence);
    }
    Transmit(flows);
}

void FTDTradeSession::AnswerConfirm(const char* data, size_t length) {
    FTDPackage answer;
    answer.Series = Series::Dialogue;
    answer.TransID = TransId::SettlementConfirmAnswer;
    answer.ReqID = CurrentReqID;
    answer.Counter = TakeCounter(DialogueKey);
    answer.AddField(Fid::SettlementInfoConfirm, data, static_cast<uint32_t>(length));
    Transmit(answer);
    // A confirmed session starts its private flow at 101 and its queries at 1.
    SetCounter(PushKey, 101);
    SetCounter(PublicKey, 1);
    SetCounter(QueryKey, 1);
}

// A chained gateway's login chain asks for its investor; the answer comes from
// this session's login, since the proxy has no investor of its own.
void FTDTradeSession::AnswerInvestor() {
    InvestorField investor{};
    Utils::CopyText(investor.InvestorID, LoginUserID);
    Utils::CopyText(investor.BrokerID, LoginBrokerID);
    Utils::CopyText(investor.InvestorName, LoginUserID);
    investor.IsActive = 1;
    FTDPackage package;
    package.Series = Series::Query;
    package.TransID = TransId::QryInvestorAnswer;
    package.ReqID = CurrentReqID;
    package.Counter = TakeCounter(QueryKey);
    package.AddRecord(Fid::RspInfo, RspInfoLayout(), SuccessRspInfo());
    package.AddRecord(Fid::Investor, InvestorLayout(), investor);
    Transmit(package);
}

template <class Record>
void FTDTradeSession::SendRefusal(uint32_t transID, uint32_t reqID, int errorID, const std::string& message,
                                  uint16_t fid, const FieldLayout<Record>& layout, const Record& request) {
    RspInfoField info{};
    info.ErrorID = errorID;
    Utils::CopyText(info.ErrorMsg, message);
    FTDPackage package;
    package.Series = Series::Dialogue;
    package.TransID = transID;
    package.ReqID = reqID;
    package.Counter = TakeCounter(DialogueKey);
    package.AddRecord(Fid::RspInfo, RspInfoLayout(), info);
    package.AddRecord(fid, layout, request);
    Transmit(package);
}

void FTDTradeSession::RefuseInsert(const TradeApi::Order& order, const std::string& clientOrderRef,
                                   uint32_t reqID, int errorID, const std::string& message) {
    SendRefusal(TransId::OrderInsertAnswer, reqID, errorID, message, Fid::InputOrder, InputOrderLayout(),
                InputOrderFieldFrom(order, clientOrderRef));
}

void FTDTradeSession::RefuseAction(const InputOrderActionField& field, uint32_t reqID, int errorID,
                                   const std::string& message) {
    SendRefusal(TransId::OrderActionAnswer, reqID, errorID, message, Fid::InputOrderAction,
                InputOrderActionLayout(), field);
}

void FTDTradeSession::InsertOrder(const char* data, size_t length) {
    const InputOrderField field = InputOrderLayout().Decode(data, length);
    const std::string clientRef = FieldText(field.OrderRef);
    TradeApi::Order order;
    if (!OrderFromInputOrder(field, order)) {
        // No record can hold this direction; the adapter never sees the request.
        std::printf("* InputOrder refused: Direction=0x%02X\n",
                    unsigned(static_cast<unsigned char>(field.Direction)));
        RefuseInsert(order, clientRef, CurrentReqID, LocalRefusalErrorID, "ErrDirection");
        return;
    }
    // The reference is remembered before the request goes out and the lock is
    // not held while it goes: the return, on the adapter's thread, can come
    // first and must find both.
    std::string remembered;
    const uint32_t reqID = CurrentReqID;
    ProxyRefusal refusal;
    {
        Utils::SlimLockRelease unlocked(Lock);
        refusal = Trade->ProxyOrderAction(order, [&](const TradeApi::Order& numbered) {
            OrderRefEntry entry;
            entry.OrderRef = numbered.OrderRef;
            entry.ClientOrderRef = clientRef;
            entry.RequestID = reqID;
            entry.Own = true;
            entry.FrontID = numbered.FrontID;
            entry.SessionID = numbered.SessionID;
            remembered = EntryKey(entry);
            SlimLockGuard guard(Lock);
            RememberOrder(std::move(entry));
        });
    }
    if (refusal.Refused) {
        // No order carries that reference: a cancel must not resolve to it.
        if (!remembered.empty()) {
            OrderRefs.erase(remembered);
        }
        RefuseInsert(order, clientRef, reqID, LocalRefusalErrorID, refusal.Message);
    }
}

void FTDTradeSession::ActOnOrder(const char* data, size_t length) {
    const InputOrderActionField field = InputOrderActionLayout().Decode(data, length);
    // Any other flag would read as an insertion: a cancel request must never place an order.
    if (field.ActionFlag != WireCode::AF_Delete && field.ActionFlag != WireCode::AF_Modify) {
        std::printf("* InputOrderAction refused: ActionFlag=0x%02X\n",
                    unsigned(static_cast<unsigned char>(field.ActionFlag)));
        RefuseAction(field, CurrentReqID, LocalRefusalErrorID, "ErrActionType");
        return;
    }
    TradeApi::Order order = OrderFromInputOrderAction(field);
    bool ambiguous = false;
    if (const OrderRefEntry* entry =
            ResolveOrderRef(FieldText(field.OrderRef), order.FrontID, order.SessionID, ambiguous)) {
        order.OrderRef = entry->OrderRef;
        order.FrontID = entry->FrontID;
        order.SessionID = entry->SessionID;
    } else if (ambiguous) {
        // Never an arbitrary one of several orders.
        RefuseAction(field, CurrentReqID, LocalRefusalErrorID, "ErrOrderRef");
        return;
    }
    // As for an insertion: recorded before the request goes out, no lock while it goes.
    const uint32_t reqID = CurrentReqID;
    std::optional<PendingAction> replaced;
    bool recorded = false;
    ProxyRefusal refusal;
    {
        Utils::SlimLockRelease unlocked(Lock);
        refusal = Trade->ProxyOrderAction(order, [&](const TradeApi::Order& sent) {
            SlimLockGuard guard(Lock);
            const auto earlier = PendingActions.find(sent.OrderRef);
            if (earlier != PendingActions.end()) {
                replaced = earlier->second;
            } else if (PendingActions.size() >= MaxPendingActions) {
                PendingActions.erase(PendingActions.begin());
            }
            PendingActions[sent.OrderRef] = PendingAction{reqID, FieldText(field.OrderRef)};
            recorded = true;
        });
    }
    if (refusal.Refused) {
        if (recorded && replaced) {
            PendingActions[order.OrderRef] = *replaced;
        } else if (recorded) {
            PendingActions.erase(order.OrderRef);
        }
        RefuseAction(field, reqID, LocalRefusalErrorID, refusal.Message);
    }
}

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
        PendingInstrumentID = params.InstrumentID;
        break;
    }
    default:
        return;
    }
    PendingRequests[pending] = CurrentReqID;
    if (!Trade->ProxyQuery(kind, params)) {
        SendQueryError(pending, answerID, LocalRefusalErrorID, "ErrNotOpened");
    }
}

void FTDTradeSession::SendQueryError(Pending pending, uint32_t transID, int errorID,
                                     const std::string& message) {
    if (!PendingRequests[pending]) {
        return;
    }
    RspInfoField info{};
    info.ErrorID = errorID != 0 ? errorID : LocalRefusalErrorID;
    Utils::CopyText(info.ErrorMsg, message);
    FTDPackage package;
    package.Series = Series::Query;
    package.TransID = transID;
    package.ReqID = *PendingRequests[pending];
    package.Counter = TakeCounter(QueryKey);
    package.AddRecord(Fid::RspInfo, RspInfoLayout(), info);
    Transmit(package);
    PendingRequests[pending].reset();
}

void FTDTradeSession::AnswerQueryError(QueryKind kind, const std::string& instrumentID, int errorID,
                                       const std::string& message) {
    SlimLockGuard guard(Lock);
    switch (kind) {
    case QueryKind::Order:
        SendQueryError(QryOrder, TransId::QryOrderAnswer, errorID, message);
        break;
    case QueryKind::Trade:
        SendQueryError(QryTrade, TransId::QryTradeAnswer, errorID, message);
        break;
    case QueryKind::Position:
        SendQueryError(QryInvestorPosition, TransId::QryPositionAnswer, errorID, message);
        break;
    case QueryKind::Account:
        SendQueryError(QryTradingAccount, TransId::QryAccountAnswer, errorID, message);
        break;
    case QueryKind::Instrument:
        // Every instrument query ends when the adapter closes (no instrument named).
        if (instrumentID.empty() || instrumentID == PendingInstrumentID) {
            SendQueryError(QryInstrument, TransId::QryInstrumentAnswer, errorID, message);
        }
        break;
    }
}

template <class Record>
void FTDTradeSession::SendInBatches(uint32_t transID, uint32_t reqID, uint16_t fid,
                                    const FieldLayout<Record>& layout, const std::vector<Record>& records) {
    size_t next = 0;
    do {
        FTDPackage package;
        package.Series = Series::Query;
        package.TransID = transID;
        package.ReqID = reqID;
        package.Counter = TakeCounter(QueryKey);
        const size_t end = std::min(records.size(), next + BatchSize);
        for (; next < end; ++next) {
            package.AddRecord(fid, layout, records[next]);
        }
        Transmit(package, next == records.size());
    } while (next < records.size());
}

void FTDTradeSession::AnswerMarginRates() {
    std::vector<InstrumentMarginRateField> rates;
    rates.reserve(Instruments.size());
    for (const auto& instrument : Instruments) {
        rates.push_back(MarginRateFieldFrom(instrument));
    }
    SendInBatches(TransId::QryMarginRateAnswer, CurrentReqID, Fid::InstrumentMarginRate,
                  InstrumentMarginRateLayout(), rates);
}

void FTDTradeSession::AnswerCommissionRates() {
    std::vector<InstrumentCommissionRateField> rates;
    rates.reserve(Instruments.size());
    for (const auto& instrument : Instruments) {
        rates.push_back(CommissionRateFieldFrom(instrument));
    }
    SendInBatches(TransId::QryCommissionRateAnswer, CurrentReqID, Fid::InstrumentCommissionRate,
                  InstrumentCommissionRateLayout(), rates);
}

void FTDTradeSession::SendExecOrders() {
    if (!PendingRequests[QryExecOrder]) {
        return;
    }
    std::vector<ExecOrderField> fields;
    fields.reserve(PendingExecOrders.size());
    for (const auto& order : PendingExecOrders) {
        fields.push_back(ExecOrderFieldFrom(order, ClientOrderRef(order)));
    }
    PendingExecOrders.clear();
    SendInBatches(TransId::QryExecOrderAnswer, *PendingRequests[QryExecOrder], Fid::ExecOrder,
                  ExecOrderLayout(), fields);
    PendingRequests[QryExecOrder].reset();
}

// ---------------------------------------------------------------- answers and pushes

void FTDTradeSession::AnswerOrders(const std::vector<TradeApi::Order>& orders) {
    SlimLockGuard guard(Lock);
    if (!PendingRequests[QryOrder]) {
        return;
    }
    std::vector<OrderField> fields;
    for (const auto& order : orders) {
        if (FindOrder(order) == nullptr) {
            OrderRefEntry entry;
            entry.OrderRef = order.OrderRef;
            entry.ClientOrderRef = order.OrderRef;
            entry.FrontID = order.FrontID;
            entry.SessionID = order.SessionID;
            RememberOrder(std::move(entry));
        }
        if (order.OrderKind == TradeApi::OrderKind::Exercise) {
            // Held until the client asks; the newest are kept.
            if (PendingExecOrders.size() >= MaxPendingExecOrders) {
                PendingExecOrders.erase(PendingExecOrders.begin());
            }
            PendingExecOrders.push_back(order);
        } else {
            fields.push_back(OrderFieldFrom(order, ClientOrderRef(order)));
        }
    }
    SendInBatches(TransId::QryOrderAnswer, *PendingRequests[QryOrder], Fid::Order, OrderLayout(), fields);
    PendingRequests[QryOrder].reset();
    SendExecOrders();
}

void FTDTradeSession::AnswerTrades(const std::vector<TradeApi::TradeOrder>& trades) {
    SlimLockGuard guard(Lock);
    if (!PendingRequests[QryTrade]) {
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

void FTDTradeSession::AnswerPositions(const std::vector<TradeApi::Position>& positions) {
    SlimLockGuard guard(Lock);
    if (!PendingRequests[QryInvestorPosition]) {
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
                                        const std::string& instrumentID) {
    SlimLockGuard guard(Lock);
    if (!PendingRequests[QryInstrument] || instrumentID != PendingInstrumentID) {
        return;
    }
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

void FTDTradeSession::AnswerAccount(const TradeApi::Account& account) {
    SlimLockGuard guard(Lock);
    if (!PendingRequests[QryTradingAccount]) {
        return;
    }
    FTDPackage package;
    package.Series = Series::Query;
    package.TransID = TransId::QryAccountAnswer;
    package.ReqID = *PendingRequests[QryTradingAccount];
    package.Counter = TakeCounter(QueryKey);
    package.AddRecord(Fid::TradingAccount, TradingAccountLayout(), AccountFieldFrom(account));
    Transmit(package);
    PendingRequests[QryTradingAccount].reset();
}

void FTDTradeSession::PushRefusal(const TradeApi::Order& order, int errorID) {
    SlimLockGuard guard(Lock);
    if (errorID == 0) {
        errorID = LocalRefusalErrorID;
    }
    if (order.ActionType == TradeApi::ActionType::Insert) {
        if (const OrderRefEntry* entry = FindOrder(order)) {
            RefuseInsert(order, entry->ClientOrderRef, entry->RequestID, errorID, order.StatusMsg);
        }
        return;
    }
    // A refused cancel or modify goes to the client that asked for it, as the
    // answer to that request.
    const auto action = PendingActions.find(order.OrderRef);
    if (action == PendingActions.end()) {
        return;
    }
    InputOrderActionField field = InputOrderActionFieldFrom(order, action->second.ClientOrderRef);
    RefuseAction(field, action->second.RequestID, errorID, order.StatusMsg);
    PendingActions.erase(action);
}

void FTDTradeSession::PushOrderReturn(const TradeApi::Order& order) {
    SlimLockGuard guard(Lock);
    const OrderRefEntry* entry = FindOrder(order);
    if (entry == nullptr) {
        return;
    }
    FTDPackage package;
    package.Series = Series::PrivateFlow;
    package.TransID = TransId::OrderReturn;
    package.ReqID = 0;
    package.Counter = TakeCounter(PushKey);
    package.AddRecord(Fid::Order, OrderLayout(), OrderFieldFrom(order, entry->ClientOrderRef));
    Transmit(package);
}

void FTDTradeSession::PushTradeReturn(const TradeApi::TradeOrder& trade) {
    SlimLockGuard guard(Lock);
    FTDPackage package;
    package.Series = Series::PrivateFlow;
    package.TransID = TransId::TradeReturn;
    package.ReqID = 0;
    package.Counter = TakeCounter(PushKey);
    package.AddRecord(Fid::Trade, TradeLayout(), TradeFieldFrom(trade));
    Transmit(package);
}

} // namespace FTD
} // namespace Tesmora
