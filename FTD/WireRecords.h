// The records an FTD dialogue carries, with the members of each in the order
// of its packed wire layout (docs/wire.md); in memory they carry the usual C++
// alignment, and the codec converts member by member. They belong to the FTD
// codec and depend on no CTP SDK's headers, so the proxy and the simulated front
// build the same whichever SDK the adapters compile against. The stand-in CTP
// API derives its field structures from them.
//
// A classic guard rather than #pragma once: the stand-in SDK installs a copy of
// this header, and a build against that SDK may reach both copies.
#ifndef TESMORA_FTD_WIRE_RECORDS_H
#define TESMORA_FTD_WIRE_RECORDS_H

namespace Tesmora {
namespace FTD {

// Error record of every response; ErrorID 0 means success.
struct RspInfoField {
    // In memory this record takes 88 bytes with a 4-byte int, not its packed 4 + 81 = 85, so
    // sizeof gives no record's wire length and no record can go to or from the wire as one copy.
    int ErrorID;
    char ErrorMsg[81];
};

struct ReqAuthenticateField {
    char BrokerID[11];
    char UserID[16];
    char UserProductInfo[11];
    char AuthCode[17];
    char AppID[33];
};

struct RspAuthenticateField {
    char BrokerID[11];
    char UserID[16];
    char UserProductInfo[11];
    char AppID[33];
    char AppType;
};

struct ReqUserLoginField {
    char TradingDay[9];
    char BrokerID[11];
    char UserID[16];
    char Password[41];
    char UserProductInfo[11];
    char InterfaceProductInfo[11];
    char ProtocolInfo[11];
    char MacAddress[21];
    char OneTimePassword[41];
    char ClientIPAddress[16];
};

struct RspUserLoginField {
    char TradingDay[9];
    char LoginTime[9];
    char BrokerID[11];
    char UserID[16];
    char SystemName[41];
    int FrontID;
    int SessionID;
    // MaxOrderRef has the 13 bytes of every OrderRef below, so a reference taken from it fits the
    // order records unchanged.
    char MaxOrderRef[13];
    char SHFETime[9];
    char DCETime[9];
    char CZCETime[9];
    char FFEXTime[9];
    char INETime[9];
};

struct UserLogoutField {
    char BrokerID[11];
    char UserID[16];
};

struct SettlementInfoConfirmField {
    char BrokerID[11];
    char InvestorID[13];
    char ConfirmDate[9];
    char ConfirmTime[9];
};

// One part of a settlement statement: Content holds its next at most 500
// bytes of GBK text; SequenceNo counts the parts from 1.
struct SettlementInfoField {
    char TradingDay[9];
    int SettlementID;
    char BrokerID[11];
    char InvestorID[13];
    int SequenceNo;
    // 501 bytes leave room for the 500 of text and a closing zero; a statement of 1,200 bytes
    // needs at least three parts, SequenceNo 1 to 3.
    char Content[501];
    char AccountID[13];
    char CurrencyID[4];
};

struct QryInvestorField {
    char BrokerID[11];
    char InvestorID[13];
};

struct InvestorField {
    char InvestorID[13];
    char BrokerID[11];
    char InvestorGroupID[13];
    char InvestorName[81];
    char IdentifiedCardType;
    char IdentifiedCardNo[51];
    int IsActive;
    char Telephone[41];
    char Address[101];
    char OpenDate[9];
    char Mobile[41];
};

// A client's order request: OrderFromInputOrder reads it into a TradeApi::Order and returns false
// when Direction is neither WireCode::D_Buy nor D_Sell, and InputOrderFieldFrom builds one from an
// order under the client's reference.
struct InputOrderField {
    char BrokerID[11];
    char InvestorID[13];
    char InstrumentID[31];
    char OrderRef[13];
    char UserID[16];
    // OrderPriceType takes WireCode OPT_ codes and Direction D_ codes; CombOffsetFlag and
    // CombHedgeFlag hold OF_ and HF_ codes.
    char OrderPriceType;
    char Direction;
    char CombOffsetFlag[5];
    char CombHedgeFlag[5];
    // Packed, LimitPrice starts at byte 96 (11 + 13 + 31 + 13 + 16 + 1 + 1 + 5 + 5), which is
    // already 8-aligned, so in memory it sits there too.
    double LimitPrice;
    int VolumeTotalOriginal;
    // TimeCondition, VolumeCondition, ContingentCondition and ForceCloseReason take the WireCode
    // TC_, VC_, CC_ and FCC_ codes.
    char TimeCondition;
    char GTDDate[9];
    char VolumeCondition;
    // Here the two layouts part: packed, MinVolume follows VolumeCondition at byte 119, while in
    // memory a padding byte moves it to 120 for a 4-byte int.
    int MinVolume;
    char ContingentCondition;
    double StopPrice;
    char ForceCloseReason;
    int IsAutoSuspend;
    char BusinessUnit[21];
    int RequestID;
    int UserForceClose;
    int IsSwapOrder;
    char ExchangeID[9];
    char InvestUnitID[17];
    char AccountID[13];
    char CurrencyID[4];
    char ClientID[11];
    char IPAddress[16];
    char MacAddress[21];
};

// A cancel or modify request: OrderFromInputOrderAction reads it into a TradeApi::Order, and
// InputOrderActionFieldFrom rebuilds it under the client's reference when the action is refused.
struct InputOrderActionField {
    char BrokerID[11];
    char InvestorID[13];
    int OrderActionRef;
    char OrderRef[13];
    int RequestID;
    int FrontID;
    int SessionID;
    char ExchangeID[9];
    char OrderSysID[21];
    // ActionFlag takes WireCode::AF_Delete or AF_Modify.
    char ActionFlag;
    double LimitPrice;
    int VolumeChange;
    char UserID[16];
    char InstrumentID[31];
    char InvestUnitID[17];
    char IPAddress[16];
    char MacAddress[21];
};

// Pushed on a refused cancel; the adapters ignore it.
struct OrderActionField {
    char BrokerID[11];
    char InvestorID[13];
    int OrderActionRef;
    char OrderRef[13];
    int RequestID;
    int FrontID;
    int SessionID;
    char ExchangeID[9];
    char OrderSysID[21];
    char ActionFlag;
    double LimitPrice;
    int VolumeChange;
    char ActionDate[9];
    char ActionTime[9];
    char UserID[16];
    char StatusMsg[81];
    char InstrumentID[31];
};

// Filled by OrderFieldFrom; its first 21 members, BrokerID to RequestID, are InputOrderField's in
// the same order, so both layouts give them the same offsets.
struct OrderField {
    char BrokerID[11];
    char InvestorID[13];
    char InstrumentID[31];
    char OrderRef[13];
    char UserID[16];
    char OrderPriceType;
    char Direction;
    char CombOffsetFlag[5];
    char CombHedgeFlag[5];
    double LimitPrice;
    int VolumeTotalOriginal;
    char TimeCondition;
    char GTDDate[9];
    char VolumeCondition;
    int MinVolume;
    char ContingentCondition;
    double StopPrice;
    char ForceCloseReason;
    int IsAutoSuspend;
    char BusinessUnit[21];
    int RequestID;
    char OrderLocalID[13];
    char ExchangeID[9];
    char ParticipantID[11];
    char ClientID[11];
    char ExchangeInstID[31];
    char TraderID[21];
    int InstallID;
    // OrderSubmitStatus takes WireCode OSS_ codes, and OrderStatus, below, OST_ codes.
    char OrderSubmitStatus;
    int NotifySequence;
    char TradingDay[9];
    int SettlementID;
    char OrderSysID[21];
    char OrderSource;
    char OrderStatus;
    char OrderType;
    // Any int64 value placed in these ints keeps only its low 32 bits.
    int VolumeTraded;
    int VolumeTotal;
    char InsertDate[9];
    char InsertTime[9];
    char ActiveTime[9];
    char SuspendTime[9];
    char UpdateTime[9];
    char CancelTime[9];
    char ActiveTraderID[21];
    char ClearingPartID[11];
    int SequenceNo;
    int FrontID;
    int SessionID;
    char UserProductInfo[11];
    char StatusMsg[81];
    int UserForceClose;
    char ActiveUserID[16];
    int BrokerOrderSeq;
    char RelativeOrderSysID[21];
    int ZCETotalTradedVolume;
    int IsSwapOrder;
    char BranchID[9];
    char InvestUnitID[17];
    char AccountID[13];
    char CurrencyID[4];
    char IPAddress[16];
    char MacAddress[21];
};

// Built by TradeFieldFrom from a TradeApi::TradeOrder; unlike the order records it carries one
// OffsetFlag and one HedgeFlag, not Comb arrays.
struct TradeField {
    char BrokerID[11];
    char InvestorID[13];
    char InstrumentID[31];
    char OrderRef[13];
    char UserID[16];
    char ExchangeID[9];
    char TradeID[21];
    char Direction;
    char OrderSysID[21];
    char ParticipantID[11];
    char ClientID[11];
    char TradingRole;
    char ExchangeInstID[31];
    char OffsetFlag;
    char HedgeFlag;
    double Price;
    int Volume;
    char TradeDate[9];
    char TradeTime[9];
    char TradeType;
    char PriceSource;
    char TraderID[21];
    char OrderLocalID[13];
    char ClearingPartID[11];
    char BusinessUnit[21];
    int SequenceNo;
    char TradingDay[9];
    int SettlementID;
    int BrokerOrderSeq;
    char TradeSource;
};

// ExecOrderRef holds the client's reference for an exercise order, in the 13 bytes an OrderRef
// has.
struct InputExecOrderField {
    char BrokerID[11];
    char InvestorID[13];
    char InstrumentID[31];
    char ExecOrderRef[13];
    char UserID[16];
    int Volume;
    int RequestID;
    char BusinessUnit[21];
    char OffsetFlag;
    char HedgeFlag;
    // ActionType takes WireCode ACTP_Exec or ACTP_Abandon, and PosiDirection a PD_ code.
    char ActionType;
    char PosiDirection;
    char ReservePositionFlag;
    char CloseFlag;
    char ExchangeID[9];
    char InvestUnitID[17];
    char AccountID[13];
    char CurrencyID[4];
    char ClientID[11];
    char IPAddress[16];
    char MacAddress[21];
};

struct InputExecOrderActionField {
    char BrokerID[11];
    char InvestorID[13];
    int ExecOrderActionRef;
    char ExecOrderRef[13];
    int RequestID;
    int FrontID;
    int SessionID;
    char ExchangeID[9];
    char ExecOrderSysID[21];
    char ActionFlag;
    char UserID[16];
    char InstrumentID[31];
};

// Filled by ExecOrderFieldFrom from a TradeApi::Order; its first 14 members, BrokerID to
// CloseFlag, are InputExecOrderField's in the same order.
struct ExecOrderField {
    char BrokerID[11];
    char InvestorID[13];
    char InstrumentID[31];
    char ExecOrderRef[13];
    char UserID[16];
    int Volume;
    int RequestID;
    char BusinessUnit[21];
    char OffsetFlag;
    char HedgeFlag;
    char ActionType;
    char PosiDirection;
    char ReservePositionFlag;
    char CloseFlag;
    char ExecOrderLocalID[13];
    char ExchangeID[9];
    char ParticipantID[11];
    char ClientID[11];
    char ExchangeInstID[31];
    char TraderID[21];
    int InstallID;
    char OrderSubmitStatus;
    int NotifySequence;
    char TradingDay[9];
    int SettlementID;
    char ExecOrderSysID[21];
    char InsertDate[9];
    char InsertTime[9];
    char CancelTime[9];
    // ExecResult takes the WireCode OER_ codes, which mix the letters 'n' and 'c' with digits.
    char ExecResult;
    char ClearingPartID[11];
    int SequenceNo;
    int FrontID;
    int SessionID;
    char UserProductInfo[11];
    char StatusMsg[81];
    char ActiveUserID[16];
    int BrokerExecOrderSeq;
    char BranchID[9];
    char InvestUnitID[17];
    char AccountID[13];
    char CurrencyID[4];
    char IPAddress[16];
    char MacAddress[21];
};

// Built by PositionFieldFrom from a TradeApi::Position; unlike the order and trade records it has
// no ExchangeID member.
struct InvestorPositionField {
    char InstrumentID[31];
    char BrokerID[11];
    char InvestorID[13];
    // PosiDirection takes WireCode PD_ codes, and PositionDate PSD_Today or PSD_History.
    char PosiDirection;
    char HedgeFlag;
    char PositionDate;
    int YdPosition;
    int Position;
    int LongFrozen;
    int ShortFrozen;
    double LongFrozenAmount;
    double ShortFrozenAmount;
    int OpenVolume;
    int CloseVolume;
    double OpenAmount;
    double CloseAmount;
    double PositionCost;
    double PreMargin;
    double UseMargin;
    double FrozenMargin;
    double FrozenCash;
    double FrozenCommission;
    double CashIn;
    double Commission;
    double CloseProfit;
    double PositionProfit;
    double PreSettlementPrice;
    double SettlementPrice;
    char TradingDay[9];
    int SettlementID;
    double OpenCost;
    double ExchangeMargin;
    int CombPosition;
    int CombLongFrozen;
    int CombShortFrozen;
    double CloseProfitByDate;
    double CloseProfitByTrade;
    int TodayPosition;
    double MarginRateByMoney;
    double MarginRateByVolume;
    int StrikeFrozen;
    double StrikeFrozenAmount;
    int AbandonFrozen;
};

// Built by AccountFieldFrom; with 21 doubles after the 24 bytes of BrokerID and AccountID, in
// memory the only padding falls after TradingDay (3 bytes, before SettlementID at 204) and after
// CurrencyID (4 bytes).
struct TradingAccountField {
    char BrokerID[11];
    char AccountID[13];
    double PreMortgage;
    double PreCredit;
    double PreDeposit;
    double PreBalance;
    double PreMargin;
    double InterestBase;
    double Interest;
    double Deposit;
    double Withdraw;
    double FrozenMargin;
    double FrozenCash;
    double FrozenCommission;
    double CurrMargin;
    double CashIn;
    double Commission;
    double CloseProfit;
    double PositionProfit;
    double Balance;
    double Available;
    double WithdrawQuota;
    double Reserve;
    char TradingDay[9];
    int SettlementID;
    double Credit;
    double Mortgage;
    double ExchangeMargin;
    double DeliveryMargin;
    double ExchangeDeliveryMargin;
    double ReserveBalance;
    char CurrencyID[4];
    double PreFundMortgageIn;
    double PreFundMortgageOut;
    double FundMortgageIn;
    double FundMortgageOut;
    double FundMortgageAvailable;
    double MortgageableFund;
    double SpecProductMargin;
    double SpecProductFrozenMargin;
    double SpecProductCommission;
    double SpecProductFrozenCommission;
    double SpecProductPositionProfit;
    double SpecProductCloseProfit;
    double SpecProductPositionProfitByAlg;
    double SpecProductExchangeMargin;
};

// Built by InstrumentFieldFrom; ProductClass takes WireCode PC_ codes, OptionsType CP_ codes and
// MaxMarginSideAlgorithm MMSA_NO or MMSA_YES.
struct InstrumentField {
    char InstrumentID[31];
    char ExchangeID[9];
    char InstrumentName[21];
    char ExchangeInstID[31];
    char ProductID[31];
    char ProductClass;
    int DeliveryYear;
    int DeliveryMonth;
    int MaxMarketOrderVolume;
    int MinMarketOrderVolume;
    int MaxLimitOrderVolume;
    int MinLimitOrderVolume;
    int VolumeMultiple;
    double PriceTick;
    char CreateDate[9];
    char OpenDate[9];
    char ExpireDate[9];
    char StartDelivDate[9];
    char EndDelivDate[9];
    char InstLifePhase;
    int IsTrading;
    char PositionType;
    char PositionDateType;
    double LongMarginRatio;
    double ShortMarginRatio;
    char MaxMarginSideAlgorithm;
    char UnderlyingInstrID[31];
    double StrikePrice;
    char OptionsType;
    double UnderlyingMultiple;
    char CombinationType;
};

// Built by MarginRateFieldFrom; HedgeFlag takes a WireCode HF_ code, as does the HedgeFlag of
// QryInstrumentMarginRateField.
struct InstrumentMarginRateField {
    char InstrumentID[31];
    char InvestorRange;
    char BrokerID[11];
    char InvestorID[13];
    char HedgeFlag;
    double LongMarginRatioByMoney;
    double LongMarginRatioByVolume;
    double ShortMarginRatioByMoney;
    double ShortMarginRatioByVolume;
    int IsRelative;
};

// Built by CommissionRateFieldFrom; open, close and close-today each get one rate by money and one
// by volume.
struct InstrumentCommissionRateField {
    char InstrumentID[31];
    char InvestorRange;
    char BrokerID[11];
    char InvestorID[13];
    double OpenRatioByMoney;
    double OpenRatioByVolume;
    double CloseRatioByMoney;
    double CloseRatioByVolume;
    double CloseTodayRatioByMoney;
    double CloseTodayRatioByVolume;
};

struct InstrumentStatusField {
    char ExchangeID[9];
    char ExchangeInstID[31];
    char SettlementGroupID[9];
    // TradeProxyShared::SetStatus keys its map by this member read up to its zero, so a later
    // status of the same instrument replaces the earlier, and CurrentStatuses returns them in
    // InstrumentID order.
    char InstrumentID[31];
    // InstrumentStatus takes WireCode IS_ codes.
    char InstrumentStatus;
    int TradingSegmentSN;
    char EnterTime[9];
    char EnterReason;
};

// Query requests.
struct QryOrderField {
    char BrokerID[11];
    char InvestorID[13];
    char InstrumentID[31];
    char ExchangeID[9];
    char OrderSysID[21];
    char InsertTimeStart[9];
    char InsertTimeEnd[9];
};

struct QryTradeField {
    char BrokerID[11];
    char InvestorID[13];
    char InstrumentID[31];
    char ExchangeID[9];
    char TradeID[21];
    char TradeTimeStart[9];
    char TradeTimeEnd[9];
};

// Member for member the shape of QryOrderField, with ExecOrderSysID in place of OrderSysID.
struct QryExecOrderField {
    char BrokerID[11];
    char InvestorID[13];
    char InstrumentID[31];
    char ExchangeID[9];
    char ExecOrderSysID[21];
    char InsertTimeStart[9];
    char InsertTimeEnd[9];
};

struct QryInvestorPositionField {
    char BrokerID[11];
    char InvestorID[13];
    char InstrumentID[31];
    char ExchangeID[9];
};

struct QrySettlementInfoField {
    char BrokerID[11];
    char InvestorID[13];
    char TradingDay[9]; // empty: the latest statement
    char AccountID[13];
    char CurrencyID[4];
};

struct QryTradingAccountField {
    char BrokerID[11];
    char InvestorID[13];
    char CurrencyID[4];
    char BizType;
};

struct QryInstrumentField {
    char InstrumentID[31];
    char ExchangeID[9];
    char ExchangeInstID[31];
    char ProductID[31];
};

struct QryInstrumentMarginRateField {
    char BrokerID[11];
    char InvestorID[13];
    char InstrumentID[31];
    char HedgeFlag;
};

struct QryInstrumentCommissionRateField {
    char BrokerID[11];
    char InvestorID[13];
    char InstrumentID[31];
    char ExchangeID[9];
};

// Market data.
struct SpecificInstrumentField {
    // The 31 bytes every record here gives its InstrumentID.
    char InstrumentID[31];
};

// Built by DepthMarketDataFieldFrom, which fills level 1 only, so BidPrice2 to AskVolume5 stay
// zero; the zero-run codec writes such runs compactly, a run of 40 zero bytes as three bytes
// (0xEF, 0xEF, 0xEA).
struct DepthMarketDataField {
    char TradingDay[9];
    char InstrumentID[31];
    char ExchangeID[9];
    char ExchangeInstID[31];
    double LastPrice;
    double PreSettlementPrice;
    double PreClosePrice;
    double PreOpenInterest;
    double OpenPrice;
    double HighestPrice;
    double LowestPrice;
    int Volume;
    double Turnover;
    double OpenInterest;
    double ClosePrice;
    double SettlementPrice;
    double UpperLimitPrice;
    double LowerLimitPrice;
    double PreDelta;
    double CurrDelta;
    char UpdateTime[9];
    int UpdateMillisec;
    double BidPrice1;
    int BidVolume1;
    double AskPrice1;
    int AskVolume1;
    double BidPrice2;
    int BidVolume2;
    double AskPrice2;
    int AskVolume2;
    double BidPrice3;
    int BidVolume3;
    double AskPrice3;
    int AskVolume3;
    double BidPrice4;
    int BidVolume4;
    double AskPrice4;
    int AskVolume4;
    double BidPrice5;
    int BidVolume5;
    double AskPrice5;
    int AskVolume5;
    double AveragePrice;
    char ActionDay[9];
};

// Only char arrays, so no padding: in memory as on the wire it takes 9 + 31 + 21 + 9 + 9 + 9 = 88
// bytes.
struct ForQuoteRspField {
    char TradingDay[9];
    char InstrumentID[31];
    char ForQuoteSysID[21];
    char ForQuoteTime[9];
    char ActionDay[9];
    char ExchangeID[9];
};

} // namespace FTD
} // namespace Tesmora

#endif
