#pragma once

#include "sim/Instruments.h"

#include "FTD/WireRecords.h"

#include <string>
#include <vector>

namespace Tesmora {
namespace Sim {

// One recorded tick: its instrument (in the instruments' order), its time in
// milliseconds after the file's first tick, and the depth record it replays.
struct ReplayRow {
    size_t Instrument = 0;
    long long OffsetMs = 0;
    FTD::DepthMarketDataField Field{};
};

// The quote of an instrument before any tick: its static prices (limits,
// pre-settlement) and nothing else; no depth level.
FTD::DepthMarketDataField EmptyQuote(const InstrumentListing& listing, const std::string& tradingDay);

// Reads a CSV file of recorded ticks: a header naming Tick members, then one
// row per tick. InstrumentID (one of the listings) and UpdateTime
// ("hh:mm:ss" or "hh:mm:ss.fff") are required; the depth levels are
// BidPrice1..BidPrice5, BidVolume1..5, AskPrice1..5 and AskVolume1..5. An empty
// cell leaves its member unset, as does a missing column; members a front's
// depth record does not carry (LastVolume, Status, the Reserved ones) are
// ignored. A time earlier than the row before it is taken for the next day.
// Throws std::runtime_error naming the file and line of what it cannot read.
std::vector<ReplayRow> ReadReplayFile(const std::string& path, const std::vector<InstrumentListing>& listings,
                                      const std::string& tradingDay);

} // namespace Sim
} // namespace Tesmora
