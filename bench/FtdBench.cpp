// The FTD codec on the packages the proxy sends most: a depth-market-data push
// (one 354-byte field), an order return (one 635-byte field) and a query
// answer batch of five orders. Each is encoded with compression and parsed
// back, beside memcpy of the same package bytes in the same run. Bytes/s
// count the uncompressed package (header and fields); the time per iteration
// is the time per package.
#include "FTD/FTDPackage.h"
#include "FTD/FTDParser.h"
#include "FTD/FieldLayout.h"
#include "FTD/OrderIdentityMap.h"
#include "FTD/WireRecords.h"
#include "FTD/ZeroRunPaths.h"

#include <benchmark/benchmark.h>

#include <cstring>
#include <string>
#include <vector>

namespace {

using namespace Tesmora::FTD;
using Bytes = std::vector<unsigned char>;

// The depth market data field as the market proxy fills it from a tick.
const FieldLayout<DepthMarketDataField>& DepthLayout() {
    using R = DepthMarketDataField;
    // clang-format off
    static const FieldLayout<R> layout(354, {
        {0,   9,  &R::TradingDay},
        {9,   31, &R::InstrumentID},
        {40,  9,  &R::ExchangeID},
        {49,  31, &R::ExchangeInstID},
        {80,  8,  &R::LastPrice},
        {88,  8,  &R::PreSettlementPrice},
        {96,  8,  &R::PreClosePrice},
        {104, 8,  &R::PreOpenInterest},
        {112, 8,  &R::OpenPrice},
        {120, 8,  &R::HighestPrice},
        {128, 8,  &R::LowestPrice},
        {136, 4,  &R::Volume},
        {140, 8,  &R::Turnover},
        {148, 8,  &R::OpenInterest},
        {156, 8,  &R::ClosePrice},
        {164, 8,  &R::SettlementPrice},
        {172, 8,  &R::UpperLimitPrice},
        {180, 8,  &R::LowerLimitPrice},
        {188, 8,  &R::PreDelta},
        {196, 8,  &R::CurrDelta},
        {204, 9,  &R::UpdateTime},
        {213, 4,  &R::UpdateMillisec},
        {217, 8,  &R::BidPrice1},
        {225, 4,  &R::BidVolume1},
        {229, 8,  &R::AskPrice1},
        {237, 4,  &R::AskVolume1},
        {337, 8,  &R::AveragePrice},
        {345, 9,  &R::ActionDay},
    });
    // clang-format on
    return layout;
}

// The order field as the trade proxy fills it from an order return.
const FieldLayout<OrderField>& OrderLayout() {
    using R = OrderField;
    // clang-format off
    static const FieldLayout<R> layout(635, {
        {0,   11, &R::BrokerID},
        {11,  13, &R::InvestorID},
        {24,  31, &R::InstrumentID},
        {55,  13, &R::OrderRef},
        {84,  1,  &R::OrderPriceType},
        {85,  1,  &R::Direction},
        {86,  5,  &R::CombOffsetFlag},
        {91,  5,  &R::CombHedgeFlag},
        {96,  8,  &R::LimitPrice},
        {104, 4,  &R::VolumeTotalOriginal},
        {108, 1,  &R::TimeCondition},
        {118, 1,  &R::VolumeCondition},
        {119, 4,  &R::MinVolume},
        {123, 1,  &R::ContingentCondition},
        {175, 9,  &R::ExchangeID},
        {267, 9,  &R::TradingDay},
        {280, 21, &R::OrderSysID},
        {302, 1,  &R::OrderStatus},
        {308, 4,  &R::VolumeTotal},
        {321, 9,  &R::InsertTime},
        {402, 4,  &R::FrontID},
        {406, 4,  &R::SessionID},
        {421, 81, &R::StatusMsg},
    });
    // clang-format on
    return layout;
}

Bytes DepthBytes() {
    DepthMarketDataField tick;
    std::memset(&tick, 0, sizeof tick);
    std::strcpy(tick.TradingDay, "20240105");
    std::strcpy(tick.InstrumentID, "rb2405");
    tick.LastPrice = 3861.0;
    tick.PreSettlementPrice = 3850.0;
    tick.PreClosePrice = 3848.0;
    tick.PreOpenInterest = 1523654.0;
    tick.OpenPrice = 3852.0;
    tick.HighestPrice = 3874.0;
    tick.LowestPrice = 3839.0;
    tick.Volume = 12;
    tick.Turnover = 4633200.0;
    tick.OpenInterest = 1524010.0;
    tick.ClosePrice = 1.7976931348623157e308;
    tick.SettlementPrice = 1.7976931348623157e308;
    tick.UpperLimitPrice = 4119.0;
    tick.LowerLimitPrice = 3580.0;
    std::strcpy(tick.UpdateTime, "09:30:01");
    tick.UpdateMillisec = 500;
    tick.BidPrice1 = 3860.0;
    tick.BidVolume1 = 431;
    tick.AskPrice1 = 3861.0;
    tick.AskVolume1 = 97;
    tick.AveragePrice = 38594.27;
    std::strcpy(tick.ActionDay, "20240105");
    return DepthLayout().Encode(tick);
}

Bytes OrderBytes() {
    OrderField order;
    std::memset(&order, 0, sizeof order);
    std::strcpy(order.BrokerID, "9999");
    std::strcpy(order.InvestorID, "1001");
    std::strcpy(order.InstrumentID, "rb2405");
    std::strcpy(order.OrderRef, "        1027");
    order.OrderPriceType = '2';
    order.Direction = '0';
    std::strcpy(order.CombOffsetFlag, "0");
    std::strcpy(order.CombHedgeFlag, "1");
    order.LimitPrice = 3861.0;
    order.VolumeTotalOriginal = 5;
    order.TimeCondition = '3';
    order.VolumeCondition = '1';
    order.MinVolume = 1;
    order.ContingentCondition = '1';
    std::strcpy(order.ExchangeID, "SHFE");
    std::strcpy(order.TradingDay, "20240105");
    std::strcpy(order.OrderSysID, "      1234567");
    order.OrderStatus = '3';
    order.VolumeTotal = 5;
    std::strcpy(order.InsertTime, "09:30:01");
    order.FrontID = 1;
    order.SessionID = 1938373;
    std::strcpy(order.StatusMsg, "\xCE\xB4\xB3\xC9\xBD\xBB"); // "未成交" in GBK
    return OrderLayout().Encode(order);
}

struct Shape {
    uint16_t Fid;
    Bytes Field;
    int Count;
    uint32_t TransID;

    size_t PackageBytes() const { return 22 + size_t(Count) * (4 + Field.size()); }
};

Shape DepthShape() {
    return {0x0012, DepthBytes(), 1, 0xF101};
}
Shape OrderShape() {
    return {0x0401, OrderBytes(), 1, 0xF001};
}
Shape BatchShape() {
    return {0x0401, OrderBytes(), 5, 0x8001};
}

void AddFields(FTDPackage& package, const Shape& shape) {
    for (int i = 0; i < shape.Count; ++i) {
        package.AddField(shape.Fid, shape.Field.data(), uint32_t(shape.Field.size()));
    }
}

// Counts what arrives, as a session's override would see it.
class CountingParser : public FTDParser {
public:
    size_t Bytes = 0;
    void OnFieldData(uint16_t, const FTDFieldInfo&, const char* data, size_t length) override {
        benchmark::DoNotOptimize(data);
        Bytes += length;
    }
};

void Report(benchmark::State& state, const Shape& shape, size_t wireBytes) {
    state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(shape.PackageBytes()));
    state.counters["package_bytes"] = double(shape.PackageBytes());
    state.counters["wire_bytes"] = double(wireBytes);
}

void BM_EncodeCompressed(benchmark::State& state, Shape (*make)()) {
    const Shape shape = make();
    FTDPackage package;
    package.TransID = shape.TransID;
    size_t wire = 0;
    for (auto _ : state) {
        ++package.Counter;
        AddFields(package, shape);
        if (!package.Encode(true)) {
            state.SkipWithError("encode refused");
            break;
        }
        wire = package.Output.Size();
        benchmark::DoNotOptimize(package.Output.Data());
        benchmark::ClobberMemory();
        package.Output.Clear();
    }
    Report(state, shape, wire);
}

Bytes Encoded(const Shape& shape, bool compress) {
    FTDPackage package;
    package.TransID = shape.TransID;
    package.Compress = compress;
    AddFields(package, shape);
    if (!package.Encode(true)) {
        return {};
    }
    return Bytes(package.Output.Data(), package.Output.Data() + package.Output.Size());
}

void Parse(benchmark::State& state, Shape (*make)(), bool compressed) {
    const Shape shape = make();
    const Bytes frame = Encoded(shape, compressed);
    CountingParser parser;
    parser.Decompress = compressed;
    for (auto _ : state) {
        parser.Feed(frame.data(), frame.size());
    }
    if (parser.Bytes != size_t(state.iterations()) * size_t(shape.Count) * shape.Field.size()) {
        state.SkipWithError("fields lost");
    }
    Report(state, shape, frame.size());
}

void BM_ParseCompressed(benchmark::State& state, Shape (*make)()) {
    Parse(state, make, true);
}
void BM_ParsePlain(benchmark::State& state, Shape (*make)()) {
    Parse(state, make, false);
}

void BM_Memcpy(benchmark::State& state, Shape (*make)()) {
    const Shape shape = make();
    const Bytes source = Encoded(shape, false);
    Bytes target(source.size());
    for (auto _ : state) {
        std::memcpy(target.data(), source.data(), source.size());
        benchmark::DoNotOptimize(target.data());
        benchmark::ClobberMemory();
    }
    Report(state, shape, source.size());
}

// The zero-run codec alone, by code path: the package of one depth field.
void BM_ZeroRunPath(benchmark::State& state, bool expand) {
    const Shape shape = DepthShape();
    const std::vector<ZeroRunPaths::Path> paths = ZeroRunPaths::Available();
    if (size_t(state.range(0)) >= paths.size()) {
        state.SkipWithError("this processor lacks the path");
        return;
    }
    const ZeroRunPaths::Path& path = paths[size_t(state.range(0))];
    state.SetLabel(std::string(path.Name) + (expand ? " expand" : " compress"));
    const Bytes& plain = shape.Field;
    Bytes packed(MaxCompressedLength(plain.size()));
    packed.resize(path.Compress(plain.data(), plain.size(), packed.data()));
    Bytes out(MaxExpandedLength(packed.size()));
    for (auto _ : state) {
        size_t length = 0;
        if (expand) {
            path.Expand(packed.data(), packed.size(), out.data(), out.size(), length);
        } else {
            length = path.Compress(plain.data(), plain.size(), out.data());
        }
        benchmark::DoNotOptimize(length);
        benchmark::ClobberMemory();
    }
    state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(plain.size()));
}
// Path 0, a word at a time, is the baseline the vector paths are measured against.
// A downstream program's cancel finds its order by the identity the program
// knows it by, among the orders the proxy remembers: a handful, or the 16,384
// a session keeps. Arg 1 picks the order: 0, the newest (a strategy cancels
// what it just placed, whose entry is warm); 1, every order in turn, in no
// cache-friendly order, so the large map is read from memory.
void BM_CancelLookup(benchmark::State& state) {
    const int remembered = int(state.range(0));
    Tesmora::FTD::OrderIdentityMap identities;
    for (int i = 0; i < remembered; ++i) {
        Tesmora::FTD::OrderIdentityMap::Entry entry;
        entry.Own = true;
        entry.Upstream = {1, 100, std::to_string(1000000 + i)};
        entry.Client = {7, 700, std::to_string(i + 1)};
        entry.ExchangeID = "SHFE";
        entry.InstrumentID = "rb2105";
        identities.RememberInsert(entry);
    }
    const bool everyOrder = state.range(1) != 0;
    // The identity comes off the wire, as a cancel request names it.
    Tesmora::FTD::OrderIdentityMap::Identity named{7, 700, std::string()};
    int next = remembered - 1;
    for (auto _ : state) {
        named.OrderRef = std::to_string(next + 1);
        auto found = identities.FindClient(named, false);
        benchmark::DoNotOptimize(found);
        if (everyOrder) {
            next = (next + 7919) % remembered; // coprime with the count
        }
    }
}
BENCHMARK(BM_CancelLookup)->Args({8, 0})->Args({16384, 0})->Args({8, 1})->Args({16384, 1});

BENCHMARK_CAPTURE(BM_ZeroRunPath, Compress, false)->Arg(0)->Arg(1)->Arg(2);
BENCHMARK_CAPTURE(BM_ZeroRunPath, Expand, true)->Arg(0)->Arg(1)->Arg(2);

BENCHMARK_CAPTURE(BM_EncodeCompressed, DepthMarketData, DepthShape);
BENCHMARK_CAPTURE(BM_ParseCompressed, DepthMarketData, DepthShape);
BENCHMARK_CAPTURE(BM_ParsePlain, DepthMarketData, DepthShape);
BENCHMARK_CAPTURE(BM_Memcpy, DepthMarketData, DepthShape);

BENCHMARK_CAPTURE(BM_EncodeCompressed, Order, OrderShape);
BENCHMARK_CAPTURE(BM_ParseCompressed, Order, OrderShape);
BENCHMARK_CAPTURE(BM_ParsePlain, Order, OrderShape);
BENCHMARK_CAPTURE(BM_Memcpy, Order, OrderShape);

BENCHMARK_CAPTURE(BM_EncodeCompressed, OrderBatchOfFive, BatchShape);
BENCHMARK_CAPTURE(BM_ParseCompressed, OrderBatchOfFive, BatchShape);
BENCHMARK_CAPTURE(BM_ParsePlain, OrderBatchOfFive, BatchShape);
BENCHMARK_CAPTURE(BM_Memcpy, OrderBatchOfFive, BatchShape);

} // namespace

BENCHMARK_MAIN();
