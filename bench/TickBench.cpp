// The market adapter's tick conversion: a CTP depth record to a Tick, alone
// and with the adapter's volume table (OnRtnDepthMarketData without a
// listener), beside a plain copy of the record in the same run.
#include "BenchSetup.h"
#include "TradeApi/CTP/CTPConversions.h"
#include "TradeApi/CTP/CTPMarket.h"

#include <benchmark/benchmark.h>

#include <cstring>

namespace {

using namespace Tesmora::TradeApi;

void BM_CopyDepthRecord(benchmark::State& state) {
    const auto field = Tesmora::Bench::SampleDepth();
    CThostFtdcDepthMarketDataField copy;
    for (auto _ : state) {
        std::memcpy(&copy, &field, sizeof copy);
        benchmark::DoNotOptimize(copy);
    }
}
BENCHMARK(BM_CopyDepthRecord);

void BM_ConvertDepthMarketData(benchmark::State& state) {
    const auto field = Tesmora::Bench::SampleDepth();
    for (auto _ : state) {
        Tick tick = ConvertDepthMarketData(field);
        benchmark::DoNotOptimize(tick);
    }
}
BENCHMARK(BM_ConvertDepthMarketData);

// The whole callback as the CTP thread runs it, with no listener set.
void BM_OnRtnDepthMarketData(benchmark::State& state) {
    CTPMarket market;
    auto field = Tesmora::Bench::SampleDepth();
    for (auto _ : state) {
        field.Volume += 1;
        market.OnRtnDepthMarketData(&field);
    }
}
BENCHMARK(BM_OnRtnDepthMarketData);

} // namespace

BENCHMARK_MAIN();
