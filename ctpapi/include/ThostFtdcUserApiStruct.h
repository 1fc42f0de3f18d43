// Field structures of the stand-in CTP client API. Each one is the FTD record of
// the same name (FTD/WireRecords.h) under the CTP API's name, so the API hands
// decoded records to its callbacks without a copy. Members are read and written
// as in any CTP program.
#pragma once

#include "FTD/WireRecords.h"
#include "ThostFtdcUserApiDataType.h"

// Gives each FTD record its CTP API name by deriving from it and adding no members, so a program
// reads and writes exactly the record's members. Because every type derives from its record, a
// request pointer converts to the record pointer the encoder takes, and an answer is decoded
// straight into a variable of the API type bound as its record. Answers and pushes hand the spi a
// pointer to such a local variable, valid only during that callback.
struct CThostFtdcRspInfoField : Tesmora::FTD::RspInfoField {};
struct CThostFtdcReqAuthenticateField : Tesmora::FTD::ReqAuthenticateField {};
struct CThostFtdcRspAuthenticateField : Tesmora::FTD::RspAuthenticateField {};
struct CThostFtdcReqUserLoginField : Tesmora::FTD::ReqUserLoginField {};
// Its TradingDay is what the connection remembers from each login answer for GetTradingDay.
struct CThostFtdcRspUserLoginField : Tesmora::FTD::RspUserLoginField {};
// Serves both as the logout request and as the record of its answer.
struct CThostFtdcUserLogoutField : Tesmora::FTD::UserLogoutField {};
// Likewise used for the confirmation request and for its answer.
struct CThostFtdcSettlementInfoConfirmField : Tesmora::FTD::SettlementInfoConfirmField {};
struct CThostFtdcQryInvestorField : Tesmora::FTD::QryInvestorField {};
struct CThostFtdcInvestorField : Tesmora::FTD::InvestorField {};
// An order-insert answer echoes the request back in this same type.
struct CThostFtdcInputOrderField : Tesmora::FTD::InputOrderField {};
// An order-action answer echoes the request back in this same type.
struct CThostFtdcInputOrderActionField : Tesmora::FTD::InputOrderActionField {};
struct CThostFtdcOrderActionField : Tesmora::FTD::OrderActionField {};
// Delivered both by order query answers and by order pushes.
struct CThostFtdcOrderField : Tesmora::FTD::OrderField {};
// Delivered both by trade query answers and by trade pushes.
struct CThostFtdcTradeField : Tesmora::FTD::TradeField {};
struct CThostFtdcInputExecOrderField : Tesmora::FTD::InputExecOrderField {};
struct CThostFtdcInputExecOrderActionField : Tesmora::FTD::InputExecOrderActionField {};
// Delivered both by exec-order query answers and by exec-order pushes.
struct CThostFtdcExecOrderField : Tesmora::FTD::ExecOrderField {};
struct CThostFtdcInvestorPositionField : Tesmora::FTD::InvestorPositionField {};
struct CThostFtdcTradingAccountField : Tesmora::FTD::TradingAccountField {};
struct CThostFtdcInstrumentField : Tesmora::FTD::InstrumentField {};
struct CThostFtdcInstrumentMarginRateField : Tesmora::FTD::InstrumentMarginRateField {};
struct CThostFtdcInstrumentCommissionRateField : Tesmora::FTD::InstrumentCommissionRateField {};
struct CThostFtdcInstrumentStatusField : Tesmora::FTD::InstrumentStatusField {};
struct CThostFtdcQryOrderField : Tesmora::FTD::QryOrderField {};
struct CThostFtdcQryTradeField : Tesmora::FTD::QryTradeField {};
struct CThostFtdcQryExecOrderField : Tesmora::FTD::QryExecOrderField {};
struct CThostFtdcQryInvestorPositionField : Tesmora::FTD::QryInvestorPositionField {};
struct CThostFtdcQryTradingAccountField : Tesmora::FTD::QryTradingAccountField {};
struct CThostFtdcQrySettlementInfoField : Tesmora::FTD::QrySettlementInfoField {};
struct CThostFtdcSettlementInfoField : Tesmora::FTD::SettlementInfoField {};
struct CThostFtdcQryInstrumentField : Tesmora::FTD::QryInstrumentField {};
struct CThostFtdcQryInstrumentMarginRateField : Tesmora::FTD::QryInstrumentMarginRateField {};
struct CThostFtdcQryInstrumentCommissionRateField : Tesmora::FTD::QryInstrumentCommissionRateField {};
struct CThostFtdcSpecificInstrumentField : Tesmora::FTD::SpecificInstrumentField {};
struct CThostFtdcDepthMarketDataField : Tesmora::FTD::DepthMarketDataField {};
struct CThostFtdcForQuoteRspField : Tesmora::FTD::ForQuoteRspField {};
