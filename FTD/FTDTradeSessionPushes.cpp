// The pushes to a downstream client: refusals of its requests by the front, and order and trade returns.
#include "FTD/FTDTradeSession.h"

#include "FTD/CTPFields.h"
#include "FTD/ProxyRecords.h"
#include "FTD/TransIds.h"
#include "Utils/FieldText.h"

namespace Tesmora {
namespace FTD {

using Utils::FieldText;
using Utils::SlimLockGuard;

void FTDTradeSession::PushRefusal(const TradeApi::Order& order, int errorID) {
    SlimLockGuard guard(Lock);
    if (errorID == 0) {
        errorID = LocalRefusalErrorID;
    }
    if (order.ActionType == TradeApi::ActionType::Insert) {
        if (const OrderIdentityMap::Entry* entry = Identities.Find(order)) {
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
    const OrderIdentityMap::Entry* entry = Identities.Find(order);
    if (entry == nullptr) {
        return;
    }
    FTDPackage package = NewPackage(Series::PrivateFlow, TransId::OrderReturn, 0, PushKey);
    package.AddRecord(Fid::Order, OrderLayout(), OrderFieldFrom(order, entry->ClientOrderRef));
    Transmit(package);
}

void FTDTradeSession::PushTradeReturn(const TradeApi::TradeOrder& trade) {
    SlimLockGuard guard(Lock);
    FTDPackage package = NewPackage(Series::PrivateFlow, TransId::TradeReturn, 0, PushKey);
    package.AddRecord(Fid::Trade, TradeLayout(), TradeFieldFrom(trade));
    Transmit(package);
}

} // namespace FTD
} // namespace Tesmora
