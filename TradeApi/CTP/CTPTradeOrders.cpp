// Order entry and cancels: the checks, the requests and the front's refusals of them.
#include "TradeApi/CTP/CTPTrade.h"

#include "FTD/OrderRequestFields.h"
#include "TradeApi/CTP/CTPConversions.h"
#include "TradeApi/CTP/HostTexts.h"

namespace Tesmora {
namespace TradeApi {

// ---------------------------------------------------------------- orders

void CTPTrade::OrderAction(Order& order) {
    // The host's path sends no BeforeSending hook, is not a proxy order, and is checked by the
    // gate as the host's. The returned errors are dropped here because RefuseOrderAction has
    // already notified them.
    AtBoundary("CTPTrade::OrderAction", [&] { RunOrderAction(order, nullptr, false, RiskGate::Host); });
}

std::vector<ErrorInfo> CTPTrade::RunOrderAction(Order& order, const BeforeSending& beforeSending, bool proxy,
                                                RiskGate::Sender sender) {
    if (!IsOpenedState()) {
        return RefuseOrderAction({LocalError(ErrorCode::ErrNotOpened)});
    }
    // Only OrderType 0 is accepted. Any other value is refused before the action type is looked
    // at.
    if (order.OrderType != 0) {
        return RefuseOrderAction({LocalError(ErrorCode::ErrOrderType)});
    }
    switch (order.ActionType) {
    case ActionType::Insert:
        return InsertOrder(order, beforeSending, sender);
    case ActionType::Modify:
    case ActionType::Cancel:
        // Modify and Cancel share one path. Only Cancel goes through the risk gate's cancel check.
        return ActOnOrder(order, beforeSending, proxy, sender);
    default:
        return RefuseOrderAction({LocalError(ErrorCode::ErrActionType)});
    }
}

// Every refusal is both notified to the host and returned, so ProxyOrderAction can build its reply
// from the same errors.
std::vector<ErrorInfo> CTPTrade::RefuseOrderAction(std::vector<ErrorInfo> errors) {
    Notify(NotifyType::OrderAction, NotifyResult::Failed, errors);
    return errors;
}

std::vector<ErrorInfo> CTPTrade::InsertOrder(Order& order, const BeforeSending& beforeSending,
                                             RiskGate::Sender sender) {
    std::vector<ErrorInfo> errors;
    if (order.InstrumentID.empty()) {
        errors.push_back(LocalError(ErrorCode::ErrInstrumentID));
    }
    // Price, volume and instrument are all checked before returning, so one refusal lists every
    // missing field.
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
    order.OrderRef = std::to_string(TakeNext(MaxOrderRef, WidestOrderRef));
    order.FrontID = FrontID.load();
    order.SessionID = SessionID.load();
    // A new order has traded nothing, so its untraded volume starts at the full volume.
    order.NoTradedVolume = order.Volume;
    // Numbered first: the gate counts it as working by its identity.
    if (const std::optional<RiskRule> broken =
            Gate.CheckInsert(order, sender, nullptr, std::chrono::steady_clock::now())) {
        return RefuseOrderAction({LocalError(RiskErrorCode(*broken))});
    }

    const Credentials credentials = GetCredentials();
    CThostFtdcInputOrderField request{};
    // The credentials are copied after FillInputOrder, so they are what the request carries in
    // these two fields.
    FTD::FillInputOrder(request, order, order.OrderRef);
    CopyText(request.BrokerID, credentials.BrokerID);
    CopyText(request.InvestorID, credentials.UserID);
    // Runs before the API call. Whatever it records about the numbered order is in place even if
    // the answer arrives before the call returns.
    if (beforeSending) {
        beforeSending(order);
    }
    const int result =
        CallApi([&](CThostFtdcTraderApi& api) { return api.ReqOrderInsert(&request, NextRequestID()); });
    if (result != 0) {
        // The request never left, so the gate stops counting the order as working.
        Gate.Unsent(order);
        return RefuseOrderAction({RefusedRequestError(result)});
    }
    // The listener hears of the order as soon as it is sent, with its reference, front and
    // session. Later updates from the front follow.
    Listener.Call([&](TradeListener& listener) { listener.OnOrderUpdate(order); });
    return {};
}

std::vector<ErrorInfo> CTPTrade::ActOnOrder(const Order& order, const BeforeSending& beforeSending,
                                            bool proxy, RiskGate::Sender sender, bool halt) {
    std::vector<ErrorInfo> errors;
    if (order.InstrumentID.empty()) {
        errors.push_back(LocalError(ErrorCode::ErrInstrumentID));
    }
    if (order.OrderRef.empty()) {
        errors.push_back(LocalError(ErrorCode::ErrOrderRef));
    }
    // A proxy's order may lack an OrderID. It is then named by its reference, front and session.
    if (order.OrderID.empty() && !proxy) {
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
    if (order.ActionType == ActionType::Cancel) {
        // The halt flag is passed through to the gate's cancel check.
        if (const std::optional<RiskRule> broken = Gate.CheckCancel(order, sender, halt)) {
            return RefuseOrderAction({LocalError(RiskErrorCode(*broken))});
        }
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
        // Only the last answer counts, and only when it carries a record. RefusalAnswered has
        // already notified any error.
        if (isLast && RefusalAnswered(field, rspInfo)) {
            // Stamped with this adapter's current front and session.
            Order order = ConvertInputOrder(*field, rspInfo, FrontID.load(), SessionID.load(), false);
            // A refused insert is no longer working, so the gate drops it. Refused cancels and
            // modifies leave the gate as it is.
            Gate.Unsent(order);
            DeliverRefusal(order, rspInfo);
        }
    });
}

void CTPTrade::OnRspOrderAction(CThostFtdcInputOrderActionField* field, CThostFtdcRspInfoField* rspInfo, int,
                                bool isLast) {
    AtBoundary("OnRspOrderAction", [&] {
        if (isLast && RefusalAnswered(field, rspInfo)) {
            Order order = ConvertInputOrderAction(*field, rspInfo, false);
            DeliverRefusal(order, rspInfo);
        }
    });
}

void CTPTrade::OnRspExecOrderInsert(CThostFtdcInputExecOrderField* field, CThostFtdcRspInfoField* rspInfo,
                                    int, bool isLast) {
    AtBoundary("OnRspExecOrderInsert", [&] {
        if (!isLast) {
            return;
        }
        // Read before the usability check, so a refused answer can still be passed back to the
        // proxy.
        const bool refused = IsError(rspInfo);
        if (!UsableAnswer(NotifyType::OrderAction, field, rspInfo)) {
            // The refusal of a downstream program's exercise goes back to it.
            if (refused && field != nullptr && ProxyServer) {
                Order order = ConvertInputExecOrder(*field, rspInfo, false);
                order.FrontID = FrontID.load();
                order.SessionID = SessionID.load();
                // The proxy gets the front's ErrorID. The host's notification is left to
                // UsableAnswer.
                ProxyServer->OnOrderAction(order, rspInfo->ErrorID);
            }
            return;
        }
        Notify(NotifyType::OrderAction, NotifyResult::Failed);
        // The exercise answer reaches the listener as an order update, with its texts converted
        // for the host.
        Order order = ConvertInputExecOrder(*field, rspInfo, false);
        WithHostTexts(order, IsUtf8(), [&] {
            Listener.Call([&](TradeListener& listener) { listener.OnOrderUpdate(order); });
        });
    });
}

// An error is notified even when the answer has no record to deliver.
bool CTPTrade::RefusalAnswered(const void* field, const CThostFtdcRspInfoField* rspInfo) {
    // The record pointer is untyped, so one check serves both insert and action answers.
    if (IsError(rspInfo)) {
        Notify(NotifyType::OrderAction, NotifyResult::Failed, {ResponseErrorOf(*rspInfo)});
    }
    if (field == nullptr) {
        NotifyLocalError(NotifyType::OrderAction, ErrorCode::ErrNullResponce);
        return false;
    }
    return true;
}

void CTPTrade::DeliverRefusal(Order& order, const CThostFtdcRspInfoField* rspInfo) {
    WithHostTexts(order, IsUtf8(),
                  [&] { Listener.Call([&](TradeListener& listener) { listener.OnOrderUpdate(order); }); });
    if (ProxyServer) {
        // The proxy gets the front's ErrorID, or 0 when the answer carries no error.
        ProxyServer->OnOrderAction(order, IsError(rspInfo) ? rspInfo->ErrorID : 0);
    }
}

} // namespace TradeApi
} // namespace Tesmora
