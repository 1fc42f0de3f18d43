// The account's rules alone: for each, the order that passes and the one
// refused; what the returns teach; the counts.
#include "TradeApi/CTP/RiskGate.h"

#include <gtest/gtest.h>

#include <functional>
#include <optional>

using namespace Tesmora::TradeApi;

namespace {

using Clock = RiskGate::Clock;

// Counter behind each OrderRef, so every order built here is distinct. It is file-wide and never
// reset, so refs keep growing across tests.
int Refs = 0;

// Builds a limit order with FrontID 1, SessionID 2, a fresh OrderRef and the NoTradeQueueing
// status.
Order Limit(const char* instrument, int32_t direction, double price, int64_t volume = 1,
            int32_t openClose = OpenCloseType::Open) {
    Order order;
    order.InstrumentID = instrument;
    order.Direction = direction;
    order.Price = price;
    order.Volume = volume;
    order.OpenCloseType = openClose;
    order.FrontID = 1;
    order.SessionID = 2;
    order.OrderRef = std::to_string(++Refs);
    order.OrderStatus = OrderStatus::NoTradeQueueing;
    return order;
}

// A market order is the same limit order at price 0 with PriceCond MarketPrice.
Order Market(const char* instrument, int32_t direction) {
    Order order = Limit(instrument, direction, 0);
    order.PriceCond = PriceCond::MarketPrice;
    return order;
}

} // namespace

// Each row: the rules, what the gate knew before, the order that passes and
// the order that is refused, and the rule named.
TEST(RiskGate, EachRulePassesOneOrderAndRefusesTheOther) {
    // The same rb2105 prices go to every check in the table. The band rows show 3850 as the upper
    // limit (3851 is refused) and 3500 as the base for the percent band.
    const InstrumentPrices rebar{3500, 3850, 3150};
    struct Row {
        const char* Name;
        std::function<void(RiskRules&)> Rules;
        std::function<void(RiskGate&)> Before;
        Order Passes;
        Order Refused;
        RiskRule Rule;
    };
    const auto nothing = [](RiskGate&) {};
    // Rows are built once, so each order's OrderRef is fixed here. In the working-orders row, the
    // passing order becomes the one working order that gets the identical second order refused.
    const Row rows[] = {
        {"volume", [](RiskRules& r) { r.MaxOrderVolume = 5; }, nothing,
         Limit("rb2105", DirectionType::Buy, 3500, 5), Limit("rb2105", DirectionType::Buy, 3500, 6),
         RiskRule::OrderVolume},
        {"working orders", [](RiskRules& r) { r.MaxWorkingOrders = 1; }, nothing,
         Limit("rb2105", DirectionType::Buy, 3400), Limit("rb2105", DirectionType::Buy, 3400),
         RiskRule::WorkingOrders},
        {"self-trade: a sell at the resting buy", [](RiskRules& r) { r.SelfTrade = true; },
         [](RiskGate& gate) {
             // Session 1 rests a buy at 3490. A sell at 3491 does not reach it, but a sell at 3490
             // would cross it.
             gate.CheckInsert(Limit("rb2105", DirectionType::Buy, 3490), 1, nullptr, Clock::now());
         },
         Limit("rb2105", DirectionType::Sell, 3491), Limit("rb2105", DirectionType::Sell, 3490),
         RiskRule::SelfTrade},
        {"self-trade: a market sell", [](RiskRules& r) { r.SelfTrade = true; },
         [](RiskGate& gate) {
             // With an rb2105 buy resting, a market sell of rb2105 is refused whatever the price.
             // A market sell of cu2106 passes.
             gate.CheckInsert(Limit("rb2105", DirectionType::Buy, 3490), 1, nullptr, Clock::now());
         },
         Market("cu2106", DirectionType::Sell), Market("rb2105", DirectionType::Sell), RiskRule::SelfTrade},
        {"price band: limits of the day", [](RiskRules& r) { r.PriceBand = true; }, nothing,
         Limit("rb2105", DirectionType::Buy, 3850), Limit("rb2105", DirectionType::Buy, 3851),
         RiskRule::PriceBand},
        {"price band: percent from the last",
         [](RiskRules& r) {
             r.PriceBand = true;
             // 2 percent of 3500 is 70. A sell at 3570 is on the band's edge and passes; 3571 is
             // past it.
             r.PriceBandPercent = 2;
         },
         nothing, Limit("rb2105", DirectionType::Sell, 3570), Limit("rb2105", DirectionType::Sell, 3571),
         RiskRule::PriceBand},
        {"position: held and working openings", [](RiskRules& r) { r.MaxPosition = 10; },
         [](RiskGate& gate) {
             Position held;
             held.InstrumentID = "rb2105";
             held.Direction = DirectionType::Buy;
             // 6 held plus 3 in a working buy opening make 9. One more makes 10 and passes; two
             // more make 11, past MaxPosition 10.
             held.YesterdayVolume = 6;
             gate.LearnPositions({held});
             gate.CheckInsert(Limit("rb2105", DirectionType::Buy, 3400, 3), 1, nullptr, Clock::now());
         },
         Limit("rb2105", DirectionType::Buy, 3400, 1), Limit("rb2105", DirectionType::Buy, 3400, 2),
         RiskRule::Position},
        {"account rate", [](RiskRules& r) { r.OrdersPerSecond = 2; },
         [](RiskGate& gate) {
             // One order is already in this second. The passing one brings the count to
             // OrdersPerSecond 2, so a third in the same second is refused.
             gate.CheckInsert(Limit("rb2105", DirectionType::Buy, 3400), 1, nullptr, Clock::now());
         },
         Limit("rb2105", DirectionType::Buy, 3400), Limit("rb2105", DirectionType::Buy, 3400),
         RiskRule::OrderRate},
        {"halt", [](RiskRules&) {}, nothing, Limit("rb2105", DirectionType::Buy, 3400),
         Limit("rb2105", DirectionType::Sell, 3400, 1, OpenCloseType::Close), RiskRule::Halted},
    };
    for (const Row& row : rows) {
        RiskGate gate;
        RiskRules rules;
        row.Rules(rules);
        gate.Configure(rules);
        row.Before(gate);
        EXPECT_EQ(gate.CheckInsert(row.Passes, 1, &rebar, Clock::now()), std::nullopt) << row.Name;
        // The halt is set only after the passing order. This shows that once halted, even a
        // closing sell is refused.
        if (row.Rule == RiskRule::Halted) {
            gate.SetHalted(true);
        }
        EXPECT_EQ(gate.CheckInsert(row.Refused, 1, &rebar, Clock::now()), row.Rule) << row.Name;
        // Each row has a new gate, so exactly one refusal is counted under its rule and for
        // session 1.
        EXPECT_EQ(gate.Totals().ByRule[int(row.Rule)], 1) << row.Name;
        EXPECT_EQ(gate.SessionTotals(1).Refused, 1) << row.Name;
        // Each rule's error code is "ErrRisk" followed by the rule's name.
        EXPECT_EQ(std::string(RiskErrorCode(row.Rule)), std::string("ErrRisk") + RiskRuleName(row.Rule))
            << row.Name;
    }
}

// A rate per program: each program has its own second; the host has none.
TEST(RiskGate, ProgramsHaveARateOfTheirOwn) {
    RiskGate gate;
    RiskRules rules;
    // This allows one order per session per second, while the account-wide rate stays off.
    rules.SessionOrdersPerSecond = 1;
    gate.Configure(rules);
    const auto now = Clock::now();
    const auto order = [] { return Limit("rb2105", DirectionType::Buy, 3400); };
    EXPECT_EQ(gate.CheckInsert(order(), 1, nullptr, now), std::nullopt);
    // Session 1's second order in the same instant is refused. Session 2 has its own count, and
    // the Host sender has none, so both pass.
    EXPECT_EQ(gate.CheckInsert(order(), 1, nullptr, now), RiskRule::SessionOrderRate);
    EXPECT_EQ(gate.CheckInsert(order(), 2, nullptr, now), std::nullopt);
    EXPECT_EQ(gate.CheckInsert(order(), RiskGate::Host, nullptr, now), std::nullopt);
    // A second later, session 1's window has moved on.
    EXPECT_EQ(gate.CheckInsert(order(), 1, nullptr, now + std::chrono::seconds(1)), std::nullopt)
        << "a second later it may again";
}

// Cancels of one instrument are counted for the account, whoever sends them;
// the halt's own are not; a new trading day starts again.
TEST(RiskGate, CancelsOfAnInstrumentAreCountedForTheAccount) {
    RiskGate gate;
    RiskRules rules;
    rules.MaxCancelsPerInstrument = 3;
    gate.Configure(rules);
    // The trading day marks when the per-instrument cancel counts start over.
    gate.SetTradingDay("20261211");
    const Order rebar = Limit("rb2105", DirectionType::Buy, 3400);
    // Cancels from session 1, session 2 and the Host all add to one rb2105 count, but the halt's
    // (third argument true) does not. The count reaches 3 with the Host's cancel, so the next one
    // would make 4 and is refused.
    EXPECT_EQ(gate.CheckCancel(rebar, 1, false), std::nullopt);
    EXPECT_EQ(gate.CheckCancel(rebar, 2, false), std::nullopt);
    EXPECT_EQ(gate.CheckCancel(rebar, 2, true), std::nullopt) << "the halt's";
    EXPECT_EQ(gate.CheckCancel(rebar, RiskGate::Host, false), std::nullopt);
    EXPECT_EQ(gate.CheckCancel(rebar, 1, false), RiskRule::Cancels);
    // cu2106 has a count of its own, so its first cancel passes.
    EXPECT_EQ(gate.CheckCancel(Limit("cu2106", DirectionType::Buy, 68000), 1, false), std::nullopt);
    // The refused cancel is not counted, so the day's maximum over instruments stays at 3.
    EXPECT_EQ(gate.Totals().MaxCancelsToday, 3);
    gate.SetTradingDay("20261214");
    EXPECT_EQ(gate.CheckCancel(rebar, 1, false), std::nullopt);
    // SetTradingDay starts the counts again, so one cancel on the new day gives a maximum of 1.
    EXPECT_EQ(gate.Totals().MaxCancelsToday, 1);
}

// Working orders come and go with their returns, entered here or elsewhere;
// the login's queries give the state to start from; until they came, orders wait.
TEST(RiskGate, WorkingOrdersFollowTheReturns) {
    RiskGate gate;
    RiskRules rules;
    rules.SelfTrade = true;
    gate.Configure(rules);
    // While the gate is not ready, this insert is refused with NotReady.
    gate.SetReady(false);
    EXPECT_EQ(gate.CheckInsert(Limit("rb2105", DirectionType::Buy, 3400), 1, nullptr, Clock::now()),
              RiskRule::NotReady);
    Order elsewhere = Limit("rb2105", DirectionType::Buy, 3450);
    elsewhere.SessionID = 77;
    Order canceled = Limit("rb2105", DirectionType::Buy, 3460);
    canceled.OrderStatus = OrderStatus::Canceled;
    // The buy from session 77, entered elsewhere, counts as working. The canceled one does not.
    gate.LearnOrders({elsewhere, canceled});
    gate.SetReady(true);
    // The sell at 3450 meets the learned buy at 3450. The sell at 3451 passes and becomes working,
    // so the two working orders are that buy and this sell.
    EXPECT_EQ(gate.CheckInsert(Limit("rb2105", DirectionType::Sell, 3450), 1, nullptr, Clock::now()),
              RiskRule::SelfTrade);
    EXPECT_EQ(gate.CheckInsert(Limit("rb2105", DirectionType::Sell, 3451), 1, nullptr, Clock::now()),
              std::nullopt);
    ASSERT_EQ(gate.WorkingOrders().size(), 2u);

    elsewhere.OrderStatus = OrderStatus::Canceled;
    // A canceled return removes the learned buy, so a sell at its price no longer self-trades.
    gate.OnOrderReturn(elsewhere);
    EXPECT_EQ(gate.CheckInsert(Limit("rb2105", DirectionType::Sell, 3450), 1, nullptr, Clock::now()),
              std::nullopt);
    EXPECT_EQ(gate.WorkingOrders().size(), 2u) << "the two sells";
}

// The rules come from the "Risk.*" keys; nonsense leaves a rule off.
TEST(RiskGate, RulesAreReadFromTheConfiguration) {
    // Each value here leaves its rule off: a negative volume, non-numeric text, "yes" for
    // SelfTrade and "false" for PriceBand.
    const RiskRules none = RiskRules::From({{"Risk.MaxOrderVolume", "-5"},
                                            {"Risk.OrdersPerSecond", "ten"},
                                            {"Risk.SelfTrade", "yes"},
                                            {"Risk.PriceBand", "false"},
                                            {"Risk.HaltFile", "/run/halt"}});
    EXPECT_FALSE(none.Any()) << "the halt file alone sets no rule";
    const RiskRules set = RiskRules::From({{"Risk.OrdersPerSecond", "20"},
                                           {"Risk.SessionOrdersPerSecond", "5"},
                                           {"Risk.MaxOrderVolume", "100"},
                                           {"Risk.MaxWorkingOrders", "50"},
                                           {"Risk.MaxCancelsPerInstrument", "500"},
                                           {"Risk.SelfTrade", "true"},
                                           {"Risk.PriceBand", "2.5"},
                                           {"Risk.MaxPosition", "30"}});
    EXPECT_EQ(set.OrdersPerSecond, 20);
    EXPECT_EQ(set.SessionOrdersPerSecond, 5);
    EXPECT_EQ(set.MaxOrderVolume, 100);
    EXPECT_EQ(set.MaxWorkingOrders, 50);
    EXPECT_EQ(set.MaxCancelsPerInstrument, 500);
    EXPECT_TRUE(set.SelfTrade);
    EXPECT_TRUE(set.PriceBand);
    EXPECT_EQ(set.PriceBandPercent, 2.5);
    EXPECT_EQ(set.MaxPosition, 30);
    // PriceBand is turned on either by "true", which leaves the percent at 0, or by a number such
    // as "2.5", which becomes the percent.
    EXPECT_TRUE(RiskRules::From({{"Risk.PriceBand", "true"}}).PriceBand);
    EXPECT_EQ(RiskRules::From({{"Risk.PriceBand", "true"}}).PriceBandPercent, 0);
}
