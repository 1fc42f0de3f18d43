// The front's pushes: order, exercise-order and trade returns, and instrument status.
#include "TradeApi/CTP/CTPTrade.h"

#include "FTD/CTPCodes.h"
#include "TradeApi/CTP/CTPConversions.h"

namespace Tesmora {
namespace TradeApi {

namespace Codes = FTD::CTPCodes;

// ---------------------------------------------------------------- returns

void CTPTrade::OnRtnOrder(CThostFtdcOrderField* field) {
    AtBoundary("OnRtnOrder", [&] {
        if (field != nullptr) {
            DeliverOrderReturn(ConvertOrder(*field, IsUtf8()));
        }
    });
}

void CTPTrade::OnRtnExecOrder(CThostFtdcExecOrderField* field) {
    AtBoundary("OnRtnExecOrder", [&] {
        if (field != nullptr) {
            DeliverOrderReturn(ConvertExecOrder(*field, IsUtf8()));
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
        Notify(NotifyType::InstrumentStatus, NotifyResult::Failed,
               {ErrorInfo(FieldText(field->InstrumentID),
                          std::to_string(Codes::ReadInstrumentStatus(field->InstrumentStatus)))});
    });
}

void CTPTrade::DeliverOrderReturn(const Order& order) {
    Listener.Call([&](TradeListener& listener) { listener.OnOrderUpdate(order); });
    if (ProxyServer) {
        ProxyServer->OnOrderReturn(order);
    }
}

void CTPTrade::DeliverTradeReturn(const TradeOrder& trade) {
    Listener.Call([&](TradeListener& listener) { listener.OnTradeOrderUpdate(trade); });
    if (ProxyServer) {
        ProxyServer->OnTradeReturn(trade);
    }
}

} // namespace TradeApi
} // namespace Tesmora
