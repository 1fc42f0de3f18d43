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

template <class Record>
void FTDTradeSession::SendRefusal(uint32_t transID, uint32_t reqID, int errorID, const std::string& message,
                                  uint16_t fid, const FieldLayout<Record>& layout, const Record& request) {
    RspInfoField info{};
    info.ErrorID = errorID;
    Utils::CopyText(info.ErrorMsg, message);
    FTDPackage package = NewPackage(Series::Dialogue, transID, reqID, DialogueKey);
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
            OrderIdentityMap::Entry entry;
            entry.OrderRef = numbered.OrderRef;
            entry.ClientOrderRef = clientRef;
            entry.RequestID = reqID;
            entry.Own = true;
            entry.FrontID = numbered.FrontID;
            entry.SessionID = numbered.SessionID;
            SlimLockGuard guard(Lock);
            remembered = Identities.Remember(std::move(entry));
        });
    }
    if (refusal.Refused) {
        // No order carries that reference: a cancel must not resolve to it.
        if (!remembered.empty()) {
            Identities.Forget(remembered);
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
    if (const OrderIdentityMap::Entry* entry =
            Identities.Resolve(FieldText(field.OrderRef), order.FrontID, order.SessionID, ambiguous)) {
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

} // namespace FTD
} // namespace Tesmora
