/*
 * Keeps one pair of vectors of resting limit orders per instrument and matches orders against them
 * and the market model's quoted levels. Bids and asks are kept best price first, earlier first at
 * one price; Add and Remove maintain that order. Walk takes an incoming order over the opposite
 * side, Fillable counts the same volume without trading, and FillResting trades resting orders
 * against a moved first level. Each trade goes through Fill. Walk's loops end only because Fill
 * lowers each order's VolumeTotal by the traded volume.
 */
#include "sim/OrderBook.h"

#include "sim/ExchangeRules.h"

#include "FTD/WireCodes.h"

#include <algorithm>
#include <utility>

namespace Tesmora {
namespace Sim {

OrderBook::OrderBook(MarketModel& market, size_t instruments, FillOrder fill)
    : Market(market), Fill(std::move(fill)), Books(instruments) {}

void OrderBook::Add(Order& order) {
    const bool buy = order.Field.Direction == FTD::WireCode::D_Buy;
    std::vector<Order*>& side = buy ? Books[order.Instrument].Bids : Books[order.Instrument].Asks;
    // After every order at an equal or better price: price first, then time.
    const auto position =
        std::upper_bound(side.begin(), side.end(), &order, [buy](const Order* a, const Order* b) {
            // upper_bound returns the first resting order the new one beats by more than
            // PriceEpsilon, so it lands behind equal prices. Example: bids 10.0, 9.5 and a new buy
            // at 9.5 goes to the end, after the old 9.5.
            return buy ? a->Field.LimitPrice > b->Field.LimitPrice + PriceEpsilon
                       : a->Field.LimitPrice < b->Field.LimitPrice - PriceEpsilon;
        });
    side.insert(position, &order);
}

void OrderBook::Remove(Order& order) {
    Book& book = Books[order.Instrument];
    for (std::vector<Order*>* side : {&book.Bids, &book.Asks}) {
        // Both sides are searched, so the direction is not consulted; an order not in the book
        // leaves it unchanged.
        side->erase(std::remove(side->begin(), side->end(), &order), side->end());
    }
}

void OrderBook::Clear() {
    for (Book& book : Books) {
        book.Bids.clear();
        book.Asks.clear();
    }
}

int OrderBook::Fillable(const Order& order) const {
    const bool buy = order.Field.Direction == FTD::WireCode::D_Buy;
    const auto reaches = [&](double price) { return Reaches(order.Field, price); };
    int volume = 0;
    const Book& book = Books[order.Instrument];
    // The side is sorted best first, so the first resting order out of reach ends the scan.
    for (const Order* resting : buy ? book.Asks : book.Bids) {
        if (!reaches(resting->Field.LimitPrice)) {
            break;
        }
        volume += resting->Field.VolumeTotal;
    }
    const FTD::DepthMarketDataField& quote = Market.Quote(order.Instrument);
    const auto prices = buy ? MarketModel::AskPrices : MarketModel::BidPrices;
    const auto volumes = buy ? MarketModel::AskVolumes : MarketModel::BidVolumes;
    // Levels are summed while their price is reached; empty levels add zero. The total is not
    // capped at the order's own volume.
    for (int level = 0; level < MarketModel::Levels && reaches(quote.*prices[level]); ++level) {
        volume += quote.*volumes[level];
    }
    return volume;
}

void OrderBook::Walk(Order& order) {
    FTD::OrderField& f = order.Field;
    const bool buy = f.Direction == FTD::WireCode::D_Buy;
    const auto reaches = [&](double price) { return Reaches(f, price); };

    // The opposite side walked best price first, as far as the order reaches:
    // resting orders (price, then time; at an equal price before the simulated
    // market) and the simulated market's levels, each fill at the price of
    // what it takes.
    std::vector<Order*>& opposite = buy ? Books[order.Instrument].Asks : Books[order.Instrument].Bids;
    FTD::DepthMarketDataField& quote = Market.Quote(order.Instrument);
    const auto prices = buy ? MarketModel::AskPrices : MarketModel::BidPrices;
    const auto volumes = buy ? MarketModel::AskVolumes : MarketModel::BidVolumes;
    const auto better = [&](double price, double than) {
        return buy ? price < than - PriceEpsilon : price > than + PriceEpsilon;
    };
    int level = 0;
    while (f.VolumeTotal > 0) {
        // Skips levels already emptied, including those this walk used up.
        while (level < MarketModel::Levels && quote.*volumes[level] <= 0) {
            ++level;
        }
        const bool fromBook = !opposite.empty() && reaches(opposite.front()->Field.LimitPrice);
        const bool fromMarket = level < MarketModel::Levels && reaches(quote.*prices[level]);
        // The book wins ties: the resting order trades unless the market level is better by more
        // than PriceEpsilon. Example, a buy: resting ask 100.0 and market ask 100.0 take the book
        // first; a market ask of 99.8 goes first.
        if (fromBook && !(fromMarket && better(quote.*prices[level], opposite.front()->Field.LimitPrice))) {
            Order& resting = *opposite.front();
            const double price = resting.Field.LimitPrice;
            const int volume = std::min(f.VolumeTotal, resting.Field.VolumeTotal);
            // Both sides trade at the resting order's price, the resting one first.
            Fill(resting, price, volume);
            Fill(order, price, volume);
            if (resting.Field.VolumeTotal == 0) {
                opposite.erase(opposite.begin());
            }
        } else if (fromMarket) {
            int& available = quote.*volumes[level];
            const int volume = std::min(f.VolumeTotal, available);
            // Taking volume off the quote keeps later walks and Fillable from counting it again.
            available -= volume;
            Fill(order, quote.*prices[level], volume);
        } else {
            // Nothing on either side is reachable; any remaining volume stays with the caller.
            break;
        }
    }
}

void OrderBook::FillResting(size_t instrument) {
    FTD::DepthMarketDataField& quote = Market.Quote(instrument);
    // Every resting order is a limit order, so reaching is up to its limit.
    const auto fill = [&](std::vector<Order*>& resting, double price, int& available) {
        // Each front order is checked against the quote price but trades at its own limit, until
        // the level's volume runs out.
        while (!resting.empty() && available > 0 && Reaches(resting.front()->Field, price)) {
            Order& order = *resting.front();
            const int volume = std::min(order.Field.VolumeTotal, available);
            available -= volume;
            Fill(order, order.Field.LimitPrice, volume);
            if (order.Field.VolumeTotal == 0) {
                resting.erase(resting.begin());
            }
        }
    };
    // Only level 1 is used: bids against the best ask, asks against the best bid, each consuming
    // that quote volume.
    fill(Books[instrument].Bids, quote.AskPrice1, quote.AskVolume1);
    fill(Books[instrument].Asks, quote.BidPrice1, quote.BidVolume1);
}

} // namespace Sim
} // namespace Tesmora
