#pragma once

// Who places an order, and the exchange's records of the trading day's
// orders and exercise orders: the wire record a client sees and what the
// exchange keeps beside it. The exchange owns the records; its ledger and its
// book work on them inside its calls.

#include "FTD/WireRecords.h"

#include <cstddef>
#include <string>

namespace Tesmora {
namespace Sim {

// Who places or cancels an order: the investor and the session it logged in with.
struct OrderOwner {
    std::string BrokerID;
    std::string UserID;
    int FrontID = 0;
    int SessionID = 0;
};

// An order of the day, working or finished, and what it holds of its account.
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

// An exercise order of the day; it works until settlement.
struct ExecOrder {
    FTD::ExecOrderField Field;
    std::string AccountKey;
    size_t Instrument = 0;
    int FrozenYd = 0; // the long lots it holds back in the history row
    int FrozenToday = 0;
};

} // namespace Sim
} // namespace Tesmora
