/*
 * Converts between the TradeApi order, trade, position, instrument, account and tick types and the
 * fixed-size FTD records. Each From function starts with a zero-filled record, copies text through
 * CopyText and narrows 64-bit counts with Low32, so members it does not set stay zero.
 * OrderFromInputOrder and OrderFromInputOrderAction go the other way, reading record text with
 * FieldText. The order members shared with insertion and action requests come from the
 * OrderRequestFields.h templates, and the reference written is the clientOrderRef passed in, not
 * one taken from the order.
 */
#include "FTD/ProxyRecords.h"

#include "FTD/OrderRequestFields.h"
#include "FTD/WireCodes.h"
#include "Utils/FieldText.h"

#include <cstdint>

namespace Tesmora {
namespace FTD {

using Utils::CopyText;
using Utils::FieldText;
namespace Codes = CTPCodes;

OrderField OrderFieldFrom(const TradeApi::Order& order, const std::string& clientOrderRef) {
    OrderField field{};
    // FillOrderRequest writes clientOrderRef as OrderRef, so a downstream program sees its own
    // reference on the report.
    FillOrderRequest(field, order, clientOrderRef);
    CopyText(field.BrokerID, order.BrokerID);
    CopyText(field.InvestorID, order.InvestorID);
    CopyText(field.TradingDay, order.TradingDay);
    CopyText(field.OrderSysID, order.OrderID);
    field.OrderStatus = Codes::WriteOrderStatus(order.OrderStatus);
    // VolumeTotal is the untraded remainder, from NoTradedVolume.
    field.VolumeTotal = Low32(order.NoTradedVolume);
    CopyText(field.InsertTime, order.InsertTime);
    // Low32 keeps the low 32 bits, so a value of 2147483648 arrives as -2147483648.
    field.FrontID = Low32(order.FrontID);
    field.SessionID = Low32(order.SessionID);
    CopyText(field.StatusMsg, order.StatusMsg);
    return field;
}

namespace {

// The members an exercise order's record and its request share.
template <class Field> Field ExecOrderPart(const TradeApi::Order& order, const std::string& clientOrderRef) {
    // Zero-filled first, so each caller adds only the members its own record has.
    Field field{};
    CopyText(field.BrokerID, order.BrokerID);
    CopyText(field.InvestorID, order.InvestorID);
    CopyText(field.InstrumentID, order.InstrumentID);
    CopyText(field.ExecOrderRef, clientOrderRef);
    field.Volume = Low32(order.Volume);
    field.OffsetFlag = Codes::WriteOffsetFlag(order.OpenCloseType);
    field.HedgeFlag = Codes::WriteHedgeFlag(order.HedgeType);
    CopyText(field.ExchangeID, order.ExchangeID);
    return field;
}

} // namespace

ExecOrderField ExecOrderFieldFrom(const TradeApi::Order& order, const std::string& clientOrderRef) {
    // The record adds day, time, front, session and status to the shared members.
    ExecOrderField field = ExecOrderPart<ExecOrderField>(order, clientOrderRef);
    CopyText(field.TradingDay, order.TradingDay);
    CopyText(field.InsertTime, order.InsertTime);
    field.FrontID = Low32(order.FrontID);
    field.SessionID = Low32(order.SessionID);
    CopyText(field.StatusMsg, order.StatusMsg);
    return field;
}

InputOrderField InputOrderFieldFrom(const TradeApi::Order& order, const std::string& clientOrderRef) {
    InputOrderField field{};
    // Besides the shared members, FillInputOrder sets no forced close and no auto-suspend.
    FillInputOrder(field, order, clientOrderRef);
    return field;
}

InputExecOrderField InputExecOrderFieldFrom(const TradeApi::Order& order, const std::string& clientOrderRef) {
    InputExecOrderField field = ExecOrderPart<InputExecOrderField>(order, clientOrderRef);
    // The request always carries the execute action, whatever the order's ActionType.
    field.ActionType = WireCode::ACTP_Exec;
    return field;
}

TradeField TradeFieldFrom(const TradeApi::TradeOrder& trade) {
    // Members with no source in TradeOrder stay zero.
    TradeField field{};
    CopyText(field.InstrumentID, trade.InstrumentID);
    CopyText(field.ExchangeID, trade.ExchangeID);
    CopyText(field.TradeID, trade.TradeID);
    field.Direction = Codes::WriteDirection(trade.Direction);
    CopyText(field.OrderSysID, trade.OrderID);
    field.OffsetFlag = Codes::WriteOffsetFlag(trade.OpenCloseType);
    field.Price = trade.Price;
    field.Volume = Low32(trade.Volume);
    CopyText(field.TradeTime, trade.TradeTime);
    CopyText(field.TradingDay, trade.TradingDay);
    return field;
}

InvestorPositionField PositionFieldFrom(const TradeApi::Position& position) {
    InvestorPositionField field{};
    CopyText(field.InstrumentID, position.InstrumentID);
    CopyText(field.BrokerID, position.BrokerID);
    CopyText(field.InvestorID, position.InvestorID);
    field.PosiDirection = Codes::WritePosiDirection(position.Direction);
    // InitialYesterdayVolume 10, YesterdayVolume 6 and TodayVolume 3 give YdPosition 10, Position
    // 9 and TodayPosition 3.
    field.YdPosition = Low32(position.InitialYesterdayVolume);
    field.Position = Low32(position.TodayVolume + position.YesterdayVolume);
    field.PreSettlementPrice = position.PreSettlementPrice;
    field.TodayPosition = Low32(position.TodayVolume);
    // One row holds today's and earlier lots, as a front marks such a row:
    // read otherwise, every lot would be an earlier day's.
    field.PositionDate = WireCode::PSD_Today;
    return field;
}

InstrumentField InstrumentFieldFrom(const TradeApi::Instrument& instrument) {
    InstrumentField field{};
    CopyText(field.InstrumentID, instrument.InstrumentID);
    CopyText(field.ExchangeID, instrument.ExchangeID);
    CopyText(field.InstrumentName, instrument.InstrumentName);
    CopyText(field.ExchangeInstID, instrument.ExchangeInstID);
    CopyText(field.ProductID, instrument.ProductID);
    field.ProductClass = Codes::WriteProductClass(instrument.ProductType);
    field.MaxMarketOrderVolume = Low32(instrument.MaxMarketOrderVolume);
    field.MinMarketOrderVolume = Low32(instrument.MinMarketOrderVolume);
    field.MaxLimitOrderVolume = Low32(instrument.MaxLimitOrderVolume);
    field.MinLimitOrderVolume = Low32(instrument.MinLimitOrderVolume);
    // Truncated toward zero; a multiplier beyond the int range has no wire form.
    const double multiple = instrument.VolumeMultiple;
    // The range test precedes the cast because converting an out-of-range double to int32_t is
    // undefined; NaN fails both comparisons and also gives 0, while 12.9 gives 12 and -3.5 gives
    // -3.
    field.VolumeMultiple =
        multiple >= -2147483648.0 && multiple < 2147483648.0 ? static_cast<int32_t>(multiple) : 0;
    field.PriceTick = instrument.PriceTick;
    CopyText(field.CreateDate, instrument.CreateDate);
    CopyText(field.OpenDate, instrument.OpenDate);
    CopyText(field.ExpireDate, instrument.ExpireDate);
    CopyText(field.StartDelivDate, instrument.StartDelivDate);
    CopyText(field.EndDelivDate, instrument.EndDelivDate);
    // IsTrading is written as 1 or 0 rather than through a code table.
    field.IsTrading = instrument.IsTrading ? 1 : 0;
    field.MaxMarginSideAlgorithm = Codes::WriteBool(instrument.MaxMarginSideAlgorithm);
    return field;
}

TradingAccountField AccountFieldFrom(const TradeApi::Account& account) {
    // Only balance, deposit, margin, commission and profit members are set; the rest of the record
    // stays zero.
    TradingAccountField field{};
    field.PreMortgage = account.PreMortgage;
    field.PreCredit = account.PreCredit;
    field.PreBalance = account.PreBalance;
    field.Deposit = account.Deposit;
    field.Withdraw = account.Withdraw;
    field.FrozenMargin = account.FrozenMargin;
    field.FrozenCash = account.FrozenCash;
    field.FrozenCommission = account.FrozenCommission;
    field.CurrMargin = account.CurrMargin;
    field.Commission = account.Commission;
    field.CloseProfit = account.CloseProfit;
    field.PositionProfit = account.PositionProfit;
    field.Balance = account.Balance;
    field.Available = account.Available;
    field.Mortgage = account.Mortgage;
    field.DeliveryMargin = account.DeliveryMargin;
    return field;
}

InstrumentMarginRateField MarginRateFieldFrom(const TradeApi::Instrument& instrument) {
    InstrumentMarginRateField field{};
    // Speculation is the fallback; a set arbitrage LongRatioByMoney wins over a hedge one, and
    // only that member decides which rate set is copied.
    const TradeApi::MarginRate* rate = &instrument.SpeculationMargin;
    field.HedgeFlag = WireCode::HF_Speculation;
    if (!TradeApi::UnsetDouble(instrument.ArbitrageMargin.LongRatioByMoney)) {
        rate = &instrument.ArbitrageMargin;
        field.HedgeFlag = WireCode::HF_Arbitrage;
    } else if (!TradeApi::UnsetDouble(instrument.HedgeMargin.LongRatioByMoney)) {
        rate = &instrument.HedgeMargin;
        field.HedgeFlag = WireCode::HF_Hedge;
    }
    field.LongMarginRatioByMoney = rate->LongRatioByMoney;
    field.LongMarginRatioByVolume = rate->LongRatioByVolume;
    field.ShortMarginRatioByMoney = rate->ShortRatioByMoney;
    field.ShortMarginRatioByVolume = rate->ShortRatioByVolume;
    return field;
}

InstrumentCommissionRateField CommissionRateFieldFrom(const TradeApi::Instrument& instrument) {
    InstrumentCommissionRateField field{};
    field.OpenRatioByMoney = instrument.OpenRatioByMoney;
    field.OpenRatioByVolume = instrument.OpenRatioByVolume;
    field.CloseRatioByMoney = instrument.CloseRatioByMoney;
    field.CloseRatioByVolume = instrument.CloseRatioByVolume;
    field.CloseTodayRatioByMoney = instrument.CloseTodayRatioByMoney;
    field.CloseTodayRatioByVolume = instrument.CloseTodayRatioByVolume;
    return field;
}

DepthMarketDataField DepthMarketDataFieldFrom(const TradeApi::Tick& tick) {
    DepthMarketDataField field{};
    CopyText(field.TradingDay, tick.TradingDay);
    CopyText(field.InstrumentID, tick.InstrumentID);
    field.LastPrice = tick.LastPrice;
    field.PreSettlementPrice = tick.PreSettlementPrice;
    field.PreClosePrice = tick.PreClosePrice;
    field.PreOpenInterest = tick.PreOpenInterest;
    field.OpenPrice = tick.OpenPrice;
    field.HighestPrice = tick.HighestPrice;
    field.LowestPrice = tick.LowestPrice;
    // Volume comes from the tick's LastVolume.
    field.Volume = Low32(tick.LastVolume);
    field.Turnover = tick.Turnover;
    field.OpenInterest = tick.OpenInterest;
    field.ClosePrice = tick.ClosePrice;
    field.SettlementPrice = tick.SettlementPrice;
    field.UpperLimitPrice = tick.UpperLimitPrice;
    field.LowerLimitPrice = tick.LowerLimitPrice;
    field.PreDelta = tick.PreDelta;
    field.CurrDelta = tick.CurrDelta;
    CopyText(field.UpdateTime, tick.UpdateTime);
    // "hh:mm:ss.ff": the hundredths after the point, as milliseconds.
    const std::string& time = tick.UpdateTime;
    // Only the last three characters are read: "09:30:01.50" gives 500 ms, while "09:30:01" or
    // non-digits after the point leave 0.
    if (time.size() >= 3 && time[time.size() - 3] == '.') {
        const char tens = time[time.size() - 2];
        const char ones = time[time.size() - 1];
        if (tens >= '0' && tens <= '9' && ones >= '0' && ones <= '9') {
            field.UpdateMillisec = ((tens - '0') * 10 + (ones - '0')) * 10;
        }
    }
    // Only the first price level is copied.
    field.BidPrice1 = tick.BidPrice[0];
    field.BidVolume1 = Low32(tick.BidVolume[0]);
    field.AskPrice1 = tick.AskPrice[0];
    field.AskVolume1 = Low32(tick.AskVolume[0]);
    field.AveragePrice = tick.AveragePrice;
    CopyText(field.ActionDay, tick.ActionDay);
    return field;
}

bool OrderFromInputOrder(const InputOrderField& field, TradeApi::Order& order) {
    // A direction other than buy or sell refuses the record before order is touched, so order
    // keeps its earlier contents on failure.
    if (field.Direction != WireCode::D_Buy && field.Direction != WireCode::D_Sell) {
        return false;
    }
    // Reset first, so nothing of an earlier order survives into this one; the record's OrderRef is
    // not read.
    order = TradeApi::Order();
    order.BrokerID = FieldText(field.BrokerID);
    order.InvestorID = FieldText(field.InvestorID);
    order.InstrumentID = FieldText(field.InstrumentID);
    order.ExchangeID = FieldText(field.ExchangeID);
    order.PriceCond = Codes::ReadPriceType(field.OrderPriceType);
    order.Direction = Codes::ReadDirection(field.Direction);
    order.OpenCloseType = Codes::ReadOffsetFlag(field.CombOffsetFlag[0]);
    order.HedgeType = Codes::ReadHedgeFlag(field.CombHedgeFlag[0]);
    order.TimeCond = Codes::ReadTimeCondition(field.TimeCondition);
    order.VolumeCond = Codes::ReadVolumeCondition(field.VolumeCondition);
    order.Price = field.LimitPrice;
    order.Volume = field.VolumeTotalOriginal;
    order.MinVolume = field.MinVolume;
    return true;
}

InputOrderActionField InputOrderActionFieldFrom(const TradeApi::Order& order,
                                                const std::string& clientOrderRef) {
    InputOrderActionField field{};
    // Broker and investor are set here; FillOrderAction adds reference, front, session, exchange
    // identity, flag and change.
    CopyText(field.BrokerID, order.BrokerID);
    CopyText(field.InvestorID, order.InvestorID);
    FillOrderAction(field, order, clientOrderRef);
    return field;
}

TradeApi::Order OrderFromInputOrderAction(const InputOrderActionField& field) {
    TradeApi::Order order;
    // The record's reference, broker and investor are not copied into the order.
    order.ActionType = Codes::ReadActionFlag(field.ActionFlag);
    order.ExchangeID = FieldText(field.ExchangeID);
    order.InstrumentID = FieldText(field.InstrumentID);
    order.OrderID = FieldText(field.OrderSysID);
    order.Price = field.LimitPrice;
    order.Volume = field.VolumeChange;
    // Front and session are taken as the client gave them.
    order.FrontID = field.FrontID;
    order.SessionID = field.SessionID;
    return order;
}

} // namespace FTD
} // namespace Tesmora
