/*
 * The simulated exchange. It validates, places and cancels orders, matches them against a model
 * market or recorded ticks, and reports each order status change and trade to the listener.
 * InsertOrder checks the request, freezes funds through Accounts, builds the order record and
 * passes it to MatchIncoming. The book calls back into Fill for every match, which updates the
 * account, the order record and the trade list. Finish releases an order's remaining hold and
 * emits its final status. Orders are found by system ID or by front, session and reference. Tick
 * moves the market and lets resting orders trade against the new quotes.
 */
#include "sim/Exchange.h"

#include "sim/ExchangeRules.h"
#include "sim/Trace.h"

#include "FTD/WireCodes.h"
#include "Utils/FieldText.h"

#include <cstring>
#include <utility>

namespace Tesmora {
namespace Sim {

using Utils::CopyText;
using Utils::FieldText;

namespace {

// For example, front 1, session 7 and reference "12" give "1:7:12".
std::string RefKey(int frontID, int sessionID, const std::string& ref) {
    return std::to_string(frontID) + ":" + std::to_string(sessionID) + ":" + ref;
}

} // namespace

// The book is given a callback into Fill, so every match it makes reaches the accounts and the
// listener through one path.
Exchange::Exchange(const SimConfig& config, ExchangeListener& listener)
    : Listener(listener), Listings(BuiltInInstruments()), Day(Now().Date),
      CurrentPhase(FTD::WireCode::IS_Continous), Model(Listings, config.Seed, Day), Accounts(Listings, Model),
      Book(Model, Listings.size(),
           [this](Order& order, double price, int volume) { Fill(order, price, volume); }) {
    // With a replay file, ReplayOnTimer set (tick-ms above 0) paces rows by their recorded
    // offsets; otherwise each Tick replays one row.
    if (!config.ReplayFile.empty()) {
        Recorded = ReadReplayFile(config.ReplayFile, Listings, Day);
        ReplayOnTimer = config.TickMilliseconds > 0;
        ReplaySpeed = config.ReplaySpeed;
        // Nothing to trade against until an instrument's first recorded tick.
        for (size_t index = 0; index < Listings.size(); ++index) {
            Model.Quote(index) = EmptyQuote(Listings[index], Day);
        }
    }
    // Accounts from the config are opened once the listings and market model are set.
    Accounts.Open(config.Accounts);
}

bool Exchange::CheckLogin(const std::string& brokerID, const std::string& userID,
                          const std::string& password) const {
    return Accounts.CheckLogin(KeyOf(brokerID, userID), password);
}

std::string Exchange::MaxOrderRef(const std::string& brokerID, const std::string& userID) const {
    return Accounts.MaxOrderRef(KeyOf(brokerID, userID));
}

// ---------------------------------------------------------------- orders

Refusal Exchange::CheckOrderFields(const FTD::InputOrderField& input,
                                   const InstrumentListing& listing) const {
    // Checks run in order and the first failure is returned, so field errors are reported before
    // price errors.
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
    // A minimum-volume order needs MinVolume from 1 to its total. A total of 10 with MinVolume 11
    // is refused.
    if (input.VolumeCondition == FTD::WireCode::VC_MV &&
        (input.MinVolume <= 0 || input.MinVolume > input.VolumeTotalOriginal)) {
        return Refusal::BadField;
    }
    if (input.OrderPriceType == FTD::WireCode::OPT_LimitPrice) {
        // The grid is checked before the limits, so a price both off-grid and out of range reports
        // PriceOffGrid.
        if (!OnGrid(input.LimitPrice, listing.Field.PriceTick)) {
            return Refusal::PriceOffGrid;
        }
        // PriceEpsilon absorbs floating-point error at the limit prices.
        if (input.LimitPrice > listing.UpperLimitPrice + PriceEpsilon ||
            input.LimitPrice < listing.LowerLimitPrice - PriceEpsilon) {
            return Refusal::PriceOutsideLimits;
        }
    }
    return Refusal::None;
}

Refusal Exchange::InsertOrder(const OrderOwner& owner, FTD::InputOrderField& input, std::string& orderSysID) {
    const std::string key = KeyOf(owner.BrokerID, owner.UserID);
    std::string ref = FieldText(input.OrderRef);
    // TakeReference may rewrite ref, and the order record carries the reference as it comes back.
    // A false result is reported as not logged in.
    if (!Accounts.TakeReference(key, ref)) {
        return Refusal::NotLoggedIn;
    }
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
    // Trading phase is checked after the fields, so a malformed order is refused for its field
    // even outside trading.
    if (CurrentPhase != FTD::WireCode::IS_Continous) {
        return Refusal::NotTrading;
    }

    Order placed{};
    placed.AccountKey = key;
    placed.Instrument = size_t(index);
    // The freeze comes before anything is stored. A refused freeze leaves no order, no index
    // entries and no system ID used.
    if (const Refusal refusal = Accounts.Freeze(placed, input); refusal != Refusal::None) {
        return refusal;
    }
    // Only limit orders that are neither IOC nor complete-volume may rest. A market, IOC or
    // complete-volume order that does not trade at once is canceled in MatchIncoming.
    placed.Rests = input.OrderPriceType == FTD::WireCode::OPT_LimitPrice &&
                   input.TimeCondition != FTD::WireCode::TC_IOC &&
                   input.VolumeCondition != FTD::WireCode::VC_CV;
    const int volume = input.VolumeTotalOriginal;

    const WallTime now = Now();
    Orders.push_back(std::move(placed));
    Order& order = Orders.back();
    FTD::OrderField& f = order.Field;
    // System IDs are drawn only once every refusal has passed, so placed orders get consecutive
    // IDs.
    const int sysID = NextOrderSysID++;
    StartRecord(f, owner, listing, input, Day, now, sysID);
    CopyText(f.OrderRef, ref);
    f.OrderPriceType = input.OrderPriceType;
    f.Direction = input.Direction;
    std::memcpy(f.CombOffsetFlag, input.CombOffsetFlag, sizeof f.CombOffsetFlag);
    std::memcpy(f.CombHedgeFlag, input.CombHedgeFlag, sizeof f.CombHedgeFlag);
    // An empty hedge flag defaults to speculation.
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
    orderSysID = std::to_string(sysID);
    CopyText(f.OrderSysID, orderSysID);
    // The local ID is the system ID.
    CopyText(f.OrderLocalID, orderSysID);
    f.OrderSource = '0';
    f.OrderType = '0';
    f.VolumeTraded = 0;
    f.VolumeTotal = volume;
    CopyText(f.UpdateTime, now.Time);
    f.BrokerOrderSeq = sysID;
    // Both indexes are set before matching. An order that finishes inside MatchIncoming can still
    // be found by a later cancel, which then gets OrderFinished.
    BySysID[orderSysID] = &order;
    ByRef[refKey] = &order;

    MatchIncoming(order);
    return Refusal::None;
}

void Exchange::MatchIncoming(Order& order) {
    FTD::OrderField& f = order.Field;
    // needed is the whole volume for a complete-volume order, MinVolume for a minimum-volume
    // order, otherwise 0. With MinVolume 3 and only 2 fillable, the order is canceled without
    // trading.
    const int needed = f.VolumeCondition == FTD::WireCode::VC_CV   ? f.VolumeTotalOriginal
                       : f.VolumeCondition == FTD::WireCode::VC_MV ? f.MinVolume
                                                                   : 0;
    // Checking Fillable before walking keeps an all-or-minimum order from trading part of its
    // volume and then having to be canceled.
    if (needed > 0 && Book.Fillable(order) < needed) {
        Finish(order, FTD::WireCode::OST_Canceled);
        return;
    }
    Book.Walk(order);
    // Fully traded: Fill has already emitted AllTraded, so nothing is left to report.
    if (f.VolumeTotal == 0) {
        return;
    }
    if (!order.Rests) {
        Finish(order, FTD::WireCode::OST_Canceled);
        return;
    }
    Book.Add(order);
    // NoTradeQueueing is emitted only when nothing traded; a partly traded resting order was
    // already reported by Fill as PartTradedQueueing.
    if (f.VolumeTraded == 0) {
        Emit(order, FTD::WireCode::OST_NoTradeQueueing);
    }
}

void Exchange::Fill(Order& order, double price, int volume) {
    Accounts.Fill(order, price, volume);

    FTD::OrderField& f = order.Field;
    const WallTime now = Now();
    // For example, an order of 10 filled for 4 shows 4 traded, 6 remaining and a part-traded
    // status; a further fill of 6 makes it AllTraded.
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
    // TradeID and SequenceNo come from separate counters.
    trade.SequenceNo = NextSequence++;
    CopyText(trade.TradingDay, Day);
    trade.BrokerOrderSeq = f.BrokerOrderSeq;
    Trades.push_back(trade);

    CopyText(f.UpdateTime, now.Time);
    const char status = f.VolumeTotal == 0 ? FTD::WireCode::OST_AllTraded
                        : order.Rests      ? FTD::WireCode::OST_PartTradedQueueing
                                           : FTD::WireCode::OST_PartTradedNotQueueing;
    // The order update reaches the listener before the trade it caused.
    Emit(order, status);
    Listener.OnTrade(trade);
}

void Exchange::Finish(Order& order, char status) {
    // Accounts.Release sees the order before its status or times change.
    Accounts.Release(order);
    FTD::OrderField& f = order.Field;
    const WallTime now = Now();
    CopyText(f.UpdateTime, now.Time);
    // CancelTime is stamped only for cancellations.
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
    // Modify requests get Unsupported, while any other flag but delete is a bad field.
    if (action.ActionFlag == FTD::WireCode::AF_Modify) {
        return Refusal::Unsupported;
    }
    if (action.ActionFlag != FTD::WireCode::AF_Delete) {
        return Refusal::BadField;
    }
    Order* order = nullptr;
    // A nonblank system ID takes precedence. Otherwise the reference is looked up under the
    // request's front and session, where zero falls back to the caller's own.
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
    // orderSysID is filled before this check, so a refusal for a finished order still names it.
    if (IsFinished(order->Field.OrderStatus)) {
        return Refusal::OrderFinished;
    }
    // The order leaves the book before Finish emits Canceled.
    Book.Remove(*order);
    Finish(*order, FTD::WireCode::OST_Canceled);
    return Refusal::None;
}

// ---------------------------------------------------------------- market

void Exchange::Tick(const WallTime& now, const std::function<void(size_t)>& published) {
    // Without recorded ticks, the model takes one step, and then every instrument in turn lets
    // resting orders fill and is published.
    if (Recorded.empty()) {
        Model.Step(now.Time, now.Millisec);
        for (size_t index = 0; index < Listings.size(); ++index) {
            Book.FillResting(index);
            published(index);
        }
        return;
    }
    // Without the timer, each Tick replays exactly one row until the rows run out.
    if (!ReplayOnTimer) {
        if (NextRecorded < Recorded.size()) {
            Replay(Recorded[NextRecorded++], published);
        }
        return;
    }
    const auto steady = std::chrono::steady_clock::now();
    // The replay clock starts at the first Tick, not at construction.
    if (NextRecorded == 0) {
        ReplayStart = steady;
        Trace("replay: %zu recorded ticks at %g times their pace", Recorded.size(), ReplaySpeed);
    }
    // due is the elapsed time scaled by the speed. 500 ms elapsed at speed 2 makes every row with
    // an offset up to 1000 ms due.
    const double due = std::chrono::duration<double, std::milli>(steady - ReplayStart).count() * ReplaySpeed;
    // One call may replay many rows or none, depending on how many offsets fell due since the last
    // Tick.
    while (NextRecorded < Recorded.size() && double(Recorded[NextRecorded].OffsetMs) <= due) {
        Replay(Recorded[NextRecorded++], published);
    }
}

void Exchange::Replay(const ReplayRow& row, const std::function<void(size_t)>& published) {
    // The recorded quote replaces the model's quote whole, and resting orders then fill against
    // it.
    Model.Quote(row.Instrument) = row.Field;
    Book.FillResting(row.Instrument);
    published(row.Instrument);
    // The caller has already advanced NextRecorded, so this traces once, right after the last row.
    if (NextRecorded == Recorded.size()) {
        Trace("replay: all %zu recorded ticks replayed; the market stands", Recorded.size());
    }
}

const FTD::DepthMarketDataField* Exchange::FindQuote(const std::string& instrumentID) const {
    const int index = FindInstrument(Listings, instrumentID);
    // An unknown instrument gives null.
    return index >= 0 ? &Model.Quote(size_t(index)) : nullptr;
}

} // namespace Sim
} // namespace Tesmora
