/*
 * Converts CTP front message structs into the library's own Order, TradeOrder, Position, Account,
 * Instrument and Tick values, and merges margin and commission rate replies into an Instrument
 * already built. Fixed-width char fields are read through FieldText, and coded chars through the
 * CTPCodes readers. Free text such as status messages, error messages and instrument names goes
 * through ConvertFreeText, which converts GBK to UTF-8 only when the caller's convert flag is set.
 * The converters keep no state besides the millisecond table, which is built once on first use.
 * The Merge functions write only members that UnsetDouble still reports as unset, so the first
 * reply to fill a member keeps it.
 */
#include "TradeApi/CTP/CTPConversions.h"

#include "FTD/CTPCodes.h"
#include "Utils/FieldText.h"
#include "Utils/GbkToUtf8.h"

#include <algorithm>
#include <array>
#include <cstdio>
#include <cstring>

namespace Tesmora {
namespace TradeApi {

using Utils::FieldText;

namespace Codes = FTD::CTPCodes;

// The text must be null-terminated. With convert false the bytes are copied unchanged, so GBK text
// stays GBK.
std::string ConvertFreeText(const char* text, bool convert) {
    return convert ? Utils::GbkToUtf8(text) : std::string(text);
}

namespace {

// A message field may be completely filled; convert a terminated copy.
template <size_t N> std::string FreeText(const char (&field)[N], bool convert) {
    return ConvertFreeText(FieldText(field).c_str(), convert);
}

// The members an order report and an order request share, by the same names.
template <class Field> Order OrderRequestPart(const Field& field) {
    // Field must carry every member read below. Both the order report and the insert request go
    // through here, so a change applies to both converters.
    Order order;
    order.InvestorID = FieldText(field.InvestorID);
    order.BrokerID = FieldText(field.BrokerID);
    order.InstrumentID = FieldText(field.InstrumentID);
    order.ExchangeID = FieldText(field.ExchangeID);
    order.OrderRef = FieldText(field.OrderRef);
    order.OrderKind = OrderKind::Normal;
    order.Price = field.LimitPrice;
    order.Volume = field.VolumeTotalOriginal;
    order.PriceCond = Codes::ReadPriceType(field.OrderPriceType);
    order.Direction = Codes::ReadDirection(field.Direction);
    // Only the first leg of the combined offset and hedge flags is read; any further characters
    // are ignored.
    order.OpenCloseType = Codes::ReadOffsetFlag(field.CombOffsetFlag[0]);
    order.TimeCond = Codes::ReadTimeCondition(field.TimeCondition);
    order.VolumeCond = Codes::ReadVolumeCondition(field.VolumeCondition);
    order.HedgeType = Codes::ReadHedgeFlag(field.CombHedgeFlag[0]);
    // OrderType is fixed at 0 for both callers; no field member feeds it.
    order.OrderType = 0;
    return order;
}

} // namespace

// Adds what only a report carries to the shared part: the front and session IDs, the exchange's
// OrderSysID as OrderID, and the status and its message. NoTradedVolume is taken from VolumeTotal,
// not from the original volume.
Order ConvertOrder(const CThostFtdcOrderField& field, bool convert) {
    Order order = OrderRequestPart(field);
    order.FrontID = field.FrontID;
    order.SessionID = field.SessionID;
    order.InsertTime = FieldText(field.InsertTime);
    order.TradingDay = FieldText(field.TradingDay);
    order.OrderID = FieldText(field.OrderSysID);
    order.NoTradedVolume = field.VolumeTotal;
    order.OrderStatus = Codes::ReadOrderStatus(field.OrderStatus);
    order.StatusMsg = FreeText(field.StatusMsg, convert);
    return order;
}

// Exercise orders share no members with OrderRequestPart, so each is copied here. Price, Direction
// and OrderStatus are not set and keep Order's constructed values; the outcome is carried in
// ExecResult.
Order ConvertExecOrder(const CThostFtdcExecOrderField& field, bool convert) {
    Order order;
    order.InvestorID = FieldText(field.InvestorID);
    order.BrokerID = FieldText(field.BrokerID);
    order.InstrumentID = FieldText(field.InstrumentID);
    order.ExchangeID = FieldText(field.ExchangeID);
    order.FrontID = field.FrontID;
    order.SessionID = field.SessionID;
    order.InsertTime = FieldText(field.InsertTime);
    order.TradingDay = FieldText(field.TradingDay);
    order.OrderKind = OrderKind::Exercise;
    order.OrderRef = FieldText(field.ExecOrderRef);
    order.OrderID = FieldText(field.ExecOrderSysID);
    order.Volume = field.Volume;
    order.OpenCloseType = Codes::ReadOffsetFlag(field.OffsetFlag);
    order.HedgeType = Codes::ReadHedgeFlag(field.HedgeFlag);
    order.ExecResult = Codes::ReadExecResult(field.ExecResult);
    order.StatusMsg = FreeText(field.StatusMsg, convert);
    return order;
}

// Builds an Order from an insert request the front refused, so the status is always Rejected.
// NoTradedVolume is the full original volume because nothing traded. FrontID and SessionID come
// from the caller rather than the field.
Order ConvertInputOrder(const CThostFtdcInputOrderField& field, const CThostFtdcRspInfoField* rspInfo,
                        int frontID, int sessionID, bool convert) {
    Order order = OrderRequestPart(field);
    order.NoTradedVolume = field.VolumeTotalOriginal;
    order.OrderStatus = OrderStatus::Rejected;
    order.FrontID = frontID;
    order.SessionID = sessionID;
    // With a null rspInfo, StatusMsg keeps its constructed value.
    if (rspInfo != nullptr) {
        order.StatusMsg = FreeText(rspInfo->ErrorMsg, convert);
    }
    return order;
}

// Copies a cancel or modify request. Volume here is the VolumeChange of the action, not the
// order's size.
Order ConvertInputOrderAction(const CThostFtdcInputOrderActionField& field,
                              const CThostFtdcRspInfoField* rspInfo, bool convert) {
    Order order;
    order.InvestorID = FieldText(field.InvestorID);
    order.BrokerID = FieldText(field.BrokerID);
    order.InstrumentID = FieldText(field.InstrumentID);
    order.ExchangeID = FieldText(field.ExchangeID);
    order.OrderRef = FieldText(field.OrderRef);
    order.FrontID = field.FrontID;
    order.SessionID = field.SessionID;
    order.OrderKind = OrderKind::Normal;
    order.OrderID = FieldText(field.OrderSysID);
    order.ActionType = Codes::ReadActionFlag(field.ActionFlag);
    order.Price = field.LimitPrice;
    order.Volume = field.VolumeChange;
    order.OrderType = 0;
    // Unlike the two insert converters, this marks Rejected only when ErrorID is nonzero. A null
    // or zero-error rspInfo leaves OrderStatus and StatusMsg as constructed.
    if (rspInfo != nullptr && rspInfo->ErrorID != 0) {
        order.OrderStatus = OrderStatus::Rejected;
        order.StatusMsg = FreeText(rspInfo->ErrorMsg, convert);
    }
    return order;
}

// Exercise request refused by the front: always Rejected. FrontID, SessionID and OrderID are not
// set.
Order ConvertInputExecOrder(const CThostFtdcInputExecOrderField& field, const CThostFtdcRspInfoField* rspInfo,
                            bool convert) {
    Order order;
    order.InvestorID = FieldText(field.InvestorID);
    order.BrokerID = FieldText(field.BrokerID);
    order.InstrumentID = FieldText(field.InstrumentID);
    order.ExchangeID = FieldText(field.ExchangeID);
    order.OrderKind = OrderKind::Exercise;
    order.OrderRef = FieldText(field.ExecOrderRef);
    order.Volume = field.Volume;
    order.OpenCloseType = Codes::ReadOffsetFlag(field.OffsetFlag);
    order.HedgeType = Codes::ReadHedgeFlag(field.HedgeFlag);
    order.OrderStatus = OrderStatus::Rejected;
    if (rspInfo != nullptr) {
        order.StatusMsg = FreeText(rspInfo->ErrorMsg, convert);
    }
    return order;
}

// Takes no convert flag because none of the copied members is free text.
TradeOrder ConvertTrade(const CThostFtdcTradeField& field) {
    TradeOrder trade;
    trade.ExchangeID = FieldText(field.ExchangeID);
    trade.InstrumentID = FieldText(field.InstrumentID);
    trade.TradeID = FieldText(field.TradeID);
    trade.Price = field.Price;
    trade.Volume = field.Volume;
    trade.TradeTime = FieldText(field.TradeTime);
    trade.TradingDay = FieldText(field.TradingDay);
    trade.Direction = Codes::ReadDirection(field.Direction);
    trade.OrderID = FieldText(field.OrderSysID);
    trade.OpenCloseType = Codes::ReadOffsetFlag(field.OffsetFlag);
    return trade;
}

Position ConvertPosition(const CThostFtdcInvestorPositionField& field) {
    Position position;
    position.InstrumentID = FieldText(field.InstrumentID);
    position.PreSettlementPrice = field.PreSettlementPrice;
    position.Direction = Codes::ReadPosiDirection(field.PosiDirection);
    // A row with PositionDate '1' splits its Position into today and yesterday parts. For example,
    // Position 10 with TodayPosition 3 gives TodayVolume 3 and YesterdayVolume 7. Any other row
    // counts its whole Position as yesterday's.
    if (field.PositionDate == '1') {
        position.TodayVolume = field.TodayPosition;
        // int32 arithmetic as the front's own members, wrapping rather than overflowing.
        position.YesterdayVolume = int32_t(uint32_t(field.Position) - uint32_t(field.TodayPosition));
    } else {
        position.TodayVolume = 0;
        position.YesterdayVolume = field.Position;
    }
    // Copied from YdPosition in both branches, independent of the split above.
    position.InitialYesterdayVolume = field.YdPosition;
    return position;
}

// Every member is a direct copy of the same-named field, with no conversion.
Account ConvertAccount(const CThostFtdcTradingAccountField& field) {
    Account account;
    account.PreBalance = field.PreBalance;
    account.PreCredit = field.PreCredit;
    account.PreMortgage = field.PreMortgage;
    account.Mortgage = field.Mortgage;
    account.Withdraw = field.Withdraw;
    account.Deposit = field.Deposit;
    account.CloseProfit = field.CloseProfit;
    account.PositionProfit = field.PositionProfit;
    account.Commission = field.Commission;
    account.Balance = field.Balance;
    account.CurrMargin = field.CurrMargin;
    account.DeliveryMargin = field.DeliveryMargin;
    account.FrozenMargin = field.FrozenMargin;
    account.FrozenCommission = field.FrozenCommission;
    account.FrozenCash = field.FrozenCash;
    account.Available = field.Available;
    return account;
}

Instrument ConvertInstrument(const CThostFtdcInstrumentField& field, bool convert) {
    Instrument instrument;
    instrument.InstrumentID = FieldText(field.InstrumentID);
    instrument.ExchangeID = FieldText(field.ExchangeID);
    instrument.ExchangeInstID = FieldText(field.ExchangeInstID);
    instrument.ProductID = FieldText(field.ProductID);
    instrument.CreateDate = FieldText(field.CreateDate);
    instrument.OpenDate = FieldText(field.OpenDate);
    instrument.ExpireDate = FieldText(field.ExpireDate);
    instrument.StartDelivDate = FieldText(field.StartDelivDate);
    instrument.EndDelivDate = FieldText(field.EndDelivDate);
    instrument.MaxMarketOrderVolume = field.MaxMarketOrderVolume;
    instrument.MinMarketOrderVolume = field.MinMarketOrderVolume;
    instrument.MaxLimitOrderVolume = field.MaxLimitOrderVolume;
    instrument.MinLimitOrderVolume = field.MinLimitOrderVolume;
    instrument.PriceTick = field.PriceTick;
    instrument.StrikePrice = field.StrikePrice;
    instrument.InstrumentName = FreeText(field.InstrumentName, convert);
    instrument.ProductType = Codes::ReadProductClass(field.ProductClass);
    // Decimal text without padding: a DeliveryMonth of 3 gives "3", not "03".
    instrument.DeliveryYear = std::to_string(field.DeliveryYear);
    instrument.DeliveryMonth = std::to_string(field.DeliveryMonth);
    instrument.VolumeMultiple = double(field.VolumeMultiple);
    // Any nonzero IsTrading counts as trading, while MaxMarginSideAlgorithm is true only for the
    // char '1'.
    instrument.IsTrading = field.IsTrading != 0;
    instrument.MaxMarginSideAlgorithm = field.MaxMarginSideAlgorithm == '1';
    instrument.OptionsType = Codes::ReadOptionsType(field.OptionsType);
    return instrument;
}

namespace {

// "%.2lf" of the milliseconds as seconds, without its leading digit: 500
// gives ".50"; 999 rounds to "1.00" and so gives ".00". The counts a front
// sends (0 to 999) come from a table made once with that very formatting, so
// that the tick path formats no text; any other count is formatted.
void AppendMillisecondFraction(std::string& text, int milliseconds) {
    using Fraction = std::array<char, 8>;
    // Each entry holds up to 7 chars plus a terminator. The value-initialised arrays leave every
    // unwritten byte zero, so data() is always a C string.
    static const std::array<Fraction, 1000> table = [] {
        std::array<Fraction, 1000> made{};
        for (size_t count = 0; count < made.size(); ++count) {
            char formatted[32];
            std::snprintf(formatted, sizeof formatted, "%.2lf", double(count) * 0.001);
            // Skips the leading digit: "0.50" becomes ".50".
            const char* fraction = formatted + 1;
            // The copy is capped at size minus one so the last byte stays the terminator.
            std::memcpy(made[count].data(), fraction,
                        std::min(std::strlen(fraction), made[count].size() - 1));
        }
        return made;
    }();
    // Counts outside 0 to 999 are formatted the same way at call time. For example, 1234 formats
    // to "1.23" and appends ".23".
    if (milliseconds >= 0 && milliseconds < int(table.size())) {
        text += table[size_t(milliseconds)].data();
        return;
    }
    char formatted[32];
    std::snprintf(formatted, sizeof formatted, "%.2lf", milliseconds * 0.001);
    text += formatted + 1;
}

} // namespace

// Strings go through AssignFieldText and prices are copied as sent. UpdateTime gains the fraction:
// "09:30:01" with UpdateMillisec 500 becomes "09:30:01.50".
Tick ConvertDepthMarketData(const CThostFtdcDepthMarketDataField& field) {
    Tick tick;
    using Utils::AssignFieldText;
    AssignFieldText(tick.InstrumentID, field.InstrumentID);
    AssignFieldText(tick.ExchangeID, field.ExchangeID);
    AssignFieldText(tick.ExchangeInstID, field.ExchangeInstID);
    AssignFieldText(tick.TradingDay, field.TradingDay);
    AssignFieldText(tick.ActionDay, field.ActionDay);
    AssignFieldText(tick.UpdateTime, field.UpdateTime);
    AppendMillisecondFraction(tick.UpdateTime, field.UpdateMillisec);
    tick.PreClosePrice = field.PreClosePrice;
    tick.PreSettlementPrice = field.PreSettlementPrice;
    tick.PreOpenInterest = field.PreOpenInterest;
    tick.UpperLimitPrice = field.UpperLimitPrice;
    tick.LowerLimitPrice = field.LowerLimitPrice;
    tick.PreDelta = field.PreDelta;
    tick.CurrDelta = field.CurrDelta;
    tick.LastPrice = field.LastPrice;
    // The five numbered depth levels are gathered into arrays so one loop fills the tick's arrays.
    // Index 0 holds level 1.
    const double bidPrices[] = {field.BidPrice1, field.BidPrice2, field.BidPrice3, field.BidPrice4,
                                field.BidPrice5};
    const int bidVolumes[] = {field.BidVolume1, field.BidVolume2, field.BidVolume3, field.BidVolume4,
                              field.BidVolume5};
    const double askPrices[] = {field.AskPrice1, field.AskPrice2, field.AskPrice3, field.AskPrice4,
                                field.AskPrice5};
    const int askVolumes[] = {field.AskVolume1, field.AskVolume2, field.AskVolume3, field.AskVolume4,
                              field.AskVolume5};
    for (int level = 0; level < 5; ++level) {
        tick.BidPrice[level] = bidPrices[level];
        tick.BidVolume[level] = bidVolumes[level];
        tick.AskPrice[level] = askPrices[level];
        tick.AskVolume[level] = askVolumes[level];
    }
    tick.AveragePrice = field.AveragePrice;
    tick.OpenPrice = field.OpenPrice;
    tick.HighestPrice = field.HighestPrice;
    tick.LowestPrice = field.LowestPrice;
    tick.Turnover = field.Turnover;
    tick.Volume = field.Volume;
    tick.OpenInterest = field.OpenInterest;
    tick.ClosePrice = field.ClosePrice;
    tick.SettlementPrice = field.SettlementPrice;
    return tick;
}

namespace {

// Writes value only when the target is still unset, so a later reply never overwrites an earlier
// one.
void SetIfUnset(double& target, double value) {
    if (UnsetDouble(target)) {
        target = value;
    }
}

} // namespace

// HedgeFlag picks which MarginRate to fill: '1' speculation, '2' arbitrage, '3' hedge. A reply
// with any other flag changes nothing.
void MergeMarginRate(Instrument& instrument, const CThostFtdcInstrumentMarginRateField& field) {
    MarginRate* target = nullptr;
    switch (field.HedgeFlag) {
    case '1':
        target = &instrument.SpeculationMargin;
        break;
    case '2':
        target = &instrument.ArbitrageMargin;
        break;
    case '3':
        target = &instrument.HedgeMargin;
        break;
    default:
        return;
    }
    SetIfUnset(target->LongRatioByMoney, field.LongMarginRatioByMoney);
    SetIfUnset(target->LongRatioByVolume, field.LongMarginRatioByVolume);
    SetIfUnset(target->ShortRatioByMoney, field.ShortMarginRatioByMoney);
    SetIfUnset(target->ShortRatioByVolume, field.ShortMarginRatioByVolume);
}

// Unlike the margin merge, there is no hedge selection; every reply fills the instrument's single
// set of commission ratios, first reply first.
void MergeCommissionRate(Instrument& instrument, const CThostFtdcInstrumentCommissionRateField& field) {
    SetIfUnset(instrument.OpenRatioByMoney, field.OpenRatioByMoney);
    SetIfUnset(instrument.CloseRatioByMoney, field.CloseRatioByMoney);
    SetIfUnset(instrument.CloseTodayRatioByMoney, field.CloseTodayRatioByMoney);
    SetIfUnset(instrument.OpenRatioByVolume, field.OpenRatioByVolume);
    SetIfUnset(instrument.CloseRatioByVolume, field.CloseRatioByVolume);
    SetIfUnset(instrument.CloseTodayRatioByVolume, field.CloseTodayRatioByVolume);
}

} // namespace TradeApi
} // namespace Tesmora
