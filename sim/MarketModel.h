#pragma once

#include "sim/Instruments.h"

#include "FTD/WireRecords.h"

#include <cstdint>
#include <random>
#include <string>
#include <vector>

namespace Tesmora {
namespace Sim {

// The simulated market of every instrument: a seeded random walk of the last
// price on the tick grid, with five depth levels a tick apart on each side.
// The walk keeps the last price five ticks inside the limit prices, so every
// level lies within them. The same seed gives the same prices.
//
// Not thread-safe: its owner (Exchange) is guarded by FrontHub's mutex.
class MarketModel {
public:
    // The instruments are not owned: their prices may change between days.
    MarketModel(const std::vector<InstrumentListing>& instruments, uint64_t seed,
                const std::string& tradingDay);

    // Starts a trading day: every instrument's walk from its pre-settlement
    // price within its limits, the day's figures from zero.
    void StartDay(const std::string& tradingDay);
    // Moves every instrument one step and refreshes its depth.
    void Step(const std::string& updateTime, int millisec);

    // The current quote of instrument `index` (in the instruments' order).
    // Fills take volume off its levels until the next step refills them.
    FTD::DepthMarketDataField& Quote(size_t index) { return States[index].Quote; }
    const FTD::DepthMarketDataField& Quote(size_t index) const { return States[index].Quote; }

    // The five levels of a side: BidPrice1..5 / BidVolume1..5 and the asks.
    static constexpr int Levels = 5;
    static double FTD::DepthMarketDataField::*const BidPrices[Levels];
    static int FTD::DepthMarketDataField::*const BidVolumes[Levels];
    static double FTD::DepthMarketDataField::*const AskPrices[Levels];
    static int FTD::DepthMarketDataField::*const AskVolumes[Levels];

private:
    struct State {
        const InstrumentListing* Listing;
        long long Last; // in ticks, as are the limits
        long long Lower;
        long long Upper;
        long long High;
        long long Low;
        FTD::DepthMarketDataField Quote;
    };

    void BuildDepth(State& state, bool lastAtBid);

    const std::vector<InstrumentListing>& Listings;
    std::mt19937_64 Random;
    std::vector<State> States;
};

} // namespace Sim
} // namespace Tesmora
