#pragma once

#include "FTD/WireRecords.h"

namespace Tesmora {
namespace Sim {

// Takes the order, trade and exercise-order returns the exchange produces, in the order it
// produces them. Called synchronously from inside Exchange's operations, so on
// whichever thread runs them, with the exchange's guard held.
class ExchangeListener {
public:
    virtual ~ExchangeListener() = default;
    virtual void OnOrder(const FTD::OrderField& order) = 0;
    virtual void OnTrade(const FTD::TradeField& trade) = 0;
    virtual void OnExecOrder(const FTD::ExecOrderField& execOrder) = 0;
};

} // namespace Sim
} // namespace Tesmora
