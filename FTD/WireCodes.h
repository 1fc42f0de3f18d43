#pragma once

namespace Tesmora {
namespace FTD {

// The one-character codes of the FTD records (WireRecords.h), named by kind and
// value: D_ direction, OF_ offset flag, HF_ hedge flag, OPT_ price type, TC_ time
// condition, VC_ volume condition, OST_ order status, OSS_ submit status, AF_
// action flag, PD_ position direction, PSD_ position date, PC_ product class,
// CP_ option type, MMSA_ margin side, ACTP_ exercise action, OER_ exercise
// result, IS_ instrument status.
namespace WireCode {

constexpr char D_Buy = '0';
constexpr char D_Sell = '1';

constexpr char OF_Open = '0';
constexpr char OF_Close = '1';
constexpr char OF_ForceClose = '2';
constexpr char OF_CloseToday = '3';
constexpr char OF_CloseYesterday = '4';
constexpr char OF_ForceOff = '5';
constexpr char OF_LocalForceClose = '6';

constexpr char HF_Speculation = '1';
constexpr char HF_Arbitrage = '2';
constexpr char HF_Hedge = '3';
constexpr char HF_Covered = '4';
constexpr char HF_MarketMaker = '5';

constexpr char OPT_AnyPrice = '1';
constexpr char OPT_LimitPrice = '2';

constexpr char TC_IOC = '1';
constexpr char TC_GFS = '2';
constexpr char TC_GFD = '3';
constexpr char TC_GTD = '4';
constexpr char TC_GTC = '5';
constexpr char TC_GFA = '6';

constexpr char VC_AV = '1';
constexpr char VC_MV = '2';
constexpr char VC_CV = '3';

constexpr char CC_Immediately = '1';

constexpr char FCC_NotForceClose = '0';

constexpr char OST_AllTraded = '0';
constexpr char OST_PartTradedQueueing = '1';
constexpr char OST_PartTradedNotQueueing = '2';
constexpr char OST_NoTradeQueueing = '3';
constexpr char OST_NoTradeNotQueueing = '4';
constexpr char OST_Canceled = '5';
constexpr char OST_Unknown = 'a';
constexpr char OST_NotTouched = 'b';
constexpr char OST_Touched = 'c';

constexpr char OSS_InsertSubmitted = '0';
constexpr char OSS_CancelSubmitted = '1';
constexpr char OSS_Accepted = '3';
constexpr char OSS_InsertRejected = '4';
constexpr char OSS_CancelRejected = '5';

constexpr char AF_Delete = '0';
constexpr char AF_Modify = '3';

constexpr char PD_Net = '1';
constexpr char PD_Long = '2';
constexpr char PD_Short = '3';

constexpr char PSD_Today = '1';
constexpr char PSD_History = '2';

constexpr char PC_Futures = '1';
constexpr char PC_Options = '2';

constexpr char CP_CallOptions = '1';
constexpr char CP_PutOptions = '2';

constexpr char MMSA_NO = '0';
constexpr char MMSA_YES = '1';

constexpr char ACTP_Exec = '1';
constexpr char ACTP_Abandon = '2';

constexpr char OER_NoExec = 'n';
constexpr char OER_Canceled = 'c';
constexpr char OER_OK = '0';
constexpr char OER_NoPosition = '1';
constexpr char OER_NoDeposit = '2';
constexpr char OER_NoParticipant = '3';
constexpr char OER_NoClient = '4';
constexpr char OER_NoInstrument = '6';
constexpr char OER_NoRight = '7';
constexpr char OER_InvalidVolume = '8';
constexpr char OER_NoEnoughHistoryTrade = '9';

constexpr char IS_BeforeTrading = '0';
constexpr char IS_NoTrading = '1';
constexpr char IS_Continous = '2';
constexpr char IS_AuctionOrdering = '3';
constexpr char IS_AuctionBalance = '4';
constexpr char IS_AuctionMatch = '5';
constexpr char IS_Closed = '6';
} // namespace WireCode

} // namespace FTD
} // namespace Tesmora
