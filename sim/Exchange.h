#pragma once

#include "sim/Clock.h"
#include "sim/ExchangeListener.h"
#include "sim/ExchangeOrders.h"
#include "sim/Instruments.h"
#include "sim/Ledger.h"
#include "sim/MarketModel.h"
#include "sim/OrderBook.h"
#include "sim/Refusal.h"
#include "sim/ReplayFile.h"
#include "sim/SimConfig.h"

#include "FTD/WireRecords.h"

#include <chrono>
#include <deque>
#include <functional>
#include <map>
#include <string>
#include <unordered_map>
#include <vector>

namespace Tesmora {
namespace Sim {

// The simulated exchange and broker: instruments and their market, one book of
// resting limit orders per instrument, accounts, positions, orders, exercise
// orders and trades, and the trading day's end. An order walks the opposite
// side best price first: the book's resting orders (price, then time) and the
// five levels of the simulated market's quote, each fill at the price of what
// it takes. Futures are marked to market at settlement; an option's premium is
// paid and received in cash as it trades.
//
// The exchange keeps the day's orders, trades, exercise orders and
// statements; the money is its Ledger's and the resting orders its
// OrderBook's. Its own code: order entry, fills and the market's step in
// Exchange.cpp, and ExchangeExercise.cpp, ExchangeSettlement.cpp and
// ExchangeQueries.cpp.
//
// Not thread-safe: FrontHub holds its mutex around every call, and the ledger
// and the book are only used inside those calls. The listener's operations
// run inside the calls that produce returns.
class Exchange {
public:
    // The listener is not owned and must outlive the exchange.
    Exchange(const SimConfig& config, ExchangeListener& listener);
    Exchange(const Exchange&) = delete;
    Exchange& operator=(const Exchange&) = delete;

    const std::string& TradingDay() const { return Day; }
    // The phase of trading (an instrument status code) all instruments are in;
    // orders and exercise orders are refused outside continuous trading.
    char Phase() const { return CurrentPhase; }
    void SetPhase(char phase) { CurrentPhase = phase; }

    bool CheckLogin(const std::string& brokerID, const std::string& userID,
                    const std::string& password) const;
    // The highest numeric order reference the investor has used, as decimal text ("0" for none).
    std::string MaxOrderRef(const std::string& brokerID, const std::string& userID) const;

    // Checks and places an order. An empty order reference is replaced by the
    // next one after MaxOrderRef. On acceptance orderSysID names the new order
    // and its returns have gone to the listener.
    Refusal InsertOrder(const OrderOwner& owner, FTD::InputOrderField& input, std::string& orderSysID);
    // Cancels the rest of one of the owner's orders, found by OrderSysID or
    // else by FrontID, SessionID and OrderRef (the owner's own when zero).
    Refusal CancelOrder(const OrderOwner& owner, const FTD::InputOrderActionField& action,
                        std::string& orderSysID);

    // Checks and records an exercise of long option lots, which are held back
    // until settlement turns them into futures at the strike.
    Refusal InsertExecOrder(const OrderOwner& owner, FTD::InputExecOrderField& input,
                            std::string& execOrderSysID);

    // Ends the trading day: every instrument's settlement price (its last
    // price), working orders expire, exercises become futures at their
    // strike, futures are marked to market into the balance, a statement is
    // written for every account, today's positions become yesterday's and the
    // next weekday begins with the settlement prices as its pre-settlement.
    void Settle();
    // An investor's settlement statement of a day (empty: the latest) and the
    // day it settled; both empty when there is none.
    struct Statement {
        std::string TradingDay;
        std::string Text; // GBK
    };
    Statement FindStatement(const OrderOwner& owner, const std::string& tradingDay) const;

    // Moves the market one step: every instrument one step of the walk, or
    // the recorded ticks that are due. After each new quote the resting orders
    // it reaches fill, then `published` gets the instrument's index, before
    // the next quote of the same step can replace it.
    void Tick(const WallTime& now, const std::function<void(size_t)>& published);
    // A replay on the timer that has not begun: it waits for a subscriber.
    bool ReplayWaiting() const { return ReplayOnTimer && NextRecorded == 0; }
    // The current quote of an instrument, or null when there is no such instrument.
    const FTD::DepthMarketDataField* FindQuote(const std::string& instrumentID) const;
    size_t InstrumentCount() const { return Listings.size(); }
    const FTD::DepthMarketDataField& QuoteAt(size_t index) const { return Model.Quote(index); }

    // Queries, for one investor where records belong to one; the filters'
    // empty texts match everything.
    std::vector<FTD::OrderField> QueryOrders(const OrderOwner& owner, const FTD::QryOrderField& filter) const;
    std::vector<FTD::ExecOrderField> QueryExecOrders(const OrderOwner& owner,
                                                     const FTD::QryExecOrderField& filter) const;
    std::vector<FTD::TradeField> QueryTrades(const OrderOwner& owner, const FTD::QryTradeField& filter) const;
    std::vector<FTD::InvestorPositionField> QueryPositions(const OrderOwner& owner,
                                                           const FTD::QryInvestorPositionField& filter) const;
    FTD::TradingAccountField QueryAccount(const OrderOwner& owner) const;
    std::vector<FTD::InstrumentField> QueryInstruments(const FTD::QryInstrumentField& filter) const;
    std::vector<FTD::InstrumentMarginRateField>
    QueryMarginRates(const OrderOwner& owner, const FTD::QryInstrumentMarginRateField& filter) const;
    std::vector<FTD::InstrumentCommissionRateField>
    QueryCommissionRates(const OrderOwner& owner, const FTD::QryInstrumentCommissionRateField& filter) const;

private:
    Refusal CheckOrderFields(const FTD::InputOrderField& input, const InstrumentListing& listing) const;
    void MatchIncoming(Order& order);
    void Replay(const ReplayRow& row, const std::function<void(size_t)>& published);
    void Fill(Order& order, double price, int volume);
    void Finish(Order& order, char status);
    void Emit(Order& order, char status);
    void EmitExec(ExecOrder& exec, char result);
    void Exercise(ExecOrder& exec);
    void SettleAccount(const std::string& key, double marked, const std::vector<double>& settlementPrices);
    void StartNextDay(const std::vector<double>& settlementPrices);

    ExchangeListener& Listener;
    std::vector<InstrumentListing> Listings; // prices move on with each trading day
    std::string Day;
    char CurrentPhase;
    MarketModel Model;
    Ledger Accounts; // the accounts and their positions
    OrderBook Book;
    std::deque<Order> Orders; // stable addresses, in insertion order
    // Both point into Orders, which owns the orders.
    std::unordered_map<std::string, Order*> BySysID;
    std::unordered_map<std::string, Order*> ByRef; // "front:session:ref"
    std::vector<FTD::TradeField> Trades;
    std::vector<ExecOrder> ExecOrders;
    std::map<std::pair<std::string, std::string>, std::string> Statements; // by account key and day
    // The recorded ticks, when the market is a replay: the next one to come,
    // and when the first step was (their times count from there).
    std::vector<ReplayRow> Recorded;
    size_t NextRecorded = 0;
    bool ReplayOnTimer = false;
    double ReplaySpeed = 1.0;
    std::chrono::steady_clock::time_point ReplayStart;
    int NextOrderSysID = 1;
    int NextExecOrderSysID = 1;
    int NextTradeID = 1;
    int NextSequence = 1;
};

} // namespace Sim
} // namespace Tesmora
