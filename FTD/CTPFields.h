/*
 * Gives each CTP record an FTD dialogue carries a 16-bit field identifier and an accessor for its
 * wire layout. A package tags every record with its Fid. The matching layout is what AddRecord
 * encodes the record with and what Decode reads it back with, so a sender pairs a Fid with its
 * accessor and a receiver checks the fid before choosing the layout to decode. The Fid namespace
 * repeats the three login identifiers of FTDLoginRecords.h with the same values, so either
 * spelling matches the same record. DisseminationField is the one record whose struct is declared
 * here rather than in WireRecords.h.
 */
#pragma once

#include "FTD/FTDLoginRecords.h"
#include "FTD/FieldLayout.h"

#include "FTD/WireRecords.h"

#include <cstdint>

namespace Tesmora {
namespace FTD {

// The CTP records an FTD dialogue carries: their field identifiers and their
// wire layouts. Layouts are built on first use and immutable afterwards;
// everything here is callable from any thread. RspInfo, ReqUserLogin and
// RspUserLogin are in FTDLoginRecords.h.

namespace Fid {
// Same value as RspInfoFid; the login, logout and subscription answers of the market session each
// add this record first.
constexpr uint16_t RspInfo = 0x0000;
constexpr uint16_t Instrument = 0x0003;
constexpr uint16_t Investor = 0x0006;
constexpr uint16_t TradingAccount = 0x000c;
constexpr uint16_t InvestorPosition = 0x000d;
constexpr uint16_t InstrumentMarginRate = 0x000e;
constexpr uint16_t InstrumentCommissionRate = 0x000f;
constexpr uint16_t DepthMarketData = 0x0012;
constexpr uint16_t SettlementInfo = 0x001b;
constexpr uint16_t InputOrder = 0x0400;
constexpr uint16_t Order = 0x0401;
constexpr uint16_t InputOrderAction = 0x0404;
constexpr uint16_t OrderAction = 0x0405;
constexpr uint16_t Trade = 0x0409;
constexpr uint16_t SettlementInfoConfirm = 0x040f;
constexpr uint16_t QryOrder = 0x0700;
constexpr uint16_t QryTrade = 0x0701;
constexpr uint16_t QryInvestorPosition = 0x0702;
constexpr uint16_t QryTradingAccount = 0x0703;
constexpr uint16_t QryInvestor = 0x0704;
constexpr uint16_t QryInstrumentMarginRate = 0x0707;
constexpr uint16_t QryInstrumentCommissionRate = 0x0708;
constexpr uint16_t QrySettlementInfo = 0x070c;
constexpr uint16_t QryInstrument = 0x0717;
constexpr uint16_t InputExecOrder = 0x080a;
constexpr uint16_t InputExecOrderAction = 0x080b;
constexpr uint16_t ExecOrder = 0x080c;
constexpr uint16_t QryExecOrder = 0x080e;
constexpr uint16_t Dissemination = 0x1001;
// ReqUserLogin and RspUserLogin equal ReqUserLoginFid and RspUserLoginFid; the market session
// compares incoming fids against the names here.
constexpr uint16_t ReqUserLogin = 0x1002;
constexpr uint16_t RspUserLogin = 0x1003;
constexpr uint16_t UserLogout = 0x1004;
constexpr uint16_t ReqAuthenticate = 0x1010;
constexpr uint16_t RspAuthenticate = 0x1011;
constexpr uint16_t SpecificInstrument = 0x2441;
constexpr uint16_t InstrumentStatus = 0x2442;
} // namespace Fid

// One announced sequence of a flow: which series, and the number it stands at.
struct DisseminationField {
    int16_t SequenceSeries;
    int32_t SequenceNo;
};

// Callers use each layout together with the matching Fid in AddRecord, or call its Decode on a
// received field's data and length.
const FieldLayout<ReqAuthenticateField>& ReqAuthenticateLayout();
const FieldLayout<RspAuthenticateField>& RspAuthenticateLayout();
const FieldLayout<UserLogoutField>& UserLogoutLayout();
const FieldLayout<SettlementInfoConfirmField>& SettlementInfoConfirmLayout();
const FieldLayout<SettlementInfoField>& SettlementInfoLayout();
const FieldLayout<QrySettlementInfoField>& QrySettlementInfoLayout();
const FieldLayout<QryInvestorField>& QryInvestorLayout();
const FieldLayout<InvestorField>& InvestorLayout();
const FieldLayout<InputOrderField>& InputOrderLayout();
const FieldLayout<InputOrderActionField>& InputOrderActionLayout();
const FieldLayout<OrderActionField>& OrderActionLayout();
const FieldLayout<OrderField>& OrderLayout();
const FieldLayout<TradeField>& TradeLayout();
const FieldLayout<InputExecOrderField>& InputExecOrderLayout();
const FieldLayout<InputExecOrderActionField>& InputExecOrderActionLayout();
const FieldLayout<ExecOrderField>& ExecOrderLayout();
const FieldLayout<InvestorPositionField>& InvestorPositionLayout();
const FieldLayout<TradingAccountField>& TradingAccountLayout();
const FieldLayout<InstrumentField>& InstrumentLayout();
const FieldLayout<InstrumentMarginRateField>& InstrumentMarginRateLayout();
const FieldLayout<InstrumentCommissionRateField>& InstrumentCommissionRateLayout();
const FieldLayout<InstrumentStatusField>& InstrumentStatusLayout();
const FieldLayout<QryOrderField>& QryOrderLayout();
const FieldLayout<QryTradeField>& QryTradeLayout();
const FieldLayout<QryExecOrderField>& QryExecOrderLayout();
const FieldLayout<QryInvestorPositionField>& QryInvestorPositionLayout();
const FieldLayout<QryTradingAccountField>& QryTradingAccountLayout();
const FieldLayout<QryInstrumentField>& QryInstrumentLayout();
const FieldLayout<QryInstrumentMarginRateField>& QryInstrumentMarginRateLayout();
const FieldLayout<QryInstrumentCommissionRateField>& QryInstrumentCommissionRateLayout();
// The market session decodes subscribe and unsubscribe requests with this layout and encodes the
// same record back in its answer.
const FieldLayout<SpecificInstrumentField>& SpecificInstrumentLayout();
// BroadcastTick encodes each tick with this layout once, whatever the number of sessions.
const FieldLayout<DepthMarketDataField>& DepthMarketDataLayout();
const FieldLayout<DisseminationField>& DisseminationLayout();

} // namespace FTD
} // namespace Tesmora
