// An order's path through the account's risk gate: its check and the return
// that ends it, with every rule on, beside the same path with none, in one run.
#include "TradeApi/CTP/RiskGate.h"

#include <benchmark/benchmark.h>

#include <string>

namespace {

using namespace Tesmora::TradeApi;

Order Resting(const char* instrument, int32_t direction, double price, int ref) {
    Order order;
    order.InstrumentID = instrument;
    order.Direction = direction;
    order.Price = price;
    order.Volume = 1;
    order.FrontID = 1;
    order.SessionID = 2;
    order.OrderRef = std::to_string(ref);
    order.OrderStatus = OrderStatus::NoTradeQueueing;
    return order;
}

void BM_OrderThroughGate(benchmark::State& state) {
    RiskGate gate;
    if (state.range(0) != 0) {
        RiskRules rules;
        rules.OrdersPerSecond = 1000000000;
        rules.SessionOrdersPerSecond = 1000000000;
        rules.MaxOrderVolume = 100;
        rules.MaxWorkingOrders = 100000;
        rules.MaxCancelsPerInstrument = 500;
        rules.SelfTrade = true;
        rules.PriceBand = true;
        rules.PriceBandPercent = 5;
        rules.MaxPosition = 1000000;
        gate.Configure(rules);
    }
    // A book of the account's own resting orders on both sides.
    int ref = 0;
    for (int level = 0; level < 20; ++level) {
        gate.OnOrderReturn(Resting("rb2105", DirectionType::Buy, 3400 - level, ++ref));
        gate.OnOrderReturn(Resting("rb2105", DirectionType::Sell, 3600 + level, ++ref));
    }
    const InstrumentPrices prices{3500, 3850, 3150};
    Order order = Resting("rb2105", DirectionType::Buy, 3450, 0);
    const auto now = RiskGate::Clock::now();
    for (auto _ : state) {
        order.OrderRef = std::to_string(++ref);
        order.OrderStatus = OrderStatus::NoTradeQueueing;
        benchmark::DoNotOptimize(gate.CheckInsert(order, 7, &prices, now));
        order.OrderStatus = OrderStatus::AllTraded;
        gate.OnOrderReturn(order);
    }
}
BENCHMARK(BM_OrderThroughGate)->Arg(0)->Arg(1);

} // namespace

BENCHMARK_MAIN();
