/*
 * Defines one accessor per CTP record type that returns that record's wire layout: the total byte
 * count of its packed image and, for each member, the member's offset, its width in bytes and a
 * pointer to it. Each accessor builds its FieldLayout once, in a function-local static, and
 * returns a reference to it, so all callers share one read-only table per record type. In every
 * table the entries are listed in rising offset order. Each entry starts where the previous one
 * ends, and the last entry ends exactly at the total passed as the first constructor argument.
 * Widening any field therefore moves every later offset and the total together.
 */
#include "FTD/CTPFields.h"

namespace Tesmora {
namespace FTD {

// The packed wire images of the CTP records: numbers big-endian, texts in
// zero-padded arrays of the sizes the record types give, no gaps.

const FieldLayout<ReqAuthenticateField>& ReqAuthenticateLayout() {
    // The static is built on the first call only, and C++11 makes that first construction
    // thread-safe, so callers that race on the first call still get one shared table. Packing
    // check: 0+11=11, 11+16=27, 27+11=38, 38+17=55, 55+33=88, which is the total of 88 passed
    // first.
    static const FieldLayout<ReqAuthenticateField> layout(
        88, {
                {0, 11, &ReqAuthenticateField::BrokerID},
                {11, 16, &ReqAuthenticateField::UserID},
                {27, 11, &ReqAuthenticateField::UserProductInfo},
                {38, 17, &ReqAuthenticateField::AuthCode},
                {55, 33, &ReqAuthenticateField::AppID},
            });
    // The reference points at the function-local static, so it stays valid for the rest of the
    // program and a caller may keep it instead of calling again.
    return layout;
}

// The first 38 bytes, BrokerID through UserProductInfo, have the same offsets and widths as in the
// request layout above. After that, AuthCode is absent and AppID moves up to offset 38.
const FieldLayout<RspAuthenticateField>& RspAuthenticateLayout() {
    // AppID ends at 38+33=71, and the one-byte AppType fills offset 71, which gives the 72-byte
    // total. A wider AppType would raise the total by the same amount.
    static const FieldLayout<RspAuthenticateField> layout(
        72, {
                {0, 11, &RspAuthenticateField::BrokerID},
                {11, 16, &RspAuthenticateField::UserID},
                {27, 11, &RspAuthenticateField::UserProductInfo},
                {38, 33, &RspAuthenticateField::AppID},
                {71, 1, &RspAuthenticateField::AppType},
            });
    return layout;
}

// Holds two texts only, so the total is simply 11+16=27.
const FieldLayout<UserLogoutField>& UserLogoutLayout() {
    // BrokerID and UserID keep the widths 11 and 16 and the offsets 0 and 11 that both
    // authentication layouts use.
    static const FieldLayout<UserLogoutField> layout(27, {
                                                             {0, 11, &UserLogoutField::BrokerID},
                                                             {11, 16, &UserLogoutField::UserID},
                                                         });
    return layout;
}

// Two 9-byte entries follow the two IDs: ConfirmDate at 24 and ConfirmTime at 33, and 33+9=42
// closes the record.
const FieldLayout<SettlementInfoConfirmField>& SettlementInfoConfirmLayout() {
    // InvestorID is 13 bytes wide here, as in every other layout in this file that carries it.
    static const FieldLayout<SettlementInfoConfirmField> layout(
        42, {
                {0, 11, &SettlementInfoConfirmField::BrokerID},
                {11, 13, &SettlementInfoConfirmField::InvestorID},
                {24, 9, &SettlementInfoConfirmField::ConfirmDate},
                {33, 9, &SettlementInfoConfirmField::ConfirmTime},
            });
    return layout;
}

// TradingDay comes first in this record, ahead of BrokerID. Any code that assumes BrokerID sits at
// offset 0 in every record would be wrong for this layout.
const FieldLayout<SettlementInfoField>& SettlementInfoLayout() {
    // Content is by far the widest entry, 501 bytes running from 41 to 542. Changing its width
    // shifts AccountID, CurrencyID and the 559 total by the same amount.
    static const FieldLayout<SettlementInfoField> layout(559, {
                                                                  {0, 9, &SettlementInfoField::TradingDay},
                                                                  {9, 4, &SettlementInfoField::SettlementID},
                                                                  {13, 11, &SettlementInfoField::BrokerID},
                                                                  {24, 13, &SettlementInfoField::InvestorID},
                                                                  {37, 4, &SettlementInfoField::SequenceNo},
                                                                  {41, 501, &SettlementInfoField::Content},
                                                                  {542, 13, &SettlementInfoField::AccountID},
                                                                  {555, 4, &SettlementInfoField::CurrencyID},
                                                              });
    return layout;
}

// This query carries TradingDay at offset 24, after the two IDs, whereas the record layout above
// puts TradingDay at 0. Offsets of same-named members do not carry over from one layout to
// another.
const FieldLayout<QrySettlementInfoField>& QrySettlementInfoLayout() {
    // AccountID (13) and CurrencyID (4) close the record as they do in SettlementInfoLayout, here
    // ending at 46+4=50.
    static const FieldLayout<QrySettlementInfoField> layout(50,
                                                            {
                                                                {0, 11, &QrySettlementInfoField::BrokerID},
                                                                {11, 13, &QrySettlementInfoField::InvestorID},
                                                                {24, 9, &QrySettlementInfoField::TradingDay},
                                                                {33, 13, &QrySettlementInfoField::AccountID},
                                                                {46, 4, &QrySettlementInfoField::CurrencyID},
                                                            });
    return layout;
}

// Holds just the two IDs: 11+13=24 bytes.
const FieldLayout<QryInvestorField>& QryInvestorLayout() {
    // The order here is BrokerID then InvestorID, the order most records in this file use.
    static const FieldLayout<QryInvestorField> layout(24, {
                                                              {0, 11, &QryInvestorField::BrokerID},
                                                              {11, 13, &QryInvestorField::InvestorID},
                                                          });
    return layout;
}

// InvestorID comes before BrokerID here, at offsets 0 and 11, which reverses the order of the
// query layout above. The two IDs therefore sit at different offsets in request and answer.
const FieldLayout<InvestorField>& InvestorLayout() {
    // IsActive is the only four-byte entry in this record. It sits at 170, between the 51-byte
    // IdentifiedCardNo (119+51=170) and Telephone at 174.
    static const FieldLayout<InvestorField> layout(366, {
                                                            {0, 13, &InvestorField::InvestorID},
                                                            {13, 11, &InvestorField::BrokerID},
                                                            {24, 13, &InvestorField::InvestorGroupID},
                                                            {37, 81, &InvestorField::InvestorName},
                                                            {118, 1, &InvestorField::IdentifiedCardType},
                                                            {119, 51, &InvestorField::IdentifiedCardNo},
                                                            {170, 4, &InvestorField::IsActive},
                                                            {174, 41, &InvestorField::Telephone},
                                                            {215, 101, &InvestorField::Address},
                                                            {316, 9, &InvestorField::OpenDate},
                                                            {325, 41, &InvestorField::Mobile},
                                                        });
    return layout;
}

// Holds 30 entries over 261 bytes. The first 162 bytes, BrokerID through RequestID, match
// OrderLayout entry for entry, so an order image and its input image agree on that prefix.
const FieldLayout<InputOrderField>& InputOrderLayout() {
    // CombOffsetFlag and CombHedgeFlag take 5 bytes each at 86 and 91. The 8-byte LimitPrice
    // therefore starts at 96, and the 4-byte VolumeTotalOriginal starts at 104.
    static const FieldLayout<InputOrderField> layout(261, {
                                                              {0, 11, &InputOrderField::BrokerID},
                                                              {11, 13, &InputOrderField::InvestorID},
                                                              {24, 31, &InputOrderField::InstrumentID},
                                                              {55, 13, &InputOrderField::OrderRef},
                                                              {68, 16, &InputOrderField::UserID},
                                                              {84, 1, &InputOrderField::OrderPriceType},
                                                              {85, 1, &InputOrderField::Direction},
                                                              {86, 5, &InputOrderField::CombOffsetFlag},
                                                              {91, 5, &InputOrderField::CombHedgeFlag},
                                                              {96, 8, &InputOrderField::LimitPrice},
                                                              {104, 4, &InputOrderField::VolumeTotalOriginal},
                                                              {108, 1, &InputOrderField::TimeCondition},
                                                              {109, 9, &InputOrderField::GTDDate},
                                                              {118, 1, &InputOrderField::VolumeCondition},
                                                              {119, 4, &InputOrderField::MinVolume},
                                                              {123, 1, &InputOrderField::ContingentCondition},
                                                              {124, 8, &InputOrderField::StopPrice},
                                                              {132, 1, &InputOrderField::ForceCloseReason},
                                                              {133, 4, &InputOrderField::IsAutoSuspend},
                                                              {137, 21, &InputOrderField::BusinessUnit},
                                                              {158, 4, &InputOrderField::RequestID},
                                                              {162, 4, &InputOrderField::UserForceClose},
                                                              {166, 4, &InputOrderField::IsSwapOrder},
                                                              {170, 9, &InputOrderField::ExchangeID},
                                                              {179, 17, &InputOrderField::InvestUnitID},
                                                              {196, 13, &InputOrderField::AccountID},
                                                              {209, 4, &InputOrderField::CurrencyID},
                                                              {213, 11, &InputOrderField::ClientID},
                                                              {224, 16, &InputOrderField::IPAddress},
                                                              {240, 21, &InputOrderField::MacAddress},
                                                          });
    // The tail runs ExchangeID(9) at 170, InvestUnitID(17), AccountID(13), CurrencyID(4),
    // ClientID(11), IPAddress(16) and MacAddress(21). The sums are 170+9+17+13+4+11+16+21=261.
    return layout;
}

// Holds 17 entries over 197 bytes. The first 96 bytes, BrokerID through VolumeChange, match
// OrderActionLayout exactly.
const FieldLayout<InputOrderActionField>& InputOrderActionLayout() {
    // ActionFlag is one byte at 83, so the 8-byte LimitPrice lands at 84. These images are packed
    // and make no attempt at alignment.
    static const FieldLayout<InputOrderActionField> layout(
        197, {
                 {0, 11, &InputOrderActionField::BrokerID},
                 {11, 13, &InputOrderActionField::InvestorID},
                 {24, 4, &InputOrderActionField::OrderActionRef},
                 {28, 13, &InputOrderActionField::OrderRef},
                 {41, 4, &InputOrderActionField::RequestID},
                 {45, 4, &InputOrderActionField::FrontID},
                 {49, 4, &InputOrderActionField::SessionID},
                 {53, 9, &InputOrderActionField::ExchangeID},
                 {62, 21, &InputOrderActionField::OrderSysID},
                 {83, 1, &InputOrderActionField::ActionFlag},
                 {84, 8, &InputOrderActionField::LimitPrice},
                 {92, 4, &InputOrderActionField::VolumeChange},
                 {96, 16, &InputOrderActionField::UserID},
                 {112, 31, &InputOrderActionField::InstrumentID},
                 {143, 17, &InputOrderActionField::InvestUnitID},
                 {160, 16, &InputOrderActionField::IPAddress},
                 {176, 21, &InputOrderActionField::MacAddress},
             });
    // UserID is 16 bytes wide from 96, and InstrumentID is 31 bytes wide from 112. Both keep the
    // widths used in the order layouts, though at different offsets.
    return layout;
}

// After the shared 96-byte prefix, this record inserts ActionDate and ActionTime (9 bytes each)
// where the input action has UserID. UserID is pushed to 114 as a result.
const FieldLayout<OrderActionField>& OrderActionLayout() {
    // StatusMsg takes 81 bytes from 130 to 211, and the 31-byte InstrumentID then ends the record
    // at 242.
    static const FieldLayout<OrderActionField> layout(242, {
                                                               {0, 11, &OrderActionField::BrokerID},
                                                               {11, 13, &OrderActionField::InvestorID},
                                                               {24, 4, &OrderActionField::OrderActionRef},
                                                               {28, 13, &OrderActionField::OrderRef},
                                                               {41, 4, &OrderActionField::RequestID},
                                                               {45, 4, &OrderActionField::FrontID},
                                                               {49, 4, &OrderActionField::SessionID},
                                                               {53, 9, &OrderActionField::ExchangeID},
                                                               {62, 21, &OrderActionField::OrderSysID},
                                                               {83, 1, &OrderActionField::ActionFlag},
                                                               {84, 8, &OrderActionField::LimitPrice},
                                                               {92, 4, &OrderActionField::VolumeChange},
                                                               {96, 9, &OrderActionField::ActionDate},
                                                               {105, 9, &OrderActionField::ActionTime},
                                                               {114, 16, &OrderActionField::UserID},
                                                               {130, 81, &OrderActionField::StatusMsg},
                                                               {211, 31, &OrderActionField::InstrumentID},
                                                           });
    // Like the input action layout, this one has no IPAddress or MacAddress. It ends with
    // InstrumentID.
    return layout;
}

// Holds 63 entries, and at 635 bytes it is the largest layout in this file. Its first 162 bytes
// match InputOrderLayout, and its first 84 bytes match TradeLayout.
const FieldLayout<OrderField>& OrderLayout() {
    // Offsets up to RequestID (158+4=162) mirror the input order. From 162 the record goes its own
    // way with OrderLocalID, so an InputOrder entry past RequestID must not be assumed to sit at
    // the same offset here.
    static const FieldLayout<OrderField> layout(635, {
                                                         {0, 11, &OrderField::BrokerID},
                                                         {11, 13, &OrderField::InvestorID},
                                                         {24, 31, &OrderField::InstrumentID},
                                                         {55, 13, &OrderField::OrderRef},
                                                         {68, 16, &OrderField::UserID},
                                                         {84, 1, &OrderField::OrderPriceType},
                                                         {85, 1, &OrderField::Direction},
                                                         {86, 5, &OrderField::CombOffsetFlag},
                                                         {91, 5, &OrderField::CombHedgeFlag},
                                                         {96, 8, &OrderField::LimitPrice},
                                                         {104, 4, &OrderField::VolumeTotalOriginal},
                                                         {108, 1, &OrderField::TimeCondition},
                                                         {109, 9, &OrderField::GTDDate},
                                                         {118, 1, &OrderField::VolumeCondition},
                                                         {119, 4, &OrderField::MinVolume},
                                                         {123, 1, &OrderField::ContingentCondition},
                                                         {124, 8, &OrderField::StopPrice},
                                                         {132, 1, &OrderField::ForceCloseReason},
                                                         {133, 4, &OrderField::IsAutoSuspend},
                                                         {137, 21, &OrderField::BusinessUnit},
                                                         {158, 4, &OrderField::RequestID},
                                                         {162, 13, &OrderField::OrderLocalID},
                                                         {175, 9, &OrderField::ExchangeID},
                                                         {184, 11, &OrderField::ParticipantID},
                                                         {195, 11, &OrderField::ClientID},
                                                         {206, 31, &OrderField::ExchangeInstID},
                                                         {237, 21, &OrderField::TraderID},
                                                         {258, 4, &OrderField::InstallID},
                                                         {262, 1, &OrderField::OrderSubmitStatus},
                                                         {263, 4, &OrderField::NotifySequence},
                                                         {267, 9, &OrderField::TradingDay},
                                                         {276, 4, &OrderField::SettlementID},
                                                         {280, 21, &OrderField::OrderSysID},
                                                         {301, 1, &OrderField::OrderSource},
                                                         {302, 1, &OrderField::OrderStatus},
                                                         {303, 1, &OrderField::OrderType},
                                                         {304, 4, &OrderField::VolumeTraded},
                                                         {308, 4, &OrderField::VolumeTotal},
                                                         {312, 9, &OrderField::InsertDate},
                                                         {321, 9, &OrderField::InsertTime},
                                                         {330, 9, &OrderField::ActiveTime},
                                                         {339, 9, &OrderField::SuspendTime},
                                                         {348, 9, &OrderField::UpdateTime},
                                                         {357, 9, &OrderField::CancelTime},
                                                         {366, 21, &OrderField::ActiveTraderID},
                                                         {387, 11, &OrderField::ClearingPartID},
                                                         {398, 4, &OrderField::SequenceNo},
                                                         {402, 4, &OrderField::FrontID},
                                                         {406, 4, &OrderField::SessionID},
                                                         {410, 11, &OrderField::UserProductInfo},
                                                         {421, 81, &OrderField::StatusMsg},
                                                         {502, 4, &OrderField::UserForceClose},
                                                         {506, 16, &OrderField::ActiveUserID},
                                                         {522, 4, &OrderField::BrokerOrderSeq},
                                                         {526, 21, &OrderField::RelativeOrderSysID},
                                                         {547, 4, &OrderField::ZCETotalTradedVolume},
                                                         {551, 4, &OrderField::IsSwapOrder},
                                                         {555, 9, &OrderField::BranchID},
                                                         {564, 17, &OrderField::InvestUnitID},
                                                         {581, 13, &OrderField::AccountID},
                                                         {594, 4, &OrderField::CurrencyID},
                                                         {598, 16, &OrderField::IPAddress},
                                                         {614, 21, &OrderField::MacAddress},
                                                     });
    // IPAddress and MacAddress keep widths 16 and 21 but sit at 598 and 614 here, against 224 and
    // 240 in the input order. 614+21=635.
    return layout;
}

// Holds 30 entries over 312 bytes. The first 84 bytes, BrokerID through UserID, match the order
// layouts, and ExchangeID follows at 84.
const FieldLayout<TradeField>& TradeLayout() {
    // Entries are written two per source line, but the order is still strictly by offset, left to
    // right and then downward. Price is 8 bytes at 192 and Volume is 4 bytes at 200.
    static const FieldLayout<TradeField> layout(
        312, {
                 {0, 11, &TradeField::BrokerID},         {11, 13, &TradeField::InvestorID},
                 {24, 31, &TradeField::InstrumentID},    {55, 13, &TradeField::OrderRef},
                 {68, 16, &TradeField::UserID},          {84, 9, &TradeField::ExchangeID},
                 {93, 21, &TradeField::TradeID},         {114, 1, &TradeField::Direction},
                 {115, 21, &TradeField::OrderSysID},     {136, 11, &TradeField::ParticipantID},
                 {147, 11, &TradeField::ClientID},       {158, 1, &TradeField::TradingRole},
                 {159, 31, &TradeField::ExchangeInstID}, {190, 1, &TradeField::OffsetFlag},
                 {191, 1, &TradeField::HedgeFlag},       {192, 8, &TradeField::Price},
                 {200, 4, &TradeField::Volume},          {204, 9, &TradeField::TradeDate},
                 {213, 9, &TradeField::TradeTime},       {222, 1, &TradeField::TradeType},
                 {223, 1, &TradeField::PriceSource},     {224, 21, &TradeField::TraderID},
                 {245, 13, &TradeField::OrderLocalID},   {258, 11, &TradeField::ClearingPartID},
                 {269, 21, &TradeField::BusinessUnit},   {290, 4, &TradeField::SequenceNo},
                 {294, 9, &TradeField::TradingDay},      {303, 4, &TradeField::SettlementID},
                 {307, 4, &TradeField::BrokerOrderSeq},  {311, 1, &TradeField::TradeSource},
             });
    // TradeSource is the single byte at 311 that brings the total to 312.
    return layout;
}

// Holds 21 entries over 210 bytes. The first 119 bytes, through CloseFlag, match ExecOrderLayout
// entry for entry.
const FieldLayout<InputExecOrderField>& InputExecOrderLayout() {
    // Six one-byte flags run back to back from 113 to 118, OffsetFlag through CloseFlag, so
    // ExchangeID starts at 119.
    static const FieldLayout<InputExecOrderField> layout(
        210, {
                 {0, 11, &InputExecOrderField::BrokerID},
                 {11, 13, &InputExecOrderField::InvestorID},
                 {24, 31, &InputExecOrderField::InstrumentID},
                 {55, 13, &InputExecOrderField::ExecOrderRef},
                 {68, 16, &InputExecOrderField::UserID},
                 {84, 4, &InputExecOrderField::Volume},
                 {88, 4, &InputExecOrderField::RequestID},
                 {92, 21, &InputExecOrderField::BusinessUnit},
                 {113, 1, &InputExecOrderField::OffsetFlag},
                 {114, 1, &InputExecOrderField::HedgeFlag},
                 {115, 1, &InputExecOrderField::ActionType},
                 {116, 1, &InputExecOrderField::PosiDirection},
                 {117, 1, &InputExecOrderField::ReservePositionFlag},
                 {118, 1, &InputExecOrderField::CloseFlag},
                 {119, 9, &InputExecOrderField::ExchangeID},
                 {128, 17, &InputExecOrderField::InvestUnitID},
                 {145, 13, &InputExecOrderField::AccountID},
                 {158, 4, &InputExecOrderField::CurrencyID},
                 {162, 11, &InputExecOrderField::ClientID},
                 {173, 16, &InputExecOrderField::IPAddress},
                 {189, 21, &InputExecOrderField::MacAddress},
             });
    // The closing ClientID, IPAddress and MacAddress take 11, 16 and 21 bytes: 162+11=173,
    // 173+16=189, 189+21=210.
    return layout;
}

// Holds 131 bytes. Its first 84 bytes have the same offsets and widths as InputOrderActionLayout,
// with ExecOrder members in place of Order ones.
const FieldLayout<InputExecOrderActionField>& InputExecOrderActionLayout() {
    // There is no LimitPrice or VolumeChange here, so UserID follows ActionFlag directly at 84,
    // and InstrumentID runs from 100 to 131.
    static const FieldLayout<InputExecOrderActionField> layout(
        131, {
                 {0, 11, &InputExecOrderActionField::BrokerID},
                 {11, 13, &InputExecOrderActionField::InvestorID},
                 {24, 4, &InputExecOrderActionField::ExecOrderActionRef},
                 {28, 13, &InputExecOrderActionField::ExecOrderRef},
                 {41, 4, &InputExecOrderActionField::RequestID},
                 {45, 4, &InputExecOrderActionField::FrontID},
                 {49, 4, &InputExecOrderActionField::SessionID},
                 {53, 9, &InputExecOrderActionField::ExchangeID},
                 {62, 21, &InputExecOrderActionField::ExecOrderSysID},
                 {83, 1, &InputExecOrderActionField::ActionFlag},
                 {84, 16, &InputExecOrderActionField::UserID},
                 {100, 31, &InputExecOrderActionField::InstrumentID},
             });
    // InstrumentID is the last entry here, as in OrderActionLayout.
    return layout;
}

// Holds 501 bytes. After the 119-byte prefix shared with InputExecOrderLayout, the 13-byte
// ExecOrderLocalID sits at 119, so ExchangeID moves to 132.
const FieldLayout<ExecOrderField>& ExecOrderLayout() {
    // ExecResult is a single byte at 285, wedged between CancelTime (276+9) and ClearingPartID,
    // and it puts the 4-byte SequenceNo at 297.
    static const FieldLayout<ExecOrderField> layout(501, {
                                                             {0, 11, &ExecOrderField::BrokerID},
                                                             {11, 13, &ExecOrderField::InvestorID},
                                                             {24, 31, &ExecOrderField::InstrumentID},
                                                             {55, 13, &ExecOrderField::ExecOrderRef},
                                                             {68, 16, &ExecOrderField::UserID},
                                                             {84, 4, &ExecOrderField::Volume},
                                                             {88, 4, &ExecOrderField::RequestID},
                                                             {92, 21, &ExecOrderField::BusinessUnit},
                                                             {113, 1, &ExecOrderField::OffsetFlag},
                                                             {114, 1, &ExecOrderField::HedgeFlag},
                                                             {115, 1, &ExecOrderField::ActionType},
                                                             {116, 1, &ExecOrderField::PosiDirection},
                                                             {117, 1, &ExecOrderField::ReservePositionFlag},
                                                             {118, 1, &ExecOrderField::CloseFlag},
                                                             {119, 13, &ExecOrderField::ExecOrderLocalID},
                                                             {132, 9, &ExecOrderField::ExchangeID},
                                                             {141, 11, &ExecOrderField::ParticipantID},
                                                             {152, 11, &ExecOrderField::ClientID},
                                                             {163, 31, &ExecOrderField::ExchangeInstID},
                                                             {194, 21, &ExecOrderField::TraderID},
                                                             {215, 4, &ExecOrderField::InstallID},
                                                             {219, 1, &ExecOrderField::OrderSubmitStatus},
                                                             {220, 4, &ExecOrderField::NotifySequence},
                                                             {224, 9, &ExecOrderField::TradingDay},
                                                             {233, 4, &ExecOrderField::SettlementID},
                                                             {237, 21, &ExecOrderField::ExecOrderSysID},
                                                             {258, 9, &ExecOrderField::InsertDate},
                                                             {267, 9, &ExecOrderField::InsertTime},
                                                             {276, 9, &ExecOrderField::CancelTime},
                                                             {285, 1, &ExecOrderField::ExecResult},
                                                             {286, 11, &ExecOrderField::ClearingPartID},
                                                             {297, 4, &ExecOrderField::SequenceNo},
                                                             {301, 4, &ExecOrderField::FrontID},
                                                             {305, 4, &ExecOrderField::SessionID},
                                                             {309, 11, &ExecOrderField::UserProductInfo},
                                                             {320, 81, &ExecOrderField::StatusMsg},
                                                             {401, 16, &ExecOrderField::ActiveUserID},
                                                             {417, 4, &ExecOrderField::BrokerExecOrderSeq},
                                                             {421, 9, &ExecOrderField::BranchID},
                                                             {430, 17, &ExecOrderField::InvestUnitID},
                                                             {447, 13, &ExecOrderField::AccountID},
                                                             {460, 4, &ExecOrderField::CurrencyID},
                                                             {464, 16, &ExecOrderField::IPAddress},
                                                             {480, 21, &ExecOrderField::MacAddress},
                                                         });
    // The closing IPAddress and MacAddress sit at 464 and 480 with widths 16 and 21, and
    // 480+21=501.
    return layout;
}

// Holds 43 entries over 303 bytes. InstrumentID leads at offset 0, ahead of BrokerID at 31 and
// InvestorID at 42. The query layout puts BrokerID first, so these IDs move between request and
// answer.
const FieldLayout<InvestorPositionField>& InvestorPositionLayout() {
    // Offsets such as 219 and 223 are not multiples of four or eight. These images therefore
    // cannot be read by overlaying a C struct with natural alignment, and each entry has to be
    // taken at its listed offset.
    static const FieldLayout<InvestorPositionField> layout(
        303, {
                 {0, 31, &InvestorPositionField::InstrumentID},
                 {31, 11, &InvestorPositionField::BrokerID},
                 {42, 13, &InvestorPositionField::InvestorID},
                 {55, 1, &InvestorPositionField::PosiDirection},
                 {56, 1, &InvestorPositionField::HedgeFlag},
                 {57, 1, &InvestorPositionField::PositionDate},
                 {58, 4, &InvestorPositionField::YdPosition},
                 {62, 4, &InvestorPositionField::Position},
                 {66, 4, &InvestorPositionField::LongFrozen},
                 {70, 4, &InvestorPositionField::ShortFrozen},
                 {74, 8, &InvestorPositionField::LongFrozenAmount},
                 {82, 8, &InvestorPositionField::ShortFrozenAmount},
                 {90, 4, &InvestorPositionField::OpenVolume},
                 {94, 4, &InvestorPositionField::CloseVolume},
                 {98, 8, &InvestorPositionField::OpenAmount},
                 {106, 8, &InvestorPositionField::CloseAmount},
                 {114, 8, &InvestorPositionField::PositionCost},
                 {122, 8, &InvestorPositionField::PreMargin},
                 {130, 8, &InvestorPositionField::UseMargin},
                 {138, 8, &InvestorPositionField::FrozenMargin},
                 {146, 8, &InvestorPositionField::FrozenCash},
                 {154, 8, &InvestorPositionField::FrozenCommission},
                 {162, 8, &InvestorPositionField::CashIn},
                 {170, 8, &InvestorPositionField::Commission},
                 {178, 8, &InvestorPositionField::CloseProfit},
                 {186, 8, &InvestorPositionField::PositionProfit},
                 {194, 8, &InvestorPositionField::PreSettlementPrice},
                 {202, 8, &InvestorPositionField::SettlementPrice},
                 {210, 9, &InvestorPositionField::TradingDay},
                 {219, 4, &InvestorPositionField::SettlementID},
                 {223, 8, &InvestorPositionField::OpenCost},
                 {231, 8, &InvestorPositionField::ExchangeMargin},
                 {239, 4, &InvestorPositionField::CombPosition},
                 {243, 4, &InvestorPositionField::CombLongFrozen},
                 {247, 4, &InvestorPositionField::CombShortFrozen},
                 {251, 8, &InvestorPositionField::CloseProfitByDate},
                 {259, 8, &InvestorPositionField::CloseProfitByTrade},
                 {267, 4, &InvestorPositionField::TodayPosition},
                 {271, 8, &InvestorPositionField::MarginRateByMoney},
                 {279, 8, &InvestorPositionField::MarginRateByVolume},
                 {287, 4, &InvestorPositionField::StrikeFrozen},
                 {291, 8, &InvestorPositionField::StrikeFrozenAmount},
                 {299, 4, &InvestorPositionField::AbandonFrozen},
             });
    // AbandonFrozen is 4 bytes at 299 and ends the record at 303.
    return layout;
}

// Holds 369 bytes. Apart from the two IDs, TradingDay, SettlementID and CurrencyID, every entry
// here is 8 bytes wide.
const FieldLayout<TradingAccountField>& TradingAccountLayout() {
    // After the 4-byte CurrencyID at 253, fourteen 8-byte entries run from 257 to 361:
    // 257+14*8=369.
    static const FieldLayout<TradingAccountField> layout(
        369, {
                 {0, 11, &TradingAccountField::BrokerID},
                 {11, 13, &TradingAccountField::AccountID},
                 {24, 8, &TradingAccountField::PreMortgage},
                 {32, 8, &TradingAccountField::PreCredit},
                 {40, 8, &TradingAccountField::PreDeposit},
                 {48, 8, &TradingAccountField::PreBalance},
                 {56, 8, &TradingAccountField::PreMargin},
                 {64, 8, &TradingAccountField::InterestBase},
                 {72, 8, &TradingAccountField::Interest},
                 {80, 8, &TradingAccountField::Deposit},
                 {88, 8, &TradingAccountField::Withdraw},
                 {96, 8, &TradingAccountField::FrozenMargin},
                 {104, 8, &TradingAccountField::FrozenCash},
                 {112, 8, &TradingAccountField::FrozenCommission},
                 {120, 8, &TradingAccountField::CurrMargin},
                 {128, 8, &TradingAccountField::CashIn},
                 {136, 8, &TradingAccountField::Commission},
                 {144, 8, &TradingAccountField::CloseProfit},
                 {152, 8, &TradingAccountField::PositionProfit},
                 {160, 8, &TradingAccountField::Balance},
                 {168, 8, &TradingAccountField::Available},
                 {176, 8, &TradingAccountField::WithdrawQuota},
                 {184, 8, &TradingAccountField::Reserve},
                 {192, 9, &TradingAccountField::TradingDay},
                 {201, 4, &TradingAccountField::SettlementID},
                 {205, 8, &TradingAccountField::Credit},
                 {213, 8, &TradingAccountField::Mortgage},
                 {221, 8, &TradingAccountField::ExchangeMargin},
                 {229, 8, &TradingAccountField::DeliveryMargin},
                 {237, 8, &TradingAccountField::ExchangeDeliveryMargin},
                 {245, 8, &TradingAccountField::ReserveBalance},
                 {253, 4, &TradingAccountField::CurrencyID},
                 {257, 8, &TradingAccountField::PreFundMortgageIn},
                 {265, 8, &TradingAccountField::PreFundMortgageOut},
                 {273, 8, &TradingAccountField::FundMortgageIn},
                 {281, 8, &TradingAccountField::FundMortgageOut},
                 {289, 8, &TradingAccountField::FundMortgageAvailable},
                 {297, 8, &TradingAccountField::MortgageableFund},
                 {305, 8, &TradingAccountField::SpecProductMargin},
                 {313, 8, &TradingAccountField::SpecProductFrozenMargin},
                 {321, 8, &TradingAccountField::SpecProductCommission},
                 {329, 8, &TradingAccountField::SpecProductFrozenCommission},
                 {337, 8, &TradingAccountField::SpecProductPositionProfit},
                 {345, 8, &TradingAccountField::SpecProductCloseProfit},
                 {353, 8, &TradingAccountField::SpecProductPositionProfitByAlg},
                 {361, 8, &TradingAccountField::SpecProductExchangeMargin},
             });
    // SpecProductExchangeMargin at 361 is the final 8 bytes of the 369.
    return layout;
}

// Holds 31 entries over 278 bytes. There are three 31-byte texts up front (InstrumentID,
// ExchangeInstID and ProductID, with ExchangeID and the 21-byte InstrumentName between), then
// ProductClass at 123.
const FieldLayout<InstrumentField>& InstrumentLayout() {
    // Seven 4-byte entries run from 124 to 152, DeliveryYear through VolumeMultiple. Five 9-byte
    // dates then follow PriceTick from 160: 160+5*9=205.
    static const FieldLayout<InstrumentField> layout(278,
                                                     {
                                                         {0, 31, &InstrumentField::InstrumentID},
                                                         {31, 9, &InstrumentField::ExchangeID},
                                                         {40, 21, &InstrumentField::InstrumentName},
                                                         {61, 31, &InstrumentField::ExchangeInstID},
                                                         {92, 31, &InstrumentField::ProductID},
                                                         {123, 1, &InstrumentField::ProductClass},
                                                         {124, 4, &InstrumentField::DeliveryYear},
                                                         {128, 4, &InstrumentField::DeliveryMonth},
                                                         {132, 4, &InstrumentField::MaxMarketOrderVolume},
                                                         {136, 4, &InstrumentField::MinMarketOrderVolume},
                                                         {140, 4, &InstrumentField::MaxLimitOrderVolume},
                                                         {144, 4, &InstrumentField::MinLimitOrderVolume},
                                                         {148, 4, &InstrumentField::VolumeMultiple},
                                                         {152, 8, &InstrumentField::PriceTick},
                                                         {160, 9, &InstrumentField::CreateDate},
                                                         {169, 9, &InstrumentField::OpenDate},
                                                         {178, 9, &InstrumentField::ExpireDate},
                                                         {187, 9, &InstrumentField::StartDelivDate},
                                                         {196, 9, &InstrumentField::EndDelivDate},
                                                         {205, 1, &InstrumentField::InstLifePhase},
                                                         {206, 4, &InstrumentField::IsTrading},
                                                         {210, 1, &InstrumentField::PositionType},
                                                         {211, 1, &InstrumentField::PositionDateType},
                                                         {212, 8, &InstrumentField::LongMarginRatio},
                                                         {220, 8, &InstrumentField::ShortMarginRatio},
                                                         {228, 1, &InstrumentField::MaxMarginSideAlgorithm},
                                                         {229, 31, &InstrumentField::UnderlyingInstrID},
                                                         {260, 8, &InstrumentField::StrikePrice},
                                                         {268, 1, &InstrumentField::OptionsType},
                                                         {269, 8, &InstrumentField::UnderlyingMultiple},
                                                         {277, 1, &InstrumentField::CombinationType},
                                                     });
    // The record ends with single-byte CombinationType at 277, just after the 8-byte
    // UnderlyingMultiple at 269.
    return layout;
}

// Holds 93 bytes. The first 56 bytes match InstrumentCommissionRateLayout, and this record then
// adds a one-byte HedgeFlag at 56.
const FieldLayout<InstrumentMarginRateField>& InstrumentMarginRateLayout() {
    // Four 8-byte ratios follow from 57 to 89, and the 4-byte IsRelative closes at 93.
    static const FieldLayout<InstrumentMarginRateField> layout(
        93, {
                {0, 31, &InstrumentMarginRateField::InstrumentID},
                {31, 1, &InstrumentMarginRateField::InvestorRange},
                {32, 11, &InstrumentMarginRateField::BrokerID},
                {43, 13, &InstrumentMarginRateField::InvestorID},
                {56, 1, &InstrumentMarginRateField::HedgeFlag},
                {57, 8, &InstrumentMarginRateField::LongMarginRatioByMoney},
                {65, 8, &InstrumentMarginRateField::LongMarginRatioByVolume},
                {73, 8, &InstrumentMarginRateField::ShortMarginRatioByMoney},
                {81, 8, &InstrumentMarginRateField::ShortMarginRatioByVolume},
                {89, 4, &InstrumentMarginRateField::IsRelative},
            });
    // This layout and the commission one both open with the 31-byte InstrumentID and one-byte
    // InvestorRange before BrokerID.
    return layout;
}

// Holds 104 bytes. After the shared 56-byte prefix, six 8-byte ratios fill 56 to 104: 56+6*8=104.
const FieldLayout<InstrumentCommissionRateField>& InstrumentCommissionRateLayout() {
    // There is no HedgeFlag here, so OpenRatioByMoney starts right at 56.
    static const FieldLayout<InstrumentCommissionRateField> layout(
        104, {
                 {0, 31, &InstrumentCommissionRateField::InstrumentID},
                 {31, 1, &InstrumentCommissionRateField::InvestorRange},
                 {32, 11, &InstrumentCommissionRateField::BrokerID},
                 {43, 13, &InstrumentCommissionRateField::InvestorID},
                 {56, 8, &InstrumentCommissionRateField::OpenRatioByMoney},
                 {64, 8, &InstrumentCommissionRateField::OpenRatioByVolume},
                 {72, 8, &InstrumentCommissionRateField::CloseRatioByMoney},
                 {80, 8, &InstrumentCommissionRateField::CloseRatioByVolume},
                 {88, 8, &InstrumentCommissionRateField::CloseTodayRatioByMoney},
                 {96, 8, &InstrumentCommissionRateField::CloseTodayRatioByVolume},
             });
    // CloseTodayRatioByVolume at 96 takes the last 8 bytes.
    return layout;
}

// Holds 95 bytes. ExchangeID leads, and InstrumentID appears only at 49, after ExchangeInstID and
// SettlementGroupID.
const FieldLayout<InstrumentStatusField>& InstrumentStatusLayout() {
    // InstrumentStatus is one byte at 80. TradingSegmentSN takes 4 bytes at 81, and EnterTime
    // takes 9 bytes at 85, ending at 94.
    static const FieldLayout<InstrumentStatusField> layout(
        95, {
                {0, 9, &InstrumentStatusField::ExchangeID},
                {9, 31, &InstrumentStatusField::ExchangeInstID},
                {40, 9, &InstrumentStatusField::SettlementGroupID},
                {49, 31, &InstrumentStatusField::InstrumentID},
                {80, 1, &InstrumentStatusField::InstrumentStatus},
                {81, 4, &InstrumentStatusField::TradingSegmentSN},
                {85, 9, &InstrumentStatusField::EnterTime},
                {94, 1, &InstrumentStatusField::EnterReason},
            });
    // EnterReason is the single byte at 94 that completes the 95.
    return layout;
}

// Holds 103 bytes. It has the same seven offsets and widths as QryTradeLayout and
// QryExecOrderLayout: two IDs, InstrumentID, ExchangeID, a 21-byte id at 64 and two 9-byte bounds
// at 85 and 94.
const FieldLayout<QryOrderField>& QryOrderLayout() {
    // The 9-byte InsertTimeStart and InsertTimeEnd bound the query. 85+9=94 and 94+9=103.
    static const FieldLayout<QryOrderField> layout(103, {
                                                            {0, 11, &QryOrderField::BrokerID},
                                                            {11, 13, &QryOrderField::InvestorID},
                                                            {24, 31, &QryOrderField::InstrumentID},
                                                            {55, 9, &QryOrderField::ExchangeID},
                                                            {64, 21, &QryOrderField::OrderSysID},
                                                            {85, 9, &QryOrderField::InsertTimeStart},
                                                            {94, 9, &QryOrderField::InsertTimeEnd},
                                                        });
    // Changing one width here breaks the shared shape with the trade and exec-order queries unless
    // they change too.
    return layout;
}

// Holds 103 bytes in the same shape as QryOrderLayout, with TradeID as the 21-byte id and
// TradeTimeStart and TradeTimeEnd as the bounds.
const FieldLayout<QryTradeField>& QryTradeLayout() {
    // TradeID sits at 64 in this query, but at 93 in TradeLayout.
    static const FieldLayout<QryTradeField> layout(103, {
                                                            {0, 11, &QryTradeField::BrokerID},
                                                            {11, 13, &QryTradeField::InvestorID},
                                                            {24, 31, &QryTradeField::InstrumentID},
                                                            {55, 9, &QryTradeField::ExchangeID},
                                                            {64, 21, &QryTradeField::TradeID},
                                                            {85, 9, &QryTradeField::TradeTimeStart},
                                                            {94, 9, &QryTradeField::TradeTimeEnd},
                                                        });
    // TradeTimeEnd ends at 94+9=103.
    return layout;
}

// Holds 103 bytes in the same shape as QryOrderLayout, with ExecOrderSysID as the 21-byte id.
const FieldLayout<QryExecOrderField>& QryExecOrderLayout() {
    // ExecOrderSysID is at 64 here, and at 237 in ExecOrderLayout.
    static const FieldLayout<QryExecOrderField> layout(103, {
                                                                {0, 11, &QryExecOrderField::BrokerID},
                                                                {11, 13, &QryExecOrderField::InvestorID},
                                                                {24, 31, &QryExecOrderField::InstrumentID},
                                                                {55, 9, &QryExecOrderField::ExchangeID},
                                                                {64, 21, &QryExecOrderField::ExecOrderSysID},
                                                                {85, 9, &QryExecOrderField::InsertTimeStart},
                                                                {94, 9, &QryExecOrderField::InsertTimeEnd},
                                                            });
    // InsertTimeEnd closes the record at 103.
    return layout;
}

// Holds 64 bytes: 11+13+31+9. It has the same offsets and widths as
// QryInstrumentCommissionRateLayout.
const FieldLayout<QryInvestorPositionField>& QryInvestorPositionLayout() {
    // BrokerID is at 0 here, while the answer layout, InvestorPositionLayout, puts it at 31.
    static const FieldLayout<QryInvestorPositionField> layout(
        64, {
                {0, 11, &QryInvestorPositionField::BrokerID},
                {11, 13, &QryInvestorPositionField::InvestorID},
                {24, 31, &QryInvestorPositionField::InstrumentID},
                {55, 9, &QryInvestorPositionField::ExchangeID},
            });
    // ExchangeID is 9 bytes at 55, ending at 64.
    return layout;
}

// Holds 29 bytes. The 4-byte CurrencyID at 24 and the one-byte BizType at 28 follow the two IDs.
const FieldLayout<QryTradingAccountField>& QryTradingAccountLayout() {
    // InvestorID fills offsets 11 to 24 here. In TradingAccountLayout the same span holds
    // AccountID.
    static const FieldLayout<QryTradingAccountField> layout(29,
                                                            {
                                                                {0, 11, &QryTradingAccountField::BrokerID},
                                                                {11, 13, &QryTradingAccountField::InvestorID},
                                                                {24, 4, &QryTradingAccountField::CurrencyID},
                                                                {28, 1, &QryTradingAccountField::BizType},
                                                            });
    // BizType is the last byte, at 28.
    return layout;
}

// Holds 102 bytes: 31+9+31+31. InstrumentID, ExchangeID, ExchangeInstID and ProductID keep the
// widths InstrumentLayout gives them.
const FieldLayout<QryInstrumentField>& QryInstrumentLayout() {
    // ExchangeID sits at 31 here as in InstrumentLayout, but ExchangeInstID moves from 61 to 40,
    // because InstrumentName is absent.
    static const FieldLayout<QryInstrumentField> layout(102,
                                                        {
                                                            {0, 31, &QryInstrumentField::InstrumentID},
                                                            {31, 9, &QryInstrumentField::ExchangeID},
                                                            {40, 31, &QryInstrumentField::ExchangeInstID},
                                                            {71, 31, &QryInstrumentField::ProductID},
                                                        });
    // ProductID at 71 ends at 102.
    return layout;
}

// Holds 56 bytes. Its first 55 bytes match QryInvestorPositionLayout, and then a one-byte
// HedgeFlag takes the place of the 9-byte ExchangeID.
const FieldLayout<QryInstrumentMarginRateField>& QryInstrumentMarginRateLayout() {
    // HedgeFlag at 55 ends the record at 56.
    static const FieldLayout<QryInstrumentMarginRateField> layout(
        56, {
                {0, 11, &QryInstrumentMarginRateField::BrokerID},
                {11, 13, &QryInstrumentMarginRateField::InvestorID},
                {24, 31, &QryInstrumentMarginRateField::InstrumentID},
                {55, 1, &QryInstrumentMarginRateField::HedgeFlag},
            });
    // This query carries no ExchangeID, unlike the commission-rate query below.
    return layout;
}

// Holds 64 bytes and has the same shape as QryInvestorPositionLayout: two IDs, InstrumentID, then
// ExchangeID at 55.
const FieldLayout<QryInstrumentCommissionRateField>& QryInstrumentCommissionRateLayout() {
    // InstrumentID spans 24 to 55, as it does in the other instrument queries here.
    static const FieldLayout<QryInstrumentCommissionRateField> layout(
        64, {
                {0, 11, &QryInstrumentCommissionRateField::BrokerID},
                {11, 13, &QryInstrumentCommissionRateField::InvestorID},
                {24, 31, &QryInstrumentCommissionRateField::InstrumentID},
                {55, 9, &QryInstrumentCommissionRateField::ExchangeID},
            });
    // ExchangeID at 55 closes at 64.
    return layout;
}

// Has a single entry, so the whole 31-byte image is the InstrumentID text.
const FieldLayout<SpecificInstrumentField>& SpecificInstrumentLayout() {
    // The total equals the one entry's width, so the two numbers must stay equal.
    static const FieldLayout<SpecificInstrumentField> layout(
        31, {
                {0, 31, &SpecificInstrumentField::InstrumentID},
            });
    // With only one member, offset 0 and width 31 describe the entire record.
    return layout;
}

// Holds 44 entries over 354 bytes. Five book levels repeat a 24-byte group: bid price (8), bid
// volume (4), ask price (8) and ask volume (4).
const FieldLayout<DepthMarketDataField>& DepthMarketDataLayout() {
    // Level n starts at 217+24*(n-1). Level 3, for example, is at 217+48=265, where BidPrice3
    // sits, and level 5 ends at 313+24=337.
    static const FieldLayout<DepthMarketDataField> layout(
        354, {
                 {0, 9, &DepthMarketDataField::TradingDay},
                 {9, 31, &DepthMarketDataField::InstrumentID},
                 {40, 9, &DepthMarketDataField::ExchangeID},
                 {49, 31, &DepthMarketDataField::ExchangeInstID},
                 {80, 8, &DepthMarketDataField::LastPrice},
                 {88, 8, &DepthMarketDataField::PreSettlementPrice},
                 {96, 8, &DepthMarketDataField::PreClosePrice},
                 {104, 8, &DepthMarketDataField::PreOpenInterest},
                 {112, 8, &DepthMarketDataField::OpenPrice},
                 {120, 8, &DepthMarketDataField::HighestPrice},
                 {128, 8, &DepthMarketDataField::LowestPrice},
                 {136, 4, &DepthMarketDataField::Volume},
                 {140, 8, &DepthMarketDataField::Turnover},
                 {148, 8, &DepthMarketDataField::OpenInterest},
                 {156, 8, &DepthMarketDataField::ClosePrice},
                 {164, 8, &DepthMarketDataField::SettlementPrice},
                 {172, 8, &DepthMarketDataField::UpperLimitPrice},
                 {180, 8, &DepthMarketDataField::LowerLimitPrice},
                 {188, 8, &DepthMarketDataField::PreDelta},
                 {196, 8, &DepthMarketDataField::CurrDelta},
                 {204, 9, &DepthMarketDataField::UpdateTime},
                 {213, 4, &DepthMarketDataField::UpdateMillisec},
                 {217, 8, &DepthMarketDataField::BidPrice1},
                 {225, 4, &DepthMarketDataField::BidVolume1},
                 {229, 8, &DepthMarketDataField::AskPrice1},
                 {237, 4, &DepthMarketDataField::AskVolume1},
                 {241, 8, &DepthMarketDataField::BidPrice2},
                 {249, 4, &DepthMarketDataField::BidVolume2},
                 {253, 8, &DepthMarketDataField::AskPrice2},
                 {261, 4, &DepthMarketDataField::AskVolume2},
                 {265, 8, &DepthMarketDataField::BidPrice3},
                 {273, 4, &DepthMarketDataField::BidVolume3},
                 {277, 8, &DepthMarketDataField::AskPrice3},
                 {285, 4, &DepthMarketDataField::AskVolume3},
                 {289, 8, &DepthMarketDataField::BidPrice4},
                 {297, 4, &DepthMarketDataField::BidVolume4},
                 {301, 8, &DepthMarketDataField::AskPrice4},
                 {309, 4, &DepthMarketDataField::AskVolume4},
                 {313, 8, &DepthMarketDataField::BidPrice5},
                 {321, 4, &DepthMarketDataField::BidVolume5},
                 {325, 8, &DepthMarketDataField::AskPrice5},
                 {333, 4, &DepthMarketDataField::AskVolume5},
                 {337, 8, &DepthMarketDataField::AveragePrice},
                 {345, 9, &DepthMarketDataField::ActionDay},
             });
    // ActionDay is the 9-byte text at 345, after the 8-byte AveragePrice at 337, and it ends at
    // 354.
    return layout;
}

// Holds 6 bytes in two entries, and SequenceSeries is the only two-byte entry in this file.
const FieldLayout<DisseminationField>& DisseminationLayout() {
    // SequenceSeries fills 0 to 2, and the 4-byte SequenceNo fills 2 to 6.
    static const FieldLayout<DisseminationField> layout(6, {
                                                               {0, 2, &DisseminationField::SequenceSeries},
                                                               {2, 4, &DisseminationField::SequenceNo},
                                                           });
    // The table has only two entries, and the total of 6 equals 2+4.
    return layout;
}

} // namespace FTD
} // namespace Tesmora
