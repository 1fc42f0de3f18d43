#pragma once

#include "FTD/CTPCodes.h"
#include "FTD/WireCodes.h"
#include "TradeApi/Order.h"
#include "Utils/FieldText.h"

#include <cstdint>
#include <string>

namespace Tesmora {
namespace FTD {

// The low 32 bits of a record's 64-bit value, as the CTP int members carry it.
inline int32_t Low32(int64_t value) {
    return static_cast<int32_t>(static_cast<uint32_t>(value));
}

// The order members an order report and an insertion request share, written
// into any record that has them: the FTD records of the proxy, and the CTP
// SDK's insertion request in the trade adapter. Callable from any thread.
template <class Field>
void FillOrderRequest(Field& field, const TradeApi::Order& order, const std::string& orderRef) {
    Utils::CopyText(field.InstrumentID, order.InstrumentID);
    Utils::CopyText(field.OrderRef, orderRef);
    field.OrderPriceType = CTPCodes::WritePriceType(order.PriceCond);
    field.Direction = CTPCodes::WriteDirection(order.Direction);
    field.CombOffsetFlag[0] = CTPCodes::WriteOffsetFlag(order.OpenCloseType);
    field.CombHedgeFlag[0] = CTPCodes::WriteHedgeFlag(order.HedgeType);
    field.LimitPrice = order.Price;
    field.VolumeTotalOriginal = Low32(order.Volume);
    field.TimeCondition = CTPCodes::WriteTimeCondition(order.TimeCond);
    field.VolumeCondition = CTPCodes::WriteVolumeCondition(order.VolumeCond);
    field.MinVolume = Low32(order.MinVolume);
    field.ContingentCondition = WireCode::CC_Immediately;
    Utils::CopyText(field.ExchangeID, order.ExchangeID);
}

// An insertion request: the shared members, no forced close, no suspension.
template <class Field>
void FillInputOrder(Field& field, const TradeApi::Order& order, const std::string& orderRef) {
    FillOrderRequest(field, order, orderRef);
    field.ForceCloseReason = WireCode::FCC_NotForceClose;
    field.IsAutoSuspend = 0;
    field.UserForceClose = 0;
}

// A cancel or modify request for the order, under the reference given.
template <class Field>
void FillOrderAction(Field& field, const TradeApi::Order& order, const std::string& orderRef) {
    Utils::CopyText(field.OrderRef, orderRef);
    field.FrontID = Low32(order.FrontID);
    field.SessionID = Low32(order.SessionID);
    Utils::CopyText(field.ExchangeID, order.ExchangeID);
    Utils::CopyText(field.OrderSysID, order.OrderID);
    field.ActionFlag = CTPCodes::WriteActionFlag(order.ActionType);
    field.LimitPrice = order.Price;
    field.VolumeChange = Low32(order.Volume);
    Utils::CopyText(field.InstrumentID, order.InstrumentID);
}

// An exercise request as a downstream client sent it, into the adapter's
// request: every member but the references and the investor's, which are the
// adapter's to set.
template <class Field, class Request> void FillInputExecOrder(Field& field, const Request& request) {
    Utils::CopyText(field.InstrumentID, Utils::FieldText(request.InstrumentID));
    field.Volume = request.Volume;
    Utils::CopyText(field.BusinessUnit, Utils::FieldText(request.BusinessUnit));
    field.OffsetFlag = request.OffsetFlag;
    field.HedgeFlag = request.HedgeFlag;
    field.ActionType = request.ActionType;
    field.PosiDirection = request.PosiDirection;
    field.ReservePositionFlag = request.ReservePositionFlag;
    field.CloseFlag = request.CloseFlag;
    Utils::CopyText(field.ExchangeID, Utils::FieldText(request.ExchangeID));
}

} // namespace FTD
} // namespace Tesmora
