#pragma once

// The exchange's records of the trading day's orders and exercise orders:
// the wire record a client sees and what the exchange keeps beside it. The
// exchange owns them; its ledger and its book work on them inside its calls.

#include "FTD/WireRecords.h"

#include <cstddef>
#include <string>

namespace Tesmora {
namespace Sim {

struct Order {
    FTD::OrderField Field;
    std::string AccountKey;
    size_t Instrument = 0;
    bool Rests = false;                // a limit order that stays in the book
    double FrozenMarginPerLot = 0;     // per remaining lot
    double FrozenCommissionPerLot = 0; // per remaining lot
    double FrozenCashPerLot = 0;       // option buyers: the premium, per remaining lot
    int FrozenYd = 0;                  // closing orders: lots held back in the history row
    int FrozenToday = 0;               // and in today's row
};

struct ExecOrder {
    FTD::ExecOrderField Field;
    std::string AccountKey;
    size_t Instrument = 0;
    int FrozenYd = 0; // the long lots it holds back in the history row
    int FrozenToday = 0;
};

} // namespace Sim
} // namespace Tesmora
