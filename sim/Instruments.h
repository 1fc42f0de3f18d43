#pragma once

#include "FTD/WireRecords.h"

#include <string>
#include <vector>

namespace Tesmora {
namespace Sim {

// One tradable instrument of the built-in table: its reference record, its
// speculation rates and the prices the trading day starts from.
struct InstrumentListing {
    FTD::InstrumentField Field;
    FTD::InstrumentMarginRateField MarginRate;         // BrokerID and InvestorID empty
    FTD::InstrumentCommissionRateField CommissionRate; // likewise
    double PreSettlementPrice;
    double UpperLimitPrice; // on the price grid
    double LowerLimitPrice; // on the price grid, at least one tick
    double LimitRatio;      // the daily limits as a share of the pre-settlement price

    bool IsOption() const;
    // A new trading day's prices: the settlement price it starts from and the limits around it.
    void StartDayAt(double preSettlementPrice);
};

// The built-in table, built on first use and immutable; any thread.
const std::vector<InstrumentListing>& BuiltInInstruments();

// What every quote of the instrument carries: its names, the trading day and
// its pre-settlement and limit prices; every other member zero.
FTD::DepthMarketDataField QuoteTemplate(const InstrumentListing& listing, const std::string& tradingDay);

// The nearest double to ticks * tick, so prices print and compare as the grid values they are.
double GridPrice(long long ticks, double tick);
// Whether price lies on the grid of tick.
bool OnGrid(double price, double tick);
// The number of ticks nearest to price.
long long TicksOf(double price, double tick);

} // namespace Sim
} // namespace Tesmora
