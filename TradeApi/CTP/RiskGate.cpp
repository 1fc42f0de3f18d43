/*
 * Checks each order and cancel against the configured risk rules before it is sent, and follows
 * the account through order and trade returns. Under one mutex it keeps the working orders by key,
 * the price ladders of working orders per instrument, the unfilled opening volume and the held
 * lots per side, the send times of the last second, and the day's cancel counts. CheckInsert
 * records an order as working when it passes, Unsent takes it back when the send failed, and
 * OnOrderReturn and OnTradeReturn keep the state current. LearnOrders and LearnPositions rebuild
 * the state from query snapshots, and SetReady allows checking once they are in.
 */
#include "TradeApi/CTP/RiskGate.h"

#include "TradeApi/ConfigKeys.h"
#include "TradeApi/ErrorCodes.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <limits>

namespace Tesmora {
namespace TradeApi {

namespace {

bool Opens(const Order& order) {
    return order.OpenCloseType == OpenCloseType::Open;
}

// The side an opening order or fill adds to: 0 long, 1 short.
int SideOf(int32_t direction) {
    return direction == DirectionType::Buy ? 0 : 1;
}

// Where a working order stands in its book: a market order crosses anything.
double BookPrice(const Order& order) {
    // A NaN price counts as a market order. A market buy is kept at +infinity among the bids and a
    // market sell at -infinity among the asks, so any opposite order crosses it.
    if (order.PriceCond == PriceCond::MarketPrice || std::isnan(order.Price)) {
        return order.Direction == DirectionType::Buy ? std::numeric_limits<double>::infinity()
                                                     : -std::numeric_limits<double>::infinity();
    }
    return order.Price;
}

// Each rule's name, as in the Stats.RiskRefused.<name> entries, and the error
// code of the orders it refuses.
struct RuleTexts {
    const char* Name;
    const char* Code;
};

const RuleTexts* TextsOf(RiskRule rule) {
    static const RuleTexts texts[] = {{"OrderRate", ErrorCode::ErrRiskOrderRate},
                                      {"SessionOrderRate", ErrorCode::ErrRiskSessionOrderRate},
                                      {"OrderVolume", ErrorCode::ErrRiskOrderVolume},
                                      {"WorkingOrders", ErrorCode::ErrRiskWorkingOrders},
                                      {"Cancels", ErrorCode::ErrRiskCancels},
                                      {"SelfTrade", ErrorCode::ErrRiskSelfTrade},
                                      {"PriceBand", ErrorCode::ErrRiskPriceBand},
                                      {"Position", ErrorCode::ErrRiskPosition},
                                      {"Halted", ErrorCode::ErrRiskHalted},
                                      {"NotReady", ErrorCode::ErrRiskNotReady}};
    // The table is indexed by the RiskRule value, so its rows must stay in the enum's order.
    static_assert(sizeof texts / sizeof texts[0] == RiskRuleCount, "a name and a code for every rule");
    // An out-of-range rule yields null, which becomes an empty name and ErrUndefined below.
    return int(rule) >= 0 && int(rule) < RiskRuleCount ? &texts[int(rule)] : nullptr;
}

} // namespace

bool RiskRules::Any() const {
    return OrdersPerSecond > 0 || SessionOrdersPerSecond > 0 || MaxOrderVolume > 0 || MaxWorkingOrders > 0 ||
           MaxCancelsPerInstrument > 0 || SelfTrade || PriceBand || MaxPosition > 0;
}

RiskRules RiskRules::From(const std::map<std::string, std::string>& configs) {
    const auto text = [&](const char* key) {
        const auto found = configs.find(key);
        return found != configs.end() ? found->second : std::string();
    };
    const auto number = [&](const char* key) {
        const std::string value = text(key);
        char* end = nullptr;
        const long long parsed = std::strtoll(value.c_str(), &end, 10);
        // Only whole decimal text above zero counts. Values such as "50x" or "-3" give 0, which
        // leaves the rule off.
        return end != value.c_str() && *end == '\0' && parsed > 0 ? int64_t(parsed) : int64_t(0);
    };
    RiskRules rules;
    rules.OrdersPerSecond = number(ConfigKey::RiskOrdersPerSecond);
    rules.SessionOrdersPerSecond = number(ConfigKey::RiskSessionOrdersPerSecond);
    rules.MaxOrderVolume = number(ConfigKey::RiskMaxOrderVolume);
    rules.MaxWorkingOrders = number(ConfigKey::RiskMaxWorkingOrders);
    rules.MaxCancelsPerInstrument = number(ConfigKey::RiskMaxCancelsPerInstrument);
    rules.MaxPosition = number(ConfigKey::RiskMaxPosition);
    rules.SelfTrade = text(ConfigKey::RiskSelfTrade) == "true";
    const std::string band = text(ConfigKey::RiskPriceBand);
    char* end = nullptr;
    const double percent = std::strtod(band.c_str(), &end);
    // "true" turns on only the limit-price band and does not set PriceBandPercent. A positive
    // number such as "2.5" also turns on the percent band around the last price.
    if (band == "true") {
        rules.PriceBand = true;
    } else if (end != band.c_str() && *end == '\0' && percent > 0) {
        rules.PriceBand = true;
        rules.PriceBandPercent = percent;
    }
    return rules;
}

const char* RiskRuleName(RiskRule rule) {
    const RuleTexts* texts = TextsOf(rule);
    return texts != nullptr ? texts->Name : "";
}

const char* RiskErrorCode(RiskRule rule) {
    const RuleTexts* texts = TextsOf(rule);
    return texts != nullptr ? texts->Code : ErrorCode::ErrUndefined;
}

void RiskGate::Configure(const RiskRules& rules, bool haltFile) {
    std::lock_guard<std::mutex> guard(Mutex);
    Set = rules;
    Following = rules.Any() || haltFile;
    // Returns are ignored while not following, so tracked orders would go stale. They are dropped,
    // but Held and the cancel counts are kept.
    if (!Following) {
        WorkingByKey.clear();
        Books.clear();
        Opening.clear();
    }
}

RiskRules RiskGate::Rules() {
    std::lock_guard<std::mutex> guard(Mutex);
    return Set;
}

bool RiskGate::Active() {
    std::lock_guard<std::mutex> guard(Mutex);
    return Set.Any() || IsHalted;
}

std::string RiskGate::KeyOf(const Order& order) {
    // FrontID, SessionID and OrderRef together name the same order on its send and on every
    // return.
    return std::to_string(order.FrontID) + ':' + std::to_string(order.SessionID) + ':' + order.OrderRef;
}

bool RiskGate::Finished(const Order& order) {
    switch (order.OrderStatus) {
    case OrderStatus::Rejected:
    case OrderStatus::AllTraded:
    case OrderStatus::PartTradedNotQueueing:
    case OrderStatus::NoTradeNotQueueing:
    case OrderStatus::Canceled:
        return true;
    default:
        return false;
    }
}

// A sliding one-second window. With a limit of 2 and sends at 0.1 s and 0.5 s, a check at 0.9 s
// fails; at 1.2 s the 0.1 s stamp drops out and it passes. Nothing is recorded here.
bool RiskGate::Within(std::deque<Clock::time_point>& sent, int64_t limit, Clock::time_point now) {
    while (!sent.empty() && now - sent.front() >= std::chrono::seconds(1)) {
        sent.pop_front();
    }
    return int64_t(sent.size()) < limit;
}

void RiskGate::AddWorkingLocked(const std::string& key, const Order& order) {
    Working& working = WorkingByKey[key];
    working.Record = order;
    // Remaining is the unfilled volume when a return reports one, and the full volume otherwise.
    // RemoveWorkingLocked subtracts this same stored figure, so Opening stays balanced.
    working.Remaining = order.NoTradedVolume > 0 ? order.NoTradedVolume : order.Volume;
    Book& book = Books[order.InstrumentID];
    (order.Direction == DirectionType::Buy ? book.Bids : book.Asks).insert(BookPrice(order));
    if (Opens(order)) {
        Opening[order.InstrumentID][SideOf(order.Direction)] += working.Remaining;
    }
}

void RiskGate::RemoveWorkingLocked(const std::string& key) {
    const auto found = WorkingByKey.find(key);
    if (found == WorkingByKey.end()) {
        return;
    }
    const Order& order = found->second.Record;
    Book& book = Books[order.InstrumentID];
    auto& side = order.Direction == DirectionType::Buy ? book.Bids : book.Asks;
    // Only the found element is erased, so the price entries of other orders at the same price
    // remain.
    const auto price = side.find(BookPrice(order));
    if (price != side.end()) {
        side.erase(price);
    }
    if (Opens(order)) {
        Opening[order.InstrumentID][SideOf(order.Direction)] -= found->second.Remaining;
    }
    WorkingByKey.erase(found);
}

void RiskGate::RefusedLocked(RiskRule rule, Sender sender) {
    ++All.Refused;
    ++All.ByRule[int(rule)];
    Counts& mine = BySession[sender];
    ++mine.Refused;
    ++mine.ByRule[int(rule)];
}

std::optional<RiskRule> RiskGate::CheckInsertLocked(const Order& order, Sender sender,
                                                    const InstrumentPrices* prices, Clock::time_point now) {
    // Halt is checked before Any, so a halt refuses orders even when no rule is set.
    if (IsHalted) {
        return RiskRule::Halted;
    }
    if (!Set.Any()) {
        return std::nullopt;
    }
    // Until SetReady, the working orders and positions may be unknown, so every rule-bound order
    // is refused.
    if (!Ready) {
        return RiskRule::NotReady;
    }
    if (Set.MaxOrderVolume > 0 && order.Volume > Set.MaxOrderVolume) {
        return RiskRule::OrderVolume;
    }
    // The check is at or above the limit, so with MaxWorkingOrders at 5 the sixth working order is
    // refused.
    if (Set.MaxWorkingOrders > 0 && int64_t(WorkingByKey.size()) >= Set.MaxWorkingOrders) {
        return RiskRule::WorkingOrders;
    }
    const bool market = order.PriceCond == PriceCond::MarketPrice;
    if (Set.SelfTrade) {
        const auto book = Books.find(order.InstrumentID);
        if (book != Books.end()) {
            // The best opposite price it would reach.
            if (order.Direction == DirectionType::Buy && !book->second.Asks.empty() &&
                (market || *book->second.Asks.begin() <= order.Price)) {
                // Example: a buy at 100 while a sell at 99.5 is working is refused. A market buy
                // is refused whenever any ask is working.
                return RiskRule::SelfTrade;
            }
            if (order.Direction == DirectionType::Sell && !book->second.Bids.empty() &&
                (market || *book->second.Bids.rbegin() >= order.Price)) {
                return RiskRule::SelfTrade;
            }
        }
    }
    InstrumentPrices seen;
    // A caller's prices take precedence. The shared market table is read only when none were
    // given.
    if (Set.PriceBand && !market && prices == nullptr && MarketPrices::Find(order.InstrumentID, seen)) {
        prices = &seen;
    }
    if (Set.PriceBand && !market) {
        // With neither a limit nor a last price known, the order passes and is counted in
        // UnpricedPasses.
        if (prices == nullptr || (prices->Upper <= 0 && prices->Last <= 0)) {
            ++All.UnpricedPasses;
        } else {
            // Lower is tested only when an upper limit is known. Example: with limits 90 and 110,
            // a price of 111 is refused.
            if (prices->Upper > 0 && (order.Price > prices->Upper || order.Price < prices->Lower)) {
                return RiskRule::PriceBand;
            }
            // Example: with a last price of 100 and 5 percent, a price of 105 passes and 105.5 is
            // refused.
            if (Set.PriceBandPercent > 0 && prices->Last > 0 &&
                std::fabs(order.Price - prices->Last) > prices->Last * Set.PriceBandPercent / 100) {
                return RiskRule::PriceBand;
            }
        }
    }
    if (Set.MaxPosition > 0 && Opens(order)) {
        const int side = SideOf(order.Direction);
        const auto held = Held.find(order.InstrumentID);
        const auto opening = Opening.find(order.InstrumentID);
        // Held lots, plus unfilled working opens on the side, plus this order. Example: a limit of
        // 10 with 6 held, 3 working and 2 asked gives 11 and is refused. Closing orders are never
        // held to it.
        const int64_t lots = (held != Held.end() ? held->second[side] : 0) +
                             (opening != Opening.end() ? opening->second[side] : 0) + order.Volume;
        if (lots > Set.MaxPosition) {
            return RiskRule::Position;
        }
    }
    // The rates last: an order refused for another rule does not use a turn.
    const bool account = Set.OrdersPerSecond <= 0 || Within(Sent, Set.OrdersPerSecond, now);
    // Every sender, the host included, counts toward the account rate. Only downstream sessions
    // have a rate of their own.
    if (!account) {
        return RiskRule::OrderRate;
    }
    if (Set.SessionOrdersPerSecond > 0 && sender != Host &&
        !Within(SentBySession[sender], Set.SessionOrdersPerSecond, now)) {
        return RiskRule::SessionOrderRate;
    }
    return std::nullopt;
}

std::optional<RiskRule> RiskGate::CheckInsert(const Order& order, Sender sender,
                                              const InstrumentPrices* prices, Clock::time_point now) {
    std::lock_guard<std::mutex> guard(Mutex);
    // With no rules and no halt, the order passes untracked.
    if (!Following && !IsHalted) {
        return std::nullopt;
    }
    const std::optional<RiskRule> broken = CheckInsertLocked(order, sender, prices, now);
    if (broken) {
        RefusedLocked(*broken, sender);
        return broken;
    }
    // Send times are recorded only for orders that pass, so a refused order uses no place in the
    // window.
    if (Set.OrdersPerSecond > 0) {
        Sent.push_back(now);
    }
    if (Set.SessionOrdersPerSecond > 0 && sender != Host) {
        SentBySession[sender].push_back(now);
    }
    // Working from now on: its return may come after the next order's check.
    AddWorkingLocked(KeyOf(order), order);
    return std::nullopt;
}

void RiskGate::Unsent(const Order& order) {
    std::lock_guard<std::mutex> guard(Mutex);
    // Undoes only the working-order entry. The send times stay in the rate windows.
    RemoveWorkingLocked(KeyOf(order));
}

std::optional<RiskRule> RiskGate::CheckCancel(const Order& order, Sender sender, bool halt) {
    std::lock_guard<std::mutex> guard(Mutex);
    // During a halt, cancels bypass the limit. Each cancel allowed here counts, whether or not the
    // exchange confirms it.
    if (halt || Set.MaxCancelsPerInstrument <= 0) {
        return std::nullopt;
    }
    long& count = CancelsToday[order.InstrumentID];
    if (count >= Set.MaxCancelsPerInstrument) {
        RefusedLocked(RiskRule::Cancels, sender);
        return RiskRule::Cancels;
    }
    ++count;
    All.MaxCancelsToday = std::max(All.MaxCancelsToday, count);
    return std::nullopt;
}

void RiskGate::OnOrderReturn(const Order& order) {
    // Only normal orders are tracked. The same filter applies in LearnOrders.
    if (order.OrderKind != OrderKind::Normal) {
        return;
    }
    std::lock_guard<std::mutex> guard(Mutex);
    if (!Following) {
        return;
    }
    const std::string key = KeyOf(order);
    // The order is removed and then added again, so its price, remaining volume and opening volume
    // follow the latest return. Finished orders stay removed.
    RemoveWorkingLocked(key);
    if (!Finished(order)) {
        AddWorkingLocked(key, order);
    }
}

void RiskGate::OnTradeReturn(const TradeOrder& trade) {
    std::lock_guard<std::mutex> guard(Mutex);
    if (!Following) {
        return;
    }
    auto& held = Held[trade.InstrumentID];
    if (trade.OpenCloseType == OpenCloseType::Open) {
        held[SideOf(trade.Direction)] += trade.Volume;
    } else {
        // A buy closes the short side, a sell the long one.
        int64_t& side = held[trade.Direction == DirectionType::Buy ? 1 : 0];
        // The held count never goes below zero, even for lots not seen in the positions snapshot.
        side = std::max<int64_t>(0, side - trade.Volume);
    }
}

void RiskGate::LearnOrders(const std::vector<Order>& orders) {
    std::lock_guard<std::mutex> guard(Mutex);
    // The order snapshot replaces what was tracked. Canceled orders in it rebuild the day's cancel
    // count.
    WorkingByKey.clear();
    Books.clear();
    Opening.clear();
    CancelsToday.clear();
    for (const Order& order : orders) {
        if (order.OrderKind != OrderKind::Normal) {
            continue;
        }
        if (order.OrderStatus == OrderStatus::Canceled) {
            // The day's cancels so far count toward the limit.
            const long count = ++CancelsToday[order.InstrumentID];
            All.MaxCancelsToday = std::max(All.MaxCancelsToday, count);
        } else if (!Finished(order)) {
            AddWorkingLocked(KeyOf(order), order);
        }
    }
}

void RiskGate::LearnPositions(const std::vector<Position>& positions) {
    std::lock_guard<std::mutex> guard(Mutex);
    Held.clear();
    for (const Position& position : positions) {
        // Today's and yesterday's lots add into one count per side.
        Held[position.InstrumentID][SideOf(position.Direction)] +=
            position.TodayVolume + position.YesterdayVolume;
    }
}

void RiskGate::SetReady(bool ready) {
    std::lock_guard<std::mutex> guard(Mutex);
    Ready = ready;
}

void RiskGate::SetTradingDay(const std::string& tradingDay) {
    std::lock_guard<std::mutex> guard(Mutex);
    // The cancel counts reset only when the trading day changes, so calling again with the same
    // day keeps them.
    if (tradingDay != TradingDay) {
        TradingDay = tradingDay;
        CancelsToday.clear();
        All.MaxCancelsToday = 0;
    }
}

void RiskGate::SetHalted(bool halted) {
    std::lock_guard<std::mutex> guard(Mutex);
    IsHalted = halted;
}

bool RiskGate::Halted() {
    std::lock_guard<std::mutex> guard(Mutex);
    return IsHalted;
}

std::vector<Order> RiskGate::WorkingOrders() {
    std::lock_guard<std::mutex> guard(Mutex);
    std::vector<Order> orders;
    orders.reserve(WorkingByKey.size());
    for (const auto& entry : WorkingByKey) {
        orders.push_back(entry.second.Record);
    }
    return orders;
}

RiskGate::Counts RiskGate::Totals() {
    std::lock_guard<std::mutex> guard(Mutex);
    return All;
}

RiskGate::Counts RiskGate::SessionTotals(Sender sender) {
    std::lock_guard<std::mutex> guard(Mutex);
    const auto found = BySession.find(sender);
    // A sender with no refusals yet gets zero counts.
    return found != BySession.end() ? found->second : Counts();
}

} // namespace TradeApi
} // namespace Tesmora
