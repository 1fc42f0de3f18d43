// The NATS tick payload: the tree it was built as, beside the writer that
// replaced it and RapidJSON's Writer over the same members; and the numbers
// alone (the bulk of a tick's text) through each candidate formatter: the
// tree's own shortest round-trip (Grisu2), std::to_chars, {fmt} and RapidJSON.
// Only the tree's formatting gives the documented text byte for byte; the
// others print 3500.0 as "3500" or exponents in forms of their own.
#include "BenchSetup.h"
#include "NatsJson.h"
#include "NatsPayload.h"
#include "TradeApi/CTP/CTPConversions.h"

#include <benchmark/benchmark.h>
#include <fmt/compile.h>
#include <fmt/format.h>
#include <nlohmann/json.hpp>
#include <rapidjson/stringbuffer.h>
#include <rapidjson/writer.h>

#include <charconv>
#include <string>
#include <vector>

namespace {

using namespace Tesmora;
using TradeApi::Tick;

// Converts the shared sample depth record with the adapter's own conversion, so every benchmark
// below formats the tick the gateway would publish.
Tick SampleTick() {
    return TradeApi::ConvertDepthMarketData(Bench::SampleDepth());
}

// Each iteration builds the JSON tree from the tick and then renders it, so the timing includes
// building the tree as well as formatting it.
void BM_TickPayload_Tree(benchmark::State& state) {
    const Tick tick = SampleTick();
    for (auto _ : state) {
        std::string text = Gateway::PayloadText(Gateway::ToJson(tick));
        benchmark::DoNotOptimize(text);
    }
}
BENCHMARK(BM_TickPayload_Tree);

// The writer is made once, outside the loop, and reused; only Write is timed.
void BM_TickPayload_Writer(benchmark::State& state) {
    const Tick tick = SampleTick();
    Gateway::PayloadWriter writer;
    for (auto _ : state) {
        benchmark::DoNotOptimize(writer.Write(tick));
    }
}
BENCHMARK(BM_TickPayload_Writer);

// An unset double is written as null, not as its marker value.
template <class Writer> void RapidValue(Writer& writer, double value) {
    if (TradeApi::UnsetDouble(value)) {
        writer.Null();
    } else {
        writer.Double(value);
    }
}
// The same rule holds for 64-bit integers: the UnsetInt64 marker becomes null.
template <class Writer> void RapidValue(Writer& writer, int64_t value) {
    if (value == TradeApi::UnsetInt64) {
        writer.Null();
    } else {
        writer.Int64(value);
    }
}
// Widens the value and takes the int64 path, including its null check.
template <class Writer> void RapidValue(Writer& writer, int32_t value) {
    RapidValue(writer, int64_t(value));
}
template <class Writer> void RapidValue(Writer& writer, const std::string& value) {
    writer.String(value.data(), rapidjson::SizeType(value.size()));
}
// Fixed-size arrays, such as the depth levels, become a JSON array. Each element goes through the
// overloads above, so an unset level prints null.
template <class Writer, class T, size_t N> void RapidValue(Writer& writer, const T (&values)[N]) {
    writer.StartArray();
    for (const T& value : values) {
        RapidValue(writer, value);
    }
    writer.EndArray();
}

// Writes the member's name as the key, then its value. The macro relies on locals named writer and
// tick where it is expanded.
#define TESMORA_RAPID(member)                                                                                \
    writer.Key(#member);                                                                                     \
    RapidValue(writer, tick.member)

void BM_TickPayload_RapidJson(benchmark::State& state) {
    const Tick tick = SampleTick();
    rapidjson::StringBuffer buffer;
    for (auto _ : state) {
        // Empties the buffer for reuse. A fresh Writer is made on each pass because each one
        // writes a single root object.
        buffer.Clear();
        rapidjson::Writer<rapidjson::StringBuffer> writer(buffer);
        writer.StartObject();
        TESMORA_RAPID(InstrumentID);
        TESMORA_RAPID(ExchangeID);
        TESMORA_RAPID(ExchangeInstID);
        TESMORA_RAPID(TradingDay);
        TESMORA_RAPID(UpdateTime);
        TESMORA_RAPID(PreClosePrice);
        TESMORA_RAPID(PreSettlementPrice);
        TESMORA_RAPID(PreOpenInterest);
        TESMORA_RAPID(UpperLimitPrice);
        TESMORA_RAPID(LowerLimitPrice);
        TESMORA_RAPID(PreDelta);
        TESMORA_RAPID(CurrDelta);
        TESMORA_RAPID(LastPrice);
        TESMORA_RAPID(LastVolume);
        TESMORA_RAPID(BidPrice);
        TESMORA_RAPID(BidVolume);
        TESMORA_RAPID(AskPrice);
        TESMORA_RAPID(AskVolume);
        TESMORA_RAPID(AveragePrice);
        TESMORA_RAPID(OpenPrice);
        TESMORA_RAPID(HighestPrice);
        TESMORA_RAPID(LowestPrice);
        TESMORA_RAPID(Turnover);
        TESMORA_RAPID(Volume);
        TESMORA_RAPID(OpenInterest);
        TESMORA_RAPID(ClosePrice);
        TESMORA_RAPID(SettlementPrice);
        TESMORA_RAPID(ActionDay);
        TESMORA_RAPID(Status);
        writer.EndObject();
        // Reading the finished text keeps the whole write observable to the optimizer.
        benchmark::DoNotOptimize(buffer.GetString());
    }
}
BENCHMARK(BM_TickPayload_RapidJson);

#undef TESMORA_RAPID

// The set prices of the sample tick, as a tick's text holds them.
std::vector<double> SamplePrices() {
    const Tick tick = SampleTick();
    std::vector<double> prices;
    // Scalar prices come first; Turnover and OpenInterest are included because the tick holds them
    // as doubles too.
    for (double value : {tick.PreClosePrice, tick.PreSettlementPrice, tick.UpperLimitPrice,
                         tick.LowerLimitPrice, tick.LastPrice, tick.AveragePrice, tick.OpenPrice,
                         tick.HighestPrice, tick.LowestPrice, tick.Turnover, tick.OpenInterest}) {
        prices.push_back(value);
    }
    // Then the bid and ask price of each depth level, taken in turn.
    for (int level = 0; level < Tick::DepthLevels; ++level) {
        prices.push_back(tick.BidPrice[level]);
        prices.push_back(tick.AskPrice[level]);
    }
    std::vector<double> set;
    // Unset markers are dropped, so each formatter sees only values that a payload prints as
    // digits.
    for (double value : prices) {
        if (!TradeApi::UnsetDouble(value)) {
            set.push_back(value);
        }
    }
    return set;
}

// 0: the tree's Grisu2 (chosen), 1: std::to_chars, 2: {fmt}, 3: RapidJSON.
void BM_PayloadNumbers(benchmark::State& state) {
    const std::vector<double> prices = SamplePrices();
    // One fixed buffer, reused for every number; the formatters write no terminator, and the
    // length comes from the returned end.
    char text[64];
    rapidjson::StringBuffer buffer;
    for (auto _ : state) {
        size_t written = 0;
        for (double value : prices) {
            // The formatter is chosen per number from the benchmark's argument, so all four
            // variants pay the same branch.
            switch (state.range(0)) {
            case 0:
                // The JSON library's internal shortest round-trip routine, which returns the end
                // of the text.
                written += size_t(nlohmann::detail::to_chars(text, text + sizeof text, value) - text);
                break;
            case 1:
                written += size_t(std::to_chars(text, text + sizeof text, value).ptr - text);
                break;
            case 2:
                written += size_t(fmt::format_to(text, FMT_COMPILE("{}"), value) - text);
                break;
            // RapidJSON writes only into its own buffer, so a Writer is made per number and the
            // buffer's size gives the length.
            default: {
                buffer.Clear();
                rapidjson::Writer<rapidjson::StringBuffer> writer(buffer);
                writer.Double(value);
                written += buffer.GetSize();
            }
            }
            benchmark::DoNotOptimize(text);
        }
        benchmark::DoNotOptimize(written);
    }
    // Reports how many numbers one iteration formats; time per number is the iteration time
    // divided by this.
    state.counters["numbers"] = double(prices.size());
}
// Registers four runs, with arguments 0 to 3, one per formatter.
BENCHMARK(BM_PayloadNumbers)->DenseRange(0, 3);

} // namespace

// Google Benchmark's main parses its flags and runs every registration above.
BENCHMARK_MAIN();
