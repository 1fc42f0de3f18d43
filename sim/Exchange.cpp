#include "sim/Exchange.h"

#include "sim/ExchangeRules.h"
#include "sim/SettlementStatement.h"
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

std::string RefKey(int frontID, int sessionID, const std::string& ref) {
    return std::to_string(frontID) + ":" + std::to_string(sessionID) + ":" + ref;
}

} // namespace

Exchange::Exchange(const SimConfig& config, ExchangeListener& listener)
    : Listener(listener), Listings(BuiltInInstruments()), Day(Now().Date),
      CurrentPhase(FTD::WireCode::IS_Continous), Model(Listings, config.Seed, Day), Accounts(Listings, Model),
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
    std::string ref = FieldText(input.OrderRef);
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
    if (CurrentPhase != FTD::WireCode::IS_Continous) {
        return Refusal::NotTrading;
    }

    Order placed{};
    placed.AccountKey = key;
    placed.Instrument = size_t(index);
    if (const Refusal refusal = Accounts.Freeze(placed, input); refusal != Refusal::None) {
        return refusal;
    }
    placed.Rests = input.OrderPriceType == FTD::WireCode::OPT_LimitPrice &&
                   input.TimeCondition != FTD::WireCode::TC_IOC &&
                   input.VolumeCondition != FTD::WireCode::VC_CV;
    const int volume = input.VolumeTotalOriginal;
    const std::string instrumentID = listing.Field.InstrumentID;

    const WallTime now = Now();
    Orders.push_back(std::move(placed));
    Order& order = Orders.back();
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
    Accounts.Fill(order, price, volume);

    FTD::OrderField& f = order.Field;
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

void Exchange::Finish(Order& order, char status) {
    Accounts.Release(order);
    FTD::OrderField& f = order.Field;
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
    std::string ref = FieldText(input.ExecOrderRef);
    if (!Accounts.TakeReference(key, ref)) {
        return Refusal::NotLoggedIn;
    }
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
    ExecOrder exec{};
    exec.AccountKey = key;
    exec.Instrument = size_t(index);
    if (const Refusal refusal = Accounts.HoldForExercise(exec, input.Volume); refusal != Refusal::None) {
        return refusal;
    }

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

// At settlement: the lots go to the underlying, and the holder hears that its exercise is done.
void Exchange::Exercise(ExecOrder& exec) {
    Accounts.Exercise(exec);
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
    const std::map<std::string, double> marked = Accounts.MarkToMarket(prices);

    for (const std::string& key : Accounts.Keys()) {
        const auto found = marked.find(key);
        SettleAccount(key, found != marked.end() ? found->second : 0.0, prices);
    }
    Accounts.RollPositions();
    const std::string settled = Day;
    StartNextDay(prices);
    Trace("settlement of %s done: %zu account(s), next trading day %s", settled.c_str(), Accounts.AccountCount(),
          Day.c_str());
}

// The account's day goes into its statement: its figures and the positions
// it carries on from the ledger, its trades and exercises from the day's records.
void Exchange::SettleAccount(const std::string& key, double marked, const std::vector<double>& settlementPrices) {
    std::vector<StatementPosition> positions;
    const StatementFigures figures = Accounts.SettleAccount(key, marked, settlementPrices, Day, positions);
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
    return Accounts.PositionRows(owner.BrokerID, owner.UserID, filter, Day);
}

FTD::TradingAccountField Exchange::QueryAccount(const OrderOwner& owner) const {
    return Accounts.AccountRecord(owner.BrokerID, owner.UserID, Day);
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
