#pragma once

#include "Utils/FieldText.h"

#include "ThostFtdcUserApiStruct.h"

namespace Tesmora {
namespace Testing {

// What a CTP program sends for a GFD limit order that opens a speculative
// position in rb2105 on SHFE, any volume, under its own reference.
inline CThostFtdcInputOrderField LimitOrderField(const char* ref, char direction, double price, int volume) {
    CThostFtdcInputOrderField order{};
    Utils::CopyText(order.BrokerID, "9999");
    Utils::CopyText(order.InvestorID, "1001");
    Utils::CopyText(order.InstrumentID, "rb2105");
    Utils::CopyText(order.ExchangeID, "SHFE");
    Utils::CopyText(order.OrderRef, ref);
    order.OrderPriceType = THOST_FTDC_OPT_LimitPrice;
    order.Direction = direction;
    order.CombOffsetFlag[0] = THOST_FTDC_OF_Open;
    order.CombHedgeFlag[0] = THOST_FTDC_HF_Speculation;
    order.LimitPrice = price;
    order.VolumeTotalOriginal = volume;
    order.TimeCondition = THOST_FTDC_TC_GFD;
    order.VolumeCondition = THOST_FTDC_VC_AV;
    order.MinVolume = 1;
    order.ContingentCondition = THOST_FTDC_CC_Immediately;
    order.ForceCloseReason = THOST_FTDC_FCC_NotForceClose;
    return order;
}

} // namespace Testing
} // namespace Tesmora
