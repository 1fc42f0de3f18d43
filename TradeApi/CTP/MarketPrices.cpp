#include "TradeApi/CTP/MarketPrices.h"

#include <mutex>
#include <unordered_map>

namespace Tesmora {
namespace TradeApi {

namespace {

struct Table {
    std::mutex Mutex;
    std::unordered_map<std::string, InstrumentPrices> ByInstrument; // guarded by Mutex
};

// Never destroyed: adapters may tick while the process exits.
Table& TheTable() {
    static Table* table = new Table();
    return *table;
}

} // namespace

void MarketPrices::Update(const std::string& instrumentID, const InstrumentPrices& prices) {
    // A front marks a price it has not got with the largest double.
    const auto known = [](double price) { return price > 0 && price < 1e300 ? price : 0.0; };
    const InstrumentPrices clean{known(prices.Last), known(prices.Upper), known(prices.Lower)};
    Table& table = TheTable();
    std::lock_guard<std::mutex> guard(table.Mutex);
    table.ByInstrument[instrumentID] = clean;
}

bool MarketPrices::Find(const std::string& instrumentID, InstrumentPrices& prices) {
    Table& table = TheTable();
    std::lock_guard<std::mutex> guard(table.Mutex);
    const auto found = table.ByInstrument.find(instrumentID);
    if (found == table.ByInstrument.end()) {
        return false;
    }
    prices = found->second;
    return true;
}

} // namespace TradeApi
} // namespace Tesmora
