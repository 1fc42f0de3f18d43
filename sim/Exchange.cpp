#include "sim/Exchange.h"

#include "FTD/WireCodes.h"
#include "Utils/FieldText.h"
#include "sim/ExchangeRules.h"
#include "sim/SettlementStatement.h"
#include "sim/Trace.h"

#include <algorithm>
#include <cctype>
#include <cstring>

namespace Tesmora {
namespace Sim {

using Utils::CopyText;
using Utils::FieldText;

namespace {

// Order references are compared by number when they are numbers, as clients count them.
bool NumericRef(const std::string& ref, long long& value) {
    if (ref.empty() || ref.size() > 12) {
        return false;
    }
    value = 0;
    for (char c : ref) {
        if (!std::isdigit(static_cast<unsigned char>(c))) {
            return false;
        }
        value = value * 10 + (c - '0');
    }
    return true;
}

std::string RefKey(int frontID, int sessionID, const std::string& ref) {
    return std::to_string(frontID) + ":" + std::to_string(sessionID) + ":" + ref;
}


// Exchanges where a plain close takes yesterday's position only.
bool SplitsCloseToday(const char* exchangeID) {
    return std::strcmp(exchangeID, "SHFE") == 0 || std::strcmp(exchangeID, "INE") == 0;
}

double Margin(const InstrumentListing& listing, char direction, double price, int volume) {
    const FTD::InstrumentMarginRateField& rate = listing.MarginRate;
    const bool buy = direction == FTD::WireCode::D_Buy;
    if (listing.IsOption()) {
        // A writer holds back the premium it may have to give back, and the margin per lot on top.
        return buy ? 0.0 : (price * listing.Field.VolumeMultiple + rate.ShortMarginRatioByVolume) * volume;
    }
    const double byMoney = buy ? rate.LongMarginRatioByMoney : rate.ShortMarginRatioByMoney;
    const double byVolume = buy ? rate.LongMarginRatioByVolume : rate.ShortMarginRatioByVolume;
    return (price * listing.Field.VolumeMultiple * byMoney + byVolume) * volume;
}


enum class Fee { Open, Close, CloseToday };

double Commission(const InstrumentListing& listing, Fee fee, double price, int volume) {
    const FTD::InstrumentCommissionRateField& rate = listing.CommissionRate;
    double byMoney = rate.OpenRatioByMoney;
    double byVolume = rate.OpenRatioByVolume;
    if (fee == Fee::Close) {
        byMoney = rate.CloseRatioByMoney;
        byVolume = rate.CloseRatioByVolume;
    } else if (fee == Fee::CloseToday) {
        byMoney = rate.CloseTodayRatioByMoney;
        byVolume = rate.CloseTodayRatioByVolume;
    }
    return (price * listing.Field.VolumeMultiple * byMoney + byVolume) * volume;
}

} // namespace

Exchange::Exchange(const SimConfig& config, ExchangeListener& listener)
    : Listener(listener), Listings(BuiltInInstruments()), Day(Now().Date),
      CurrentPhase(FTD::WireCode::IS_Continous), Model(Listings, config.Seed, Day),
      Book(Model, Listings.size(), [this](Order& order, double price, int volume) { Fill(order, price, volume); }) {
    if (!config.ReplayFile.empty()) {
        Recorded = ReadReplayFile(config.ReplayFile, Listings, Day);
        ReplayOnTimer = config.TickMilliseconds > 0;
        ReplaySpeed = config.ReplaySpeed;
        // Nothing to trade against until an instrument's first recorded tick.
        for (size_t index = 0; index < Listings.size(); ++index) {
            Model.Quote(index) = EmptyQuote(Listings[index], Day);
        }
    }
    for (const SimAccount& account : config.Accounts) {
        const std::string key = KeyOf(account.BrokerID, account.UserID);
        if (!Accounts.emplace(key, Account{account}).second) {
            Trace("account %s/%s given twice: the first one stands", account.BrokerID.c_str(),
                  account.UserID.c_str());
        }
    }
}


Exchange::Account* Exchange::FindAccount(const std::string& key) {
    const auto found = Accounts.find(key);
    return found != Accounts.end() ? &found->second : nullptr;
}

const Exchange::Account* Exchange::FindAccount(const std::string& key) const {
    const auto found = Accounts.find(key);
    return found != Accounts.end() ? &found->second : nullptr;
}


Exchange::Holding* Exchange::FindHolding(const std::string& accountKey, const std::string& instrumentID,
                                         char direction, char date) {
    const auto found = Holdings.find(PositionKey{accountKey, instrumentID, direction, date});
    return found != Holdings.end() ? &found->second : nullptr;
}

Exchange::Holding& Exchange::HoldingRow(const std::string& accountKey, const std::string& instrumentID,
                                        char direction, char date) {
    return Holdings[PositionKey{accountKey, instrumentID, direction, date}];
}

bool Exchange::CheckLogin(const std::string& brokerID, const std::string& userID,
                          const std::string& password) const {
    const Account* account = FindAccount(KeyOf(brokerID, userID));
    return account != nullptr && account->Config.Password == password;
}

std::string Exchange::MaxOrderRef(const std::string& brokerID, const std::string& userID) const {
    const Account* account = FindAccount(KeyOf(brokerID, userID));
    return std::to_string(account != nullptr ? account->MaxOrderRef : 0);
}

// ---------------------------------------------------------------- accounts

double Exchange::PositionProfit(const std::string& accountKey) const {
    double profit = 0;
    for (const auto& entry : Holdings) {
        const Holding& holding = entry.second;
        if (std::get<0>(entry.first) != accountKey || holding.Position == 0) {
            continue;
        }
        const int index = FindInstrument(Listings, std::get<1>(entry.first));
        if (Listings[size_t(index)].IsOption()) {
            continue; // its premium went through the cash
        }
        const double value = Model.Quote(size_t(index)).LastPrice *
                             Listings[size_t(index)].Field.VolumeMultiple * holding.Position;
        profit += std::get<2>(entry.first) == LongSide ? value - holding.OpenCost : holding.OpenCost - value;
    }
    return profit;
}

double Exchange::Balance(const Account& account, const std::string& key) const {
    return account.Config.Balance + account.CloseProfit + PositionProfit(key) + account.CashIn -
           account.Commission;
}

double Exchange::Available(const Account& account, const std::string& key) const {
    return Balance(account, key) - account.CurrMargin - account.FrozenMargin - account.FrozenCommission -
           account.FrozenCash;
}

void Exchange::TakeReference(Account& account, std::string& ref) {
    if (ref.empty()) {
        ref = std::to_string(account.MaxOrderRef + 1);
    }
    long long number = 0;
    if (NumericRef(ref, number)) {
        account.MaxOrderRef = std::max(account.MaxOrderRef, number);
    }
}

int Exchange::FreeLots(const std::string& accountKey, const std::string& instrumentID, char side,
                       char date) const {
    const auto found = Holdings.find(PositionKey{accountKey, instrumentID, side, date});
    return found != Holdings.end() ? found->second.Position - found->second.Frozen : 0;
}

void Exchange::HoldBack(const std::string& accountKey, const std::string& instrumentID, char side, char date,
                        int lots) {
    if (lots != 0) {
        FindHolding(accountKey, instrumentID, side, date)->Frozen += lots;
    }
}

// ---------------------------------------------------------------- orders

Refusal Exchange::CheckOrderFields(const FTD::InputOrderField& input,
                                   const InstrumentListing& listing) const {
    if (input.VolumeTotalOriginal <= 0) {
        return Refusal::BadField;
    }
    if (input.Direction != FTD::WireCode::D_Buy && input.Direction != FTD::WireCode::D_Sell) {
        return Refusal::BadField;
    }
    const char offset = input.CombOffsetFlag[0];
    if (offset != FTD::WireCode::OF_Open && offset != FTD::WireCode::OF_Close &&
        offset != FTD::WireCode::OF_CloseToday && offset != FTD::WireCode::OF_CloseYesterday) {
        return Refusal::BadField;
    }
    if (input.OrderPriceType != FTD::WireCode::OPT_AnyPrice &&
        input.OrderPriceType != FTD::WireCode::OPT_LimitPrice) {
        return Refusal::BadField;
    }
    // Every working order expires at settlement: the conditions that keep one beyond the day rest like GFD.
    if (input.TimeCondition < FTD::WireCode::TC_IOC || input.TimeCondition > FTD::WireCode::TC_GTC) {
        return Refusal::BadField;
    }
    if (input.VolumeCondition < FTD::WireCode::VC_AV || input.VolumeCondition > FTD::WireCode::VC_CV) {
        return Refusal::BadField;
    }
    if (input.VolumeCondition == FTD::WireCode::VC_MV &&
        (input.MinVolume <= 0 || input.MinVolume > input.VolumeTotalOriginal)) {
        return Refusal::BadField;
    }
    if (input.OrderPriceType == FTD::WireCode::OPT_LimitPrice) {
        if (!OnGrid(input.LimitPrice, listing.Field.PriceTick)) {
            return Refusal::PriceOffGrid;
        }
        if (input.LimitPrice > listing.UpperLimitPrice + PriceEpsilon ||
            input.LimitPrice < listing.LowerLimitPrice - PriceEpsilon) {
            return Refusal::PriceOutsideLimits;
        }
    }
    return Refusal::None;
}

Refusal Exchange::InsertOrder(const OrderOwner& owner, FTD::InputOrderField& input, std::string& orderSysID) {
    const std::string key = KeyOf(owner.BrokerID, owner.UserID);
    Account* account = FindAccount(key);
    if (account == nullptr) {
        return Refusal::NotLoggedIn;
    }
    std::string ref = FieldText(input.OrderRef);
    TakeReference(*account, ref);
    CopyText(input.OrderRef, ref);
    // A second order under one reference could never be told apart from the first when canceling.
    const std::string refKey = RefKey(owner.FrontID, owner.SessionID, ref);
    if (ByRef.count(refKey) != 0) {
        return Refusal::DuplicateOrderRef;
    }
    const int index = FindInstrument(Listings, FieldText(input.InstrumentID));
    if (index < 0) {
        return Refusal::UnknownInstrument;
    }
    const InstrumentListing& listing = Listings[size_t(index)];
    if (const Refusal refusal = CheckOrderFields(input, listing); refusal != Refusal::None) {
        return refusal;
    }
    if (CurrentPhase != FTD::WireCode::IS_Continous) {
        return Refusal::NotTrading;
    }

    const bool buy = input.Direction == FTD::WireCode::D_Buy;
    const bool open = input.CombOffsetFlag[0] == FTD::WireCode::OF_Open;
    const int volume = input.VolumeTotalOriginal;
    const std::string instrumentID = listing.Field.InstrumentID;

    // A closing order holds back the lots it closes, so that working orders never close more than is held.
    int frozenYd = 0;
    int frozenToday = 0;
    if (!open) {
        const char side = buy ? ShortSide : LongSide;
        const int todayFree = FreeLots(key, instrumentID, side, TodayRow);
        const int historyFree = FreeLots(key, instrumentID, side, HistoryRow);
        switch (input.CombOffsetFlag[0]) {
        case FTD::WireCode::OF_CloseToday:
            frozenToday = volume;
            break;
        case FTD::WireCode::OF_CloseYesterday:
            frozenYd = volume;
            break;
        default:
            frozenYd = SplitsCloseToday(listing.Field.ExchangeID) ? volume : std::min(volume, historyFree);
            frozenToday = volume - frozenYd;
            break;
        }
        if (frozenYd > historyFree || frozenToday > todayFree) {
            return Refusal::CloseExceedsPosition;
        }
    }

    // Funds are held at the order's own price, or at the limit a market order could reach.
    const double freezePrice = input.OrderPriceType == FTD::WireCode::OPT_LimitPrice ? input.LimitPrice
                               : buy                                                 ? listing.UpperLimitPrice
                                     : listing.LowerLimitPrice;
    const double marginPerLot = open ? Margin(listing, input.Direction, freezePrice, 1) : 0.0;
    const double commissionPerLot = open ? Commission(listing, Fee::Open, freezePrice, 1)
                                         : std::max(Commission(listing, Fee::Close, freezePrice, 1),
                                                    Commission(listing, Fee::CloseToday, freezePrice, 1));
    const double cashPerLot = listing.IsOption() && buy ? freezePrice * listing.Field.VolumeMultiple : 0.0;
    if ((marginPerLot + commissionPerLot + cashPerLot) * volume > Available(*account, key) + PriceEpsilon) {
        return Refusal::InsufficientFunds;
    }

    const WallTime now = Now();
    Orders.emplace_back();
    Order& order = Orders.back();
    order.AccountKey = key;
    order.Instrument = size_t(index);
    order.Rests = input.OrderPriceType == FTD::WireCode::OPT_LimitPrice &&
                  input.TimeCondition != FTD::WireCode::TC_IOC &&
                  input.VolumeCondition != FTD::WireCode::VC_CV;
    order.FrozenMarginPerLot = marginPerLot;
    order.FrozenCommissionPerLot = commissionPerLot;
    order.FrozenCashPerLot = cashPerLot;
    order.FrozenYd = frozenYd;
    order.FrozenToday = frozenToday;
    account->FrozenMargin += marginPerLot * volume;
    account->FrozenCommission += commissionPerLot * volume;
    account->FrozenCash += cashPerLot * volume;
    HoldBack(key, instrumentID, buy ? ShortSide : LongSide, HistoryRow, frozenYd);
    HoldBack(key, instrumentID, buy ? ShortSide : LongSide, TodayRow, frozenToday);

    FTD::OrderField& f = order.Field;
    std::memset(&f, 0, sizeof f);
    CopyText(f.BrokerID, owner.BrokerID);
    CopyText(f.InvestorID, owner.UserID);
    CopyText(f.UserID, owner.UserID);
    CopyText(f.InstrumentID, instrumentID);
    CopyText(f.OrderRef, ref);
    f.OrderPriceType = input.OrderPriceType;
    f.Direction = input.Direction;
    std::memcpy(f.CombOffsetFlag, input.CombOffsetFlag, sizeof f.CombOffsetFlag);
    std::memcpy(f.CombHedgeFlag, input.CombHedgeFlag, sizeof f.CombHedgeFlag);
    if (f.CombHedgeFlag[0] == '\0') {
        f.CombHedgeFlag[0] = FTD::WireCode::HF_Speculation;
    }
    f.LimitPrice = input.LimitPrice;
    f.VolumeTotalOriginal = volume;
    f.TimeCondition = input.TimeCondition;
    std::memcpy(f.GTDDate, input.GTDDate, sizeof f.GTDDate);
    f.VolumeCondition = input.VolumeCondition;
    f.MinVolume = input.MinVolume;
    f.ContingentCondition = input.ContingentCondition;
    f.StopPrice = input.StopPrice;
    f.ForceCloseReason = input.ForceCloseReason;
    f.IsAutoSuspend = input.IsAutoSuspend;
    std::memcpy(f.BusinessUnit, input.BusinessUnit, sizeof f.BusinessUnit);
    f.RequestID = input.RequestID;
    const int sysID = NextOrderSysID++;
    orderSysID = std::to_string(sysID);
    CopyText(f.OrderSysID, orderSysID);
    CopyText(f.OrderLocalID, orderSysID);
    std::memcpy(f.ExchangeID, listing.Field.ExchangeID, sizeof f.ExchangeID);
    std::memcpy(f.ExchangeInstID, listing.Field.ExchangeInstID, sizeof f.ExchangeInstID);
    CopyText(f.ClientID, owner.UserID);
    f.OrderSubmitStatus = FTD::WireCode::OSS_Accepted;
    CopyText(f.TradingDay, Day);
    f.OrderSource = '0';
    f.OrderType = '0';
    f.VolumeTraded = 0;
    f.VolumeTotal = volume;
    CopyText(f.InsertDate, Day);
    CopyText(f.InsertTime, now.Time);
    CopyText(f.UpdateTime, now.Time);
    f.SequenceNo = sysID;
    f.BrokerOrderSeq = sysID;
    f.FrontID = owner.FrontID;
    f.SessionID = owner.SessionID;
    BySysID[orderSysID] = &order;
    ByRef[refKey] = &order;

    MatchIncoming(order);
    return Refusal::None;
}

void Exchange::MatchIncoming(Order& order) {
    FTD::OrderField& f = order.Field;
    const int needed = f.VolumeCondition == FTD::WireCode::VC_CV   ? f.VolumeTotalOriginal
                       : f.VolumeCondition == FTD::WireCode::VC_MV ? f.MinVolume
                                                                   : 0;
    if (needed > 0 && Book.Fillable(order) < needed) {
        Finish(order, FTD::WireCode::OST_Canceled);
        return;
    }
    Book.Walk(order);
    if (f.VolumeTotal == 0) {
        return;
    }
    if (!order.Rests) {
        Finish(order, FTD::WireCode::OST_Canceled);
        return;
    }
    Book.Add(order);
    if (f.VolumeTraded == 0) {
        Emit(order, FTD::WireCode::OST_NoTradeQueueing);
    }
}

void Exchange::Fill(Order& order, double price, int volume) {
    FTD::OrderField& f = order.Field;
    const InstrumentListing& listing = Listings[order.Instrument];
    Account& account = *FindAccount(order.AccountKey);
    const std::string instrumentID = listing.Field.InstrumentID;
    const double amount = price * listing.Field.VolumeMultiple * volume;

    account.FrozenMargin -= order.FrozenMarginPerLot * volume;
    account.FrozenCommission -= order.FrozenCommissionPerLot * volume;
    account.FrozenCash -= order.FrozenCashPerLot * volume;
    if (listing.IsOption()) {
        account.CashIn += f.Direction == FTD::WireCode::D_Buy ? -amount : amount;
    }
    if (f.CombOffsetFlag[0] == FTD::WireCode::OF_Open) {
        const char side = f.Direction == FTD::WireCode::D_Buy ? LongSide : ShortSide;
        Holding& holding = HoldingRow(order.AccountKey, instrumentID, side, TodayRow);
        const double margin = Margin(listing, f.Direction, price, volume);
        const double commission = Commission(listing, Fee::Open, price, volume);
        holding.Position += volume;
        holding.OpenVolume += volume;
        holding.OpenAmount += amount;
        holding.OpenCost += amount;
        holding.UseMargin += margin;
        holding.Commission += commission;
        account.CurrMargin += margin;
        account.Commission += commission;
    } else {
        // Yesterday's lots go first, as a plain close takes them first.
        const int fromHistory = std::min(volume, order.FrozenYd);
        if (fromHistory > 0) {
            Close(account, order, HistoryRow, price, fromHistory);
            order.FrozenYd -= fromHistory;
        }
        if (volume > fromHistory) {
            Close(account, order, TodayRow, price, volume - fromHistory);
            order.FrozenToday -= volume - fromHistory;
        }
    }

    const WallTime now = Now();
    f.VolumeTraded += volume;
    f.VolumeTotal -= volume;
    FTD::TradeField trade{};
    std::memcpy(trade.BrokerID, f.BrokerID, sizeof trade.BrokerID);
    std::memcpy(trade.InvestorID, f.InvestorID, sizeof trade.InvestorID);
    std::memcpy(trade.InstrumentID, f.InstrumentID, sizeof trade.InstrumentID);
    std::memcpy(trade.OrderRef, f.OrderRef, sizeof trade.OrderRef);
    std::memcpy(trade.UserID, f.UserID, sizeof trade.UserID);
    std::memcpy(trade.ExchangeID, f.ExchangeID, sizeof trade.ExchangeID);
    CopyText(trade.TradeID, std::to_string(NextTradeID++));
    trade.Direction = f.Direction;
    std::memcpy(trade.OrderSysID, f.OrderSysID, sizeof trade.OrderSysID);
    std::memcpy(trade.ClientID, f.ClientID, sizeof trade.ClientID);
    std::memcpy(trade.ExchangeInstID, f.ExchangeInstID, sizeof trade.ExchangeInstID);
    trade.OffsetFlag = f.CombOffsetFlag[0];
    trade.HedgeFlag = f.CombHedgeFlag[0];
    trade.Price = price;
    trade.Volume = volume;
    CopyText(trade.TradeDate, Day);
    CopyText(trade.TradeTime, now.Time);
    trade.TradeType = '0';
    std::memcpy(trade.OrderLocalID, f.OrderLocalID, sizeof trade.OrderLocalID);
    trade.SequenceNo = NextSequence++;
    CopyText(trade.TradingDay, Day);
    trade.BrokerOrderSeq = f.BrokerOrderSeq;
    Trades.push_back(trade);

    CopyText(f.UpdateTime, now.Time);
    const char status = f.VolumeTotal == 0 ? FTD::WireCode::OST_AllTraded
                        : order.Rests      ? FTD::WireCode::OST_PartTradedQueueing
                                           : FTD::WireCode::OST_PartTradedNotQueueing;
    Emit(order, status);
    Listener.OnTrade(trade);
}

void Exchange::Close(Account& account, Order& order, char date, double price, int volume) {
    const InstrumentListing& listing = Listings[order.Instrument];
    const char side = order.Field.Direction == FTD::WireCode::D_Buy ? ShortSide : LongSide;
    Holding& holding = *FindHolding(order.AccountKey, listing.Field.InstrumentID, side, date);
    const double multiple = listing.Field.VolumeMultiple;
    const double costPerLot = holding.OpenCost / holding.Position;
    const double value = price * multiple * volume;
    const double profit = side == LongSide ? value - costPerLot * volume : costPerLot * volume - value;
    const double margin = holding.UseMargin * volume / holding.Position;
    const double commission =
        Commission(listing, date == TodayRow ? Fee::CloseToday : Fee::Close, price, volume);
    holding.Position -= volume;
    holding.Frozen -= volume;
    holding.CloseVolume += volume;
    holding.CloseAmount += value;
    holding.CloseProfit += profit;
    holding.Commission += commission;
    holding.OpenCost -= costPerLot * volume;
    holding.UseMargin -= margin;
    if (holding.Position == 0) {
        // Nothing held carries neither cost nor margin, whatever the rounding left.
        holding.OpenCost = 0;
        holding.UseMargin = 0;
    }
    if (!listing.IsOption()) {
        account.CloseProfit += profit; // an option's went through the cash as premiums
    }
    account.CurrMargin -= margin;
    account.Commission += commission;
}

void Exchange::Finish(Order& order, char status) {
    FTD::OrderField& f = order.Field;
    const int rest = f.VolumeTotal;
    Account& account = *FindAccount(order.AccountKey);
    account.FrozenMargin -= order.FrozenMarginPerLot * rest;
    account.FrozenCommission -= order.FrozenCommissionPerLot * rest;
    account.FrozenCash -= order.FrozenCashPerLot * rest;
    const std::string instrumentID = Listings[order.Instrument].Field.InstrumentID;
    const char side = f.Direction == FTD::WireCode::D_Buy ? ShortSide : LongSide;
    HoldBack(order.AccountKey, instrumentID, side, HistoryRow, -order.FrozenYd);
    HoldBack(order.AccountKey, instrumentID, side, TodayRow, -order.FrozenToday);
    order.FrozenYd = 0;
    order.FrozenToday = 0;
    const WallTime now = Now();
    CopyText(f.UpdateTime, now.Time);
    if (status == FTD::WireCode::OST_Canceled) {
        CopyText(f.CancelTime, now.Time);
    }
    Emit(order, status);
}

void Exchange::Emit(Order& order, char status) {
    order.Field.OrderStatus = status;
    CopyText(order.Field.StatusMsg, StatusMessage(status));
    Listener.OnOrder(order.Field);
}

Refusal Exchange::CancelOrder(const OrderOwner& owner, const FTD::InputOrderActionField& action,
                              std::string& orderSysID) {
    if (action.ActionFlag == FTD::WireCode::AF_Modify) {
        return Refusal::Unsupported;
    }
    if (action.ActionFlag != FTD::WireCode::AF_Delete) {
        return Refusal::BadField;
    }
    Order* order = nullptr;
    const std::string sysID = Trimmed(FieldText(action.OrderSysID));
    if (!sysID.empty()) {
        const auto found = BySysID.find(sysID);
        order = found != BySysID.end() ? found->second : nullptr;
    } else {
        const int frontID = action.FrontID != 0 ? action.FrontID : owner.FrontID;
        const int sessionID = action.SessionID != 0 ? action.SessionID : owner.SessionID;
        const auto found = ByRef.find(RefKey(frontID, sessionID, FieldText(action.OrderRef)));
        order = found != ByRef.end() ? found->second : nullptr;
    }
    // Another investor's order is as unknown to this one as an order that never was.
    if (order == nullptr || order->AccountKey != KeyOf(owner.BrokerID, owner.UserID)) {
        return Refusal::OrderNotFound;
    }
    orderSysID = FieldText(order->Field.OrderSysID);
    if (IsFinished(order->Field.OrderStatus)) {
        return Refusal::OrderFinished;
    }
    Book.Remove(*order);
    Finish(*order, FTD::WireCode::OST_Canceled);
    return Refusal::None;
}

// ---------------------------------------------------------------- exercise

Refusal Exchange::InsertExecOrder(const OrderOwner& owner, FTD::InputExecOrderField& input,
                                  std::string& execOrderSysID) {
    const std::string key = KeyOf(owner.BrokerID, owner.UserID);
    Account* account = FindAccount(key);
    if (account == nullptr) {
        return Refusal::NotLoggedIn;
    }
    std::string ref = FieldText(input.ExecOrderRef);
    TakeReference(*account, ref);
    CopyText(input.ExecOrderRef, ref);
    const int index = FindInstrument(Listings, FieldText(input.InstrumentID));
    if (index < 0) {
        return Refusal::UnknownInstrument;
    }
    const InstrumentListing& listing = Listings[size_t(index)];
    if (!listing.IsOption() || input.ActionType != FTD::WireCode::ACTP_Exec || input.Volume <= 0 ||
        FindInstrument(Listings, listing.Field.UnderlyingInstrID) < 0) {
        return Refusal::BadField;
    }
    if (CurrentPhase != FTD::WireCode::IS_Continous) {
        return Refusal::NotTrading;
    }
    const std::string instrumentID = listing.Field.InstrumentID;
    const int historyFree = FreeLots(key, instrumentID, LongSide, HistoryRow);
    const int todayFree = FreeLots(key, instrumentID, LongSide, TodayRow);
    if (input.Volume > historyFree + todayFree) {
        return Refusal::CloseExceedsPosition;
    }

    ExecOrder exec;
    exec.AccountKey = key;
    exec.Instrument = size_t(index);
    exec.FrozenYd = std::min(input.Volume, historyFree);
    exec.FrozenToday = input.Volume - exec.FrozenYd;
    HoldBack(key, instrumentID, LongSide, HistoryRow, exec.FrozenYd);
    HoldBack(key, instrumentID, LongSide, TodayRow, exec.FrozenToday);

    const WallTime now = Now();
    const int sysID = NextExecOrderSysID++;
    execOrderSysID = "E" + std::to_string(sysID);
    FTD::ExecOrderField& f = exec.Field;
    std::memset(&f, 0, sizeof f);
    CopyText(f.BrokerID, owner.BrokerID);
    CopyText(f.InvestorID, owner.UserID);
    CopyText(f.UserID, owner.UserID);
    CopyText(f.InstrumentID, instrumentID);
    CopyText(f.ExecOrderRef, ref);
    f.Volume = input.Volume;
    f.RequestID = input.RequestID;
    std::memcpy(f.BusinessUnit, input.BusinessUnit, sizeof f.BusinessUnit);
    f.OffsetFlag = input.OffsetFlag;
    f.HedgeFlag = input.HedgeFlag != '\0' ? input.HedgeFlag : FTD::WireCode::HF_Speculation;
    f.ActionType = input.ActionType;
    f.PosiDirection = LongSide;
    f.ReservePositionFlag = input.ReservePositionFlag;
    f.CloseFlag = input.CloseFlag;
    CopyText(f.ExecOrderLocalID, execOrderSysID);
    std::memcpy(f.ExchangeID, listing.Field.ExchangeID, sizeof f.ExchangeID);
    CopyText(f.ClientID, owner.UserID);
    std::memcpy(f.ExchangeInstID, listing.Field.ExchangeInstID, sizeof f.ExchangeInstID);
    f.OrderSubmitStatus = FTD::WireCode::OSS_Accepted;
    CopyText(f.TradingDay, Day);
    CopyText(f.ExecOrderSysID, execOrderSysID);
    CopyText(f.InsertDate, Day);
    CopyText(f.InsertTime, now.Time);
    f.SequenceNo = sysID;
    f.FrontID = owner.FrontID;
    f.SessionID = owner.SessionID;
    f.BrokerExecOrderSeq = sysID;
    ExecOrders.push_back(exec);
    EmitExec(ExecOrders.back(), FTD::WireCode::OER_NoExec);
    return Refusal::None;
}

void Exchange::EmitExec(ExecOrder& exec, char result) {
    exec.Field.ExecResult = result;
    CopyText(exec.Field.StatusMsg, ExecStatusMessage(result));
    Listener.OnExecOrder(exec.Field);
}

// The exercised lots leave the option position and open the underlying at
// the strike: calls long, puts short.
void Exchange::Exercise(ExecOrder& exec) {
    const InstrumentListing& option = Listings[exec.Instrument];
    const std::string optionID = option.Field.InstrumentID;
    for (const auto& [date, lots] :
         {std::pair<char, int>{HistoryRow, exec.FrozenYd}, {TodayRow, exec.FrozenToday}}) {
        if (lots == 0) {
            continue;
        }
        Holding& holding = *FindHolding(exec.AccountKey, optionID, LongSide, date);
        holding.OpenCost =
            holding.Position == lots ? 0.0 : holding.OpenCost * (holding.Position - lots) / holding.Position;
        holding.Position -= lots;
        holding.Frozen -= lots;
        holding.CloseVolume += lots;
    }
    exec.FrozenYd = 0;
    exec.FrozenToday = 0;

    const size_t underlying = size_t(FindInstrument(Listings, option.Field.UnderlyingInstrID));
    const InstrumentListing& future = Listings[underlying];
    const int lots = exec.Field.Volume * std::max(1, int(option.Field.UnderlyingMultiple));
    const char side = option.Field.OptionsType == FTD::WireCode::CP_PutOptions ? ShortSide : LongSide;
    const double amount = option.Field.StrikePrice * future.Field.VolumeMultiple * lots;
    Holding& opened = HoldingRow(exec.AccountKey, future.Field.InstrumentID, side, TodayRow);
    opened.Position += lots;
    opened.OpenVolume += lots;
    opened.OpenAmount += amount;
    opened.OpenCost += amount;
    EmitExec(exec, FTD::WireCode::OER_OK);
}

// ---------------------------------------------------------------- settlement

void Exchange::Settle() {
    std::vector<double> prices;
    for (size_t index = 0; index < Listings.size(); ++index) {
        const double last = Model.Quote(index).LastPrice;
        prices.push_back(last > 0 ? last : Listings[index].PreSettlementPrice);
    }
    for (Order& order : Orders) {
        if (!IsFinished(order.Field.OrderStatus)) {
            Book.Remove(order);
            Finish(order, FTD::WireCode::OST_Canceled);
        }
    }
    for (ExecOrder& exec : ExecOrders) {
        Exercise(exec);
    }
    const std::map<std::string, double> marked = MarkToMarket(prices);

    for (auto& [key, account] : Accounts) {
        const auto found = marked.find(key);
        SettleAccount(key, account, found != marked.end() ? found->second : 0.0, prices);
    }
    RollPositions();
    const std::string settled = Day;
    StartNextDay(prices);
    Trace("settlement of %s done: %zu account(s), next trading day %s", settled.c_str(), Accounts.size(),
          Day.c_str());
}

// The account's day goes into its statement, and its balance into the next day.
void Exchange::SettleAccount(const std::string& key, Account& account, double marked,
                             const std::vector<double>& settlementPrices) {
    StatementFigures figures;
    figures.TradingDay = Day;
    figures.InvestorID = account.Config.UserID;
    figures.PreBalance = account.Config.Balance;
    figures.CloseProfit = account.CloseProfit;
    figures.MarkedProfit = marked;
    figures.CashIn = account.CashIn;
    figures.Commission = account.Commission;
    figures.Balance =
        figures.PreBalance + figures.CloseProfit + figures.MarkedProfit + figures.CashIn - figures.Commission;
    // Every order has expired, so nothing is frozen any more.
    account.Config.Balance = figures.Balance;
    account.CloseProfit = 0;
    account.Commission = 0;
    account.CashIn = 0;
    account.FrozenMargin = 0;
    account.FrozenCommission = 0;
    account.FrozenCash = 0;
    account.CurrMargin = 0;
    std::vector<StatementPosition> positions;
    for (const auto& [position, holding] : Holdings) {
        if (std::get<0>(position) == key && holding.Position > 0) {
            const size_t index = size_t(FindInstrument(Listings, std::get<1>(position)));
            positions.push_back({std::get<1>(position), std::get<2>(position), holding.Position,
                                 settlementPrices[index], holding.UseMargin});
            account.CurrMargin += holding.UseMargin;
        }
    }
    figures.Margin = account.CurrMargin;
    figures.Available = figures.Balance - figures.Margin;
    std::vector<FTD::TradeField> trades;
    for (const FTD::TradeField& trade : Trades) {
        if (KeyOf(trade.BrokerID, trade.InvestorID) == key) {
            trades.push_back(trade);
        }
    }
    std::vector<FTD::ExecOrderField> exercises;
    for (const ExecOrder& exec : ExecOrders) {
        if (exec.AccountKey == key) {
            exercises.push_back(exec.Field);
        }
    }
    Statements[{key, Day}] = WriteStatement(figures, trades, exercises, positions);
}

// Futures at the settlement price: the difference to their cost is the day's
// profit, and the settlement price their new cost. Every position's margin is
// taken anew at the settlement price. Returns each account's marked profit.
std::map<std::string, double> Exchange::MarkToMarket(const std::vector<double>& settlementPrices) {
    std::map<std::string, double> marked;
    for (auto& [position, holding] : Holdings) {
        const size_t index = size_t(FindInstrument(Listings, std::get<1>(position)));
        const InstrumentListing& listing = Listings[index];
        const char side = std::get<2>(position);
        const double price = settlementPrices[index];
        if (!listing.IsOption()) {
            const double value = price * listing.Field.VolumeMultiple * holding.Position;
            marked[std::get<0>(position)] +=
                side == LongSide ? value - holding.OpenCost : holding.OpenCost - value;
            holding.OpenCost = value;
        }
        holding.UseMargin = Margin(listing, side == LongSide ? FTD::WireCode::D_Buy : FTD::WireCode::D_Sell,
                                   price, holding.Position);
    }
    return marked;
}

// Today's rows join yesterday's; what was closed leaves nothing behind.
void Exchange::RollPositions() {
    std::map<PositionKey, Holding> rolled;
    for (const auto& [position, holding] : Holdings) {
        if (holding.Position == 0) {
            continue;
        }
        Holding& carried = rolled[PositionKey{std::get<0>(position), std::get<1>(position),
                                              std::get<2>(position), HistoryRow}];
        carried.Position += holding.Position;
        carried.YdPosition += holding.Position;
        carried.OpenCost += holding.OpenCost;
        carried.UseMargin += holding.UseMargin;
    }
    Holdings = std::move(rolled);
}

void Exchange::StartNextDay(const std::vector<double>& settlementPrices) {
    Day = NextWeekday(Day);
    for (size_t index = 0; index < Listings.size(); ++index) {
        Listings[index].StartDayAt(settlementPrices[index]);
    }
    Model.StartDay(Day);
    Book.Clear();
    BySysID.clear();
    ByRef.clear();
    Orders.clear();
    Trades.clear();
    ExecOrders.clear();
}

Exchange::Statement Exchange::FindStatement(const OrderOwner& owner, const std::string& tradingDay) const {
    const std::string key = KeyOf(owner.BrokerID, owner.UserID);
    Statement found;
    // The days of an account come in ascending order: the last one is the latest.
    for (const auto& [written, text] : Statements) {
        if (written.first == key && (tradingDay.empty() || written.second == tradingDay)) {
            found = Statement{written.second, text};
        }
    }
    return found;
}

// ---------------------------------------------------------------- market

void Exchange::Tick(const WallTime& now, const std::function<void(size_t)>& published) {
    if (Recorded.empty()) {
        Model.Step(now.Time, now.Millisec);
        for (size_t index = 0; index < Listings.size(); ++index) {
            Book.FillResting(index);
            published(index);
        }
        return;
    }
    if (!ReplayOnTimer) {
        if (NextRecorded < Recorded.size()) {
            Replay(Recorded[NextRecorded++], published);
        }
        return;
    }
    const auto steady = std::chrono::steady_clock::now();
    if (NextRecorded == 0) {
        ReplayStart = steady;
        Trace("replay: %zu recorded ticks at %g times their pace", Recorded.size(), ReplaySpeed);
    }
    const double due = std::chrono::duration<double, std::milli>(steady - ReplayStart).count() * ReplaySpeed;
    while (NextRecorded < Recorded.size() && double(Recorded[NextRecorded].OffsetMs) <= due) {
        Replay(Recorded[NextRecorded++], published);
    }
}

void Exchange::Replay(const ReplayRow& row, const std::function<void(size_t)>& published) {
    Model.Quote(row.Instrument) = row.Field;
    Book.FillResting(row.Instrument);
    published(row.Instrument);
    if (NextRecorded == Recorded.size()) {
        Trace("replay: all %zu recorded ticks replayed; the market stands", Recorded.size());
    }
}

const FTD::DepthMarketDataField* Exchange::FindQuote(const std::string& instrumentID) const {
    const int index = FindInstrument(Listings, instrumentID);
    return index >= 0 ? &Model.Quote(size_t(index)) : nullptr;
}

// ---------------------------------------------------------------- queries

std::vector<FTD::OrderField> Exchange::QueryOrders(const OrderOwner& owner,
                                                   const FTD::QryOrderField& filter) const {
    const std::string key = KeyOf(owner.BrokerID, owner.UserID);
    const std::string instrumentID = FieldText(filter.InstrumentID);
    const std::string exchangeID = FieldText(filter.ExchangeID);
    const std::string sysID = Trimmed(FieldText(filter.OrderSysID));
    std::vector<FTD::OrderField> orders;
    for (const Order& order : Orders) {
        if (order.AccountKey == key && Matches(instrumentID, order.Field.InstrumentID) &&
            Matches(exchangeID, order.Field.ExchangeID) && Matches(sysID, order.Field.OrderSysID)) {
            orders.push_back(order.Field);
        }
    }
    return orders;
}

std::vector<FTD::ExecOrderField> Exchange::QueryExecOrders(const OrderOwner& owner,
                                                           const FTD::QryExecOrderField& filter) const {
    const std::string key = KeyOf(owner.BrokerID, owner.UserID);
    const std::string instrumentID = FieldText(filter.InstrumentID);
    const std::string exchangeID = FieldText(filter.ExchangeID);
    const std::string sysID = Trimmed(FieldText(filter.ExecOrderSysID));
    std::vector<FTD::ExecOrderField> execOrders;
    for (const ExecOrder& exec : ExecOrders) {
        if (exec.AccountKey == key && Matches(instrumentID, exec.Field.InstrumentID) &&
            Matches(exchangeID, exec.Field.ExchangeID) && Matches(sysID, exec.Field.ExecOrderSysID)) {
            execOrders.push_back(exec.Field);
        }
    }
    return execOrders;
}

std::vector<FTD::TradeField> Exchange::QueryTrades(const OrderOwner& owner,
                                                   const FTD::QryTradeField& filter) const {
    const std::string instrumentID = FieldText(filter.InstrumentID);
    const std::string exchangeID = FieldText(filter.ExchangeID);
    const std::string tradeID = Trimmed(FieldText(filter.TradeID));
    std::vector<FTD::TradeField> trades;
    for (const FTD::TradeField& trade : Trades) {
        if (owner.BrokerID == trade.BrokerID && owner.UserID == trade.InvestorID &&
            Matches(instrumentID, trade.InstrumentID) && Matches(exchangeID, trade.ExchangeID) &&
            Matches(tradeID, trade.TradeID)) {
            trades.push_back(trade);
        }
    }
    return trades;
}

std::vector<FTD::InvestorPositionField>
Exchange::QueryPositions(const OrderOwner& owner, const FTD::QryInvestorPositionField& filter) const {
    const std::string key = KeyOf(owner.BrokerID, owner.UserID);
    const std::string instrumentID = FieldText(filter.InstrumentID);
    const std::string exchangeID = FieldText(filter.ExchangeID);
    std::vector<FTD::InvestorPositionField> rows;
    for (const auto& entry : Holdings) {
        if (std::get<0>(entry.first) != key) {
            continue;
        }
        const size_t index = size_t(FindInstrument(Listings, std::get<1>(entry.first)));
        const InstrumentListing& listing = Listings[index];
        if (!Matches(instrumentID, listing.Field.InstrumentID) ||
            !Matches(exchangeID, listing.Field.ExchangeID)) {
            continue;
        }
        const Holding& holding = entry.second;
        const char side = std::get<2>(entry.first);
        const char date = std::get<3>(entry.first);
        const double last = Model.Quote(index).LastPrice;
        const double value = last * listing.Field.VolumeMultiple * holding.Position;

        FTD::InvestorPositionField row{};
        std::memcpy(row.InstrumentID, listing.Field.InstrumentID, sizeof row.InstrumentID);
        CopyText(row.BrokerID, owner.BrokerID);
        CopyText(row.InvestorID, owner.UserID);
        row.PosiDirection = side;
        row.HedgeFlag = FTD::WireCode::HF_Speculation;
        row.PositionDate = date;
        row.YdPosition = holding.YdPosition;
        row.Position = holding.Position;
        row.TodayPosition = date == TodayRow ? holding.Position : 0;
        // Working closing orders show on the side that would trade them.
        (side == LongSide ? row.ShortFrozen : row.LongFrozen) = holding.Frozen;
        row.OpenVolume = holding.OpenVolume;
        row.CloseVolume = holding.CloseVolume;
        row.OpenAmount = holding.OpenAmount;
        row.CloseAmount = holding.CloseAmount;
        row.PositionCost = holding.OpenCost;
        row.OpenCost = holding.OpenCost;
        row.UseMargin = holding.UseMargin;
        row.ExchangeMargin = holding.UseMargin;
        row.Commission = holding.Commission;
        row.CloseProfit = holding.CloseProfit;
        row.CloseProfitByDate = holding.CloseProfit;
        row.CloseProfitByTrade = holding.CloseProfit;
        // An option's premium went through the cash: the account never counts its value.
        row.PositionProfit = listing.IsOption() ? 0.0
                             : side == LongSide ? value - holding.OpenCost
                                                : holding.OpenCost - value;
        row.PreSettlementPrice = listing.PreSettlementPrice;
        row.SettlementPrice = last;
        CopyText(row.TradingDay, Day);
        row.MarginRateByMoney = side == LongSide ? listing.MarginRate.LongMarginRatioByMoney
                                                 : listing.MarginRate.ShortMarginRatioByMoney;
        row.MarginRateByVolume = side == LongSide ? listing.MarginRate.LongMarginRatioByVolume
                                                  : listing.MarginRate.ShortMarginRatioByVolume;
        rows.push_back(row);
    }
    return rows;
}

FTD::TradingAccountField Exchange::QueryAccount(const OrderOwner& owner) const {
    const std::string key = KeyOf(owner.BrokerID, owner.UserID);
    FTD::TradingAccountField field{};
    const Account* account = FindAccount(key);
    if (account == nullptr) {
        return field;
    }
    CopyText(field.BrokerID, owner.BrokerID);
    CopyText(field.AccountID, owner.UserID);
    field.PreBalance = account->Config.Balance;
    field.FrozenMargin = account->FrozenMargin;
    field.FrozenCommission = account->FrozenCommission;
    field.CurrMargin = account->CurrMargin;
    field.ExchangeMargin = account->CurrMargin;
    field.Commission = account->Commission;
    field.CloseProfit = account->CloseProfit;
    field.FrozenCash = account->FrozenCash;
    field.CashIn = account->CashIn;
    field.PositionProfit = PositionProfit(key);
    field.Balance = field.PreBalance + field.Deposit - field.Withdraw + field.CloseProfit +
                    field.PositionProfit + field.CashIn - field.Commission;
    field.Available = Available(*account, key);
    field.WithdrawQuota = std::max(0.0, field.Available);
    CopyText(field.TradingDay, Day);
    CopyText(field.CurrencyID, "CNY");
    return field;
}

std::vector<FTD::InstrumentField> Exchange::QueryInstruments(const FTD::QryInstrumentField& filter) const {
    const std::string instrumentID = FieldText(filter.InstrumentID);
    const std::string exchangeID = FieldText(filter.ExchangeID);
    const std::string exchangeInstID = FieldText(filter.ExchangeInstID);
    const std::string productID = FieldText(filter.ProductID);
    std::vector<FTD::InstrumentField> instruments;
    for (const InstrumentListing& listing : Listings) {
        const FTD::InstrumentField& f = listing.Field;
        if (Matches(instrumentID, f.InstrumentID) && Matches(exchangeID, f.ExchangeID) &&
            Matches(exchangeInstID, f.ExchangeInstID) && Matches(productID, f.ProductID)) {
            instruments.push_back(f);
        }
    }
    return instruments;
}

std::vector<FTD::InstrumentMarginRateField>
Exchange::QueryMarginRates(const OrderOwner& owner, const FTD::QryInstrumentMarginRateField& filter) const {
    const std::string instrumentID = FieldText(filter.InstrumentID);
    std::vector<FTD::InstrumentMarginRateField> rates;
    // Only speculation rates exist.
    if (filter.HedgeFlag != '\0' && filter.HedgeFlag != FTD::WireCode::HF_Speculation) {
        return rates;
    }
    for (const InstrumentListing& listing : Listings) {
        if (Matches(instrumentID, listing.Field.InstrumentID)) {
            FTD::InstrumentMarginRateField rate = listing.MarginRate;
            CopyText(rate.BrokerID, owner.BrokerID);
            CopyText(rate.InvestorID, owner.UserID);
            rates.push_back(rate);
        }
    }
    return rates;
}

std::vector<FTD::InstrumentCommissionRateField>
Exchange::QueryCommissionRates(const OrderOwner& owner,
                               const FTD::QryInstrumentCommissionRateField& filter) const {
    const std::string instrumentID = FieldText(filter.InstrumentID);
    const std::string exchangeID = FieldText(filter.ExchangeID);
    std::vector<FTD::InstrumentCommissionRateField> rates;
    for (const InstrumentListing& listing : Listings) {
        if (Matches(instrumentID, listing.Field.InstrumentID) &&
            Matches(exchangeID, listing.Field.ExchangeID)) {
            FTD::InstrumentCommissionRateField rate = listing.CommissionRate;
            CopyText(rate.BrokerID, owner.BrokerID);
            CopyText(rate.InvestorID, owner.UserID);
            rates.push_back(rate);
        }
    }
    return rates;
}

} // namespace Sim
} // namespace Tesmora
