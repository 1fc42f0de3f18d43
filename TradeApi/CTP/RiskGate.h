#pragma once

#include "TradeApi/CTP/MarketPrices.h"
#include "TradeApi/Order.h"
#include "TradeApi/Position.h"
#include "TradeApi/TradeOrder.h"

#include <array>
#include <chrono>
#include <cstdint>
#include <deque>
#include <map>
#include <mutex>
#include <optional>
#include <set>
#include <string>
#include <unordered_map>
#include <vector>

namespace Tesmora {
namespace TradeApi {

// The account's rules, each off unless set ("Risk.*" keys of Configs).
struct RiskRules {
    int64_t OrdersPerSecond = 0;        // insertions in any second, the account's
    int64_t SessionOrdersPerSecond = 0; // the same, per downstream program
    int64_t MaxOrderVolume = 0;
    int64_t MaxWorkingOrders = 0;
    int64_t MaxCancelsPerInstrument = 0; // per trading day
    bool SelfTrade = false;
    bool PriceBand = false;
    double PriceBandPercent = 0; // 0: the day's limit prices only
    int64_t MaxPosition = 0;     // lots of one instrument on one side, working openings included

    // Whether any rule is set (the halt file alone sets none).
    bool Any() const;
    // From the "Risk.*" keys; a value that is not a positive number (or
    // "true" where one is allowed) leaves its rule off.
    static RiskRules From(const std::map<std::string, std::string>& configs);
};

// The rule an order broke; Count is none.
enum class RiskRule : int {
    OrderRate,
    SessionOrderRate,
    OrderVolume,
    WorkingOrders,
    Cancels,
    SelfTrade,
    PriceBand,
    Position,
    Halted,
    NotReady,
    Count
};
constexpr int RiskRuleCount = int(RiskRule::Count);
// The rule's name as refusals and counts show it ("OrderRate", ...).
const char* RiskRuleName(RiskRule rule);
// The adapter's error code of a refusal for the rule ("ErrRiskOrderRate", ...).
const char* RiskErrorCode(RiskRule rule);

// The pre-trade checks of one account: every order of the host and of every
// downstream program passes here before it goes to the front. What the gate
// knows of working orders and positions comes from the adapter: the orders it
// let through, the order and trade returns (of every session of the
// investor), and the order and position queries at login.
//
// Threads: every member function on any thread; Mutex guards the state.
// Each check is a few lookups under it.
class RiskGate {
public:
    using Clock = std::chrono::steady_clock;
    // Who sends: the host, or a downstream session by number.
    using Sender = uint64_t;
    static constexpr Sender Host = 0;

    // `haltFile`: a halt file is watched, so working orders are followed even
    // without a rule; with neither the gate does nothing at all.
    void Configure(const RiskRules& rules, bool haltFile = false);
    RiskRules Rules();
    bool Active();

    // An insertion about to go out, numbered already (front, session and
    // reference). The rule it breaks, or none: then it counts as working
    // until its returns say otherwise. `prices` are the instrument's; when
    // null, MarketPrices is asked.
    std::optional<RiskRule> CheckInsert(const Order& order, Sender sender, const InstrumentPrices* prices,
                                        Clock::time_point now);
    // An insertion that passed but did not go out.
    void Unsent(const Order& order);
    // A cancel about to go out; the halt's own cancels are not counted.
    std::optional<RiskRule> CheckCancel(const Order& order, Sender sender, bool halt);

    // What the front says of the account's orders and fills.
    void OnOrderReturn(const Order& order);
    void OnTradeReturn(const TradeOrder& trade);
    // The login's order and position queries: the state starts again from them.
    void LearnOrders(const std::vector<Order>& orders);
    void LearnPositions(const std::vector<Position>& positions);
    // Orders are held back until both answers came.
    void SetReady(bool ready);
    // A new trading day starts the cancel counts again.
    void SetTradingDay(const std::string& tradingDay);
    void SetHalted(bool halted);
    bool Halted();

    // The working orders, for the halt to cancel.
    std::vector<Order> WorkingOrders();

    struct Counts {
        long Refused = 0;
        long ByRule[RiskRuleCount] = {};
        long MaxCancelsToday = 0;
        long UnpricedPasses = 0;
    };
    Counts Totals();
    Counts SessionTotals(Sender sender);

private:
    struct Working {
        Order Record;
        int64_t Remaining = 0;
    };
    // Working orders' prices by instrument and side, for the self-trade check.
    struct Book {
        std::multiset<double> Bids;
        std::multiset<double> Asks;
    };
    static std::string KeyOf(const Order& order);
    static bool Finished(const Order& order);
    void AddWorkingLocked(const std::string& key, const Order& order);
    void RemoveWorkingLocked(const std::string& key);
    std::optional<RiskRule> CheckInsertLocked(const Order& order, Sender sender,
                                              const InstrumentPrices* prices, Clock::time_point now);
    void RefusedLocked(RiskRule rule, Sender sender);
    static bool Within(std::deque<Clock::time_point>& sent, int64_t limit, Clock::time_point now);

    std::mutex Mutex;
    // Guarded by Mutex.
    RiskRules Set;
    bool Following = false; // a rule or a halt file: working orders are followed
    bool Ready = true;
    bool IsHalted = false;
    std::string TradingDay;
    std::unordered_map<std::string, Working> WorkingByKey;
    std::unordered_map<std::string, Book> Books;
    // Lots held per instrument: [0] long, [1] short; and opening lots working.
    std::unordered_map<std::string, std::array<int64_t, 2>> Held;
    std::unordered_map<std::string, std::array<int64_t, 2>> Opening;
    std::unordered_map<std::string, long> CancelsToday;
    std::deque<Clock::time_point> Sent;
    std::unordered_map<Sender, std::deque<Clock::time_point>> SentBySession;
    Counts All;
    std::unordered_map<Sender, Counts> BySession;
};

} // namespace TradeApi
} // namespace Tesmora
