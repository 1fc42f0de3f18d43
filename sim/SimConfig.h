#pragma once

#include "sim/TradingHours.h"

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

namespace Tesmora {
namespace Sim {

// One investor account of the simulated broker.
struct SimAccount {
    std::string BrokerID;
    std::string UserID;
    std::string Password;
    double Balance = 0; // the pre-balance the trading day starts with
};

// How a SimFront listens and what it simulates. The defaults are those of the
// tesmora-simfront program.
struct SimConfig {
    uint16_t TradePort = 41205; // 0: an ephemeral port, see SimFront::TradePort
    uint16_t MarketPort = 41213;
    std::string Address = "127.0.0.1";
    int TickMilliseconds = 500; // 0: no timer; the market moves only by SimFront::Tick
    uint64_t Seed = 42;         // of the random walk, so a run can be repeated
    // A CSV file of recorded ticks replayed in place of the random walk (see
    // ReplayFile.h); empty: the walk. On the timer the ticks come at their
    // recorded pace times ReplaySpeed; without it, one tick a SimFront::Tick.
    std::string ReplayFile;
    double ReplaySpeed = 1.0;
    std::vector<SimAccount> Accounts = {{"9999", "1001", "123456", 1000000.0}};
    // The spans of continuous trading (night and day sessions), on the local
    // clock; empty: trading never stops.
    std::vector<TradingSpan> TradingSpans;
    // The second of the day at which the front settles and rolls to the next
    // trading day by itself; -1: only when asked (SIGUSR1, SimFront::Settle).
    int SettleAt = -1;
    // Seconds after midnight for the two above; empty: the local wall clock.
    // Tests set it to move time at will.
    std::function<int()> TimeOfDay;
};

} // namespace Sim
} // namespace Tesmora
