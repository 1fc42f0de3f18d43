// The front's pushes: order, exercise-order and trade returns, and instrument status.
#include "TradeApi/CTP/CTPTrade.h"

#include "FTD/CTPCodes.h"
#include "TradeApi/CTP/CTPConversions.h"
#include "TradeApi/CTP/HostTexts.h"

namespace Tesmora {
namespace TradeApi {

namespace Codes = FTD::CTPCodes;

// ---------------------------------------------------------------- returns

void CTPTrade::OnRtnOrder(CThostFtdcOrderField* field) {
    // Each return runs inside AtBoundary under the callback's name; a null field is dropped with
    // nothing delivered.
    AtBoundary("OnRtnOrder", [&] {
        if (field != nullptr) {
            Order order = ConvertOrder(*field, false);
            DeliverOrderReturn(order);
        }
    });
}

void CTPTrade::OnRtnExecOrder(CThostFtdcExecOrderField* field) {
    AtBoundary("OnRtnExecOrder", [&] {
        if (field != nullptr) {
            // An exercise order becomes an Order as well, so the host learns of it through
            // OnOrderUpdate like any other order.
            Order order = ConvertExecOrder(*field, false);
            DeliverOrderReturn(order);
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
        // Every status push is told to the host as an InstrumentStatus notification with result
        // Failed, carrying the instrument ID and the status read to a number.
        Notify(NotifyType::InstrumentStatus, NotifyResult::Failed,
               {ErrorInfo(FieldText(field->InstrumentID),
                          std::to_string(Codes::ReadInstrumentStatus(field->InstrumentStatus)))});
        if (ProxyServer) {
            // Value-initialised, so anything not copied below stays zero when the proxy receives
            // it.
            FTD::InstrumentStatusField status{};
            CopyText(status.ExchangeID, FieldText(field->ExchangeID));
            CopyText(status.ExchangeInstID, FieldText(field->ExchangeInstID));
            CopyText(status.SettlementGroupID, FieldText(field->SettlementGroupID));
            CopyText(status.InstrumentID, FieldText(field->InstrumentID));
            status.InstrumentStatus = field->InstrumentStatus;
            status.TradingSegmentSN = field->TradingSegmentSN;
            CopyText(status.EnterTime, FieldText(field->EnterTime));
            status.EnterReason = field->EnterReason;
            ProxyServer->OnInstrumentStatus(status);
        }
    });
}

void CTPTrade::DeliverOrderReturn(Order& order) {
    // The risk gate sees the return first, then the listener, then the proxy. WithHostTexts lends
    // the listener a UTF-8 StatusMsg only while it runs and puts the front's bytes back, so the
    // proxy passes those on.
    Gate.OnOrderReturn(order);
    WithHostTexts(order, IsUtf8(),
                  [&] { Listener.Call([&](TradeListener& listener) { listener.OnOrderUpdate(order); }); });
    if (ProxyServer) {
        ProxyServer->OnOrderReturn(order);
    }
}

void CTPTrade::DeliverTradeReturn(const TradeOrder& trade) {
    // Same order as for order returns, without the text conversion step.
    Gate.OnTradeReturn(trade);
    Listener.Call([&](TradeListener& listener) { listener.OnTradeOrderUpdate(trade); });
    if (ProxyServer) {
        ProxyServer->OnTradeReturn(trade);
    }
}

} // namespace TradeApi
} // namespace Tesmora
