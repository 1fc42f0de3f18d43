// The pushes to a downstream client: refusals of its requests by the front, order, exercise-order and
// trade returns under the identities the client knows, and instrument status.
#include "FTD/FTDTradeSession.h"

#include "FTD/CTPFields.h"
#include "FTD/OrderRequestFields.h"
#include "FTD/ProxyRecords.h"
#include "FTD/TransIds.h"
#include "Utils/FieldText.h"

namespace Tesmora {
namespace FTD {

using Utils::FieldText;
using Utils::SlimLockGuard;

namespace {

template <class Field> Field ShownAs(Field field, const OrderIdentityMap::Identity& identity) {
    field.FrontID = Low32(identity.FrontID);
    field.SessionID = Low32(identity.SessionID);
    return field;
}

} // namespace

OrderField FTDTradeSession::ShownOrder(const TradeApi::Order& order, const KnownOrder& known) {
    return ShownAs(OrderFieldFrom(order, known.Shown.OrderRef), known.Shown);
}

ExecOrderField FTDTradeSession::ShownExecOrder(const TradeApi::Order& order, const KnownOrder& known) {
    return ShownAs(ExecOrderFieldFrom(order, known.Shown.OrderRef), known.Shown);
}

void FTDTradeSession::PushRefusal(const TradeApi::Order& order, int errorID) {
    SlimLockGuard guard(Lock);
    if (errorID == 0) {
        errorID = LocalRefusalErrorID;
    }
    if (order.ActionType == TradeApi::ActionType::Insert) {
        const std::optional<KnownOrder> known = Known(order);
        if (!known || !known->Own) {
            return;
        }
        if (order.OrderKind == TradeApi::OrderKind::Exercise) {
            RefuseExecInsert(InputExecOrderFieldFrom(order, known->Shown.OrderRef), known->RequestID, errorID,
                             order.StatusMsg);
        } else {
            RefuseInsert(order, known->Shown.OrderRef, known->RequestID, errorID, order.StatusMsg);
        }
        return;
    }
    // A refused cancel or modify goes to the client that asked for it, as the
    // answer to that request.
    const auto action = PendingActions.find(
        OrderIdentityMap::UpstreamKey(Identity{order.FrontID, order.SessionID, order.OrderRef}, false));
    if (action == PendingActions.end()) {
        return;
    }
    RefuseAction(action->second.Request, action->second.RequestID, errorID, order.StatusMsg);
    DropAction(action->first);
}

void FTDTradeSession::PushOrderReturn(const TradeApi::Order& order,
                                      const std::optional<OrderIdentityMap::Entry>& entry) {
    SlimLockGuard guard(Lock);
    // A cancelled order: a cancel this client sent succeeded, or needs no
    // answer any more; a refusal of someone else's later cancel is not its.
    if (order.OrderStatus == TradeApi::OrderStatus::Canceled) {
        DropAction(
            OrderIdentityMap::UpstreamKey(Identity{order.FrontID, order.SessionID, order.OrderRef}, false));
    }
    const std::optional<KnownOrder> known = Known(order, entry);
    if (!known) {
        return;
    }
    if (order.OrderKind == TradeApi::OrderKind::Exercise) {
        FTDPackage package = NewPackage(Series::PrivateFlow, TransId::ExecOrderReturn, 0, PushKey);
        package.AddRecord(Fid::ExecOrder, ExecOrderLayout(), ShownExecOrder(order, *known));
        Transmit(package);
        return;
    }
    FTDPackage package = NewPackage(Series::PrivateFlow, TransId::OrderReturn, 0, PushKey);
    package.AddRecord(Fid::Order, OrderLayout(), ShownOrder(order, *known));
    Transmit(package);
}

void FTDTradeSession::PushTradeReturn(const TradeApi::TradeOrder& trade,
                                      const std::optional<OrderIdentityMap::Entry>& entry) {
    TradeField field = TradeFieldFrom(trade);
    SlimLockGuard guard(Lock);
    // A fill names its order by the reference the client knows it under.
    if (entry) {
        const bool own = entry->Own && OwnSessionID != 0 && entry->Client.SessionID == OwnSessionID;
        Utils::CopyText(field.OrderRef, own ? entry->Client.OrderRef : entry->Upstream.OrderRef);
    }
    FTDPackage package = NewPackage(Series::PrivateFlow, TransId::TradeReturn, 0, PushKey);
    package.AddRecord(Fid::Trade, TradeLayout(), field);
    Transmit(package);
}

void FTDTradeSession::PushInstrumentStatus(const InstrumentStatusField& status) {
    SlimLockGuard guard(Lock);
    if (LoggedIn) {
        SendInstrumentStatus(status);
    }
}

void FTDTradeSession::SendInstrumentStatus(const InstrumentStatusField& status) {
    FTDPackage package = NewPackage(Series::PublicFlow, TransId::InstrumentStatusReturn, 0, PublicKey);
    package.AddRecord(Fid::InstrumentStatus, InstrumentStatusLayout(), status);
    Transmit(package);
}

} // namespace FTD
} // namespace Tesmora
