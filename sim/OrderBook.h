#pragma once

// The book of resting limit orders, one per instrument, and the walk of an
// order over them and the simulated market's five levels.

#include "sim/ExchangeOrders.h"
#include "sim/MarketModel.h"

#include <cstddef>
#include <functional>
#include <vector>

namespace Tesmora {
namespace Sim {

// The book decides what trades with what, at which price; what a trade does
// to the orders, the accounts and the listener is the exchange's fill, which
// the book calls as it goes. Fills take volume off the market's quote. Used
// only inside the exchange's calls, under its guard.
class OrderBook {
public:
    // Trades volume lots of the order at price, with all its returns.
    using FillOrder = std::function<void(Order& order, double price, int volume)>;

    // The market is not owned: the exchange owns it and the book, and keeps
    // the market as long as the book. One book for each of its instruments.
    OrderBook(MarketModel& market, size_t instruments, FillOrder fill);
    OrderBook(const OrderBook&) = delete;
    OrderBook& operator=(const OrderBook&) = delete;

    // Rests a working limit order in its instrument's book, behind every
    // order at an equal or better price; Remove takes it out again.
    void Add(Order& order);
    void Remove(Order& order);
    // Empties every book, as the day ends.
    void Clear();

    // How many lots the order could take right now, as far as it reaches.
    int Fillable(const Order& order) const;
    // Fills an incoming order over the opposite side as far as it reaches; the
    // caller decides what becomes of any rest.
    void Walk(Order& order);
    // Resting orders the instrument's quote now reaches trade at their own price, first level only.
    void FillResting(size_t instrument);

private:
    struct Book {
        // Not owned: they point into the exchange's orders of the day.
        std::vector<Order*> Bids; // best price first, earlier first at one price
        std::vector<Order*> Asks;
    };

    MarketModel& Market;
    FillOrder Fill;
    std::vector<Book> Books; // in the table's order
};

} // namespace Sim
} // namespace Tesmora
