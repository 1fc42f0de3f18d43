#pragma once

#include <string>

namespace Tesmora {
namespace TradeApi {

// The day's prices of an instrument as a market adapter last saw them; 0 when
// not known.
struct InstrumentPrices {
    double Last = 0;
    double Upper = 0;
    double Lower = 0;
};

// Every market adapter of the process keeps each instrument's prices here, so
// that the trade adapters' risk gates, which have no market data of their
// own, can hold orders to them. Any thread.
class MarketPrices {
public:
    static void Update(const std::string& instrumentID, const InstrumentPrices& prices);
    // False when no market adapter has seen the instrument.
    static bool Find(const std::string& instrumentID, InstrumentPrices& prices);
};

} // namespace TradeApi
} // namespace Tesmora
