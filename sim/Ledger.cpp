/*
 * Keeps the books of the simulated accounts: each account's funds, and position rows keyed by
 * account, instrument, side, and whether the lots are today's or history. An order first passes
 * Freeze, which checks funds and closable lots and holds them back. Each fill goes through Fill,
 * which releases what its lots held and books the trade, and Release gives back what an order
 * still holds. Option exercise uses HoldForExercise and then Exercise. At day's end, MarkToMarket
 * prices the rows at settlement and returns each account's marked profit, SettleAccount turns that
 * profit into the next day's balance, and RollPositions folds today's rows into history.
 */
#include "sim/Ledger.h"

#include "sim/ExchangeRules.h"
#include "sim/Trace.h"

#include "FTD/WireCodes.h"

#include <algorithm>
#include <cctype>
#include <cstring>

namespace Tesmora {
namespace Sim {

namespace {

// Order references are compared by number when they are numbers, as clients count them.
bool NumericRef(const std::string& ref, long long& value) {
    // Up to 12 digits keeps the value far inside long long, and any non-digit makes the reference
    // non-numeric: "0042" is 42, while "A7" is not counted.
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

// Exchanges where a plain close takes yesterday's position only.
bool SplitsCloseToday(const char* exchangeID) {
    // On these two exchanges a plain close is taken wholly from history, so Freeze refuses it when
    // history is short, even if today's lots would cover it.
    return std::strcmp(exchangeID, "SHFE") == 0 || std::strcmp(exchangeID, "INE") == 0;
}

double Margin(const InstrumentListing& listing, char direction, double price, int volume) {
    const FTD::InstrumentMarginRateField& rate = listing.MarginRate;
    const bool buy = direction == FTD::WireCode::D_Buy;
    // For m2109-C-3000 written at 600, the margin is 600 x 10 + 2000 = 8000 per lot; a buyer holds
    // none.
    if (listing.IsOption()) {
        // A writer holds back the premium it may have to give back, and the margin per lot on top.
        return buy ? 0.0 : (price * listing.Field.VolumeMultiple + rate.ShortMarginRatioByVolume) * volume;
    }
    const double byMoney = buy ? rate.LongMarginRatioByMoney : rate.ShortMarginRatioByMoney;
    const double byVolume = buy ? rate.LongMarginRatioByVolume : rate.ShortMarginRatioByVolume;
    // For a short rb2105 lot at 3500: 3500 x 10 x 0.10 + 0 = 3500.
    return (price * listing.Field.VolumeMultiple * byMoney + byVolume) * volume;
}

enum class Fee { Open, Close, CloseToday };

double Commission(const InstrumentListing& listing, Fee fee, double price, int volume) {
    const FTD::InstrumentCommissionRateField& rate = listing.CommissionRate;
    // Open rates apply unless Close or CloseToday is asked for. One IF2106 lot closed today at
    // 5000 costs 5000 x 300 x 3.45e-4 = 517.5, while one cu2106 lot costs a flat 3.0 whatever the
    // price.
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

// The side of the position rows an order closes.
char ClosedSide(const FTD::OrderField& order) {
    // A buy closes short lots and a sell closes long ones.
    return order.Direction == FTD::WireCode::D_Buy ? ShortSide : LongSide;
}

} // namespace

Ledger::Ledger(const std::vector<InstrumentListing>& listings, const MarketModel& market)
    : Listings(listings), Market(market) {}

void Ledger::Open(const std::vector<SimAccount>& accounts) {
    for (const SimAccount& account : accounts) {
        const std::string key = KeyOf(account.BrokerID, account.UserID);
        if (!Accounts.emplace(key, Account{account}).second) {
            Trace("account %s/%s given twice: the first one stands", account.BrokerID.c_str(),
                  account.UserID.c_str());
        }
    }
}

std::vector<std::string> Ledger::Keys() const {
    std::vector<std::string> keys;
    for (const auto& entry : Accounts) {
        keys.push_back(entry.first);
    }
    return keys;
}

Ledger::Account* Ledger::FindAccount(const std::string& key) {
    const auto found = Accounts.find(key);
    return found != Accounts.end() ? &found->second : nullptr;
}

const Ledger::Account* Ledger::FindAccount(const std::string& key) const {
    const auto found = Accounts.find(key);
    return found != Accounts.end() ? &found->second : nullptr;
}

Ledger::Holding* Ledger::FindHolding(const std::string& accountKey, const std::string& instrumentID,
                                     char direction, char date) {
    // Returns null when the row does not exist and never creates one.
    const auto found = Holdings.find(PositionKey{accountKey, instrumentID, direction, date});
    return found != Holdings.end() ? &found->second : nullptr;
}

Ledger::Holding& Ledger::HoldingRow(const std::string& accountKey, const std::string& instrumentID,
                                    char direction, char date) {
    // Creates a zero row when none exists, as std::map's operator[] does.
    return Holdings[PositionKey{accountKey, instrumentID, direction, date}];
}

bool Ledger::CheckLogin(const std::string& key, const std::string& password) const {
    const Account* account = FindAccount(key);
    // An unknown account fails like a wrong password.
    return account != nullptr && account->Config.Password == password;
}

std::string Ledger::MaxOrderRef(const std::string& key) const {
    const Account* account = FindAccount(key);
    // An unknown account gives "0".
    return std::to_string(account != nullptr ? account->MaxOrderRef : 0);
}

bool Ledger::TakeReference(const std::string& key, std::string& ref) {
    Account* account = FindAccount(key);
    if (account == nullptr) {
        return false;
    }
    // An empty reference gets the next number: with MaxOrderRef at 41 it becomes "42".
    if (ref.empty()) {
        ref = std::to_string(account->MaxOrderRef + 1);
    }
    long long number = 0;
    // Only numeric references move the counter, and only upward: "100" raises 41 to 100, while "7"
    // or "abc" leave it as it is. A repeated reference is not refused here.
    if (NumericRef(ref, number)) {
        account->MaxOrderRef = std::max(account->MaxOrderRef, number);
    }
    return true;
}

// ---------------------------------------------------------------- balance

double Ledger::PositionProfit(const std::string& accountKey) const {
    double profit = 0;
    for (const auto& entry : Holdings) {
        const Holding& holding = entry.second;
        // Only rows of this account that hold lots are counted.
        if (std::get<0>(entry.first) != accountKey || holding.Position == 0) {
            continue;
        }
        const int index = FindInstrument(Listings, std::get<1>(entry.first));
        if (Listings[size_t(index)].IsOption()) {
            continue; // its premium went through the cash
        }
        // Long rows gain when the last price rises above cost, and short rows gain when it falls.
        // For example, 2 long rb2105 lots costing 70000 are worth 70200 at a last price of 3510, a
        // profit of 200.
        const double value = Market.Quote(size_t(index)).LastPrice *
                             Listings[size_t(index)].Field.VolumeMultiple * holding.Position;
        profit += std::get<2>(entry.first) == LongSide ? value - holding.OpenCost : holding.OpenCost - value;
    }
    return profit;
}

double Ledger::Balance(const Account& account, const std::string& key) const {
    // Position profit floats with the market's last prices, so the balance moves with every quote.
    return account.Config.Balance + account.CloseProfit + PositionProfit(key) + account.CashIn -
           account.Commission;
}

double Ledger::Available(const Account& account, const std::string& key) const {
    // Funds held by working orders count against what is available, just like margin in use.
    return Balance(account, key) - account.CurrMargin - account.FrozenMargin - account.FrozenCommission -
           account.FrozenCash;
}

int Ledger::FreeLots(const std::string& accountKey, const std::string& instrumentID, char side,
                     char date) const {
    const auto found = Holdings.find(PositionKey{accountKey, instrumentID, side, date});
    // Lots not yet held back by a working order; 0 when the row does not exist.
    return found != Holdings.end() ? found->second.Position - found->second.Frozen : 0;
}

void Ledger::HoldBack(const std::string& accountKey, const std::string& instrumentID, char side, char date,
                      int lots) {
    // Zero is skipped because the row may not exist. A nonzero amount needs the row, and Freeze
    // and HoldForExercise only ask for one when there are free lots, so the row is there. Negative
    // lots give lots back.
    if (lots != 0) {
        FindHolding(accountKey, instrumentID, side, date)->Frozen += lots;
    }
}

// ---------------------------------------------------------------- orders

Refusal Ledger::Freeze(Order& order, const FTD::InputOrderField& input) {
    const std::string& key = order.AccountKey;
    Account& account = *FindAccount(key); // there: the exchange took the order's reference from it
    const InstrumentListing& listing = Listings[order.Instrument];
    const bool buy = input.Direction == FTD::WireCode::D_Buy;
    // Only the first offset flag is read.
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
            // On other exchanges a plain close takes history first and the rest from today: 5 lots
            // with 3 history and 4 today free hold 3 history and 2 today.
            frozenYd = SplitsCloseToday(listing.Field.ExchangeID) ? volume : std::min(volume, historyFree);
            frozenToday = volume - frozenYd;
            break;
        }
        // Each row must cover its own part, or nothing is held back.
        if (frozenYd > historyFree || frozenToday > todayFree) {
            return Refusal::CloseExceedsPosition;
        }
    }

    // Funds are held at the order's own price, or at the limit a market order could reach.
    const double freezePrice = input.OrderPriceType == FTD::WireCode::OPT_LimitPrice ? input.LimitPrice
                               : buy                                                 ? listing.UpperLimitPrice
                                     : listing.LowerLimitPrice;
    const double marginPerLot = open ? Margin(listing, input.Direction, freezePrice, 1) : 0.0;
    // Which row a close fill will hit is not known yet, so the dearer of the two close rates is
    // held.
    const double commissionPerLot = open ? Commission(listing, Fee::Open, freezePrice, 1)
                                         : std::max(Commission(listing, Fee::Close, freezePrice, 1),
                                                    Commission(listing, Fee::CloseToday, freezePrice, 1));
    // An option buyer holds the whole premium as cash.
    const double cashPerLot = listing.IsOption() && buy ? freezePrice * listing.Field.VolumeMultiple : 0.0;
    // The per-lot total times the volume is checked once against available funds, with
    // PriceEpsilon of slack for rounding.
    if ((marginPerLot + commissionPerLot + cashPerLot) * volume > Available(account, key) + PriceEpsilon) {
        return Refusal::InsufficientFunds;
    }

    // Nothing is written until both checks pass, so a refused order leaves the account and rows as
    // they were.
    order.FrozenMarginPerLot = marginPerLot;
    order.FrozenCommissionPerLot = commissionPerLot;
    order.FrozenCashPerLot = cashPerLot;
    order.FrozenYd = frozenYd;
    order.FrozenToday = frozenToday;
    account.FrozenMargin += marginPerLot * volume;
    account.FrozenCommission += commissionPerLot * volume;
    account.FrozenCash += cashPerLot * volume;
    // The closed side is held back with history and today kept apart, matching what Fill and
    // Release take back later.
    HoldBack(key, instrumentID, buy ? ShortSide : LongSide, HistoryRow, frozenYd);
    HoldBack(key, instrumentID, buy ? ShortSide : LongSide, TodayRow, frozenToday);
    return Refusal::None;
}

// A fill takes the funds its lots held and books the trade: an option's
// premium moves the cash, an open adds to today's row with its margin and
// commission, a close takes the rows the order held back.
void Ledger::Fill(Order& order, double price, int volume) {
    const FTD::OrderField& f = order.Field;
    const InstrumentListing& listing = Listings[order.Instrument];
    Account& account = *FindAccount(order.AccountKey);
    const std::string instrumentID = listing.Field.InstrumentID;
    const double amount = price * listing.Field.VolumeMultiple * volume;

    // The lots' frozen funds are released at the per-lot amounts from Freeze, and the real cost is
    // booked at the fill price below.
    ReleaseFunds(account, order, volume);
    if (listing.IsOption()) {
        // A buyer pays the premium and a writer receives it.
        account.CashIn += f.Direction == FTD::WireCode::D_Buy ? -amount : amount;
    }
    if (f.CombOffsetFlag[0] == FTD::WireCode::OF_Open) {
        const char side = f.Direction == FTD::WireCode::D_Buy ? LongSide : ShortSide;
        // Opens always go to today's row of the side bought or sold, which is created if new.
        Holding& holding = HoldingRow(order.AccountKey, instrumentID, side, TodayRow);
        const double margin = Margin(listing, f.Direction, price, volume);
        const double commission = Commission(listing, Fee::Open, price, volume);
        holding.Position += volume;
        holding.OpenVolume += volume;
        holding.OpenAmount += amount;
        // OpenCost starts equal to OpenAmount; MarkToMarket later resets it to the settlement
        // value, while OpenAmount keeps the traded amount.
        holding.OpenCost += amount;
        holding.UseMargin += margin;
        holding.Commission += commission;
        account.CurrMargin += margin;
        account.Commission += commission;
    } else {
        // Yesterday's lots go first, as a plain close takes them first.
        const int fromHistory = std::min(volume, order.FrozenYd);
        // With FrozenYd 3 and FrozenToday 2, a fill of 4 closes 3 from history and 1 from today,
        // leaving 0 and 1 held.
        if (fromHistory > 0) {
            Close(account, order, HistoryRow, price, fromHistory);
            order.FrozenYd -= fromHistory;
        }
        if (volume > fromHistory) {
            Close(account, order, TodayRow, price, volume - fromHistory);
            order.FrozenToday -= volume - fromHistory;
        }
    }
}

void Ledger::Close(Account& account, Order& order, char date, double price, int volume) {
    const InstrumentListing& listing = Listings[order.Instrument];
    const char side = ClosedSide(order.Field);
    Holding& holding = *FindHolding(order.AccountKey, listing.Field.InstrumentID, side, date);
    const double multiple = listing.Field.VolumeMultiple;
    // Cost and margin leave at the row's average per lot, so the row must hold lots. Closing 1 of
    // 4 long lots costing 140000 at 3600 with multiple 10 takes 35000 of cost for 36000 of value,
    // a profit of 1000.
    const double costPerLot = holding.OpenCost / holding.Position;
    const double value = price * multiple * volume;
    const double profit = side == LongSide ? value - costPerLot * volume : costPerLot * volume - value;
    const double margin = holding.UseMargin * volume / holding.Position;
    const double commission =
        Commission(listing, date == TodayRow ? Fee::CloseToday : Fee::Close, price, volume);
    holding.Position -= volume;
    // These lots were held back at Freeze, so the hold shrinks with the position.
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

void Ledger::Release(Order& order) {
    // Funds go back for VolumeTotal lots at the per-lot amounts from Freeze.
    ReleaseFunds(*FindAccount(order.AccountKey), order, order.Field.VolumeTotal);
    const std::string instrumentID = Listings[order.Instrument].Field.InstrumentID;
    const char side = ClosedSide(order.Field);
    // The negative amounts return whatever lots the order still held back.
    HoldBack(order.AccountKey, instrumentID, side, HistoryRow, -order.FrozenYd);
    HoldBack(order.AccountKey, instrumentID, side, TodayRow, -order.FrozenToday);
    order.FrozenYd = 0;
    order.FrozenToday = 0;
}

void Ledger::ReleaseFunds(Account& account, const Order& order, int lots) {
    // Per-lot amounts times lots, so each partial fill releases funds in proportion.
    account.FrozenMargin -= order.FrozenMarginPerLot * lots;
    account.FrozenCommission -= order.FrozenCommissionPerLot * lots;
    account.FrozenCash -= order.FrozenCashPerLot * lots;
}

// ---------------------------------------------------------------- exercise

Refusal Ledger::HoldForExercise(ExecOrder& exec, int volume) {
    const std::string instrumentID = Listings[exec.Instrument].Field.InstrumentID;
    // Only long option lots can be exercised.
    const int historyFree = FreeLots(exec.AccountKey, instrumentID, LongSide, HistoryRow);
    const int todayFree = FreeLots(exec.AccountKey, instrumentID, LongSide, TodayRow);
    if (volume > historyFree + todayFree) {
        return Refusal::CloseExceedsPosition;
    }
    // History goes first: 4 lots with 2 history and 3 today free hold 2 history and 2 today.
    exec.FrozenYd = std::min(volume, historyFree);
    exec.FrozenToday = volume - exec.FrozenYd;
    HoldBack(exec.AccountKey, instrumentID, LongSide, HistoryRow, exec.FrozenYd);
    HoldBack(exec.AccountKey, instrumentID, LongSide, TodayRow, exec.FrozenToday);
    return Refusal::None;
}

// The exercised lots leave the option position and open the underlying at
// the strike: calls long, puts short.
void Ledger::Exercise(ExecOrder& exec) {
    const InstrumentListing& option = Listings[exec.Instrument];
    const std::string optionID = option.Field.InstrumentID;
    for (const auto& [date, lots] :
         {std::pair<char, int>{HistoryRow, exec.FrozenYd}, {TodayRow, exec.FrozenToday}}) {
        if (lots == 0) {
            continue;
        }
        Holding& holding = *FindHolding(exec.AccountKey, optionID, LongSide, date);
        // Cost leaves in proportion to the lots, and when every lot goes it is set to exactly 0
        // without dividing.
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
    // Each option lot opens UnderlyingMultiple underlying lots, and at least one. Exercising 2
    // lots of m2109-C-3000 opens 2 m2109 lots with an amount of 3000 x 10 x 2 = 60000.
    const int lots = exec.Field.Volume * std::max(1, int(option.Field.UnderlyingMultiple));
    const char side = option.Field.OptionsType == FTD::WireCode::CP_PutOptions ? ShortSide : LongSide;
    const double amount = option.Field.StrikePrice * future.Field.VolumeMultiple * lots;
    // The underlying opens on today's row, which is created if new.
    Holding& opened = HoldingRow(exec.AccountKey, future.Field.InstrumentID, side, TodayRow);
    opened.Position += lots;
    opened.OpenVolume += lots;
    opened.OpenAmount += amount;
    opened.OpenCost += amount;
}

// ---------------------------------------------------------------- settlement

// Futures at the settlement price: the difference to their cost is the day's
// profit, and the settlement price their new cost. Every position's margin is
// taken anew at the settlement price. Returns each account's marked profit.
std::map<std::string, double> Ledger::MarkToMarket(const std::vector<double>& settlementPrices) {
    std::map<std::string, double> marked;
    for (auto& [position, holding] : Holdings) {
        const size_t index = size_t(FindInstrument(Listings, std::get<1>(position)));
        const InstrumentListing& listing = Listings[index];
        const char side = std::get<2>(position);
        // settlementPrices is indexed like Listings.
        const double price = settlementPrices[index];
        if (!listing.IsOption()) {
            // 2 long lots costing 70000 and settled at 3520 are worth 70400. That gives 400 of
            // marked profit, and 70400 becomes their cost, so the next day's profit starts from
            // the settlement price.
            const double value = price * listing.Field.VolumeMultiple * holding.Position;
            marked[std::get<0>(position)] +=
                side == LongSide ? value - holding.OpenCost : holding.OpenCost - value;
            holding.OpenCost = value;
        }
        // Margin is recomputed for options too, and a bought option holds none.
        holding.UseMargin = Margin(listing, side == LongSide ? FTD::WireCode::D_Buy : FTD::WireCode::D_Sell,
                                   price, holding.Position);
    }
    return marked;
}

// The account's day goes into its figures, and its balance into the next day.
StatementFigures Ledger::SettleAccount(const std::string& key, double marked,
                                       const std::vector<double>& settlementPrices,
                                       const std::string& tradingDay,
                                       std::vector<StatementPosition>& positions) {
    Account& account = *FindAccount(key);
    StatementFigures figures;
    figures.TradingDay = tradingDay;
    figures.InvestorID = account.Config.UserID;
    // PreBalance is the balance carried from the last settlement, or the configured balance before
    // any settlement.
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
    // Margin in use is rebuilt below from the rows MarkToMarket priced.
    account.CurrMargin = 0;
    for (const auto& [position, holding] : Holdings) {
        // Only this account's rows that hold lots are reported, and they are appended to positions
        // without clearing it.
        if (std::get<0>(position) == key && holding.Position > 0) {
            const size_t index = size_t(FindInstrument(Listings, std::get<1>(position)));
            positions.push_back({std::get<1>(position), std::get<2>(position), holding.Position,
                                 settlementPrices[index], holding.UseMargin});
            account.CurrMargin += holding.UseMargin;
        }
    }
    figures.Margin = account.CurrMargin;
    // Available leaves out frozen funds, which were cleared above.
    figures.Available = figures.Balance - figures.Margin;
    return figures;
}

// Today's rows join yesterday's; what was closed leaves nothing behind.
void Ledger::RollPositions() {
    std::map<PositionKey, Holding> rolled;
    for (const auto& [position, holding] : Holdings) {
        // Rows with no lots drop out.
        if (holding.Position == 0) {
            continue;
        }
        // Today's and history rows of one account, instrument and side merge into one history row,
        // and all of its lots count as yesterday's.
        Holding& carried = rolled[PositionKey{std::get<0>(position), std::get<1>(position),
                                              std::get<2>(position), HistoryRow}];
        carried.Position += holding.Position;
        carried.YdPosition += holding.Position;
        // Only position, cost and margin carry over, so frozen lots and the day's counters start
        // again at zero.
        carried.OpenCost += holding.OpenCost;
        carried.UseMargin += holding.UseMargin;
    }
    Holdings = std::move(rolled);
}

} // namespace Sim
} // namespace Tesmora
