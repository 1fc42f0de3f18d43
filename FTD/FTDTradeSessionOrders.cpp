// A downstream client's orders and cancels: handed to the adapter under its references, and refused where
// they cannot go.
#include "FTD/FTDTradeSession.h"

#include "FTD/CTPFields.h"
#include "FTD/ProxyRecords.h"
#include "FTD/TransIds.h"
#include "FTD/WireCodes.h"
#include "Utils/FieldText.h"
#include <cstdio>

namespace Tesmora {
namespace FTD {

using Utils::FieldText;
using Utils::SlimLockGuard;

// Numbered from the DialogueKey counter series, even when PushRefusal sends the answer from the
// adapter's thread rather than the worker thread.
template <class Record>
void FTDTradeSession::SendRefusal(uint32_t transID, uint32_t reqID, int errorID, const std::string& message,
                                  uint16_t fid, const FieldLayout<Record>& layout, const Record& request) {
    // Value-initialised, so every RspInfo field other than ErrorID and ErrorMsg goes out as zero.
    RspInfoField info{};
    info.ErrorID = errorID;
    Utils::CopyText(info.ErrorMsg, message);
    FTDPackage package = NewPackage(Series::Dialogue, transID, reqID, DialogueKey);
    package.AddRecord(Fid::RspInfo, RspInfoLayout(), info);
    package.AddRecord(fid, layout, request);
    Transmit(package);
}

// The echoed InputOrder record is rebuilt from the order with the reference the client used, so a
// refusal the front sends later still shows the client's reference, not the upstream one.
void FTDTradeSession::RefuseInsert(const TradeApi::Order& order, const std::string& clientOrderRef,
                                   uint32_t reqID, int errorID, const std::string& message) {
    SendRefusal(TransId::OrderInsertAnswer, reqID, errorID, message, Fid::InputOrder, InputOrderLayout(),
                InputOrderFieldFrom(order, clientOrderRef));
}

// Echoes the action record as decoded; PushRefusal passes the copy kept in PendingActions.
void FTDTradeSession::RefuseAction(const InputOrderActionField& field, uint32_t reqID, int errorID,
                                   const std::string& message) {
    SendRefusal(TransId::OrderActionAnswer, reqID, errorID, message, Fid::InputOrderAction,
                InputOrderActionLayout(), field);
}

void FTDTradeSession::RefuseExecInsert(const InputExecOrderField& field, uint32_t reqID, int errorID,
                                       const std::string& message) {
    SendRefusal(TransId::ExecOrderInsertAnswer, reqID, errorID, message, Fid::InputExecOrder,
                InputExecOrderLayout(), field);
}

// Checks run in order: direction, then the user's right to act for the investor, then the send.
// Each failure is answered at once under the request's ReqID.
void FTDTradeSession::InsertOrder(const char* data, size_t length) {
    const InputOrderField field = InputOrderLayout().Decode(data, length);
    const std::string clientRef = FieldText(field.OrderRef);
    TradeApi::Order order;
    if (!OrderFromInputOrder(field, order)) {
        // No record can hold this direction; the adapter never sees the request.
        std::printf("* InputOrder refused: Direction=0x%02X\n",
                    unsigned(static_cast<unsigned char>(field.Direction)));
        // The order is still passed even though conversion failed: RefuseInsert rebuilds the
        // echoed record from it and the client's reference.
        RefuseInsert(order, clientRef, CurrentReqID, LocalRefusalErrorID, "ErrDirection");
        return;
    }
    if (!MayActFor(FieldText(field.BrokerID), FieldText(field.InvestorID))) {
        RefuseInsert(order, clientRef, CurrentReqID, NotAllowedErrorID, "ErrInvestorID");
        return;
    }
    // The identity this order's returns are shown under: the client's own front and session with
    // its reference as sent. For example, session 5 and ref "12" stay so even when the adapter
    // numbers the order upstream with another session and reference.
    Identity client = OwnSession();
    client.OrderRef = clientRef;
    const ProxyRefusal refusal = Send(client, false, [&](const IProxiedTrade::BeforeSending& beforeSending) {
        return Trade->ProxyOrderAction(order, beforeSending, Asker);
    });
    // This refusal came before the request went out; a refusal by the front arrives later through
    // PushRefusal.
    if (refusal.Refused) {
        RefuseInsert(order, clientRef, CurrentReqID, refusal.ErrorID, refusal.Message);
    }
}

// As an order: the client's reference and its own session identify it, and its
// returns come back under them.
void FTDTradeSession::InsertExecOrder(const char* data, size_t length) {
    // Unlike InsertOrder there is no direction check: the decoded record goes to the adapter as it
    // is, and a refusal echoes it unchanged.
    const InputExecOrderField field = InputExecOrderLayout().Decode(data, length);
    if (!MayActFor(FieldText(field.BrokerID), FieldText(field.InvestorID))) {
        RefuseExecInsert(field, CurrentReqID, NotAllowedErrorID, "ErrInvestorID");
        return;
    }
    Identity client = OwnSession();
    client.OrderRef = FieldText(field.ExecOrderRef);
    const ProxyRefusal refusal = Send(client, true, [&](const IProxiedTrade::BeforeSending& beforeSending) {
        return Trade->ProxyExecOrder(field, beforeSending);
    });
    if (refusal.Refused) {
        RefuseExecInsert(field, CurrentReqID, refusal.ErrorID, refusal.Message);
    }
}

// The identities are remembered before the request goes out and the lock is
// not held while it goes: the return, on the adapter's thread, can come first
// and must find them. A request that did not go out leaves nothing behind: no
// order carries its reference, so a cancel must not resolve to it.
ProxyRefusal FTDTradeSession::Send(const Identity& client, bool exercise, const Sender& send) {
    // Stays 0 when the callback never ran, that is, when the adapter refused before numbering the
    // request and no entry exists to forget.
    uint64_t remembered = 0;
    // Copied before the call so the entry holds this request's ReqID, which a later refusal by the
    // front is answered under.
    const uint32_t reqID = CurrentReqID;
    ProxyRefusal refusal;
    {
        // Lock is released for the whole adapter call and taken again at the end of the scope. The
        // adapter's thread takes the list lock before Lock, and a return for this order can arrive
        // before send returns.
        Utils::SlimLockRelease unlocked(Lock);
        refusal = send([&](const TradeApi::Order& numbered) {
            // Runs inside the adapter once it has given the request its upstream front, session
            // and reference.
            OrderIdentityMap::Entry entry;
            entry.Upstream = Identity{numbered.FrontID, numbered.SessionID, numbered.OrderRef};
            entry.Client = client;
            entry.Exercise = exercise;
            entry.RequestID = reqID;
            entry.ExchangeID = numbered.ExchangeID;
            entry.InstrumentID = numbered.InstrumentID;
            entry.Price = numbered.Price;
            // Pairs the upstream and client identities in the proxy-wide map, so the pushes can
            // show returns under the client's identity; the handle returned is what Forget takes.
            remembered = Shared.Identities.RememberInsert(entry);
        });
    }
    if (refusal.Refused && remembered != 0) {
        Shared.Identities.Forget(remembered);
    }
    return refusal;
}

// Lookup order: the exchange identity, which needs a non-blank OrderSysID and an ExchangeID; then
// the reference as one of this client's orders; then as an upstream identity.
bool FTDTradeSession::ResolveCancel(const InputOrderActionField& field, TradeApi::Order& order) {
    const std::string orderSysID = FieldText(field.OrderSysID);
    // Only leading spaces are dropped, so a right-aligned OrderSysID such as "    1234" compares
    // equal to "1234".
    const auto trimmed = [](const std::string& text) {
        const size_t first = text.find_first_not_of(' ');
        return first == std::string::npos ? std::string() : text.substr(first);
    };
    std::optional<OrderIdentityMap::Entry> entry;
    if (orderSysID.find_first_not_of(' ') != std::string::npos && !order.ExchangeID.empty()) {
        entry = Shared.Identities.FindExchange(order.ExchangeID, orderSysID);
    }
    const std::string ref = FieldText(field.OrderRef);
    if (!entry && !ref.empty()) {
        const Identity own = OwnSession();
        // Zero fields are taken from the client's own session. For example, FrontID 0, SessionID 0
        // and ref "7" name this client's own order 7. Nonzero values are taken as given.
        const Identity named{field.FrontID != 0 ? field.FrontID : own.FrontID,
                             field.SessionID != 0 ? field.SessionID : own.SessionID, ref};
        entry = Shared.Identities.FindClient(named, false);
        if (!entry) {
            entry = Shared.Identities.FindUpstream(named, false);
        }
        // The identity and the exchange's naming two orders: never a guess.
        if (entry && !trimmed(orderSysID).empty() && !trimmed(entry->OrderSysID).empty() &&
            trimmed(orderSysID) != trimmed(entry->OrderSysID)) {
            return false;
        }
        // What matches nothing is passed on as named: the front answers for it.
        order.OrderRef = named.OrderRef;
        order.FrontID = named.FrontID;
        order.SessionID = named.SessionID;
    }
    // Nothing found: the request goes out with the identity it named, or with the named one built
    // above.
    if (!entry) {
        return true;
    }
    // A found order is cancelled under its upstream identity, the one the front knows.
    order.OrderRef = entry->Upstream.OrderRef;
    order.FrontID = entry->Upstream.FrontID;
    order.SessionID = entry->Upstream.SessionID;
    // The entry fills only what the request left blank: the exchange's order number, exchange,
    // instrument and price. A LimitPrice of 0 counts as blank.
    if (orderSysID.find_first_not_of(' ') == std::string::npos) {
        order.OrderID = entry->OrderSysID;
    }
    if (order.ExchangeID.empty()) {
        order.ExchangeID = entry->ExchangeID;
    }
    if (order.InstrumentID.empty()) {
        order.InstrumentID = entry->InstrumentID;
    }
    if (field.LimitPrice == 0) {
        order.Price = entry->Price;
    }
    return true;
}

// Checks run in order: action flag, right to act, resolution. Only then does the request go to the
// adapter.
void FTDTradeSession::ActOnOrder(const char* data, size_t length) {
    const InputOrderActionField field = InputOrderActionLayout().Decode(data, length);
    // Any other flag would read as an insertion: a cancel request must never place an order.
    if (field.ActionFlag != WireCode::AF_Delete && field.ActionFlag != WireCode::AF_Modify) {
        std::printf("* InputOrderAction refused: ActionFlag=0x%02X\n",
                    unsigned(static_cast<unsigned char>(field.ActionFlag)));
        RefuseAction(field, CurrentReqID, LocalRefusalErrorID, "ErrActionType");
        return;
    }
    if (!MayActFor(FieldText(field.BrokerID), FieldText(field.InvestorID))) {
        RefuseAction(field, CurrentReqID, NotAllowedErrorID, "ErrInvestorID");
        return;
    }
    TradeApi::Order order = OrderFromInputOrderAction(field);
    if (!ResolveCancel(field, order)) {
        RefuseAction(field, CurrentReqID, LocalRefusalErrorID, "ErrOrderRef");
        return;
    }
    // As for an insertion: recorded before the request goes out, no lock while it goes.
    const uint32_t reqID = CurrentReqID;
    // Holds any action already kept for the same order, so that when this newer request is refused
    // the earlier one can be put back and still find its answer.
    std::optional<PendingAction> replaced;
    // The upstream key under which this action was kept, left empty when the callback never ran.
    std::string recorded;
    ProxyRefusal refusal;
    {
        Utils::SlimLockRelease unlocked(Lock);
        refusal = Trade->ProxyOrderAction(
            order,
            [&](const TradeApi::Order& sent) {
                const std::string key = OrderIdentityMap::UpstreamKey(
                    Identity{sent.FrontID, sent.SessionID, sent.OrderRef}, false);
                // Taken again inside the callback because the outer scope released it; PushRefusal
                // and PushOrderReturn read PendingActions under Lock on the adapter's thread.
                SlimLockGuard guard(Lock);
                const auto earlier = PendingActions.find(key);
                if (earlier != PendingActions.end()) {
                    replaced = earlier->second;
                }
                // Replaces any earlier action kept for this order; that earlier action is held in
                // replaced.
                KeepAction(key, PendingAction{reqID, field, 0});
                recorded = key;
            },
            Asker);
    }
    if (refusal.Refused) {
        // On refusal the earlier action, if any, is restored; otherwise the record made for this
        // request is removed, since no refusal from the front will come for it.
        if (!recorded.empty() && replaced) {
            KeepAction(recorded, *replaced);
        } else if (!recorded.empty()) {
            DropAction(recorded);
        }
        // Answers with the request as the client sent it, not the resolved order, under the ReqID
        // copied before the unlocked call.
        RefuseAction(field, reqID, refusal.ErrorID, refusal.Message);
    }
}

} // namespace FTD
} // namespace Tesmora
